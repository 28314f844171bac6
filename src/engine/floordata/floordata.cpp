/*
 * Decodes a sector's floor-data chunk sequence in place. Each header word goes through
 * FloorDataChunk, and the words after it are skipped by chunk type until the header marked last.
 * getBoundaryRoom inspects only the leading chunks. getSecretsMask walks the whole sequence
 * without bounds checks. getSequenceLength walks it against the vector's size, so that later
 * unchecked walks, which skip the same word counts, stay inside it.
 */
#include "floordata.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::floordata
{
std::optional<uint8_t> getBoundaryRoom(const FloorDataValue* floorData) noexcept
{
  if(floorData == nullptr)
    return std::nullopt;

  FloorDataChunk chunk{*floorData};
  // The order matters. A sequence CeilingSlant, FloorSlant stops at the FloorSlant, because the
  // FloorSlant pass has already run, so it returns empty.
  for(const auto skipped : {FloorDataChunkType::FloorSlant, FloorDataChunkType::CeilingSlant})
  {
    if(!chunk.is(skipped))
      continue;
    if(chunk.isLast)
      return std::nullopt;
    // Skips the header and its one slant word.
    floorData += 2;
    chunk = FloorDataChunk{*floorData};
  }

  if(!chunk.is(FloorDataChunkType::BoundaryRoom))
    return std::nullopt;
  // floorData points at the BoundaryRoom header here, so [1] is its room word.
  return static_cast<uint8_t>(bits(floorData[1], 0, 8));
}

std::bitset<16> getSecretsMask(const FloorDataValue* floorData)
{
  std::bitset<16> mask;
  if(floorData == nullptr)
    return mask;

  while(true)
  {
    const FloorDataChunk chunk{*floorData++};
    switch(chunk.type)
    {
    case static_cast<uint8_t>(FloorDataChunkType::BoundaryRoom):
    case static_cast<uint8_t>(FloorDataChunkType::FloorSlant):
    case static_cast<uint8_t>(FloorDataChunkType::CeilingSlant):
      ++floorData;
      break;
    case static_cast<uint8_t>(FloorDataChunkType::CommandSequence):
    {
      ++floorData; // setup word
      bool last = false;
      while(!last)
      {
        const auto word = *floorData++;
        // Tests the raw 4-bit field before building a Command, so values 11 through 15 throw and
        // never become a CommandOpcode.
        if(Command::getOpcode(word) > static_cast<uint8_t>(CommandOpcode::Secret))
          BOOST_THROW_EXCEPTION(std::domain_error{"unexpected command opcode"});
        const Command command{word};
        last = command.isLast;
        // A camera command's end mark sits in its parameter word, which must be consumed or the
        // next command would be misread.
        if(command.opcode == CommandOpcode::SwitchCamera)
          last = CameraParameters{*floorData++}.isLast;
        else if(command.opcode == CommandOpcode::Secret)
        {
          // A secret number has 10 bits, but only 0 through 15 fit the mask.
          if(command.parameter >= mask.size())
            BOOST_THROW_EXCEPTION(std::out_of_range{"invalid bitset position"});
          mask.set(command.parameter);
        }
      }
      break;
    }
    case static_cast<uint8_t>(FloorDataChunkType::Death):
      break;
    // Unknown chunk types throw here, while getSequenceLength counts them as bare headers.
    default:
      BOOST_THROW_EXCEPTION(std::domain_error{"unexpected chunk header type"});
    }
    if(chunk.isLast)
      return mask;
  }
}

std::size_t getSequenceLength(const std::vector<FloorDataValue>& floorData, std::size_t start)
{
  std::size_t pos = start;
  const auto next = [&]() -> FloorDataValue
  {
    // Every read passes this check, so a sequence that runs past the vector throws instead of
    // reading out of range.
    if(pos >= floorData.size())
      BOOST_THROW_EXCEPTION(
        std::runtime_error{"Floor data starting at word " + std::to_string(start) +
                           " runs past the end of the floor data (" + std::to_string(floorData.size()) + " words)"});
    return floorData[pos++];
  };

  while(true)
  {
    const FloorDataChunk chunk{next()};
    switch(chunk.type)
    {
    case static_cast<uint8_t>(FloorDataChunkType::BoundaryRoom):
    case static_cast<uint8_t>(FloorDataChunkType::FloorSlant):
    case static_cast<uint8_t>(FloorDataChunkType::CeilingSlant):
      (void)next();
      break;
    case static_cast<uint8_t>(FloorDataChunkType::CommandSequence):
    {
      (void)next(); // setup word
      bool last = false;
      while(!last)
      {
        const Command command{next()};
        last = command.isLast;
        if(command.opcode == CommandOpcode::SwitchCamera)
          last = CameraParameters{next()}.isLast;
      }
      break;
    }
    default:
      break;
    }
    if(chunk.isLast)
      return pos - start;
  }
}
} // namespace engine::floordata
