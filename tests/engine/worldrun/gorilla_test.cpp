// The gorilla in a running kit level: its state rules with the idle choice, its sidesteps, its climb, its death, its
// saved members and a whole fight against the player's pistols.
#include "engine/objects/gorilla.h"
#include "gorillamodel.h"
#include "support/testworld/scriptedrandom.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::Gorilla;
using testsupport::testworld::ScriptedRandom;

constexpr std::size_t DeathAnimation = GorillaDeathAnimation;
constexpr std::size_t ClimbAnimation = GorillaClimbAnimation;

engine::ai::CreatureTraits gorillaTraits()
{
  auto traits = wolfTraits();
  traits.hitPoints = core::Health{20};
  // the player it touches is ahead of its pivot
  traits.pivotLength = core::Length{0};
  return traits;
}

// The player at sector (2, 2), two gorillas at (5, 5) and (8, 8).
LevelBuilder gorillaLevel()
{
  return creatureLevel(&addGorillaModel, GorillaType, {{5, 5}, {8, 8}});
}

AiInfo bearing(AiInfo info, core::Angle angle)
{
  info.angle = angle;
  return info;
}

class GorillaTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    standIn->creatureTraits[GorillaType] = gorillaTraits();
  }

  static ObjectHandle<Gorilla> gorillaOf(const engine::world::World& w, uint16_t object = 1)
  {
    return objectOf<Gorilla>(w, object);
  }
};
} // namespace

