// The bat in a kit level: its nibbles, losing contact, and its fall when killed.
#include "creaturetesting.h"
#include "engine/creatureai.h"
#include "engine/objects/bat.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::Mood;
using engine::objects::Bat;

// Type 9 is the key that ties the bat's model, its item and its traits together; all three must
// use the same value.
constexpr uint16_t BatType = 9;

// One 12 x 12 room with a single box over sectors 1..10 each way. The player is added first, so it
// is item 0, and the bat is item 1 at sector (6, 6), active from the start.
LevelBuilder batLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  (void)b.addBox(room, 1, 1, 10, 10);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  // Five bones and states 1 to 5, each reachable from the others, so chooseStates alone decides
  // where the bat goes.
  b.addSimpleModel(BatType, 5, permissiveAnimations({1, 2, 3, 4, 5}, 5, 4));
  b.addItem(0, room, 2, 2);
  b.addItem(BatType, room, 6, 6, 0, ActiveFromStart);
  return b;
}

class BatTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    // The bat borrows the wolf's traits; the fall test below overrides only their flyLimit.
    standIn->creatureTraits[BatType] = wolfTraits();
  }

  static ObjectHandle<Bat> batOf(const engine::world::World& w)
  {
    // Index 1 holds only because batLevel adds the player before the bat.
    return objectOf<Bat>(w, 1);
  }
};
} // namespace

TEST_F(BatTest, ABatNibblesEveryTickOfContactAndTurnsBoredWhenItIsLost)
{
  auto& w = build(batLevel());
  const auto bat = batOf(w);
  auto& vesk = veskOf(w);
  // The creature info is created by hand so the mood can be set without running a tick first.
  bat->initCreatureInfo();
  bat->m_creatureInfo->mood = Mood::Attack;
  vesk.m_state.health = core::Health{1000};

  bat->m_state.currentAnimState = id(2);
  bat->m_state.touchBits.set(0);
  bat->chooseStates();
  // In state 2, a touch on bone 0 with an attacking mood turns the goal to the nibble, state 3.
  EXPECT_EQ(bat->m_state.goalAnimState, id(3));

  bat->m_state.currentAnimState = id(3);
  for(int tick = 0; tick < 3; ++tick)
    bat->chooseStates();
  // Three passes in state 3 with contact cost 1000 - 994 = 6 health, which is 2 per pass, and
  // leave one particle per pass.
  EXPECT_EQ(vesk.m_state.health.get(), 994);
  EXPECT_EQ(w.getObjectManager().getParticles().size(), 3u);

  bat->m_state.touchBits.reset();
  bat->chooseStates();
  EXPECT_EQ(bat->m_state.goalAnimState, id(2));
  // Losing the touch sends the goal back to state 2 and the mood to Bored, and deals no damage.
  EXPECT_EQ(bat->m_creatureInfo->mood, Mood::Bored);
  EXPECT_EQ(vesk.m_state.health.get(), 994);
}

// Walking and flying path limits alike: a flyer's movement must not lift the body back towards its last target.
TEST_F(BatTest, AKilledBatFallsToTheFloorAndLiesThere)
{
  // Both the walking limit (0) and a flying one (20) must give the same fall.
  for(const int32_t flyLimit : {0, 20})
  {
    SCOPED_TRACE(flyLimit);
    auto traits = wolfTraits();
    traits.flyLimit = flyLimit;
    standIn->creatureTraits[BatType] = traits;
    auto& w = build(batLevel());
    const auto bat = batOf(w);
    // The bat starts 600 units above the room's floor at 0 with no health left, so the first tick
    // must start its death, goal 4, and either drop it or find it on the floor.
    bat->m_state.location.position.y = -600_len;
    bat->m_state.health = core::Health{0};
    w.gameTick(false);
    EXPECT_EQ(bat->m_state.goalAnimState, id(4));
    EXPECT_TRUE(bat->m_state.falling || bat->m_state.location.position.y >= bat->m_state.floor);
    for(int tick = 0; tick < 40; ++tick)
      w.gameTick(false);
    // Forty ticks are enough to land, settle in state 5 and stop falling.
    EXPECT_EQ(bat->m_state.currentAnimState, id(5));
    EXPECT_EQ(bat->m_state.floor, 0_len);
    EXPECT_FALSE(bat->m_state.falling);
    // the target a flyer had in the air, above the body
    bat->initCreatureInfo();
    bat->m_creatureInfo->target.y = -600_len;
    for(int tick = 0; tick < 10; ++tick)
    {
      w.gameTick(false);
      EXPECT_EQ(bat->m_state.location.position.y, bat->m_state.floor) << tick;
    }
  }
}
} // namespace worldtest
