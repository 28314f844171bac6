/*
 * Reads and writes ghost recordings as a little-endian binary stream. The stream is a
 * GhostStreamVersion word, then frames; each frame holds a bone count byte, that many bone
 * records, and a trailer with the room index and model matrix. A matrix is stored as its
 * upper-left 3x3 in 16-bit fixed point plus its translation as raw float bits, and the fourth row
 * comes back as identity. Every read goes through readZeroFilled, so a truncated stream yields
 * zeros. openGhostReader returns null for a missing file, a file that cannot be opened or a
 * version mismatch. readFrame returns a default-constructed frame at end of stream.
 */
#include "engine/ghosting/ghostframe.h"

#include "core/logging.h"
#include "core/regularfile.h"

#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <istream>
#include <limits>
#include <ostream>
#include <system_error>

namespace engine::ghosting
{
namespace
{
// Decoding divides by the same scale. For example, 0.5 encodes as 16383 and decodes as about
// 0.49998, while 1.0 round-trips exactly through 32767.
constexpr float FixedPointScale = 32767.0f;

template <std::size_t N> using Bytes = std::array<char, N>;

// Writes the low sizeof(T) bytes least significant first, whatever the host's byte order.
template <typename T> void storeLE(char* out, T value) noexcept
{
  static_assert(std::is_unsigned_v<T>);
  for(std::size_t i = 0; i < sizeof(T); ++i)
    out[i] = static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i)));
}

template <typename T> [[nodiscard]] T loadLE(const char* in) noexcept
{
  static_assert(std::is_unsigned_v<T>);
  T value = 0;
  for(std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<T>(static_cast<T>(static_cast<std::uint8_t>(in[i])) << (8 * i));
  return value;
}

// value * 32767 truncated toward zero, low 16 bits. Values beyond the 32-bit range saturate and NaN gives 0, so the
// conversion is always defined; for entries in [-1, 1] this is plain truncation.
[[nodiscard]] std::uint16_t toFixed16(float value) noexcept
{
  const float scaled = value * FixedPointScale;
  if(std::isnan(scaled))
    return 0;
  constexpr float Lowest = static_cast<float>(std::numeric_limits<std::int32_t>::min());
  constexpr float AboveHighest = -Lowest; // 2^31, the first float that no longer fits
  std::int32_t fixed = 0;
  if(scaled <= Lowest)
    fixed = std::numeric_limits<std::int32_t>::min();
  else if(scaled >= AboveHighest)
    fixed = std::numeric_limits<std::int32_t>::max();
  else
    fixed = static_cast<std::int32_t>(scaled);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(fixed));
}

// Writes 30 bytes column by column: nine 2-byte entries, then three 4-byte floats. decodeMatrix
// must read the same layout.
void encodeMatrix(char* out, const glm::mat4& m) noexcept
{
  for(glm::length_t c = 0; c < 3; ++c)
  {
    for(glm::length_t r = 0; r < 3; ++r)
    {
      storeLE(out, toFixed16(m[c][r]));
      out += 2;
    }
  }
  for(glm::length_t r = 0; r < 3; ++r)
  {
    // bit_cast keeps the translation exact, including values far beyond ±1.
    storeLE(out, std::bit_cast<std::uint32_t>(m[3][r]));
    out += 4;
  }
}

[[nodiscard]] glm::mat4 decodeMatrix(const char* in) noexcept
{
  // Starts from identity so the unstored fourth row reads 0, 0, 0, 1.
  glm::mat4 m{1.0f};
  for(glm::length_t c = 0; c < 3; ++c)
  {
    for(glm::length_t r = 0; r < 3; ++r)
    {
      // Reinterpreted as int16 to restore the sign. For example, -1.0 was stored as 0x8001 and
      // decodes to -32767 / 32767.
      m[c][r] = static_cast<float>(static_cast<std::int16_t>(loadLE<std::uint16_t>(in))) / FixedPointScale;
      in += 2;
    }
  }
  for(glm::length_t r = 0; r < 3; ++r)
  {
    m[3][r] = std::bit_cast<float>(loadLE<std::uint32_t>(in));
    in += 4;
  }
  return m;
}