TEST_F(GorillaTest, StateRulesChooseGoalAndRequiredStates)
{
  constexpr int32_t Far = 2048 * 2048;
  struct Case
  {
    const char* name;
    bool provoked;
    uint16_t state;
    Mood mood;
    AiInfo info;
    bool touching;
    uint16_t requiredBefore;
    // a random integer below 1024 for the idle choice, or a raw draw
    std::optional<int> idleChoice;
    std::optional<int> draw;
    uint16_t goal;
    uint16_t required;
    core::Angle turnRate;
  };
  const auto unreachable = []
  {
    auto info = playerView(Far, true);
    info.enemyUnreachable = true;
    return info;
  }();
  const auto otherZone = []
  {
    auto info = playerView(Far, true);
    info.enemyZone = 2;
    return info;
  }();
  const Case cases[] = {
    {"stand passes a pending state on", false, 1, Mood::Bored, playerView(Far, true), false, 6, {}, {}, 6, 6, 1_deg},
    {"stand attacks close and level", true, 1, Mood::Attack, playerView(429 * 429, true, true), false, 0, {}, {}, 4, 0,
      1_deg},
    {"stand runs at a player above", true, 1, Mood::Attack, playerView(429 * 429, true), false, 0, {}, {}, 3, 0, 1_deg},
    {"a provoked stand runs", true, 1, Mood::Bored, playerView(Far, true), false, 0, {}, {}, 3, 0, 1_deg},
    {"stand runs to an unreachable player", false, 1, Mood::Bored, unreachable, false, 0, {}, {}, 3, 0, 1_deg},
    {"stand runs to a player in another zone", false, 1, Mood::Bored, otherZone, false, 0, {}, {}, 3, 0, 1_deg},
    {"stand runs to a player behind", false, 1, Mood::Bored, playerView(Far, false), false, 0, {}, {}, 3, 0, 1_deg},
    {"idle choice 0", false, 1, Mood::Bored, playerView(Far, true), false, 0, 0, {}, 10, 0, 1_deg},
    {"idle choice 159", false, 1, Mood::Bored, playerView(Far, true), false, 0, 159, {}, 10, 0, 1_deg},
    {"idle choice 160", false, 1, Mood::Bored, playerView(Far, true), false, 0, 160, {}, 6, 0, 1_deg},
    {"idle choice 319", false, 1, Mood::Bored, playerView(Far, true), false, 0, 319, {}, 6, 0, 1_deg},
    {"idle choice 320", false, 1, Mood::Bored, playerView(Far, true), false, 0, 320, {}, 7, 0, 1_deg},
    {"idle choice 479", false, 1, Mood::Bored, playerView(Far, true), false, 0, 479, {}, 7, 0, 1_deg},
    {"idle choice 480", false, 1, Mood::Bored, playerView(Far, true), false, 0, 480, {}, 8, 0, 0_deg},
    {"idle choice 751", false, 1, Mood::Bored, playerView(Far, true), false, 0, 751, {}, 8, 0, 0_deg},
    {"idle choice 752", false, 1, Mood::Bored, playerView(Far, true), false, 0, 752, {}, 9, 0, 0_deg},
    {"idle choice 1023", false, 1, Mood::Bored, playerView(Far, true), false, 0, 1023, {}, 9, 0, 0_deg},
    {"an unprovoked run stops facing the player", false, 3, Mood::Bored, bearing(playerView(Far, true), 44_deg), false,
      0, {}, {}, 1, 0, 5_deg},
    {"on the other side too", false, 3, Mood::Bored, bearing(playerView(Far, true), -44_deg), false, 0, {}, {}, 1, 0,
      5_deg},
    {"45 degrees off it runs on", false, 3, Mood::Bored, bearing(playerView(Far, true), 45_deg), false, 0, {}, 480, 3,
      0, 5_deg},
    {"-45 degrees off it runs on", false, 3, Mood::Bored, bearing(playerView(Far, true), -45_deg), false, 0, {}, 480, 3,
      0, 5_deg},
    {"a provoked run attacks the touching player", true, 3, Mood::Attack, playerView(0, true), true, 0, {}, {}, 1, 4,
      5_deg},
    {"a touch from behind is no attack", true, 3, Mood::Attack, playerView(0, false), true, 0, {}, 480, 3, 0, 5_deg},
    {"a provoked run stops for display 10", true, 3, Mood::Attack, playerView(0, true), false, 0, {}, 159, 1, 10,
      5_deg},
    {"a provoked run stops for display 6", true, 3, Mood::Attack, playerView(0, true), false, 0, {}, 160, 1, 6, 5_deg},
    {"a provoked run stops for display 7", true, 3, Mood::Attack, playerView(0, true), false, 0, {}, 479, 1, 7, 5_deg},
    {"a provoked run runs on", true, 3, Mood::Attack, playerView(0, true), false, 0, {}, 480, 3, 0, 5_deg},
    {"an escaping run runs on", true, 3, Mood::Escape, playerView(0, true), false, 0, {}, {}, 3, 0, 5_deg},
    {"a display does nothing", true, 6, Mood::Attack, playerView(0, true), true, 0, {}, {}, 6, 0, 1_deg},
  };
  auto& w = build(gorillaLevel());
  const auto calm = gorillaOf(w, 1);
  const auto provoked = gorillaOf(w, 2);
  calm->initCreatureInfo();
  provoked->initCreatureInfo();
  provoked->m_state.isHit = true;
  provoked->chooseStates(playerView(Far, false));
  provoked->m_state.isHit = false;
  ASSERT_TRUE(provoked->wantsAttack());
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto& gorilla = c.provoked ? provoked : calm;
    ScriptedRandom random;
    if(c.idleChoice.has_value())
      random.queueBounded(1024, *c.idleChoice);
    if(c.draw.has_value())
      random.queue({*c.draw});
    gorilla->m_state.currentAnimState = gorilla->m_state.goalAnimState = id(c.state);
    gorilla->m_state.requiredAnimState = id(c.requiredBefore);
    gorilla->m_state.touchBits.reset();
    if(c.touching)
      gorilla->m_state.touchBits.set(8);
    gorilla->m_creatureInfo->mood = c.mood;
    gorilla->m_creatureInfo->maxTurnSpeed = core::RotationSpeed{(1_deg).get()};
    gorilla->chooseStates(c.info);
    EXPECT_EQ(gorilla->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(gorilla->m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(gorilla->m_creatureInfo->maxTurnSpeed.get(), c.turnRate.get());
    EXPECT_EQ(random.remaining(), 0u);
  }
  // nothing in these cases provoked the calm one
  EXPECT_FALSE(calm->wantsAttack());
  // coming within two sectors does, for good
  calm->m_state.currentAnimState = id(6);
  calm->chooseStates(playerView(Far - 1, false));
  calm->chooseStates(playerView(Far, false));
  EXPECT_TRUE(calm->wantsAttack());
}

TEST_F(GorillaTest, TheAttackHurtsOncePerPass)
{
  auto& w = build(gorillaLevel());
  const auto gorilla = gorillaOf(w);
  auto& vesk = veskOf(w);
  gorilla->initCreatureInfo();
  vesk.m_state.health = core::Health{1000};
  gorilla->m_state.requiredAnimState = id(0);
  for(int pass = 0; pass < 2; ++pass)
  {
    gorilla->m_state.currentAnimState = id(4);
    gorilla->m_state.touchBits.set(15);
    gorilla->chooseStates(playerView(0, false));
  }
  EXPECT_EQ(vesk.m_state.health.get(), 800);
  EXPECT_EQ(gorilla->m_state.requiredAnimState, id(1));
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());
}

