// The crocodile in a kit level with a dry hall and a flooded pool: the state rules of both forms, the change of form
// in place at the water's edge, the body floating up, savegames across a change, and a fight in each form.
#include "amphibiantesting.h"
#include "engine/creatureai.h"
#include "engine/objects/crocodile.h"
#include "engine/objects/objectfactory.h"
#include "engine/objects/weapon.h"
#include "support/testworld/scriptedrandom.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <cstdlib>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::Crocodile;
using testsupport::testworld::ScriptedRandom;

AiInfo view(int32_t distance, core::Angle angle, bool level = false)
{
  AiInfo info;
  info.zone = 1;
  info.enemyZone = 1;
  info.distance = distance;
  info.angle = angle;
  info.ahead = angle > -90_deg && angle < 90_deg;
  info.bite = info.ahead && level;
  return info;
}

// The player in the hall at sector (2, 2); a crocodile on land in the hall (object 1) and one in the pool (object 2).
LevelBuilder crocodileLevel()
{
  return amphibianLevel({0, Hall, 2, 2}, {{CrocodileOnLandType, Hall, 4, 3}, {CrocodileInWaterType, Pool, 4, 3}});
}

class CrocodileTest : public AmphibianTest
{
protected:
  static ObjectHandle<Crocodile> crocodileOf(const engine::world::World& w, uint16_t id)
  {
    return objectOf<Crocodile>(w, id);
  }
  // Moves the creature to the room-relative sector of the room, on its floor, as if it had walked or swum there.
  static void place(engine::world::World& w, engine::objects::AIAgent& creature, std::size_t room, int dx, int dz)
  {
    const auto& r = w.getRooms().at(room);
    creature.m_state.location.position = {r.position.x + core::Length{dx * 1024 + 512}, 0_len,
      r.position.z + core::Length{dz * 1024 + 512}};
    creature.setCurrentRoom(gsl_lite::make_not_null(&r));
  }
};
} // namespace

TEST_F(CrocodileTest, LandStateRulesChooseTheGoal)
{
  struct Case
  {
    const char* name;
    uint16_t state;
    Mood mood;
    AiInfo info;
    bool touching;
    uint16_t goal;
  };
  const Case cases[] = {
    {"stand bites a level player within reach", 1, Mood::Bored, view(434 * 434, 10_deg, true), false, 5},
    {"stand does not bite from 435", 1, Mood::Bored, view(435 * 435, 10_deg, true), false, 1},
    {"stand does not bite a player above", 1, Mood::Bored, view(0, 10_deg), false, 1},
    {"an attacking stand runs at a player in front", 1, Mood::Attack, view(4000 * 4000, 90_deg), false, 2},
    {"an attacking stand runs at a near player behind", 1, Mood::Attack, view(0x900000, 180_deg), false, 2},
    {"an attacking stand spins towards a far player behind", 1, Mood::Attack, view(0x900001, -91_deg), false, 4},
    {"an escaping stand runs", 1, Mood::Escape, view(0, 180_deg), false, 2},
    {"a stalking stand walks", 1, Mood::Stalk, view(0, 180_deg), false, 3},
    {"run stops at a touched player ahead", 2, Mood::Attack, view(0, 0_deg), true, 1},
    {"run walks when stalking", 2, Mood::Stalk, view(0, 180_deg), true, 3},
    {"run stops when bored", 2, Mood::Bored, view(0, 0_deg), false, 1},
    {"run stops for a far player behind", 2, Mood::Attack, view(0x900001, 91_deg), false, 1},
    {"run runs on at a far player in front", 2, Mood::Attack, view(0x900001, 90_deg), false, 2},
    {"an escaping run runs on", 2, Mood::Escape, view(0, 0_deg), false, 2},
    {"walk stops at a touched player ahead", 3, Mood::Stalk, view(0, 0_deg), true, 1},
    {"walk runs when attacking", 3, Mood::Attack, view(0, 180_deg), true, 2},
    {"walk runs when escaping", 3, Mood::Escape, view(0, 0_deg), false, 2},
    {"walk stops when bored", 3, Mood::Bored, view(0, 0_deg), false, 1},
    {"a stalking walk walks on", 3, Mood::Stalk, view(0, 0_deg), false, 3},
    {"spin walks once the player is in front", 4, Mood::Attack, view(0, -89_deg), false, 3},
    {"spin spins on at 90 degrees", 4, Mood::Attack, view(0, 90_deg), false, 4},
  };
  auto& w = build(crocodileLevel());
  const auto crocodile = crocodileOf(w, 1);
  crocodile->initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedRandom random;
    crocodile->m_state.currentAnimState = crocodile->m_state.goalAnimState = id(c.state);
    crocodile->m_state.requiredAnimState = id(0);
    crocodile->m_state.touchBits.reset();
    if(c.touching)
      crocodile->m_state.touchBits.set(2);
    crocodile->m_creatureInfo->mood = c.mood;
    crocodile->chooseLandStates(c.info);
    EXPECT_EQ(crocodile->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(crocodile->m_state.requiredAnimState, id(0));
    EXPECT_EQ(random.remaining(), 0u);
  }
}

