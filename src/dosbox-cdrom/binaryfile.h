// One file of a CD image, opened for binary reading at any offset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <span>

namespace image
{
// Shared by every track whose sectors lie in the file; every read positions
// the stream afresh, and a failed read leaves the file usable.
class BinaryFile
{
public:
  // Throws std::runtime_error "failed to open binary file" naming the file (and ": not a regular file" for a folder,
  // a named pipe or a device, which is never waited on).
  explicit BinaryFile(std::filesystem::path path);

  // Fills buffer with the bytes at offset (from the start of the file). On
  // false (logged: the file ends first, or the stream failed) the buffer
  // holds zeros where nothing was read.
  [[nodiscard]] bool read(std::span<std::uint8_t> buffer, std::uint64_t offset);

  // The file's length in bytes; throws std::runtime_error naming the file when the system cannot tell it.
  [[nodiscard]] std::uint64_t size();

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }

private:
  [[nodiscard]] std::istream& stream() noexcept
  {
    return *m_opened;
  }

  std::unique_ptr<std::istream> m_opened;
  std::filesystem::path m_path;
};
} // namespace image
