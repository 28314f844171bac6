// Checked little-endian reader over a level file or a byte buffer in memory.
#pragma once

#include "core/regularfile.h"

#include <algorithm>
#include <bit>
#include <boost/assert/source_location.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <vector>

namespace loader::file::io
{
// The value of the little-endian bytes that were copied into it.
template <typename T> [[nodiscard]] constexpr T fromLittleEndian(T value) noexcept
{
  if constexpr(std::endian::native == std::endian::little || sizeof(T) == 1)
  {
    return value;
  }
  else
  {
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    auto bits = std::bit_cast<U>(value);
    U swapped = 0;
    for(std::size_t i = 0; i < sizeof(U); ++i, bits >>= 8)
      swapped = static_cast<U>((swapped << 8) | (bits & 0xff));
    return std::bit_cast<T>(swapped);
  }
}

// A number as a file record stores it: little-endian bytes without alignment. File record layouts are plain structs
// of these (and of single bytes), so that their size is the record's size in the file.
template <typename T> struct LittleEndian
{
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);

  uint8_t bytes[sizeof(T)];

  [[nodiscard]] T get() const noexcept
  {
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return fromLittleEndian(value);
  }
};

// What a file record layout must be: copied byte for byte, without padding or alignment.
template <typename Layout>
concept RecordLayout = std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1;

// The one way the level loader reads bytes. Both modes hold the whole input
// in one contiguous buffer, so every read is a bounds check and a copy; a
// read that cannot be satisfied completely throws "EOF unexpectedly reached"
// and delivers nothing.
//
// Counts come from the caller (usually read from the file just before). As a
// level file is outside input, no count makes the reader reserve more memory
// than the bytes left in the stream could fill: a section that cannot fit in
// what remains fails with the same error before anything is allocated.
class SDLReader final
{
public:
  // File mode: reads the file at the path; bad() reports a file that cannot
  // be opened or read, and failure() why.
  explicit SDLReader(const std::filesystem::path& filename);
  // Memory mode: takes over the bytes; position 0.
  explicit SDLReader(std::vector<uint8_t>&& data) noexcept;

  SDLReader(SDLReader&&) noexcept = default;
  SDLReader& operator=(SDLReader&&) noexcept = default;
  SDLReader(const SDLReader&) = delete;
  SDLReader& operator=(const SDLReader&) = delete;
  ~SDLReader() = default;

  // Inflates one zlib stream that must yield exactly uncompressedSize bytes
  // ("Decompression failed", "Decompressed size mismatch"). Sizes above
  // MaxDecompressedSize are refused as failed; memory grows with the bytes
  // actually inflated, never with the announced size alone.
  [[nodiscard]] static SDLReader decompress(const std::vector<uint8_t>& compressed, std::size_t uncompressedSize);
  static constexpr std::size_t MaxDecompressedSize = std::size_t{512} * 1024 * 1024;

  // stream state and position (in bytes)
  [[nodiscard]] bool bad() const noexcept
  {
    return m_bad;
  }
  // Why the file of file mode could not be opened or read, naming it; none when it was read, or in memory mode.
  [[nodiscard]] const std::optional<core::FileError>& failure() const noexcept
  {
    return m_failure;
  }
  [[nodiscard]] std::size_t tell() const noexcept
  {
    return m_position;
  }
  // A position past the end is allowed; the next read then fails.
  void seek(std::size_t position) noexcept
  {
    m_position = position;
  }
  void skip(std::size_t count) noexcept
  {
    m_position = count > SIZE_MAX - m_position ? SIZE_MAX : m_position + count;
  }
  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_data.size();
  }
  [[nodiscard]] std::size_t remaining() const noexcept
  {
    return m_position < m_data.size() ? m_data.size() - m_position : 0;
  }

  // single values: u8, i8, u16, i16, u32, i32, float
  template <typename T> [[nodiscard]] T read()
  {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if(sizeof(T) > remaining())
      throwEof(BOOST_CURRENT_LOCATION);
    T value;
    std::memcpy(&value, m_data.data() + m_position, sizeof(T));
    m_position += sizeof(T);
    return fromLittleEndian(value);
  }

  // raw bytes
  void readBytes(void* destination, std::size_t count);
  // Empties the vector, then fills it with count bytes.
  void readBytes(std::vector<uint8_t>& destination, std::size_t count);

  // Reads count values into the array in one bulk copy.
  template <typename T> void readValues(T* destination, std::size_t count)
  {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if(count > remaining() / sizeof(T))
      throwEof(BOOST_CURRENT_LOCATION);
    if(count == 0)
      return;
    std::memcpy(destination, m_data.data() + m_position, count * sizeof(T));
    m_position += count * sizeof(T);
    if constexpr(std::endian::native != std::endian::little && sizeof(T) > 1)
      std::transform(destination, destination + count, destination, &fromLittleEndian<T>);
  }

  // Empties the vector, then reads count values in one bulk copy.
  template <typename T> void readVector(std::vector<T>& destination, std::size_t count)
  {
    destination.clear();
    if(count > remaining() / sizeof(T))
      throwEof(BOOST_CURRENT_LOCATION);
    destination.resize(count);
    readValues(destination.data(), count);
  }

  // One record of a plain file layout.
  template <RecordLayout Layout> [[nodiscard]] Layout readRecord()
  {
    if(sizeof(Layout) > remaining())
      throwEof(BOOST_CURRENT_LOCATION);
    Layout record;
    std::memcpy(&record, m_data.data() + m_position, sizeof(Layout));
    m_position += sizeof(Layout);
    return record;
  }

  // Empties the vector, then fills it with count records of a plain file layout: one bounds check for all of them,
  // which fails before anything is read. Each element starts default-constructed, and convert(const Layout&, T&)
  // sets its fields from the record in place (a converted record passed by value would go through a temporary).
  template <RecordLayout Layout, typename T, typename F>
  void readRecords(std::vector<T>& destination, std::size_t count, F&& convert)
  {
    destination.clear();
    if(count > remaining() / sizeof(Layout))
      throwEof(BOOST_CURRENT_LOCATION);
    destination.resize(count);
    const uint8_t* next = m_data.data() + m_position;
    for(auto& element : destination)
    {
      Layout record;
      std::memcpy(&record, next, sizeof(Layout));
      convert(record, element);
      next += sizeof(Layout);
    }
    m_position += count * sizeof(Layout);
  }

  // Records: readRecord(SDLReader&) reads one record and returns it by value.
  // Every record takes at least one byte of the stream.
  template <typename T, typename F> void readVector(std::vector<T>& destination, std::size_t count, F&& readRecord)
  {
    destination.clear();
    appendVector(destination, count, std::forward<F>(readRecord));
  }

  // As readVector, but keeps the elements already in the vector.
  template <typename T, typename F> void appendVector(std::vector<T>& destination, std::size_t count, F&& readRecord)
  {
    if(count > remaining())
      throwEof(BOOST_CURRENT_LOCATION);
    destination.reserve(destination.size() + std::min(count, remaining() / sizeof(T) + 1));
    for(std::size_t i = 0; i < count; ++i)
      destination.emplace_back(readRecord(*this));
  }

  // Throws the run-time error "EOF unexpectedly reached" from the given site.
  [[noreturn]] static void throwEof(const boost::source_location& site);

private:
  std::vector<uint8_t> m_data;
  std::size_t m_position = 0;
  bool m_bad = false;
  std::optional<core::FileError> m_failure;
};
} // namespace loader::file::io
