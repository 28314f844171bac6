/*
 * Builds a byte buffer in m_data by appending, with every multi-byte integer written low byte
 * first through putLittleEndian. Signed and float setters reinterpret their bits as the unsigned
 * type of the same width. Placeholders reserve zeros at a recorded offset for patchU16 or patchU32
 * to overwrite once a count is known. zlibCompress and compressedChunk wrap zlib's one-shot
 * compress for compressed sections.
 */
#include "writer.h"

#include <bit>
#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace testsupport::levelfile
{
Writer& Writer::u8(uint8_t v)
{
  m_data.push_back(v);
  return *this;
}

Writer& Writer::i8(int8_t v)
{
  return u8(static_cast<uint8_t>(v));
}

Writer& Writer::u16(uint16_t v)
{
  putLittleEndian(v, 2);
  return *this;
}

Writer& Writer::i16(int16_t v)
{
  // The cast keeps the two's-complement bits, so -1 is written as FF FF.
  return u16(static_cast<uint16_t>(v));
}

Writer& Writer::u32(uint32_t v)
{
  putLittleEndian(v, 4);
  return *this;
}

Writer& Writer::i32(int32_t v)
{
  return u32(static_cast<uint32_t>(v));
}

Writer& Writer::f32(float v)
{
  // Writes the IEEE-754 bits; for example, 1.0f is 0x3F800000, stored as 00 00 80 3F.
  return u32(std::bit_cast<uint32_t>(v));
}

Writer& Writer::bytes(std::span<const uint8_t> data)
{
  m_data.insert(m_data.end(), data.begin(), data.end());
  return *this;
}

Writer& Writer::fill(std::size_t count, uint8_t value)
{
  m_data.insert(m_data.end(), count, value);
  return *this;
}

Writer& Writer::text(std::string_view chars)
{
  for(const char c : chars)
    m_data.push_back(static_cast<uint8_t>(c));
  return *this;
}

Writer& Writer::append(const Writer& other)
{
  return bytes(other.m_data);
}

std::size_t Writer::placeholderU16()
{
  // The returned offset stays valid while bytes are only appended; after take() the buffer is
  // empty and patching throws.
  const auto at = m_data.size();
  u16(0);
  return at;
}

std::size_t Writer::placeholderU32()
{
  const auto at = m_data.size();
  u32(0);
  return at;
}

void Writer::patchU16(std::size_t at, uint16_t v)
{
  // at() throws std::out_of_range if the offset was never written, instead of writing past the
  // buffer.
  m_data.at(at) = static_cast<uint8_t>(v);
  m_data.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void Writer::patchU32(std::size_t at, uint32_t v)
{
  for(std::size_t i = 0; i < 4; ++i)
    m_data.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

void Writer::save(const std::filesystem::path& path) const
{
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out.write(reinterpret_cast<const char*>(m_data.data()), static_cast<std::streamsize>(m_data.size()));
  // A stream that failed to open also fails the write, so this one check covers both cases.
  if(!out)
    throw std::runtime_error{"cannot write fixture " + path.string()};
}

void Writer::putLittleEndian(uint64_t v, std::size_t count)
{
  for(std::size_t i = 0; i < count; ++i)
    m_data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data)
{
  // compress needs a buffer of at least compressBound bytes; it then sets length to the actual
  // size, which the resize trims to.
  auto length = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> result(length);
  if(compress(result.data(), &length, data.data(), static_cast<uLong>(data.size())) != Z_OK)
    throw std::runtime_error{"zlib compression failed"};
  result.resize(length);
  return result;
}

Writer& compressedChunk(Writer& w, std::span<const uint8_t> data)
{
  const auto compressed = zlibCompress(data);
  // Records the uncompressed size first, so a reader knows how large a buffer to inflate into.
  return w.u32(static_cast<uint32_t>(data.size())).u32(static_cast<uint32_t>(compressed.size())).bytes(compressed);
}
} // namespace testsupport::levelfile
