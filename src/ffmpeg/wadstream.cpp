/*
 * Opens one track of a WAD soundtrack archive. The entry at track times 268 bytes gives a 260-byte
 * name, then a little-endian offset and length. The open stream and the bytes from offset to
 * offset plus length go to an FfmpegSubStreamStreamSource.
 */
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "ffmpegstreamsource.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <cstring>
#include <gsl/gsl-lite.hpp>
#include <istream>
#include <stdexcept>

namespace audio
{
namespace
{
constexpr size_t WadEntrySize = 268;
constexpr size_t WadNameSize = 260;

uint32_t readU32(std::istream& stream)
{
  std::array<unsigned char, 4> bytes{};
  stream.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  // Little-endian: the bytes 01 02 00 00 give 0x201, which is 513. A short read leaves the unread
  // bytes zero and sets the stream's failbit, which the caller checks.
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8u) | (uint32_t{bytes[2]} << 16u) | (uint32_t{bytes[3]} << 24u);
}
} // namespace

std::unique_ptr<FfmpegSubStreamStreamSource> createWadStream(const std::filesystem::path& filename, int64_t track)
{
  BOOST_LOG_TRIVIAL(trace) << "Creating WAD stream source from " << filename << ", track " << track;
  // a named pipe under the name is told, never waited on
  auto stream = core::openRegularFileStream(filename, core::Links::Followed);

  // Track 3 seeks to 3 × 268 = 804. A negative track throws narrowing_error before any seek,
  // because the sign check of narrow rejects it.
  stream->seekg(gsl_lite::narrow<std::streamoff>(gsl_lite::narrow<uint64_t>(track) * WadEntrySize));
  std::array<char, WadNameSize> name{};
  stream->read(name.data(), name.size());
  // The name may fill all 260 bytes with no terminator; then find returns end and nameLength is
  // 260.
  const auto nameLength = static_cast<size_t>(std::find(name.begin(), name.end(), '\0') - name.begin());
  const auto offset = readU32(*stream);
  const auto length = readU32(*stream);
  if(!*stream)
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"WAD file " + core::quoted(filename) + " has no entry for track " + std::to_string(track)});
  BOOST_LOG_TRIVIAL(info) << "Loading WAD track " << track << ": " << std::string_view{name.data(), nameLength};

  stream->seekg(offset);
  // Summed in 64 bits: a hostile entry must not wrap around to an end before
  // its start.
  const auto start = static_cast<size_t>(offset);
  const auto end = start + static_cast<size_t>(length);
  return std::make_unique<FfmpegSubStreamStreamSource>(std::move(stream), start, end);
}
} // namespace audio
