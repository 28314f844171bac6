// Floor-data words: the chunk sequences of portals, slants, triggers and
// death floors that every sector points into.
//
// The level keeps its floor data as one vector of 16-bit words; a sector
// points at the header word of its first chunk. A header holds the chunk
// type in bits 0..7, a command sequence's trigger type in bits 8..13, and
// bit 15 on the last chunk of the sector. What follows a header depends on
// its type (see FloorDataChunkType). Everything here decodes words in place
// and allocates nothing: the height queries walk chunks many times a tick.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine::floordata
{
using FloorDataValue = uint16_t;

// The field (value >> shift) & ((1 << count) - 1) of a word.
[[nodiscard]] constexpr uint16_t bits(uint16_t value, int shift, int count) noexcept
{
  return static_cast<uint16_t>((value >> shift) & ((1u << count) - 1u));
}

// The words after a header: BoundaryRoom one (the room index in its low
// byte), FloorSlant and CeilingSlant one slant word, CommandSequence a
// trigger setup word and then command words up to the last command, Death
// none. Any other low byte is no valid chunk type and has no further words.
enum class FloorDataChunkType : uint8_t
{
  BoundaryRoom = 1,
  FloorSlant = 2,
  CeilingSlant = 3,
  CommandSequence = 4,
  Death = 5,
};

// A chunk header word.
struct FloorDataChunk
{
  // the whole low byte; values outside FloorDataChunkType are kept as read
  uint8_t type;
  // bits 8..13, meaningful for command sequences only
  uint8_t triggerType;
  // the sector's last chunk
  bool isLast;

  constexpr explicit FloorDataChunk(FloorDataValue header) noexcept
      : type{static_cast<uint8_t>(bits(header, 0, 8))},
        triggerType{static_cast<uint8_t>(bits(header, 8, 6))}, isLast{bits(header, 15, 1) != 0}
  {
  }

  [[nodiscard]] constexpr bool is(FloorDataChunkType t) const noexcept
  {
    return type == static_cast<uint8_t>(t);
  }
};

// A slant word: two signed steps of a quarter sector (256) each across the
// sector's width, the low byte along x, the high byte along z.
struct Slant
{
  int8_t x;
  int8_t z;

  constexpr explicit Slant(FloorDataValue word) noexcept
      : x{static_cast<int8_t>(bits(word, 0, 8))}, z{static_cast<int8_t>(bits(word, 8, 8))}
  {
  }

  // Either step outside -2..2.
  [[nodiscard]] constexpr bool isSteep() const noexcept
  {
    return x < -2 || x > 2 || z < -2 || z > 2;
  }
};

enum class CommandOpcode : uint8_t
{
  Activate = 0,
  // followed by one camera parameter word, which carries the end mark
  SwitchCamera = 1,
  UnderwaterCurrent = 2,
  FlipMap = 3,
  FlipOn = 4,
  FlipOff = 5,
  LookAt = 6,
  EndLevel = 7,
  PlayTrack = 8,
  FlipEffect = 9,
  Secret = 10,
  // 11..15 are unnamed and do nothing
};

// The trigger type of a command sequence (bits 8..13 of its header): when its commands run.
enum class TriggerType : uint8_t
{
  // always
  Trigger = 0,
  // the player stands on the floor
  Pad = 1,
  // the first command word names a switch, which must fire
  Switch = 2,
  // the first command word names a keyhole, which must accept the key
  Key = 3,
  // the first command word names a pickup, which must accept the pick-up
  Pickup = 4,
  // only for heavy objects
  Heavy = 5,
  // as Pad, clearing the activation bits
  AntiPad = 6,
  // the player has the weapons drawn
  Combat = 7,
  // never
  Dummy = 8,
  // higher values run as Trigger
};

// The five activation bits of a trigger setup word (bits 9..13).
[[nodiscard]] constexpr uint8_t getActivationMask(FloorDataValue word) noexcept
{
  return static_cast<uint8_t>(bits(word, 9, 5));
}

// A trigger command word: the argument in bits 0..9, the opcode in bits
// 10..13, bit 15 on the sequence's last command (except after SwitchCamera,
// whose parameter word carries it).
struct Command
{
  // object id, camera sink index, flip map, track, effect or secret number
  uint16_t parameter;
  CommandOpcode opcode;
  bool isLast;

  constexpr explicit Command(FloorDataValue word) noexcept
      : parameter{bits(word, 0, 10)}, opcode{static_cast<CommandOpcode>(getOpcode(word))}, isLast{
                                                                                             bits(word, 15, 1) != 0}
  {
  }

  [[nodiscard]] static constexpr uint8_t getOpcode(FloorDataValue word) noexcept
  {
    return static_cast<uint8_t>(bits(word, 10, 4));
  }
};

// The word after a SwitchCamera command.
struct CameraParameters
{
  // ticks; the low byte read as signed
  int8_t timeout;
  bool oneshot;
  // ends the command sequence
  bool isLast;
  uint8_t smoothness;

  constexpr explicit CameraParameters(FloorDataValue word) noexcept
      : timeout{static_cast<int8_t>(bits(word, 0, 8))}, oneshot{bits(word, 8, 1) != 0}, isLast{bits(word, 15, 1) != 0},
        smoothness{static_cast<uint8_t>(bits(word, 9, 5) * 2)}
  {
  }
};

// Calls onCommand(const Command&) for each command of the list that starts
// at command (the word after a trigger setup word), consuming a camera
// command's parameter word, and returns the word after the list.
template <typename F> const FloorDataValue* forEachCommand(const FloorDataValue* command, F&& onCommand)
{
  while(true)
  {
    const Command cmd{*command++};
    onCommand(cmd);
    bool last = cmd.isLast;
    if(cmd.opcode == CommandOpcode::SwitchCamera)
      last = CameraParameters{*command++}.isLast;
    if(last)
      return command;
  }
}

// Walks the chunk sequence that starts at floorData (not null) up to and
// including the chunk marked last. For every chunk it calls
// onChunk(const FloorDataChunk&, const FloorDataValue* header); for a
// command sequence it then calls onCommand(const Command&) for each command
// (the setup word is header[1]). The chunk's other words are skipped.
template <typename FChunk, typename FCommand>
void forEachChunk(const FloorDataValue* floorData, FChunk&& onChunk, FCommand&& onCommand)
{
  while(true)
  {
    const FloorDataValue* header = floorData++;
    const FloorDataChunk chunk{*header};
    onChunk(chunk, header);
    switch(chunk.type)
    {
    case static_cast<uint8_t>(FloorDataChunkType::BoundaryRoom):
    case static_cast<uint8_t>(FloorDataChunkType::FloorSlant):
    case static_cast<uint8_t>(FloorDataChunkType::CeilingSlant):
      ++floorData;
      break;
    case static_cast<uint8_t>(FloorDataChunkType::CommandSequence):
      floorData = forEachCommand(floorData + 1, onCommand);
      break;
    default:
      break;
    }
    if(chunk.isLast)
      return;
  }
}

// The room a sector opens into: after an optional leading floor slant and
// then an optional ceiling slant (each only when not the last chunk), the
// low byte of a BoundaryRoom chunk's word. Empty for a null pointer and in
// every other case.
[[nodiscard]] std::optional<uint8_t> getBoundaryRoom(const FloorDataValue* floorData) noexcept;

// The secret numbers that the Secret commands of the chunk sequence at floorData award (empty for null). Throws
// std::domain_error "unexpected command opcode" for an opcode above Secret, std::domain_error "unexpected chunk
// header type" for a chunk type outside FloorDataChunkType and std::out_of_range "invalid bitset position" for a
// secret number above 15. The sequence must end inside the floor data (see getSequenceLength).
[[nodiscard]] std::bitset<16> getSecretsMask(const FloorDataValue* floorData);

// The number of words of the chunk sequence that starts at
// floorData[start], walked as forEachChunk walks it. Throws
// std::runtime_error naming the start word when the sequence does not end
// inside the vector, so that sequences checked once can be walked without
// bounds checks.
[[nodiscard]] std::size_t getSequenceLength(const std::vector<FloorDataValue>& floorData, std::size_t start);
} // namespace engine::floordata