TEST_F(GorillaTest, ASidestepTurnNeverReachesTheMovementAndALoadedOneIsTurnedBack)
{
  auto& w = build(gorillaLevel());
  const auto gorilla = gorillaOf(w);
  gorilla->initCreatureInfo();
  gorilla->m_state.rotation.y = 10_deg;
  for(const auto& [state, turned] : {std::pair{8, 10_deg - 90_deg}, std::pair{9, 10_deg + 90_deg}})
  {
    SCOPED_TRACE(state);
    gorilla->m_state.currentAnimState = id(static_cast<uint16_t>(state));
    gorilla->chooseStates(playerView(0, false));
    gorilla->chooseStates(playerView(0, false));
    EXPECT_EQ(gorilla->m_state.rotation.y, turned);
    EXPECT_EQ(gorilla->m_state.goalAnimState, id(1));
    // the stand takes it back
    gorilla->m_state.currentAnimState = id(1);
    gorilla->chooseStates(playerView(0, false));
    EXPECT_EQ(gorilla->m_state.rotation.y, 10_deg);
  }

  // a whole tick of a standing sidestep leaves the heading as it was
  for(uint16_t other = 2; other <= 2; ++other)
    gorillaOf(w, other)->deactivate();
  gorilla->m_state.currentAnimState = gorilla->m_state.goalAnimState = id(8);
  {
    ScriptedRandom random{true};
    w.gameTick(false);
  }
  EXPECT_EQ(gorilla->m_state.rotation.y, 10_deg);

  // saved between the sidestep and the movement, the turn is taken back in the loaded gorilla's first tick
  gorilla->m_state.currentAnimState = id(8);
  gorilla->chooseStates(playerView(0, false));
  ASSERT_EQ(gorilla->m_state.rotation.y, 10_deg - 90_deg);
  w.save(std::optional<std::size_t>{4});
  auto& loaded = build(load(gorillaLevel()), true);
  loaded.load(std::optional<std::size_t>{4});
  const auto loadedGorilla = gorillaOf(loaded);
  EXPECT_EQ(loadedGorilla->m_state.rotation.y, 10_deg - 90_deg);
  EXPECT_TRUE(loadedGorilla->wantsAttack());
  loadedGorilla->m_state.currentAnimState = loadedGorilla->m_state.goalAnimState = id(6);
  {
    ScriptedRandom random{true};
    loaded.gameTick(false);
  }
  EXPECT_EQ(loadedGorilla->m_state.rotation.y, 10_deg);
}

