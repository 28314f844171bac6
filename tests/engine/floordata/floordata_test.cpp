/*
 * Checks how floor data words decode into chunk headers, slants, commands, camera parameters and
 * trigger setup words, and how sequences of those words are walked. A sequence is a run of chunks,
 * each a header word plus its data words, and it ends at the chunk whose header has bit 15 set. A
 * trigger chunk adds a setup word and a command list that ends the same way, where a camera
 * command takes one extra parameter word. getBoundaryRoom, getSequenceLength, forEachChunk and
 * getSecretsMask all follow this walk; the length check bounds it by the vector's size, and the
 * others read from a raw pointer.
 */
#include "engine/floordata/activationstate.h"
#include "engine/floordata/floordata.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine::floordata;

namespace
{
// Bit 15 marks the last chunk of a sequence or the last command of a list; the other constants are
// chunk header types, held in the low byte of a header word.
constexpr FloorDataValue Last = 0x8000;
constexpr FloorDataValue Portal = 1;
constexpr FloorDataValue FloorSlantChunk = 2;
constexpr FloorDataValue CeilingSlantChunk = 3;
constexpr FloorDataValue Trigger = 4;
constexpr FloorDataValue DeathChunk = 5;

constexpr FloorDataValue command(CommandOpcode opcode, uint16_t parameter, bool last = false)
{
  // The opcode goes in bits 10 and up, the parameter in the low bits and the last mark in bit 15;
  // SwitchCamera with parameter 5 gives 0x0405, as the decode cases below expect.
  return static_cast<FloorDataValue>((static_cast<unsigned>(opcode) << 10) | parameter | (last ? Last : 0));
}
} // namespace

TEST(FloorData, WordsDecode)
{
  // The header's type is its low byte, its trigger type starts at bit 8 and bit 15 is the last
  // mark.
  const FloorDataChunk header{0x8000 | (7 << 8) | 4};
  EXPECT_EQ(header.type, 4);
  EXPECT_TRUE(header.is(FloorDataChunkType::CommandSequence));
  EXPECT_EQ(header.triggerType, 7);
  EXPECT_TRUE(header.isLast);
  EXPECT_EQ(FloorDataChunk{0x00FF}.type, 0xFF);

  struct SlantCase
  {
    FloorDataValue word;
    int x;
    int z;
    bool steep;
  };
  // Each slant word holds x in its low byte and z in its high byte, both signed, so 0xFE02 gives x
  // 2 and z -2. In these cases a slant counts as steep once either magnitude reaches 3.
  for(const auto& c : {SlantCase{0x0002, 2, 0, false}, SlantCase{0xFE02, 2, -2, false}, SlantCase{0x0003, 3, 0, true},
        SlantCase{0xFD00, 0, -3, true}, SlantCase{0x0000, 0, 0, false}, SlantCase{0x80FF, -1, -128, true}})
  {
    const Slant slant{c.word};
    EXPECT_EQ(slant.x, c.x) << c.word;
    EXPECT_EQ(slant.z, c.z) << c.word;
    EXPECT_EQ(slant.isSteep(), c.steep) << c.word;
  }

  struct CommandCase
  {
    FloorDataValue word;
    uint16_t parameter;
    CommandOpcode opcode;
    bool last;
  };
  // The cases put the parameter in bits 0 to 9, the opcode in bits 10 to 13 and the last mark in
  // bit 15. For example, 0xA80F has bit 15 set, opcode 10 (Secret) and parameter 15.
  for(const auto& c :
    {CommandCase{0x0000, 0, CommandOpcode::Activate, false}, CommandCase{0x83FF, 1023, CommandOpcode::Activate, true},
      CommandCase{0x0405, 5, CommandOpcode::SwitchCamera, false}, CommandCase{0xA80F, 15, CommandOpcode::Secret, true},
      // bit 14 belongs to no field
      CommandCase{0x7C01, 1, static_cast<CommandOpcode>(15), false}})
  {
    const Command cmd{c.word};
    EXPECT_EQ(cmd.parameter, c.parameter) << c.word;
    EXPECT_EQ(cmd.opcode, c.opcode) << c.word;
    EXPECT_EQ(cmd.isLast, c.last) << c.word;
    EXPECT_EQ(Command::getOpcode(c.word), static_cast<uint8_t>(c.opcode)) << c.word;
  }

  // The low byte is the signed timeout (0xFE gives -2), bit 8 is oneshot and bit 15 the last mark;
  // 3 placed at bit 9 is expected back as smoothness 6.
  const CameraParameters camera{0x8000 | (3 << 9) | 0x0100 | 0xFE};
  EXPECT_EQ(camera.timeout, -2);
  EXPECT_TRUE(camera.oneshot);
  EXPECT_TRUE(camera.isLast);
  EXPECT_EQ(camera.smoothness, 6);
  EXPECT_FALSE(CameraParameters{0x0000}.isLast);
}

