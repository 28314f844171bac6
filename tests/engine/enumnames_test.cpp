/*
 * Checks the name tables of five engine enums through engine::EnumUtil. It checks each table's
 * count, value bounds and gaps with testsupport::checkNameTable, and sample names and values in
 * both directions. It also checks that unknown names throw std::domain_error with an exact message
 * that carries a throw site core::throwSite can read. The Table records hold function pointers for
 * one enum each, so a single loop can run the cases of every enum.
 */
#include "core/exceptions.h"
#include "engine/animationids.h"
#include "engine/items_qx1.h"
#include "engine/soundeffects_qx1.h"
#include "engine/tracks_qx1.h"
#include "engine/veskstateids.h"
#include "support/enumtablechecks.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace std::string_literals;
using engine::AnimationId;
using engine::QX1ItemId;
using engine::QX1SoundEffect;
using engine::QX1TrackId;
using engine::VeskStateId;

namespace
{
// Converts the result to int so that values from different enums fit one Case type; any exception
// passes through to the test.
template <typename E> int fromString(std::string_view name)
{
  return static_cast<int>(engine::EnumUtil<E>::fromString(name));
}

// Turns an int back into the enum before looking up its name; the test asserts a non-null result
// before comparing text.
template <typename E> const char* toString(int value)
{
  return engine::EnumUtil<E>::toString(static_cast<E>(value));
}

struct Table
{
  const char* name;
  int (*fromString)(std::string_view);
  const char* (*toString)(int);
};

// Builds pointers to the instantiations for E; the name serves only to label traces.
template <typename E> constexpr Table table(const char* name)
{
  return {name, &fromString<E>, &toString<E>};
}

const Table Items = table<QX1ItemId>("QX1ItemId");
const Table Sounds = table<QX1SoundEffect>("QX1SoundEffect");
const Table Tracks = table<QX1TrackId>("QX1TrackId");
const Table Animations = table<AnimationId>("AnimationId");
const Table States = table<VeskStateId>("VeskStateId");
} // namespace

TEST(EngineEnumNames, TablesHaveTheirCountsGapsAndBounds)
{
  using engine::EnumUtil;
  using testsupport::checkNameTable;
  {
    SCOPED_TRACE("QX1ItemId");
    // The numbers agree with each other: 240 values from 0 to 239, less the 45 values in the
    // listed ranges, leave 195.
    checkNameTable<EnumUtil<QX1ItemId>>({195, 0, 239,
      {{67, 67}, {152, 152}, {154, 154}, {156, 157}, {159, 159}, {167, 167}, {171, 171}, {174, 175}, {184, 188},
        {196, 199}, {201, 203}, {205, 211}, {218, 230}, {232, 232}, {234, 235}}});
  }
  {
    SCOPED_TRACE("QX1SoundEffect");
    // Likewise 206 values from 0 to 205, less 9 in the ranges, leave 197.
    checkNameTable<EnumUtil<QX1SoundEffect>>(
      {197, 0, 205, {{15, 15}, {17, 17}, {21, 21}, {23, 23}, {49, 49}, {62, 62}, {105, 107}}});
  }
  {
    SCOPED_TRACE("QX1TrackId");
    checkNameTable<EnumUtil<QX1TrackId>>({60, 2, 61, {{0, 1}}});
  }
  {
    SCOPED_TRACE("AnimationId");
    checkNameTable<EnumUtil<AnimationId>>(
      {460, 0, 473, {{175, 175}, {343, 343}, {345, 345}, {384, 387}, {392, 393}, {400, 403}, {411, 411}}});
  }
  {
    SCOPED_TRACE("VeskStateId");
    checkNameTable<EnumUtil<VeskStateId>>(
      {127, 0, 137, {{59, 59}, {62, 64}, {69, 69}, {94, 94}, {130, 130}, {133, 136}}});
  }
}