TEST_F(CrocodileTest, WaterStateRulesAttackALevelTouchingPlayerAndBiteOncePerPass)
{
  auto& w = build(crocodileLevel());
  const auto crocodile = crocodileOf(w, 2);
  auto& vesk = veskOf(w);
  crocodile->initCreatureInfo();
  vesk.m_state.health = core::Health{1000};
  const auto choose = [&](uint16_t state, const AiInfo& info, bool touching)
  {
    crocodile->m_state.currentAnimState = crocodile->m_state.goalAnimState = id(state);
    crocodile->m_state.touchBits.reset();
    if(touching)
      crocodile->m_state.touchBits.set(31);
    crocodile->chooseWaterStates(info);
  };

  // any touch bit counts in water
  choose(1, view(0, 0_deg, true), true);
  EXPECT_EQ(crocodile->m_state.goalAnimState, id(2));
  choose(1, view(0, 0_deg), true);
  EXPECT_EQ(crocodile->m_state.goalAnimState, id(1));
  choose(1, view(0, 0_deg, true), false);
  EXPECT_EQ(crocodile->m_state.goalAnimState, id(1));

  // the attack animation at its first frame: a bite, once
  play(*crocodile, 1);
  crocodile->m_state.requiredAnimState = id(1);
  choose(2, view(0, 0_deg, true), true);
  EXPECT_EQ(vesk.m_state.health.get(), 900);
  EXPECT_EQ(crocodile->m_state.requiredAnimState, id(1));
  EXPECT_EQ(crocodile->m_state.goalAnimState, id(2));
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());
  // later in the same pass the required state holds it back
  crocodile->getSkeleton()->setAnimationAtLocalFrame(
    gsl_lite::make_not_null(crocodile->getSkeleton()->getAnim()), 3_frame);
  choose(2, view(0, 0_deg, true), true);
  EXPECT_EQ(vesk.m_state.health.get(), 900);
  // a player no longer level is let go
  choose(2, view(0, 0_deg), true);
  EXPECT_EQ(crocodile->m_state.goalAnimState, id(1));
  EXPECT_EQ(vesk.m_state.health.get(), 900);
}

TEST_F(CrocodileTest, TheLandBiteSnapsOncePerPassWithoutATouch)
{
  auto& w = build(crocodileLevel());
  const auto crocodile = crocodileOf(w, 1);
  auto& vesk = veskOf(w);
  crocodile->initCreatureInfo();
  vesk.m_state.health = core::Health{1000};
  crocodile->m_state.currentAnimState = id(5);
  for(int pass = 0; pass < 2; ++pass)
    crocodile->chooseLandStates(view(2000 * 2000, 180_deg));
  EXPECT_EQ(vesk.m_state.health.get(), 900);
  EXPECT_EQ(crocodile->m_state.requiredAnimState, id(1));
}