TEST(FloorData, BoundaryRoom)
{
  struct Case
  {
    const char* name;
    std::vector<FloorDataValue> words;
    std::optional<uint8_t> room;
  };
  // A portal is found only after an optional floor slant and then an optional ceiling slant, in
  // that order. A last mark before it, slants out of order, a death chunk or a trigger yields no
  // room. The portal's data word 0x1207 gives room 7, its low byte.
  const Case cases[] = {
    {"portal", {Portal | Last, 0x1207}, 7},
    {"floor slant, portal", {FloorSlantChunk, 0x0101, Portal | Last, 3}, 3},
    {"ceiling slant, portal", {CeilingSlantChunk, 0x0101, Portal | Last, 4}, 4},
    {"floor slant, ceiling slant, portal", {FloorSlantChunk, 0, CeilingSlantChunk, 0, Portal | Last, 9}, 9},
    {"floor slant marked last", {FloorSlantChunk | Last, 0, Portal | Last, 3}, std::nullopt},
    {"ceiling slant marked last", {FloorSlantChunk, 0, CeilingSlantChunk | Last, 0, Portal | Last, 3}, std::nullopt},
    {"ceiling slant before floor slant", {CeilingSlantChunk, 0, FloorSlantChunk, 0, Portal | Last, 3}, std::nullopt},
    {"portal after death", {DeathChunk, Portal | Last, 3}, std::nullopt},
    {"trigger", {Trigger | Last, 0, command(CommandOpcode::Activate, 1, true)}, std::nullopt},
  };
  for(const auto& c : cases)
    EXPECT_EQ(getBoundaryRoom(c.words.data()), c.room) << c.name;
  // A null pointer means no floor data and gives no room.
  EXPECT_EQ(getBoundaryRoom(nullptr), std::nullopt);
}

TEST(FloorData, SequenceLengthAndWalk)
{
  struct Case
  {
    const char* name;
    std::vector<FloorDataValue> words;
    std::size_t length;
    std::size_t chunks;
    std::size_t commands;
  };
  // Lengths count every word of the sequence and nothing after it, so the trailing 0xFFFF words
  // are never read; death and unknown types carry no data word.
  const Case cases[] = {
    {"death", {DeathChunk | Last, 0xFFFF}, 1, 1, 0},
    {"unknown type has no words", {0x0009 | Last}, 1, 1, 0},
    {"slants and portal", {FloorSlantChunk, 1, CeilingSlantChunk, 2, Portal | Last, 3, 0xFFFF}, 6, 3, 0},
    {"trigger then death",
      {Trigger, 0x3E00, command(CommandOpcode::Activate, 1), command(CommandOpcode::Secret, 2, true), DeathChunk | Last,
        0xFFFF},
      5, 2, 2},
    // a camera command's last mark is that of its parameter word
    {"camera command marked last",
      {Trigger | Last, 0, command(CommandOpcode::SwitchCamera, 0, true), 0x0000, command(CommandOpcode::Activate, 1),
        0x8000, 0xFFFF},
      6, 1, 3},
    {"camera parameter marked last",
      {Trigger | Last, 0, command(CommandOpcode::SwitchCamera, 0), 0x8000, command(CommandOpcode::Activate, 1, true)},
      4, 1, 1},
  };
  for(const auto& c : cases)
  {
    EXPECT_EQ(getSequenceLength(c.words, 0), c.length) << c.name;

    // the unchecked walk covers the same words
    std::size_t chunks = 0;
    std::size_t commands = 0;
    // The first callback runs once per chunk header and the second once per command. A camera
    // parameter word is not counted as a command, so the case with the camera command marked last
    // counts three commands over six words.
    forEachChunk(
      c.words.data(), [&](const FloorDataChunk&, const FloorDataValue*) { ++chunks; },
      [&](const Command&) { ++commands; });
    EXPECT_EQ(chunks, c.chunks) << c.name;
    EXPECT_EQ(commands, c.commands) << c.name;
  }

  // a sequence starting later in the vector
  const std::vector<FloorDataValue> shared{0, DeathChunk, FloorSlantChunk | Last, 0x0101};
  // Counting starts at the given index, so the leading 0 is skipped; the death chunk plus the
  // floor slant and its data word make three words.
  EXPECT_EQ(getSequenceLength(shared, 1), 3u);
}

