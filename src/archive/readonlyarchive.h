// Reading archives of every format and compression filter libarchive knows, entry by entry.
#pragma once

#include "core/regularfile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace la
{
struct archive;
struct archive_entry;
} // namespace la

namespace archive
{
enum class EntryType : std::uint8_t
{
  File = 0,      // a regular file
  Directory = 1, // a folder
  Other = 2,     // symbolic links, devices and every other kind
};

// One archive opened for reading. Construct it, test failed(), then call
// next() until it returns false; for each entry read getPathname() and
// getFileType() and call extractTo() at most once before the following
// next(). To read the archive again, construct a new reader on the file.
//
// Entry names are reported exactly as stored, which may be absolute or
// contain "..": write entries only through safeExtractionPath(). A name the
// archive stores as Unicode (a ZIP name flagged as UTF-8, a pax or 7z name)
// comes as its UTF-8 bytes whatever the process's locale; other names come
// as the bytes they are stored as.
class ReadOnlyArchive
{
public:
  // Never throws for an unreadable file or unknown format: failed() is then true. An entry under the name that is no
  // regular file (a named pipe, a folder) fails too, logged naming it, and is never waited on.
  explicit ReadOnlyArchive(const std::filesystem::path& filename);
  ~ReadOnlyArchive();
  ReadOnlyArchive(const ReadOnlyArchive&) = delete;
  ReadOnlyArchive& operator=(const ReadOnlyArchive&) = delete;
  ReadOnlyArchive(ReadOnlyArchive&&) = delete;
  ReadOnlyArchive& operator=(ReadOnlyArchive&&) = delete;

  [[nodiscard]] bool failed() const noexcept
  {
    return m_failure;
  }

  // Advances to the next entry: true when there is one, false at the end
  // (and on every later call).
  // A corrupt archive throws std::runtime_error naming the archive; the
  // reader is unusable afterwards. Requires !failed().
  [[nodiscard]] bool next();

  // The current entry's name as stored: separators as in the archive, a
  // trailing separator on folders where the archive has one. Empty when the
  // archive's name cannot be read (logged by next()).
  [[nodiscard]] std::filesystem::path getPathname() const;
  [[nodiscard]] EntryType getFileType() const;

  // Writes the current regular-file entry's data to target, replacing an
  // existing file only once the whole entry has been read. Folders and other
  // entries (links among them) write nothing. A target that cannot be created
  // (its folder is missing, it names a folder) writes nothing and is not
  // reported. Data that cannot be read (a corrupt entry) throws
  // std::runtime_error naming the entry and leaves the target as it was.
  // Whether a file was written.
  bool extractTo(const std::filesystem::path& target);

  // "Failed to open archive" after a failed open, else libarchive's text for
  // the last failure, if it has one.
  [[nodiscard]] std::optional<std::string> errorString() const;

private:
  bool m_failure = true;
  bool m_atEnd = false;
  la::archive* m_archive = nullptr;
  // The current entry, owned by libarchive and valid until the next header
  // read; null before the first next() and after the end.
  la::archive_entry* m_entry = nullptr;
  std::filesystem::path m_filename;
  // the archive's file, read by libarchive through its descriptor; -1 when it could not be opened
  core::FileDescriptor m_file{-1};
};

// Where an entry named entryName goes below folder: folder joined with the
// name's elements, taking both "/" and "\" as separators and dropping empty
// and "." elements. None when the name would leave the folder (an element
// "..", a leading separator, a drive such as "C:") or names nothing.
[[nodiscard]] std::optional<std::filesystem::path> safeExtractionPath(
  const std::filesystem::path& folder, const std::filesystem::path& entryName);
} // namespace archive