TEST_F(GorillaTest, AMoveThatLiftsItBy384ClimbsFromBeforeTheBoundaryAndOneOf383DoesNot)
{
  constexpr int32_t S = 1024;
  struct Case
  {
    const char* name;
    core::GenericVec<core::Length> from;
    core::GenericVec<core::Length> to;
    bool climbs;
    core::GenericVec<core::Length> at;
    core::Angle heading;
  };
  const auto v = [](int32_t x, int32_t y, int32_t z)
  {
    return core::GenericVec{core::Length{x}, core::Length{y}, core::Length{z}};
  };
  const Case cases[] = {
    {"lifted 383 across +x", v(3 * S + 1000, 0, 5 * S + 512), v(4 * S + 20, -383, 5 * S + 512), false,
      v(4 * S + 20, -383, 5 * S + 512), 30_deg},
    {"lifted 384 across +x", v(3 * S + 1000, 0, 5 * S + 512), v(4 * S + 20, -384, 5 * S + 512), true,
      v(4 * S - 75, 0, 5 * S + 512), 90_deg},
    {"across -x", v(3 * S + 20, 0, 5 * S + 512), v(2 * S + 1000, -512, 5 * S + 512), true,
      v(3 * S + 75, 0, 5 * S + 512), -90_deg},
    {"across +z", v(5 * S + 512, 0, 3 * S + 1000), v(5 * S + 512, -400, 4 * S + 20), true,
      v(5 * S + 512, 0, 4 * S - 75), 0_deg},
    {"across -z", v(5 * S + 512, 0, 3 * S + 20), v(5 * S + 512, -400, 2 * S + 1000), true,
      v(5 * S + 512, 0, 3 * S + 75), 180_deg},
    {"across both", v(3 * S + 1000, 0, 3 * S + 1000), v(4 * S + 20, -400, 4 * S + 20), true,
      v(4 * S + 20, 0, 4 * S + 20), 30_deg},
    {"lifted within its sector", v(3 * S + 100, 0, 3 * S + 100), v(3 * S + 200, -400, 3 * S + 100), false,
      v(3 * S + 200, -400, 3 * S + 100), 30_deg},
  };
  auto& w = build(gorillaLevel());
  const auto gorilla = gorillaOf(w);
  const auto& model = gorilla->getSkeleton()->getModel();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    gorilla->m_state.currentAnimState = id(3);
    gorilla->m_state.rotation.y = 30_deg;
    gorilla->m_state.location.position = c.to;
    EXPECT_EQ(gorilla->climbIfLifted(c.from), c.climbs);
    EXPECT_EQ(gorilla->m_state.location.position, c.at);
    EXPECT_EQ(gorilla->m_state.rotation.y, c.heading);
    EXPECT_EQ(gorilla->m_state.currentAnimState, id(c.climbs ? 11 : 3));
    if(c.climbs)
    {
      EXPECT_EQ(gorilla->getSkeleton()->getAnim(), &model.animations[ClimbAnimation]);
    }
  }
}

namespace
{
// how far the ledge rises above the floor: the climber's step, more than the climb's 384
constexpr int32_t LedgeHeight = 512;

// The climber's limits (up the ledge, down a sector), and an attacker that always heads for where the player stands.
engine::ai::CreatureTraits climberTraits()
{
  auto traits = gorillaTraits();
  traits.stepLimit = LedgeHeight;
  traits.dropLimit = -1024;
  traits.targetUpdateChance = 32768;
  return traits;
}

// The standing player at sector (9, 5) on a ledge over x sectors 7 to 10 (a box of its own), and a gorilla at
// (5, 5) on the floor, facing the player along +x.
LevelBuilder ledgeLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  for(int dx = 7; dx <= 10; ++dx)
    for(int dz = 1; dz <= 10; ++dz)
      b.room(room).setHeights(dx, dz, -LedgeHeight, -2048);
  const auto floor = b.addBox(room, 1, 1, 6, 10);
  const auto ledge = b.addBox(room, 7, 1, 10, 10);
  b.overlap(floor, ledge);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  addGorillaModel(b);
  b.addItem(0, room, 9, 5);
  b.addItem(GorillaType, room, 5, 5, 0x4000, ActiveFromStart);
  return b;
}
} // namespace