TEST(FloorData, SequencesRunningPastTheEndAreRejected)
{
  struct Case
  {
    const char* name;
    std::vector<FloorDataValue> words;
    std::size_t start;
  };
  // Each case ends before its sequence or command list closes, or starts at the vector's size. The
  // message names the start word and the vector's size.
  const Case cases[] = {
    {"no last mark", {0, DeathChunk, DeathChunk}, 1},
    {"slant without its word", {0, FloorSlantChunk | Last}, 1},
    {"trigger without its setup word", {0, Trigger | Last}, 1},
    {"command list without end", {0, Trigger | Last, 0, command(CommandOpcode::Activate, 1)}, 1},
    {"camera without its parameter", {0, Trigger | Last, 0, command(CommandOpcode::SwitchCamera, 1, true)}, 1},
    {"start past the end", {0, DeathChunk | Last}, 2},
  };
  for(const auto& c : cases)
  {
    try
    {
      (void)getSequenceLength(c.words, c.start);
      ADD_FAILURE() << c.name << ": no error";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, "Floor data starting at word " + std::to_string(c.start) +
                                         " runs past the end of the floor data (" + std::to_string(c.words.size()) +
                                         " words)")
        << c.name;
    }
  }
}

TEST(FloorData, SecretsMask)
{
  EXPECT_TRUE(getSecretsMask(nullptr).none());

  // Bits 9 to 13 are all set, the activation set 31 in the setup word cases below; it follows each
  // trigger header here.
  const FloorDataValue setup = 0x3E00;
  struct Case
  {
    const char* name;
    std::vector<FloorDataValue> words;
    unsigned long mask;
  };
  // The mask holds one bit per Secret parameter, so secrets 3, 15 and 0 give 0x8009. A camera
  // parameter word without the last mark lets the list go on.
  const Case cases[] = {
    {"no trigger", {FloorSlantChunk, 0x0101, DeathChunk | Last}, 0},
    {"two secrets after a camera", {Portal, 3, Trigger | Last, setup, command(CommandOpcode::Secret, 3),
                                     command(CommandOpcode::SwitchCamera, 1), 0x0000, command(CommandOpcode::Secret, 15),
                                     command(CommandOpcode::Secret, 0, true)},
      0x8009},
    // the camera's parameter word ends the list; the word after it is no command
    {"camera ends the list", {Trigger | Last, setup, command(CommandOpcode::SwitchCamera, 1), Last,
                               command(CommandOpcode::Secret, 5, true)},
      0},
    {"secrets of a later chunk", {DeathChunk, Trigger | Last, setup, command(CommandOpcode::Secret, 7, true)}, 0x80},
  };
  for(const auto& c : cases)
    EXPECT_EQ(getSecretsMask(c.words.data()).to_ulong(), c.mask) << c.name;

  const auto expectThrow = [](std::vector<FloorDataValue> words, const std::string& message)
  {
    try
    {
      (void)getSecretsMask(words.data());
      ADD_FAILURE() << message << ": no error";
    }
    catch(const std::logic_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, message);
    }
  };
  // std::logic_error is expected for opcode 11, for header type 6 and for secret 16, so secret
  // positions run from 0 to 15.
  expectThrow({Trigger | Last, setup, static_cast<FloorDataValue>((11u << 10) | Last)}, "unexpected command opcode");
  expectThrow({Portal, 1, 6 | Last}, "unexpected chunk header type");
  expectThrow({Trigger | Last, setup, command(CommandOpcode::Secret, 16, true)}, "invalid bitset position");
}

TEST(FloorData, TriggerSetupWord)
{
  struct Case
  {
    FloorDataValue word;
    int32_t timeout;
    bool oneshot;
    unsigned long set;
    bool inverted;
    bool locked;
  };
  // In these cases the low byte is the timeout: 0 and 1 stay as they are, and larger values are
  // multiplied by 30 (2 gives 60). Bit 8 is oneshot, bits 9 to 13 are the activation set (0x0600
  // gives 3), and the top two bits set inverted and locked.
  for(const auto& c : {Case{0x0000, 0, false, 0, false, false}, Case{0x0001, 1, false, 0, false, false},
        Case{0x0002, 60, false, 0, false, false}, Case{0x3FFF, 255 * 30, true, 31, false, false},
        Case{0x0600, 0, false, 3, false, false}, Case{0xC000, 0, false, 0, true, true}})
  {
    const auto state = ActivationState::fromSetupWord(c.word);
    EXPECT_EQ(state.timeout.get(), c.timeout) << c.word;
    EXPECT_EQ(state.oneshot, c.oneshot) << c.word;
    EXPECT_EQ(state.activationSet.to_ulong(), c.set) << c.word;
    EXPECT_EQ(state.inverted, c.inverted) << c.word;
    EXPECT_EQ(state.locked, c.locked) << c.word;
    EXPECT_EQ(getActivationMask(c.word), c.set) << c.word;
  }
}
