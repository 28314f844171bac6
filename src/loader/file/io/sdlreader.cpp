#include "sdlreader.h"

#include "core/logging.h"
#include "core/regularfile.h"

#include <boost/throw_exception.hpp>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <istream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <zlib.h>

namespace loader::file::io
{
namespace
{
// Reads the whole file; throws core::FileError naming it when it cannot be opened or read, or is no regular file (a
// folder, a named pipe: never waited on).
std::vector<uint8_t> readFile(const std::filesystem::path& filename)
{
  // the player may point a level file elsewhere with a link
  const auto fd = core::openRegularFile(filename, core::Links::Followed);
  // read straight into the bytes kept, a file that grows while it is read to its end
  std::vector<uint8_t> data;
  core::readAtMostInto(fd, filename, std::numeric_limits<std::size_t>::max(), data);
  return data;
}
} // namespace

SDLReader::SDLReader(const std::filesystem::path& filename)
{
  try
  {
    m_data = readFile(filename);
  }
  catch(const core::FileError& e)
  {
    // a missing file is the caller's to tell (bad()); what stands there instead of a file is told here
    if(std::error_code ec; std::filesystem::exists(std::filesystem::symlink_status(filename, ec)))
      BOOST_LOG_TRIVIAL(warning) << e.what();
    m_failure = e;
    m_data.clear();
    m_bad = true;
  }
}

SDLReader::SDLReader(std::vector<uint8_t>&& data) noexcept : m_data{std::move(data)}
{
}

void SDLReader::throwEof(const boost::source_location& site)
{
  boost::throw_exception(std::runtime_error{"EOF unexpectedly reached"}, site);
}

void SDLReader::readBytes(void* destination, std::size_t count)
{
  const auto streamCount = gsl_lite::narrow<int64_t>(count);
  if(count > remaining())
    throwEof(BOOST_CURRENT_LOCATION);
  if(streamCount == 0)
    return;
  std::memcpy(destination, m_data.data() + m_position, count);
  m_position += count;
}

void SDLReader::readBytes(std::vector<uint8_t>& destination, std::size_t count)
{
  destination.clear();
  if(count > remaining())
    throwEof(BOOST_CURRENT_LOCATION);
  const auto first = m_data.begin() + static_cast<std::ptrdiff_t>(m_position);
  destination.assign(first, first + static_cast<std::ptrdiff_t>(count));
  m_position += count;
}

SDLReader SDLReader::decompress(const std::vector<uint8_t>& compressed, std::size_t uncompressedSize)
{
  if(uncompressedSize > MaxDecompressedSize || compressed.size() > std::numeric_limits<uInt>::max())
    BOOST_THROW_EXCEPTION(std::runtime_error{"Decompression failed"});

  // Inflate in steps into a buffer that grows with the output, so that a
  // corrupt size word costs nothing until the data really inflates that far.
  // The outcome is the one-shot inflation's: more output than announced, a
  // truncated stream or corrupt data fail; less output is a size mismatch.
  z_stream stream{};
  if(inflateInit(&stream) != Z_OK)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Decompression failed"});
  struct InflateEnd
  {
    z_stream& stream;
    ~InflateEnd()
    {
      inflateEnd(&stream);
    }
  } inflateEnd{stream};

  std::vector<uint8_t> buffer(std::min(uncompressedSize, std::max(compressed.size() * 4, std::size_t{1} << 16)));
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::size_t produced = 0;
  uint8_t noOutput = 0; // zlib wants a valid output pointer even for no room
  while(true)
  {
    stream.next_out = buffer.empty() ? &noOutput : buffer.data() + produced;
    stream.avail_out = static_cast<uInt>(buffer.size() - produced);
    const auto result = ::inflate(&stream, Z_FINISH);
    produced = buffer.size() - stream.avail_out;
    if(result == Z_STREAM_END)
      break;
    const bool outputFull = stream.avail_out == 0;
    if((result != Z_OK && result != Z_BUF_ERROR) || !outputFull || buffer.size() == uncompressedSize)
      BOOST_THROW_EXCEPTION(std::runtime_error{"Decompression failed"});
    buffer.resize(std::min(uncompressedSize, buffer.size() * 2));
  }

  if(produced != uncompressedSize)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Decompressed size mismatch"});
  buffer.resize(produced);

  SDLReader reader{std::move(buffer)};
  if(reader.bad())
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to create reader from decompressed memory"});
  return reader;
}
} // namespace loader::file::io
