// The loop that tops up a stream source's queue of decoded sound, apart from FFmpeg so that its ending is plain.
#pragma once

#include <cstddef>

namespace audio::detail
{
// What reading and decoding the next packet of the input gave.
enum class PacketOutcome
{
  Decoded,        // the packet gave sound frames
  NothingDecoded, // read, but no sound frame came of it (another stream, a packet the decoder dropped)
  End,            // the input is at its end
  Error,          // the input could not be read
};

// Reads packets through nextPacket until isFull says the queue is full. At the end of the input a looping source
// starts again through rewind, unless a whole pass decoded no sound frame: progress is what was decoded, not what
// was read, so an input whose packets decode to nothing ends the filling instead of looping for ever. A read error
// ends the filling as well.
template <typename TIsFull, typename TNextPacket, typename TRewind>
void fillQueue(const TIsFull& isFull, const TNextPacket& nextPacket, const TRewind& rewind, bool looping)
{
  bool decodedSinceRewind = true;
  while(!isFull())
  {
    switch(nextPacket())
    {
    case PacketOutcome::Decoded:
      decodedSinceRewind = true;
      break;
    case PacketOutcome::NothingDecoded:
      break;
    case PacketOutcome::End:
      if(!looping || !decodedSinceRewind)
        return;
      rewind();
      decodedSinceRewind = false;
      break;
    case PacketOutcome::Error:
      return;
    }
  }
}
} // namespace audio::detail