TEST_F(CrocodileTest, TheFormChangesInPlaceAtTheWatersEdgeWithTheOtherModelAndLimits)
{
  auto& w = build(crocodileLevel());
  const auto walker = crocodileOf(w, 1);
  const auto swimmer = crocodileOf(w, 2);
  const auto objectCount = w.getObjectManager().getObjects().size();
  // the land crocodile stands in the pool, the water one in the hall
  place(w, *walker, Pool, 3, 2);
  place(w, *swimmer, Hall, 4, 2);
  swimmer->m_state.location.position.y = -1000_len;
  swimmer->m_state.rotation.x = 10_deg;
  for(const auto& crocodile : {walker, swimmer})
    crocodile->initCreatureInfo();
  const auto* walkerRecord = walker->m_creatureInfo.get();
  const auto* swimmerRecord = swimmer->m_creatureInfo.get();
  walker->m_state.health = core::Health{17};

  w.gameTick(false);

  EXPECT_EQ(w.getObjectManager().getObjects().size(), objectCount);
  EXPECT_EQ(w.getObjectManager().getObject(1).get(), walker.hold().get());
  EXPECT_EQ(w.getObjectManager().getObject(2).get(), swimmer.hold().get());

  EXPECT_EQ(walker->m_state.type.get(), CrocodileInWaterType);
  EXPECT_EQ(walker->m_creatureInfo.get(), walkerRecord);
  EXPECT_EQ(&walker->getSkeleton()->getModel(), &modelOf(w, CrocodileInWaterType));
  EXPECT_EQ(walker->getSkeleton()->getBoneCount(), 12u);
  EXPECT_EQ(walker->m_collisionRadius, 300_len);
  EXPECT_EQ(walker->m_state.health.get(), 17);
  const auto& swimming = walker->m_creatureInfo->pathFinder;
  EXPECT_EQ(swimming.m_step, 20480_len);
  EXPECT_EQ(swimming.m_drop, -20480_len);
  EXPECT_EQ(swimming.m_fly, 16_len);

  EXPECT_EQ(swimmer->m_state.type.get(), CrocodileOnLandType);
  EXPECT_EQ(swimmer->m_creatureInfo.get(), swimmerRecord);
  EXPECT_EQ(&swimmer->getSkeleton()->getModel(), &modelOf(w, CrocodileOnLandType));
  EXPECT_EQ(swimmer->getSkeleton()->getBoneCount(), 10u);
  EXPECT_EQ(swimmer->m_collisionRadius, 256_len);
  EXPECT_EQ(swimmer->m_state.location.position.y, 0_len);
  EXPECT_EQ(swimmer->m_state.rotation.x, 0_deg);
  const auto& walking = swimmer->m_creatureInfo->pathFinder;
  EXPECT_EQ(walking.m_step, 256_len);
  EXPECT_EQ(walking.m_drop, -256_len);
  EXPECT_EQ(walking.m_fly, 0_len);

  // from now on each form keeps to its element: the swimmer 256 below the surface (less the 16 it may rise in the
  // movement step), the walker on the floor
  for(int tick = 0; tick < 150; ++tick)
  {
    SCOPED_TRACE(tick);
    w.gameTick(false);
    for(const auto& crocodile : {walker, swimmer})
    {
      const auto& state = crocodile->m_state;
      ASSERT_NE(crocodile->m_creatureInfo, nullptr);
      const auto& limits = crocodile->m_creatureInfo->pathFinder;
      if(state.type.get() == CrocodileInWaterType)
      {
        EXPECT_EQ(limits.m_fly, 16_len);
        EXPECT_GE(state.location.position.y, core::Length{PoolSurface + 256 - 16});
      }
      else
      {
        EXPECT_EQ(limits.m_fly, 0_len);
        EXPECT_EQ(state.location.position.y, 0_len);
      }
    }
  }
}

