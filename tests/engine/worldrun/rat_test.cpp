// The rat in a kit level with a dry hall and a flooded pool: the state rules of both forms, the change of form in
// place at the water's edge, swimming to the surface, savegames across a change, and a fight in each form.
#include "amphibiantesting.h"
#include "engine/creatureai.h"
#include "engine/objects/rat.h"
#include "support/testworld/scriptedrandom.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::Rat;
using engine::objects::TriggerState;
using testsupport::testworld::ScriptedRandom;

// The player in the hall at sector (2, 2); a rat on land in the hall (object 1) and one in the pool (object 2).
LevelBuilder ratLevel()
{
  return amphibianLevel({0, Hall, 2, 2}, {{RatOnLandType, Hall, 4, 3}, {RatInWaterType, Pool, 4, 3}});
}

class RatTest : public AmphibianTest
{
protected:
  void SetUp() override
  {
    AmphibianTest::SetUp();
    if(IsSkipped())
      return;
    // the water form's own limits, so that a change of form shows in them
    standIn->creatureTraits[RatInWaterType].stepLimit = 512;
    standIn->creatureTraits[RatInWaterType].dropLimit = -512;
  }

  static ObjectHandle<Rat> ratOf(const engine::world::World& w, uint16_t id)
  {
    return objectOf<Rat>(w, id);
  }
};
} // namespace

TEST_F(RatTest, LandStateRulesChooseGoalAndRequiredStates)
{
  const StateRuleCase cases[] = {
    {"stand bites a level player within reach", 1, Mood::Attack, playerView(340 * 340, true, true), false, std::nullopt, 4,
      0},
    {"stand runs from 341", 1, Mood::Attack, playerView(341 * 341, true, true), false, std::nullopt, 3, 0},
    {"stand runs at a player above", 1, Mood::Bored, playerView(0, true), true, std::nullopt, 3, 0},
    {"run stops at a touched player ahead", 3, Mood::Attack, playerView(0, true), true, std::nullopt, 1, 0},
    {"run bites a level player in passing", 3, Mood::Attack, playerView(1535 * 1535, true, true), false, std::nullopt, 2,
      0},
    {"run shows off by chance", 3, Mood::Attack, playerView(1536 * 1536, true, true), false, 0xFF, 1, 6},
    {"run runs on", 3, Mood::Attack, playerView(1536 * 1536, true, true), false, 0x100, 3, 0},
    {"run draws nothing for a player behind", 3, Mood::Attack, playerView(0, false), true, std::nullopt, 3, 0},
    {"a roused idle rat stands", 6, Mood::Stalk, playerView(0, false), false, std::nullopt, 1, 0},
    {"a bored idle rat stands by chance", 6, Mood::Bored, playerView(0, false), false, 0xFF, 1, 0},
    {"a bored idle rat shows on", 6, Mood::Bored, playerView(0, false), false, 0x100, 6, 0},
  };
  auto& w = build(ratLevel());
  const auto rat = ratOf(w, 1);
  rat->initCreatureInfo();
  checkStateRules(*rat, cases, 8, [&rat](const StateRuleCase& c) { rat->chooseLandStates(c.info); });

  // a pending state is passed on and kept
  rat->m_state.currentAnimState = id(1);
  rat->m_state.requiredAnimState = id(6);
  rat->chooseLandStates(playerView(0, true, true));
  EXPECT_EQ(rat->m_state.goalAnimState, id(6));
  EXPECT_EQ(rat->m_state.requiredAnimState, id(6));
}

TEST_F(RatTest, BitesLandOncePerPassOnATouchedPlayerAheadInBothForms)
{
  auto& w = build(ratLevel());
  auto& vesk = veskOf(w);
  vesk.m_state.health = core::Health{1000};
  struct Case
  {
    uint16_t rat;
    uint16_t state;
    bool ahead;
    bool touching;
    int32_t health;
    uint16_t required;
    uint16_t goal;
  };
  // the water bite always heads for state 0
  const Case cases[] = {{1, 2, true, true, 980, 3, 2}, {1, 2, false, true, 980, 0, 2}, {1, 4, true, false, 980, 0, 4},
    {1, 4, true, true, 960, 1, 4}, {2, 2, false, true, 960, 0, 0}, {2, 2, true, true, 940, 1, 0}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.rat * 100 + c.state);
    const auto rat = ratOf(w, c.rat);
    rat->initCreatureInfo();
    rat->m_state.requiredAnimState = id(0);
    for(int pass = 0; pass < 2; ++pass)
    {
      rat->m_state.currentAnimState = rat->m_state.goalAnimState = id(c.state);
      rat->m_state.touchBits.reset();
      if(c.touching)
        rat->m_state.touchBits.set(24);
      if(c.rat == 1)
        rat->chooseLandStates(playerView(0, c.ahead));
      else
        rat->chooseWaterStates(playerView(0, c.ahead));
    }
    EXPECT_EQ(vesk.m_state.health.get(), c.health);
    EXPECT_EQ(rat->m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(rat->m_state.goalAnimState, id(c.goal));
  }

  // the swimming rat goes for a touched player ahead only
  const auto swimmer = ratOf(w, 2);
  for(const bool ahead : {false, true})
  {
    swimmer->m_state.currentAnimState = swimmer->m_state.goalAnimState = id(1);
    swimmer->m_state.touchBits.set(0);
    swimmer->chooseWaterStates(playerView(0, ahead));
    EXPECT_EQ(swimmer->m_state.goalAnimState, id(ahead ? 2 : 1));
  }
}