// Each case checks both directions, so a name mapped to the wrong value, or a value whose name
// differs, fails.
TEST(EngineEnumNames, NamesAndValuesMatchBothWays)
{
  struct Case
  {
    const Table& table;
    const char* name;
    int value;
  };
  const Case cases[] = {
    {Items, "Vesk", 0},
    {Items, "AlternativeVesk", 5},
    {Items, "Wolf", 7},
    {Items, "Mummy", 24},
    {Items, "Trapdoor1", 65},
    {Items, "VesksHomePolaroid", 73},
    {Items, "PistolsSprite", 84},
    {Items, "Pistols", 99},
    {Items, "Key1Sprite", 129},
    {Items, "Key1", 133},
    {Items, "FlowingAtlanteanLava", 180},
    {Items, "Pottery6", 239},
    {Sounds, "VeskFootstep", 0},
    {Sounds, "WolfGrowl", 19},
    {Sounds, "UnderwaterAmbience", 60},
    {Sounds, "DravikDamn", 158},
    {Sounds, "Mummy", 171},
    {Sounds, "VeskTalk0", 174},
    {Sounds, "VeskTalk31", 205},
    {Tracks, "MainTheme", 2},
    {Tracks, "Secret", 13},
    {Tracks, "Wolf", 16},
    {Tracks, "Mummy", 20},
    {Tracks, "VeskTalk0", 26},
    {Tracks, "VeskTalk30", 56},
    {Tracks, "Ambience4", 60},
    {Tracks, "Sentinel", 61},
    {Animations, "RUN", 0},
    {Animations, "STAY_SOLID", 11},
    {Animations, "SMASH_JUMP", 32},
    {Animations, "FREE_FALL_FORWARD", 34},
    {Animations, "SQUASH_BOULDER", 139},
    {Animations, "SPIKED", 149},
    {Animations, "QX2_KICK_QX345_ZIPLINE_GRAB", 214},
    {Animations, "QX2_ZIPLINE_FALL_QX345_STAND_TO_CROUCH", 217},
    {Animations, "SLIDE_FORWARD_TO_RUN", 246},
    {Animations, "POLE_TURN_LEFT_END", 344},
    {Animations, "qx4_DEATH_MAGIC_qx5_USE_KEY_CARD", 437},
    {Animations, "QX4_DEATH_SETH_QX5_ELEVATOR_SMASH_RECOVER", 443},
    {Animations, "DOZY", 445},
    {Animations, "LADDER_TO_CROUCH", 473},
    {States, "WalkForward", 0},
    {States, "Stop", 2},
    {States, "FreeFall", 9},
    {States, "BoulderDeath", 46},
    {States, "MidasDeath", 51},
    {States, "OnWaterExit", 55},
    {States, "Dozy", 118},
    {States, "PickUpFromChest", 137},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.table.name} + " " + c.name);
    EXPECT_EQ(c.table.fromString(c.name), c.value);
    ASSERT_NE(c.table.toString(c.value), nullptr);
    EXPECT_STREQ(c.table.toString(c.value), c.name);
  }
}

TEST(EngineEnumNames, UnknownNamesAreRejectedWithTheEnumsMessage)
{
  struct Case
  {
    const Table& table;
    std::string name;
    std::string message;
  };
  // Matching is exact: case, surrounding spaces, a prefix, an empty name and an uppercased variant
  // are all rejected. The message quotes the given name and the enum name.
  const Case cases[] = {
    {Items, "vesk", "Value 'vesk' invalid for enum 'QX1ItemId'"},
    {Items, "TrapDoor1", "Value 'TrapDoor1' invalid for enum 'QX1ItemId'"},
    {Items, "Vesk ", "Value 'Vesk ' invalid for enum 'QX1ItemId'"},
    {Items, " Vesk", "Value ' Vesk' invalid for enum 'QX1ItemId'"},
    {Items, "Ves", "Value 'Ves' invalid for enum 'QX1ItemId'"},
    {Items, "", "Value '' invalid for enum 'QX1ItemId'"},
    // Names are length-counted, so a trailing NUL byte is no match; what() stops at that byte.
    {Items, "Vesk\0"s, "Value 'Vesk"},
    {Sounds, "Wolf", "Value 'Wolf' invalid for enum 'QX1SoundEffect'"},
    {Tracks, "maintheme", "Value 'maintheme' invalid for enum 'QX1TrackId'"},
    {Tracks, "VeskTalk31", "Value 'VeskTalk31' invalid for enum 'QX1TrackId'"},
    {Animations, "run", "Value 'run' invalid for enum 'AnimationId'"},
    {Animations, "QX4_DEATH_MAGIC_QX5_USE_KEY_CARD",
      "Value 'QX4_DEATH_MAGIC_QX5_USE_KEY_CARD' invalid for enum 'AnimationId'"},
    {Animations, "Dozy", "Value 'Dozy' invalid for enum 'AnimationId'"},
    {States, "DOZY", "Value 'DOZY' invalid for enum 'VeskStateId'"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.table.name} + " '" + c.name + "'");
    try
    {
      static_cast<void>(c.table.fromString(c.name));
      ADD_FAILURE() << "accepted";
    }
    catch(const std::domain_error& e)
    {
      // The whole message is compared, except in the NUL case, where what() ends at the NUL byte.
      EXPECT_EQ(std::string{e.what()}, c.message);
    }
  }
}

// The rejection is also caught as std::logic_error, which domain_error derives from, and must
// carry a recorded throw site whose function name contains fromString.
TEST(EngineEnumNames, RejectionIsALogicErrorWithItsThrowSite)
{
  try
  {
    static_cast<void>(engine::EnumUtil<QX1ItemId>::fromString("Trapdoor"));
    FAIL() << "accepted";
  }
  catch(const std::logic_error& e)
  {
    const auto site = core::throwSite(e);
    ASSERT_TRUE(site.has_value());
    EXPECT_NE(site->function.find("fromString"), std::string::npos) << site->function;
  }
}
