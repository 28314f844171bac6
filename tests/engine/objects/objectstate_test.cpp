/*
 * Checks ObjectState's rules on one object placed next to the player in a small room. The rules
 * covered are damage and healing, the activation timer, the stalk and flee box tests, and how a
 * location maps to render space, a sector and a box. PlayerAndObject builds the world and returns
 * both states, and place positions them before each case. Every test runs a table of cases through
 * the same state, resetting the fields a case depends on first.
 */
#include "engine/objectmanager.h"
#include "engine/objects/objectstate.h"
#include "engine/world/box.h"
#include "objecttesting.h"
#include "support/testworld/objectworld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::objects;
using namespace engine::objects::testing;
using namespace core::literals;
using testsupport::testworld::ObjectTestWorld;

namespace
{
// Both intervals have equal min and max, so the box covers a single point in x and z.
world::Box boxAround(int32_t x, int32_t z)
{
  world::Box box;
  box.xInterval = {core::Length{x}, core::Length{x}};
  box.zInterval = {core::Length{z}, core::Length{z}};
  return box;
}

// A world holding the player (item 0) and one other object (item 1).
struct PlayerAndObject
{
  PlayerAndObject() : world{{smallRoom()}, false}
  {
    // Item 0 becomes the player, which getVesk returns, and item 1 becomes object id 1.
    world.objectManager.createObjects(world, {itemAt(0, 1, 1), itemAt(7, 2, 2)});
  }

  ObjectState& player()
  {
    return world.objectManager.getVesk().m_state;
  }
  ObjectState& object()
  {
    return world.objectManager.getObject(1)->m_state;
  }
  void place(const Vec& playerAt, core::Angle heading, const Vec& objectAt)
  {
    player().location.position = playerAt;
    player().rotation.y = heading;
    object().location.position = objectAt;
  }

  ObjectTestWorld world;
};

TEST(ObjectStateTest, DamageHealsWithNegativeValuesAndInstantDeathNeedsAPositiveOne)
{
  struct Case
  {
    int32_t damage;
    bool instantDeath;
    int32_t health;
  };
  // A positive damage with instant death drops health to -16384, while without instant death it
  // subtracts (1000 - 100 = 900). Zero damage never kills, and a negative value adds (1000 + 50 =
  // 1050). isHit is set in every case.
  const Case cases[] = {{100, true, -16384}, {100, false, 900}, {0, true, 1000}, {-50, true, 1050}};
  PlayerAndObject w;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.damage);
    auto& state = w.object();
    state.health = core::Health{1000};
    state.isHit = false;
    state.applyDamage(core::Health{c.damage}, c.instantDeath);
    EXPECT_EQ(state.health, core::Health{c.health});
    EXPECT_TRUE(state.isHit);
  }
}

TEST(ObjectStateTest, TheActivationTimerCountsDownToMinusOne)
{
  struct Case
  {
    unsigned long activationSet;
    bool inverted;
    int32_t timer;
    std::vector<bool> results;
    std::vector<int32_t> timers;
  };
  // With the full set 0x1F and no inversion, a timer of 2 reports true while it goes to 1 and then
  // to -1. From -1 on it reports false. A timer of 0 stays 0 and keeps reporting true, and
  // inversion flips every result. The incomplete set 0x0F leaves the timer alone and reports
  // false, or true when inverted.
  const Case cases[] = {
    {0x1F, false, 2, {true, true, false}, {1, -1, -1}},
    {0x1F, false, 0, {true, true}, {0, 0}},
    {0x1F, true, 2, {false, false, true}, {1, -1, -1}},
    {0x0F, false, 2, {false, false}, {2, 2}},
    {0x0F, true, 2, {true}, {2}},
  };
  PlayerAndObject w;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.activationSet << " " << c.inverted << " " << c.timer);
    auto& state = w.object();
    state.activationState.activationSet = floordata::ActivationState::ActivationSet{c.activationSet};
    state.activationState.inverted = c.inverted;
    state.timer = core::Frame{c.timer};
    for(std::size_t i = 0; i < c.results.size(); ++i)
    {
      EXPECT_EQ(state.updateActivationTimer(), c.results[i]) << "call " << i;
      EXPECT_EQ(state.timer, core::Frame{c.timers[i]}) << "call " << i;
    }
  }
}

TEST(ObjectStateTest, StalkBoxesLieNearThePlayerButNotInFrontOfIt)
{
  struct Case
  {
    Vec objectAt;
    world::Box box;
    bool stalk;
  };
  // The player stands at the origin with heading 0 in every case. The boxes lie 2048 units away,
  // except the last pair, which brackets the reach limit at -3072 along x.
  const Case cases[] = {
    {v(0, 0, -2048), boxAround(0, -2048), true}, // behind the player, who faces away from the object
    {v(0, 0, -2048), boxAround(2048, 0), false}, // to the side, while facing away
    {v(2048, 0, 0), boxAround(0, -2048), true},  // the player does not face away from the object
    {v(2048, 0, 0), boxAround(0, 2048), false},  // in front of the player
    {v(2048, 0, 0), boxAround(-3072, 0), true},  // just within reach along x
    {v(2048, 0, 0), boxAround(-3073, 0), false}, // out of reach
  };
  PlayerAndObject w;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.box.xInterval.min << " " << c.box.zInterval.min);
    w.place(v(0, 0, 0), 0_deg, c.objectAt);
    EXPECT_EQ(w.object().isStalkBox(w.world, c.box), c.stalk);
  }
}

TEST(ObjectStateTest, FleeBoxesLieFarFromThePlayerOnTheObjectsSide)
{
  struct Case
  {
    world::Box box;
    bool flee;
  };
  // The object stands at (1000, 0, 1000) and the player at the origin, so positive x and z are the
  // object's side.
  const Case cases[] = {
    {boxAround(5119, -5119), false},  // within five sectors along both axes
    {boxAround(5120, -5119), true},   // far enough along x; beyond the player along z but on the object's side in x
    {boxAround(-6000, -6000), false}, // beyond the player along both axes
    {boxAround(-6000, 6000), true},   // on the object's side along z
  };
  PlayerAndObject w;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.box.xInterval.min << " " << c.box.zInterval.min);
    w.place(v(0, 0, 0), 0_deg, v(1000, 0, 1000));
    EXPECT_EQ(w.object().isFleeBox(w.world, c.box), c.flee);
  }
}

TEST(ObjectStateTest, PositionIsInRenderSpaceAndTheSectorAndBoxComeFromTheLocation)
{
  PlayerAndObject w;
  auto& state = w.object();
  state.location.position = v(100, -200, 300);
  // Render space negates y and z, so (100, -200, 300) becomes (100, 200, -300).
  EXPECT_EQ(state.getPosition(), glm::vec3(100.0f, 200.0f, -300.0f));

  state.location.position = v(1536, 0, 2560);
  // With sectors 1024 units wide, x 1536 and z 2560 fall in sector (1, 2).
  EXPECT_EQ(state.getCurrentSector(), w.world.rooms[0].getSectorByIndex(1, 2));
  EXPECT_THROW((void)state.getCurrentBox(), gsl_lite::fail_fast) << "the sector has no box";
}
} // namespace
