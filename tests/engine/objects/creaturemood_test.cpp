// The mood rules of creatures, with scripted chances, and the saturated squared distance.
#include "engine/creatureai.h"
#include "support/testworld/scriptedrandom.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace
{
using engine::ai::AiInfo;
using engine::ai::CreatureInfo;
using engine::ai::decideMood;
using engine::ai::Mood;
using testsupport::testworld::ScriptedRandom;

constexpr int Far = engine::ai::FarDistance;
// Near is one unit below the far threshold, the largest distance still treated as near.
constexpr int Near = Far - 1;

struct Case
{
  bool violent;
  Mood mood;
  bool reachable;
  bool hit;
  int distance;
  // Only the timid Stalk rows at far distance show this flag's effect: with a target box the mood
  // stays, and without one it turns to Attack.
  bool hasTargetBox;
  // the draws queued; every one must be taken
  std::optional<int> draw;
  // nullopt expects decideMood to return no mood.
  std::optional<Mood> expected;
};

// Prints every field for SCOPED_TRACE so a failing row can be identified; booleans print as 0 or
// 1, and the mood as its integer.
std::string describe(const Case& c)
{
  std::ostringstream os;
  os << "violent " << c.violent << " mood " << static_cast<int>(c.mood) << " reachable " << c.reachable << " hit "
     << c.hit << " distance " << c.distance << " target box " << c.hasTargetBox << " draw "
     << (c.draw.has_value() ? std::to_string(*c.draw) : "none");
  return os.str();
}

TEST(CreatureMood, DecideMoodFollowsBothTablesDrawingOnlyWhereTheyNeedAChance)
{
  // For timid creatures, a hit while reachable escapes on draws below 2048 (2047 gives Escape) and
  // attacks from 2048 on. A hit while unreachable escapes even at 2048. Attack hit while
  // unreachable gives Escape even at 4000. Escape turns to Stalk at 255 but stays at 256.
  const Case cases[] = {
    // violent creatures never draw
    {true, Mood::Bored, true, false, Far, true, std::nullopt, Mood::Attack},
    {true, Mood::Stalk, false, true, Near, true, std::nullopt, Mood::Escape},
    {true, Mood::Stalk, false, false, Near, true, std::nullopt, std::nullopt},
    {true, Mood::Attack, false, true, Near, true, std::nullopt, Mood::Bored},
    {true, Mood::Attack, true, true, Near, true, std::nullopt, std::nullopt},
    {true, Mood::Escape, true, false, Near, true, std::nullopt, Mood::Attack},
    {true, Mood::Escape, false, true, Near, true, std::nullopt, std::nullopt},
    // timid creatures: a hit draws first, whether or not the player is reachable
    {false, Mood::Bored, true, true, Near, true, 2047, Mood::Escape},
    {false, Mood::Bored, true, true, Near, true, 2048, Mood::Attack},
    {false, Mood::Bored, false, true, Near, true, 2048, Mood::Escape},
    {false, Mood::Stalk, true, true, Far, true, 2048, std::nullopt},
    {false, Mood::Bored, false, false, Near, true, std::nullopt, std::nullopt},
    // far is from 3072 units on
    {false, Mood::Bored, true, false, Far, true, std::nullopt, Mood::Stalk},
    {false, Mood::Bored, true, false, Near, true, std::nullopt, Mood::Attack},
    {false, Mood::Stalk, true, false, Far, true, std::nullopt, std::nullopt},
    {false, Mood::Stalk, true, false, Far, false, std::nullopt, Mood::Attack},
    {false, Mood::Stalk, true, false, Near, true, std::nullopt, Mood::Attack},
    {false, Mood::Attack, true, true, Near, true, 2047, Mood::Escape},
    {false, Mood::Attack, false, true, Near, true, 4000, Mood::Escape},
    {false, Mood::Attack, true, true, Near, true, 2048, std::nullopt},
    {false, Mood::Attack, false, false, Near, true, std::nullopt, Mood::Bored},
    {false, Mood::Attack, true, false, Near, true, std::nullopt, std::nullopt},
    // an escape ends only by a chance drawn while the player is reachable
    {false, Mood::Escape, true, false, Near, true, 255, Mood::Stalk},
    {false, Mood::Escape, true, true, Near, true, 256, std::nullopt},
    {false, Mood::Escape, false, true, Near, true, std::nullopt, std::nullopt},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(describe(c));
    // A case without a draw queues nothing, and a case with one must use it up, which the check on
    // remaining() confirms after the call.
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    AiInfo info;
    // Reachability here comes from zones alone: the same zone, 1, is reachable, and the enemy in
    // zone 2 is not. enemyUnreachable is not set.
    info.zone = 1;
    info.enemyZone = c.reachable ? 1 : 2;
    info.distance = c.distance;
    CreatureInfo creatureInfo;
    creatureInfo.mood = c.mood;
    EXPECT_EQ(decideMood(info, creatureInfo, c.hit, c.violent, c.hasTargetBox), c.expected);
    EXPECT_EQ(random.remaining(), 0u);
  }
}

TEST(CreatureMood, UnreachableOrOtherZoneIsNotReachable)
{
  // Reachable needs equal zones and the enemyUnreachable flag cleared; an enemy in NoZone counts
  // as unreachable.
  AiInfo info;
  info.zone = 3;
  info.enemyZone = 3;
  EXPECT_TRUE(info.isReachable());
  info.enemyUnreachable = true;
  EXPECT_FALSE(info.isReachable());
  info.enemyUnreachable = false;
  info.enemyZone = AiInfo::NoZone;
  EXPECT_FALSE(info.isReachable());
}

TEST(CreatureMood, SquaredDistancesBeyondThirtyTwoBitsStayFar)
{
  using core::Length;
  using engine::ai::squaredDistance;
  // 46340 squared is 2147395600, just below INT32_MAX, 2147483647, so it comes back exact.
  EXPECT_EQ(squaredDistance(Length{46340}, Length{0}), 46340 * 46340);
  // 46341^2 and a diagonal of two large offsets would wrap to small or negative values in 32 bits
  EXPECT_EQ(squaredDistance(Length{46341}, Length{0}), INT32_MAX);
  // 40000 squared twice sums to 3200000000, beyond INT32_MAX, so the result saturates; the sign of
  // each offset does not matter once squared.
  EXPECT_EQ(squaredDistance(Length{-40000}, Length{40000}), INT32_MAX);
  // 65536 squared alone is 2^32, which would wrap to 0 in 32 bits.
  EXPECT_EQ(squaredDistance(Length{-65536}, Length{-65536}), INT32_MAX);
  // A saturated distance is still at least FarDistance, so very distant targets always count as
  // far.
  EXPECT_GE(squaredDistance(Length{100000}, Length{0}), engine::ai::FarDistance);
}
} // namespace
