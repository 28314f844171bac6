// Opening the files the program reads (its own and those the player hands it) without ever waiting on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace core
{
// What an entry of a file's name that is a symbolic link gets.
enum class Links
{
  // Followed: a name the player may point elsewhere (a level file, a texture pack, the soundtrack).
  Followed,
  // Refused: a file only this program keeps (a ghost recording, a texture cache page), which it never made a link.
  Refused,
};

// A file that cannot be opened or read, or that is no regular file: the message names the file and says why, in
// words a player reads ("Cannot read "…/0.pvr": it is a named pipe, not a regular file").
class FileError : public std::runtime_error
{
public:
  // message: what went wrong with the file, e.g. "Cannot read "x": it is a named pipe"; reason: the part after the
  // file's name, "it is a named pipe"
  FileError(const std::string& message, std::string reason, std::filesystem::path path, std::error_code code);

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }
  // Why, without the file's name: "it is a named pipe, not a regular file", "No such file or directory".
  [[nodiscard]] const std::string& reason() const noexcept
  {
    return m_reason;
  }
  // The system's error, or std::errc::invalid_argument for an entry that is no regular file.
  [[nodiscard]] const std::error_code& code() const noexcept
  {
    return m_code;
  }

private:
  std::string m_reason;
  std::filesystem::path m_path;
  std::error_code m_code;
};

// An open file descriptor, closed when the object goes.
class FileDescriptor
{
public:
  explicit FileDescriptor(int fd) noexcept : m_fd{fd}
  {
  }
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  [[nodiscard]] int get() const noexcept
  {
    return m_fd;
  }
  // Hands the descriptor over; the object holds none afterwards.
  [[nodiscard]] int release() noexcept;

private:
  int m_fd = -1;
};

// What an entry of the file type bits type (st_mode & S_IFMT) is, in a player's words: "a folder", "a named pipe",
// "a device", "a socket", "a symbolic link"; "a file" for a regular file, "an entry" for anything else.
[[nodiscard]] const char* entryTypeName(unsigned type) noexcept;

// Opens path for reading without waiting: a named pipe, a device or a socket under the name is told, never waited on
// or read, and so is a folder. With Links::Refused a link under the name is told and not followed. Throws FileError
// naming the file: it is missing, cannot be opened, is a link (Links::Refused) or is no regular file.
[[nodiscard]] FileDescriptor openRegularFile(const std::filesystem::path& path, Links links);

// The open file as a binary input stream from where the descriptor stands; the stream closes it.
[[nodiscard]] std::unique_ptr<std::istream> streamOf(FileDescriptor fd);

// openRegularFile as a binary input stream standing at the file's start (seeking works). Throws what it throws.
[[nodiscard]] std::unique_ptr<std::istream> openRegularFileStream(const std::filesystem::path& path, Links links);

// The size in bytes of the regular file open at fd.
[[nodiscard]] std::uintmax_t fileSize(const FileDescriptor& fd, const std::filesystem::path& path);

// The bytes of the file open at fd from where the descriptor stands to the end, but never more than maxBytes + 1 of
// them: a result longer than maxBytes tells a file that holds more (also one that grew while it was read), and no
// more of it is read. Throws FileError naming path (the file's name in messages) when a read fails.
[[nodiscard]] std::string readAtMost(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t maxBytes);

// readAtMost into the caller's bytes (a std::string or a std::vector<std::uint8_t>), which it replaces: they are sized
// once for what the file holds by its size, so a file read whole is one buffer of its size, and grow only for a file
// that grows while it is read. Throws what readAtMost throws.
template<typename Bytes>
void readAtMostInto(const FileDescriptor& fd, const std::filesystem::path& path, std::size_t maxBytes, Bytes& bytes);
extern template void readAtMostInto(const FileDescriptor&, const std::filesystem::path&, std::size_t, std::string&);
extern template void readAtMostInto(
  const FileDescriptor&, const std::filesystem::path&, std::size_t, std::vector<std::uint8_t>&);

// A whole file of a bounded size (a settings file, a savegame's metadata, the notices file): openRegularFile, then
// readAtMost. Throws what they throw.
[[nodiscard]] std::string readRegularFile(const std::filesystem::path& path, Links links, std::size_t maxBytes);
} // namespace core