// A provoked gorilla runs at the player on the ledge; the tick its movement lifts it onto the ledge it climbs
// instead: back on the floor before the edge, facing it, in the climb, which carries it up.
TEST_F(GorillaTest, AGorillaChasingThePlayerOntoALedgeClimbsIt)
{
  constexpr int32_t S = 1024;
  standIn->creatureTraits[GorillaType] = climberTraits();
  auto& w = build(ledgeLevel());
  const auto gorilla = gorillaOf(w);
  const auto& model = gorilla->getSkeleton()->getModel();
  // shot once: it wants to attack for good
  gorilla->m_state.isHit = true;
  // no draw falls below a chance: the running gorilla never stops for a display
  const testsupport::testworld::ConstantRandom random{32767};

  std::optional<int> climbTick;
  int climbs = 0;
  for(int tick = 0; tick < 150; ++tick)
  {
    const struct
    {
      core::AnimStateId currentAnimState;
      engine::Location location;
    } before{gorilla->m_state.currentAnimState, gorilla->m_state.location};
    w.gameTick(false);
    const auto& now = gorilla->m_state;
    if(now.currentAnimState == id(11) && before.currentAnimState != id(11))
    {
      ++climbs;
      if(climbTick.has_value())
        continue;
      climbTick = tick;
      SCOPED_TRACE(tick);
      // it ran on the floor up to the edge
      EXPECT_EQ(before.currentAnimState, id(3));
      EXPECT_EQ(before.location.position.x.get() / S, 6);
      EXPECT_EQ(before.location.position.y, 0_len);
      // and starts the climb before the boundary it crossed, at the floor's height, facing the ledge
      EXPECT_EQ(gorilla->getSkeleton()->getAnim(), &model.animations[ClimbAnimation]);
      EXPECT_EQ(now.location.position.x.get(), 7 * S - 75);
      EXPECT_EQ(now.location.position.z.get() / S, 5);
      EXPECT_EQ(now.location.position.y, 0_len);
      EXPECT_EQ(now.rotation.y, 90_deg);
    }
    if(!climbTick.has_value())
    {
      ASSERT_EQ(now.location.position.y, 0_len) << "tick " << tick << ": it never walks up the ledge";
    }
  }
  ASSERT_TRUE(climbTick.has_value());
  EXPECT_EQ(climbs, 1);
  // the climb has carried it onto the ledge
  EXPECT_GE(gorilla->m_state.location.position.x.get() / S, 7);
  EXPECT_EQ(gorilla->m_state.location.position.y, core::Length{-LedgeHeight});
}

namespace
{
// ledgeLevel with the ledge a room of its own: the floor room over x sectors 0 to 7 (open 1 to 6) and the ledge room
// over x sectors 6 to 11 (open 7 to 10), joined along x.
LevelBuilder ledgeRoomLevel()
{
  LevelBuilder b;
  const auto floorRoom = b.addRoom(0, 0, 8, 12);
  const auto ledgeRoom = b.addRoom(6 * 1024, 0, 6, 12, -LedgeHeight);
  b.connect(floorRoom, ledgeRoom);
  const auto floor = b.addBox(floorRoom, 1, 1, 6, 10);
  const auto ledge = b.addBox(ledgeRoom, 1, 1, 4, 10);
  b.overlap(floor, ledge);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  addGorillaModel(b);
  b.addItem(0, ledgeRoom, 3, 5);
  b.addItem(GorillaType, floorRoom, 5, 5, 0x4000, ActiveFromStart);
  return b;
}
} // namespace

