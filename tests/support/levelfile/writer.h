// Little-endian byte writer for building level-file fixtures in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testsupport::levelfile
{
// Appends values in the level files' byte order. Counts that are only known
// later (room data word counts, section counts) are written as placeholders
// and patched. Every setter returns the writer, so a record reads as one
// chain: w.i32(x).i32(z).u16(count) ...
class Writer
{
public:
  Writer& u8(uint8_t v);
  Writer& i8(int8_t v);
  Writer& u16(uint16_t v);
  Writer& i16(int16_t v);
  Writer& u32(uint32_t v);
  Writer& i32(int32_t v);
  Writer& f32(float v);
  // raw bytes and characters, without any terminator
  Writer& bytes(std::span<const uint8_t> data);
  Writer& fill(std::size_t count, uint8_t value = 0);
  Writer& text(std::string_view chars);
  Writer& append(const Writer& other);

  // Each element in the byte order of the file.
  template <typename T> Writer& values(const std::vector<T>& data)
  {
    static_assert(std::is_integral_v<T>);
    for(const auto& v : data)
      putLittleEndian(static_cast<uint64_t>(v), sizeof(T));
    return *this;
  }

  // placeholders, patched once the value is known
  [[nodiscard]] std::size_t placeholderU16();
  [[nodiscard]] std::size_t placeholderU32();
  void patchU16(std::size_t at, uint16_t v);
  void patchU32(std::size_t at, uint32_t v);

  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_data.size();
  }
  [[nodiscard]] const std::vector<uint8_t>& data() const noexcept
  {
    return m_data;
  }
  [[nodiscard]] std::vector<uint8_t> take() noexcept
  {
    return std::move(m_data);
  }
  // Writes the bytes to the file, replacing it.
  void save(const std::filesystem::path& path) const;

private:
  void putLittleEndian(uint64_t v, std::size_t count);

  std::vector<uint8_t> m_data;
};

// The zlib stream (RFC 1950) of the bytes, at the default level.
[[nodiscard]] std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data);

// A compressed chunk of the later generations: u32 uncompressed size, u32
// compressed size, then the zlib stream of the data.
Writer& compressedChunk(Writer& w, std::span<const uint8_t> data);
} // namespace testsupport::levelfile
