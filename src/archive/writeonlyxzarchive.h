// Writing tar archives compressed with xz, one whole file per entry.
#pragma once

#include "core/temporaryfile.h"

#include <filesystem>
#include <optional>

namespace la
{
struct archive;
} // namespace la

namespace archive
{
// A new ".tar.xz" archive (pax-restricted tar, xz level 9) whose entries
// carry bare file names, no folders.
//
// The archive is written to a temporary file of its own beside the target
// (see core::TemporaryFile) and takes the target's name when the destructor
// has finished it, so an existing archive of that name survives until the new
// one is complete, and a link of that name is replaced, never written
// through. A failure while finishing is logged and leaves no file behind.
class WriteOnlyXzArchive
{
public:
  // Prepares the archive; failures of libarchive are contract failures, a
  // temporary file that cannot be created throws
  // std::filesystem::filesystem_error.
  explicit WriteOnlyXzArchive(const std::filesystem::path& filename);
  ~WriteOnlyXzArchive();
  WriteOnlyXzArchive(const WriteOnlyXzArchive&) = delete;
  WriteOnlyXzArchive& operator=(const WriteOnlyXzArchive&) = delete;
  WriteOnlyXzArchive(WriteOnlyXzArchive&&) = delete;
  WriteOnlyXzArchive& operator=(WriteOnlyXzArchive&&) = delete;

  // Appends the whole content of file as a regular file (permissions 0644)
  // named by the last element of name. The file is one the program wrote: a
  // missing one, a link or anything else that is no regular file under its
  // name (never waited on) throws core::FileError naming it.
  void addFile(const std::filesystem::path& file, const std::filesystem::path& name);

private:
  la::archive* m_archive = nullptr;
  std::filesystem::path m_filename;
  std::optional<core::TemporaryFile> m_partial;
};
} // namespace archive