TEST_F(RatTest, TheFormChangesInPlaceAndTheSwimmerClimbsToTheSurfaceAtMostThirtyTwoATick)
{
  auto& w = build(ratLevel());
  const auto walker = ratOf(w, 1);
  const auto swimmer = ratOf(w, 2);
  const auto objectCount = w.getObjectManager().getObjects().size();
  for(const auto& rat : {walker, swimmer})
    rat->initCreatureInfo();
  const auto* swimmerRecord = swimmer->m_creatureInfo.get();

  // the swimmer starts on the pool's floor: up by 32 a tick to the surface, never past it
  auto y = swimmer->m_state.location.position.y;
  EXPECT_EQ(y, 0_len);
  for(int tick = 0; tick < 70; ++tick)
  {
    w.gameTick(false);
    const auto next = swimmer->m_state.location.position.y;
    EXPECT_EQ(next, std::max(y - 32_len, core::Length{PoolSurface})) << "tick " << tick;
    y = next;
    ASSERT_EQ(swimmer->m_state.type.get(), RatInWaterType);
  }
  EXPECT_EQ(swimmer->m_creatureInfo.get(), swimmerRecord);

  // carried to the hall, it becomes the land form in place on the floor, with the land type's limits
  walker->deactivate();
  const auto& hall = w.getRooms().at(Hall);
  swimmer->m_state.location.position = {5632_len, core::Length{PoolSurface}, 2560_len};
  swimmer->setCurrentRoom(gsl_lite::make_not_null(&hall));
  w.gameTick(false);
  EXPECT_EQ(w.getObjectManager().getObject(2).get(), swimmer.hold().get());
  EXPECT_EQ(swimmer->m_state.type.get(), RatOnLandType);
  EXPECT_EQ(swimmer->m_creatureInfo.get(), swimmerRecord);
  EXPECT_EQ(&swimmer->getSkeleton()->getModel(), &modelOf(w, RatOnLandType));
  EXPECT_EQ(swimmer->m_collisionRadius, 102_len);
  EXPECT_EQ(swimmer->m_creatureInfo->pathFinder.m_step, 256_len);
  EXPECT_EQ(swimmer->m_state.location.position.y, 0_len);

  // and carried into the pool again the water form at the surface, with the water type's limits, in the same tick
  const auto& pool = w.getRooms().at(Pool);
  swimmer->m_state.location.position = {9216_len, 0_len, 2560_len};
  swimmer->setCurrentRoom(gsl_lite::make_not_null(&pool));
  w.gameTick(false);
  EXPECT_EQ(swimmer->m_state.type.get(), RatInWaterType);
  EXPECT_EQ(swimmer->m_creatureInfo.get(), swimmerRecord);
  EXPECT_EQ(&swimmer->getSkeleton()->getModel(), &modelOf(w, RatInWaterType));
  EXPECT_EQ(swimmer->m_collisionRadius, 128_len);
  EXPECT_EQ(swimmer->m_creatureInfo->pathFinder.m_step, 512_len);
  EXPECT_EQ(swimmer->m_creatureInfo->pathFinder.m_drop, -512_len);
  // put at the surface before the movement step, which lets it sink at most a walker's fall of 64
  EXPECT_LE(swimmer->m_state.location.position.y, core::Length{PoolSurface + 64});
  EXPECT_EQ(w.getObjectManager().getObjects().size(), objectCount);
}