TEST_F(CrocodileTest, ADeadSwimmerFloatsUpAndABodyDriftingAshoreLiesOnTheFloor)
{
  auto& w = build(crocodileLevel());
  const auto crocodile = crocodileOf(w, 2);
  crocodileOf(w, 1)->deactivate();
  crocodile->initCreatureInfo();
  crocodile->m_state.health = core::Health{0};
  w.gameTick(false);
  EXPECT_EQ(crocodile->m_state.currentAnimState, id(3));
  EXPECT_EQ(crocodile->getSkeleton()->getAnim(), &modelOf(w, CrocodileInWaterType).animations[4]);
  EXPECT_EQ(crocodile->m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_EQ(crocodile->m_state.location.position.y, -32_len);

  // 32 a tick, until no more than 32 below the surface
  for(int tick = 1; tick < 80; ++tick)
    w.gameTick(false);
  EXPECT_EQ(crocodile->m_state.location.position.y, core::Length{PoolSurface + 32});
  EXPECT_EQ(crocodile->m_state.currentAnimState, id(3));
  EXPECT_NE(crocodile->m_creatureInfo, nullptr);

  // the body drifts ashore: the land form's body on the floor, kept there by the land form's limits
  place(w, *crocodile, Hall, 5, 2);
  crocodile->m_state.location.position.y = core::Length{PoolSurface + 32};
  ASSERT_NE(crocodile->m_creatureInfo, nullptr);
  crocodile->m_creatureInfo->target.y = -1000_len;
  w.gameTick(false);
  EXPECT_EQ(crocodile->m_state.type.get(), CrocodileOnLandType);
  EXPECT_EQ(crocodile->m_state.currentAnimState, id(7));
  EXPECT_EQ(crocodile->getSkeleton()->getAnim(), &modelOf(w, CrocodileOnLandType).animations[11]);
  EXPECT_EQ(crocodile->m_state.location.position.y, 0_len);
  EXPECT_EQ(crocodile->m_creatureInfo->pathFinder.m_fly, 0_len);
  while(crocodile->isActive)
  {
    w.gameTick(false);
    EXPECT_EQ(crocodile->m_state.location.position.y, 0_len);
    EXPECT_EQ(crocodile->m_state.currentAnimState, id(7));
  }
  EXPECT_EQ(crocodile->m_creatureInfo, nullptr);
}

// The player on the pool's floor at sector (3, 2), under water: the crocodile in the hall at (3, 2) walks into the
// pool after it.
TEST_F(CrocodileTest, ASavegameLoadsBackIntoTheFormItWasSavedIn)
{
  expectSavesAcrossTheChangeIntoWater(amphibianLevel({0, Pool, 3, 2}, {{CrocodileOnLandType, Hall, 3, 2, 0x4000}}), 1,
    CrocodileOnLandType, CrocodileInWaterType);
}

// The player draws the pistols and holds Action in the hall: the crocodile that comes for it across the hall bites
// and is shot dead.
TEST_F(CrocodileTest, OnLandItChargesBitesAndIsShotDeadByThePistols)
{
  standIn->creatureTraits[CrocodileOnLandType].hitPoints = core::Health{24};
  std::srand(11);
  auto& w = build(amphibianLevel({0, Hall, 2, 2, 0x4000, 0}, {{CrocodileOnLandType, Hall, 6, 2, -0x4000}}));
  const auto crocodile = crocodileOf(w, 1);
  const auto fought = fightWithPistols(w, *crocodile, 100, 7);
  EXPECT_GE(fought.bites, 1);
  ASSERT_TRUE(fought.deathTick.has_value());
  EXPECT_GT(player->getInventory().getAmmo(engine::WeaponType::Pistols).hits, 0u);
  EXPECT_EQ(crocodile->m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_EQ(crocodile->getSkeleton()->getAnim(), &modelOf(w, CrocodileOnLandType).animations[11]);
  EXPECT_EQ(player->kills, 1u);
  EXPECT_GT(veskOf(w).m_state.health, core::Health{0});
  for(int tick = 0; tick < 12 && crocodile->isActive; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(crocodile->isActive);
}

// A crocodile in the pool swims at the player under water, bites and, hurt by the player every fourth tick once it
// has bitten, dies and floats up.
TEST_F(CrocodileTest, InWaterItSwimsAtThePlayerBitesDiesAndFloatsUp)
{
  std::srand(11);
  auto& w = build(amphibianLevel({0, Pool, 2, 2}, {{CrocodileInWaterType, Pool, 6, 2, -0x4000}}));
  const auto crocodile = crocodileOf(w, 1);
  const auto fought = fight(w, *crocodile, 100, 3, 600, 5, [](int) { return testsupport::testworld::InputTick{}; });
  EXPECT_GE(fought.bites, 1);
  ASSERT_TRUE(fought.deathTick.has_value());
  EXPECT_EQ(crocodile->m_state.type.get(), CrocodileInWaterType);
  const auto y = crocodile->m_state.location.position.y;
  w.gameTick(false);
  EXPECT_EQ(crocodile->m_state.location.position.y, std::max(y - 32_len, core::Length{PoolSurface + 32}));
  EXPECT_EQ(crocodile->m_state.currentAnimState, id(3));
}
} // namespace worldtest
