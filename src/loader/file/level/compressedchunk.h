// Compressed chunks and section markers of the fourth and fifth generations
// (private to the level readers).
#pragma once

#include "loader/file/io/sdlreader.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace loader::file::level::detail
{
struct Chunk
{
  uint32_t uncompressedSize = 0;
  std::vector<uint8_t> compressed;
};

// The two size words of a compressed chunk and its data; an uncompressed
// size of 0 is an error with the given message. The data are read only when
// wanted, else skipped.
inline Chunk readChunk(io::SDLReader& reader, const std::string& emptyMessage, bool wanted = true)
{
  Chunk chunk;
  chunk.uncompressedSize = reader.read<uint32_t>();
  if(chunk.uncompressedSize == 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{emptyMessage});
  const auto compressedSize = reader.read<uint32_t>();
  if(wanted)
    reader.readBytes(chunk.compressed, compressedSize);
  else
    reader.skip(compressedSize);
  return chunk;
}

[[nodiscard]] inline io::SDLReader inflate(const Chunk& chunk)
{
  return io::SDLReader::decompress(chunk.compressed, chunk.uncompressedSize);
}

// Section marker bytes, compared one at a time; the first mismatch throws
// the message and nothing after it is read.
inline void expectMarker(io::SDLReader& reader, std::string_view marker, const char* message)
{
  for(const char expected : marker)
  {
    if(reader.read<uint8_t>() != static_cast<uint8_t>(expected))
      BOOST_THROW_EXCEPTION(std::runtime_error{message});
  }
}
} // namespace loader::file::level::detail