TEST_F(RatTest, ADeadSwimmerStopsBlockingAtItsAnimationsEndAndABodyAshoreDiesOnTheFloor)
{
  auto& w = build(ratLevel());
  const auto rat = ratOf(w, 2);
  ratOf(w, 1)->deactivate();
  rat->initCreatureInfo();
  rat->m_state.health = core::Health{0};
  w.gameTick(false);
  EXPECT_EQ(rat->m_state.currentAnimState, id(3));
  EXPECT_EQ(rat->getSkeleton()->getAnim(), &modelOf(w, RatInWaterType).animations[2]);
  EXPECT_TRUE(rat->m_state.collidable);
  // the death animation of twelve frames ends with the deactivation: the body stays, active, no longer in the way
  for(int tick = 0; tick < 12; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(rat->m_state.collidable);
  EXPECT_EQ(rat->m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_EQ(rat->m_state.triggerState, TriggerState::Active);
  EXPECT_TRUE(rat->isActive);

  // drifted ashore: the land form's death on the floor, which ends the rat
  const auto& hall = w.getRooms().at(Hall);
  rat->m_state.location.position = {5632_len, -1000_len, 2560_len};
  rat->setCurrentRoom(gsl_lite::make_not_null(&hall));
  w.gameTick(false);
  EXPECT_EQ(rat->m_state.type.get(), RatOnLandType);
  EXPECT_EQ(rat->m_state.currentAnimState, id(5));
  EXPECT_EQ(rat->getSkeleton()->getAnim(), &modelOf(w, RatOnLandType).animations[8]);
  EXPECT_EQ(rat->m_state.location.position.y, 0_len);
  for(int tick = 0; tick < 20 && rat->isActive; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(rat->isActive);
  EXPECT_EQ(rat->m_state.location.position.y, 0_len);
}

// The player on the pool's floor at sector (3, 2), under water: the rat in the hall at (3, 2) runs into the pool
// after it.
TEST_F(RatTest, ASavegameLoadsBackIntoTheFormItWasSavedIn)
{
  expectSavesAcrossTheChangeIntoWater(
    amphibianLevel({0, Pool, 3, 2}, {{RatOnLandType, Hall, 3, 2, 0x4000}}), 1, RatOnLandType, RatInWaterType);
}

// The player draws the pistols and holds Action in the hall: the rat that comes for it bites and is shot dead.
TEST_F(RatTest, OnLandItChargesBitesAndIsShotDeadByThePistols)
{
  standIn->creatureTraits[RatOnLandType].hitPoints = core::Health{12};
  std::srand(11);
  auto& w = build(amphibianLevel({0, Hall, 2, 2, 0x4000, 0}, {{RatOnLandType, Hall, 4, 2, -0x4000}}));
  const auto rat = ratOf(w, 1);
  const auto fought = fightWithPistols(w, *rat, 20, 5);
  EXPECT_GE(fought.bites, 1);
  ASSERT_TRUE(fought.deathTick.has_value());
  EXPECT_GT(player->getInventory().getAmmo(engine::WeaponType::Pistols).hits, 0u);
  EXPECT_EQ(rat->getSkeleton()->getAnim(), &modelOf(w, RatOnLandType).animations[8]);
  EXPECT_EQ(player->kills, 1u);
  EXPECT_GT(veskOf(w).m_state.health, core::Health{0});
  for(int tick = 0; tick < 12 && rat->isActive; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(rat->isActive);
}

// The player in the pool swims up to the surface; a rat at the surface swims to it, bites and, hurt by the player
// every fourth tick once it has bitten, dies there; at the end of its death animation it no longer blocks.
TEST_F(RatTest, InWaterItSwimsAtThePlayerBitesAndDies)
{
  constexpr int32_t Surface = -768;
  std::srand(11);
  auto& w = build(amphibianLevel({0, Pool, 2, 2}, {{RatInWaterType, Pool, 6, 2, -0x4000}}, {Surface, true}));
  const auto rat = ratOf(w, 1);
  const auto& vesk = veskOf(w);
  // pitched up, then up to the surface, then treading water
  const auto fought = fight(w, *rat, 20, 3, 600, 2,
    [&vesk](int)
    {
      using testsupport::testworld::InputTick;
      if(vesk.underwaterState != engine::objects::UnderwaterState::Diving)
        return InputTick{};
      return InputTick{{vesk.m_state.rotation.x < 50_deg ? hid::Action::Backward : hid::Action::Jump}, {}};
    });
  EXPECT_EQ(vesk.underwaterState, engine::objects::UnderwaterState::Swimming);
  EXPECT_GE(fought.bites, 1);
  ASSERT_TRUE(fought.deathTick.has_value());
  EXPECT_EQ(rat->m_state.type.get(), RatInWaterType);
  for(int tick = 0; tick < 12; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(rat->m_state.collidable);
  EXPECT_TRUE(rat->isActive);
  EXPECT_EQ(rat->m_state.currentAnimState, id(3));
}
} // namespace worldtest