// The tick the gorilla crosses into the ledge's room it is lifted there, and its climb puts it back before the
// boundary, in the room it came from: it stands in that room, on a sector with a box, on every tick of the chase.
TEST_F(GorillaTest, AClimbBackAcrossARoomBoundaryLeavesItInTheRoomItCameFrom)
{
  constexpr int32_t S = 1024;
  standIn->creatureTraits[GorillaType] = climberTraits();
  auto& w = build(ledgeRoomLevel());
  const auto gorilla = gorillaOf(w);
  const auto* const floorRoom = gorilla->m_state.location.room.get();
  gorilla->m_state.isHit = true;
  const testsupport::testworld::ConstantRandom random{32767};

  bool climbed = false;
  for(int tick = 0; tick < 150; ++tick)
  {
    const auto before = gorilla->m_state.currentAnimState;
    w.gameTick(false);
    const auto& now = gorilla->m_state;
    const auto* sector = now.getCurrentSector();
    ASSERT_TRUE(sector != nullptr && sector->box != nullptr)
      << "tick " << tick << ": standing on a sector without a box";
    if(now.currentAnimState == id(11) && before != id(11) && !climbed)
    {
      climbed = true;
      SCOPED_TRACE(tick);
      EXPECT_EQ(now.location.position.x.get(), 7 * S - 75);
      EXPECT_EQ(now.location.room.get(), floorRoom);
    }
  }
  ASSERT_TRUE(climbed);
  EXPECT_GE(gorilla->m_state.location.position.x.get() / S, 7);
  EXPECT_EQ(gorilla->m_state.location.position.y, core::Length{-LedgeHeight});
  EXPECT_NE(gorilla->m_state.location.room.get(), floorRoom);
}

TEST_F(GorillaTest, AKilledGorillaDiesInOneOfItsTwoDeathAnimationsOnce)
{
  auto& w = build(gorillaLevel());
  gorillaOf(w, 2)->deactivate();
  const auto gorilla = gorillaOf(w);
  gorilla->initCreatureInfo();
  gorilla->m_creatureInfo->headRotation = 20_deg;
  gorilla->m_state.health = core::Health{0};
  {
    ScriptedRandom random{true};
    random.queueBounded(std::size_t{2}, std::size_t{1});
    w.gameTick(false);
  }
  const auto& model = gorilla->getSkeleton()->getModel();
  EXPECT_EQ(gorilla->getSkeleton()->getAnim(), &model.animations[DeathAnimation + 1]);
  EXPECT_EQ(gorilla->m_state.currentAnimState, id(5));
  ASSERT_NE(gorilla->m_creatureInfo, nullptr);
  EXPECT_EQ(gorilla->m_creatureInfo->headRotation, 15_deg);
  {
    // no second draw, no second start
    ScriptedRandom random;
    w.gameTick(false);
  }
  EXPECT_EQ(gorilla->getSkeleton()->getAnim(), &model.animations[DeathAnimation + 1]);
  for(int tick = 0; tick < 10 && gorilla->isActive; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(gorilla->isActive);
}

// The player draws the pistols and holds Action: the gorilla, provoked, comes for the player, attacks and is shot
// down, one pistol hit at a time.
TEST_F(GorillaTest, ThePlayersPistolsShootAnAttackingGorillaDead)
{
  std::srand(11);
  auto& w = build(creatureFightLevel(&addGorillaModel, GorillaType, 4));
  const auto gorilla = gorillaOf(w);
  const auto outcome = pistolFight(w, *gorilla, id(5));
  EXPECT_EQ(outcome.veskLosses, std::set<int32_t>{200});
  EXPECT_TRUE(outcome.reachedState);
  EXPECT_TRUE(gorilla->wantsAttack());
  EXPECT_FALSE(gorilla->isActive);
  EXPECT_LE(gorilla->m_state.health, core::Health{0});
  EXPECT_GT(veskOf(w).m_state.health, core::Health{0});
  EXPECT_EQ(player->kills, 1u);
}
} // namespace worldtest