// Reads up to N bytes into a zeroed buffer: bytes the stream does not deliver stay 0.
template <std::size_t N> [[nodiscard]] Bytes<N> readZeroFilled(std::istream& in)
{
  Bytes<N> buffer{};
  // A short read leaves the stream failed, so later reads also deliver nothing and their buffers
  // stay zero.
  in.read(buffer.data(), static_cast<std::streamsize>(N));
  return buffer;
}

// The part of a frame after the bones: room index and model matrix.
constexpr std::size_t FrameTrailerSize = 2 + CompressedMatrixSize;
} // namespace

void writeCompressedMatrix(std::ostream& out, const glm::mat4& matrix)
{
  Bytes<CompressedMatrixSize> buffer{};
  encodeMatrix(buffer.data(), matrix);
  out.write(buffer.data(), buffer.size());
}

glm::mat4 readCompressedMatrix(std::istream& in)
{
  return decodeMatrix(readZeroFilled<CompressedMatrixSize>(in).data());
}

void GhostFrame::BoneData::write(std::ostream& out) const
{
  Bytes<BoneRecordSize> buffer{};
  encodeMatrix(buffer.data(), matrix);
  // A bone record is the compressed matrix, then a 2-byte mesh index, then one visibility byte.
  storeLE(buffer.data() + CompressedMatrixSize, meshIndex);
  buffer[CompressedMatrixSize + 2] = visible ? 1 : 0;
  out.write(buffer.data(), buffer.size());
}

void GhostFrame::BoneData::read(std::istream& in)
{
  const auto buffer = readZeroFilled<BoneRecordSize>(in);
  matrix = decodeMatrix(buffer.data());
  meshIndex = loadLE<std::uint16_t>(buffer.data() + CompressedMatrixSize);
  visible = buffer[CompressedMatrixSize + 2] != 0;
}

void GhostFrame::write(std::ostream& out) const
{
  // The count is a single byte, so narrow fails rather than truncate when there are more than 255
  // bones.
  const auto count = gsl_lite::narrow<std::uint8_t>(bones.size());
  out.put(static_cast<char>(count));
  for(const auto& bone : bones)
    bone.write(out);

  Bytes<FrameTrailerSize> trailer{};
  storeLE(trailer.data(), roomIndex);
  encodeMatrix(trailer.data() + 2, modelMatrix);
  out.write(trailer.data(), trailer.size());
}

void GhostFrame::read(std::istream& in)
{
  // A missing count byte reads as 0 and gives a frame with no bones.
  const auto count = static_cast<std::uint8_t>(readZeroFilled<1>(in)[0]);
  bones.resize(count);
  for(auto& bone : bones)
    bone.read(in);

  const auto trailer = readZeroFilled<FrameTrailerSize>(in);
  roomIndex = loadLE<std::uint16_t>(trailer.data());
  modelMatrix = decodeMatrix(trailer.data() + 2);
}

std::unique_ptr<std::ostream> createGhostWriter(const std::filesystem::path& path)
{
  auto writer = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  Bytes<sizeof(GhostStreamVersion)> version{};
  storeLE(version.data(), GhostStreamVersion);
  writer->write(version.data(), version.size());
  return writer;
}

std::unique_ptr<std::istream> openGhostReader(const std::filesystem::path& path)
{
  std::unique_ptr<std::istream> reader;
  try
  {
    reader = core::openRegularFileStream(path, core::Links::Refused);
  }
  catch(const core::FileError& e)
  {
    // Only errors other than a missing file are logged; both cases return null.
    if(e.code() != std::errc::no_such_file_or_directory)
      BOOST_LOG_TRIVIAL(warning) << "The ghost is not replayed: " << e.what();
    return nullptr;
  }
  const auto version = readZeroFilled<sizeof(GhostStreamVersion)>(*reader);
  // gcount confirms that the whole header arrived before its value is compared.
  if(reader->gcount() != static_cast<std::streamsize>(version.size()) ||
     loadLE<std::uint32_t>(version.data()) != GhostStreamVersion)
    return nullptr;
  return reader;
}

void writeFrame(std::ostream& writer, const GhostFrame& frame)
{
  frame.write(writer);
}

GhostFrame readFrame(const std::unique_ptr<std::istream>& reader)
{
  GhostFrame frame;
  // A null reader and a stream at its end both give a default-constructed frame, since peek
  // detects the end before any read.
  if(reader != nullptr && reader->peek() != std::istream::traits_type::eof())
    frame.read(*reader);
  return frame;
}
} // namespace engine::ghosting
