// Writing tar archives compressed with xz, one whole file per entry.
#pragma once

#include <filesystem>

namespace la
{
struct archive;
} // namespace la

namespace archive
{
// A new ".tar.xz" archive (pax-restricted tar, xz level 9) whose entries
// carry bare file names, no folders.
//
// The archive is written to a temporary file beside the target and takes the
// target's name when the destructor has finished it, so an existing archive
// of that name survives until the new one is complete. A failure while
// finishing is logged and leaves no file behind.
class WriteOnlyXzArchive
{
public:
  // Prepares the archive; failures of libarchive are contract failures.
  explicit WriteOnlyXzArchive(const std::filesystem::path& filename);
  ~WriteOnlyXzArchive();
  WriteOnlyXzArchive(const WriteOnlyXzArchive&) = delete;
  WriteOnlyXzArchive& operator=(const WriteOnlyXzArchive&) = delete;
  WriteOnlyXzArchive(WriteOnlyXzArchive&&) = delete;
  WriteOnlyXzArchive& operator=(WriteOnlyXzArchive&&) = delete;

  // Appends the whole content of file as a regular file (permissions 0644)
  // named by the last element of name. A file that cannot be read is a
  // contract failure; a missing one throws std::filesystem::filesystem_error.
  void addFile(const std::filesystem::path& file, const std::filesystem::path& name);

private:
  la::archive* m_archive = nullptr;
  std::filesystem::path m_filename;
  std::filesystem::path m_partialFilename;
};
} // namespace archive
