// The enemy base in a running kit level: the AI view, turning, shots, contact, movement inside the boxes and the
// saved AI record.
#include "creaturetesting.h"
#include "engine/collisioninfo.h"
#include "engine/creatureai.h"
#include "engine/gameflowdataerror.h"
#include "engine/savegame.h"
#include "engine/world/box.h"
#include "engine/world/sector.h"
#include "support/testworld/scriptedrandom.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using testsupport::testworld::ScriptedRandom;

// The wolf's sector (5, 5), heading +z, has its origin at (5632, 0, 5632).
constexpr int32_t WolfX = 5 * 1024 + 512;
constexpr int32_t WolfZ = 5 * 1024 + 512;

core::GenericVec<core::Length> at(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}
} // namespace

TEST_F(CreatureTest, TheViewMeasuresFromThePivotAndLeavesStraightBehindOutOfSight)
{
  struct Case
  {
    const char* name;
    // the player's offset from the wolf
    int32_t dx;
    int32_t dy;
    int32_t dz;
    core::Angle veskHeading;
    int32_t distance;
    core::Angle angle;
    bool ahead;
    bool bite;
    core::Angle enemyFacing;
  };
  const Case cases[] = {
    {"ahead, looking at the wolf", 0, 0, 2048, 180_deg, 1673 * 1673, 0_deg, true, true, 0_deg},
    {"ahead, looking away", 0, 0, 2048, 0_deg, 1673 * 1673, 0_deg, true, true, -180_deg},
    {"ahead, 255 higher", 0, -255, 2048, 180_deg, 1673 * 1673, 0_deg, true, true, 0_deg},
    {"ahead, 256 higher", 0, -256, 2048, 180_deg, 1673 * 1673, 0_deg, true, false, 0_deg},
    {"straight behind", 0, 0, -2048, 0_deg, 2423 * 2423, -180_deg, false, false, 0_deg},
    {"level with the pivot on the right", 2048, 0, 375, -90_deg, 2048 * 2048, 90_deg, false, false, 0_deg},
  };
  auto& w = build(wolfLevel(5, 5, 5, 8));
  const auto wolf = wolfOf(w);
  auto& vesk = veskOf(w);
  wolf->initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    wolf->m_state.rotation.y = 0_deg;
    vesk.m_state.location.position = at(WolfX + c.dx, c.dy, WolfZ + c.dz);
    vesk.m_state.rotation.y = c.veskHeading;
    const AiInfo info{*wolf};
    EXPECT_EQ(info.distance, c.distance);
    EXPECT_EQ(info.angle, c.angle);
    EXPECT_EQ(info.ahead, c.ahead);
    EXPECT_EQ(info.bite, c.bite);
    EXPECT_EQ(info.enemyFacing, c.enemyFacing);
    EXPECT_TRUE(info.isReachable());
  }

  // a player on no box cannot be reached
  vesk.m_state.location.position = at(512, 0, 5632);
  const AiInfo offBox{*wolf};
  EXPECT_EQ(offBox.enemyZone, AiInfo::NoZone);
  EXPECT_TRUE(offBox.enemyUnreachable);

  // without the record the view is empty
  wolf->freeCreatureInfo();
  vesk.m_state.location.position = at(WolfX, 0, WolfZ + 2048);
  const AiInfo none{*wolf};
  EXPECT_FALSE(none.ahead);
  EXPECT_EQ(none.distance, 0);
}

TEST_F(CreatureTest, HeadTiltAndTurnsAreLimitedPerTick)
{
  auto& w = build(wolfLevel(5, 5, 2, 2));
  const auto wolf = wolfOf(w);
  wolf->initCreatureInfo();
  auto& info = *wolf->m_creatureInfo;

  info.headRotation = 88_deg;
  wolf->rotateCreatureHead(-30_deg);
  EXPECT_EQ(info.headRotation, 83_deg);
  info.headRotation = 88_deg;
  wolf->rotateCreatureHead(120_deg);
  EXPECT_EQ(info.headRotation, 90_deg);

  wolf->m_state.rotation.z = 0_deg;
  for(const auto expected : {3_deg, 6_deg, 8_deg, 8_deg})
  {
    wolf->rotateCreatureTilt(2_deg);
    EXPECT_EQ(wolf->m_state.rotation.z, expected);
  }

  struct Case
  {
    const char* name;
    core::Speed speed;
    // the target's offset along -z (straight behind)
    int32_t behind;
    core::Angle turn;
    core::Angle maxTurnAfter;
  };
  // at 60 a tick and 5 degrees per tick the turning circle's radius is 60 * 2^30 / (5 degrees), about 1080
  const Case cases[] = {
    {"standing", core::Speed{0}, 500, 0_deg, 5_deg},
    {"inside the turning circle", core::Speed{60}, 500, core::Angle{-(5_deg).get() / 2},
      core::Angle{(5_deg).get() / 2}},
    {"outside the turning circle", core::Speed{60}, 1200, -5_deg, 5_deg},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    wolf->m_state.rotation.y = 0_deg;
    wolf->m_state.speed = c.speed;
    info.target = wolf->m_state.location.position + at(0, 0, -c.behind);
    auto maxTurn = 5_deg;
    EXPECT_EQ(wolf->rotateTowardsTarget(maxTurn), c.turn);
    EXPECT_EQ(maxTurn, c.maxTurnAfter);
    EXPECT_EQ(wolf->m_state.rotation.y, c.turn);
  }
}

TEST_F(CreatureTest, ShotsHitByChanceWithinSevenSectorsAndNeverBeyond)
{
  auto& w = build(wolfLevel(5, 5, 5, 8));
  const auto wolf = wolfOf(w);
  const auto shoot = [&](int32_t distance, int draw)
  {
    ScriptedRandom random{true};
    random.queue({draw});
    const bool hit = wolf->shootAtVesk(*wolf, distance, at(0, 0, 0), 0, 0_deg);
    return std::pair{hit, random.drawCount()};
  };

  // at distance 0 the chance is 23920 in 32768
  EXPECT_TRUE(shoot(0, 23919).first);
  EXPECT_FALSE(shoot(0, 23920).first);
  // at the limit the chance is still drawn (and always misses); beyond it nothing is drawn for the hit
  const auto [atLimit, drawsAtLimit] = shoot(51380224, 0);
  const auto [beyond, drawsBeyond] = shoot(51380225, 0);
  EXPECT_FALSE(atLimit);
  EXPECT_FALSE(beyond);
  EXPECT_EQ(drawsAtLimit, drawsBeyond + 1);
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());
}

TEST_F(CreatureTest, ContactPushesThePlayerOutAsAHitOnlyFromALivingCreature)
{
  struct Case
  {
    const char* name;
    core::Health health;
    uint8_t policy;
    bool pushed;
    bool hit;
  };
  const Case cases[] = {
    {"living, pushes may hit", core::Health{6}, 8 | 16, true, true},
    {"living, pushes may not hit", core::Health{6}, 8, true, false},
    {"dying", core::Health{0}, 8 | 16, true, false},
    {"no pushes", core::Health{6}, 16, false, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto& w = build(wolfLevel(5, 5, 5, 8));
    const auto wolf = wolfOf(w);
    auto& vesk = veskOf(w);
    wolf->m_state.rotation.y = 0_deg;
    wolf->m_state.health = c.health;
    const auto start = at(WolfX, 0, WolfZ + 20);
    vesk.m_state.location.position = start;
    wolf->snapTransform();
    vesk.snapTransform();
    engine::CollisionInfo collisionInfo;
    collisionInfo.collisionRadius = 100_len;
    collisionInfo.policyFlags = c.policy;
    wolf->collide(collisionInfo);
    EXPECT_TRUE(wolf->m_state.touchBits.any());
    EXPECT_EQ(vesk.m_state.location.position != start, c.pushed);
    EXPECT_EQ(vesk.hitDirection.has_value(), c.hit);
  }
}

TEST_F(CreatureTest, MovementKeepsTheCreatureOnGroundItMayUse)
{
  // the west box's ground; a sector without a box diagonally before the wolf's sector (3, 3); the east box
  // (x sectors 4 to 6) 256 higher, or 257 in its box's floor
  const auto level = [](int16_t eastBoxFloor)
  {
    LevelBuilder b;
    const auto room = b.addRoom(0, 0, 8, 8);
    const auto west = b.addBox(room, 1, 1, 3, 6);
    const auto east = b.addBox(room, 4, 1, 6, 6);
    for(int dx = 4; dx <= 6; ++dx)
      for(int dz = 1; dz <= 6; ++dz)
        b.room(room).setHeights(dx, dz, -256, -2048);
    b.box(east).floor = eastBoxFloor;
    b.overlap(west, east);
    b.room(room).sector(2, 2).box = -1;
    b.addCamera({{2048, -512, 2048}, 0, 0});
    addStandingPlayerModel(b);
    b.addModel(wolfModel(b));
    b.addItem(0, room, 1, 6);
    b.addItem(WolfType, room, 3, 3);
    return b;
  };
  constexpr int32_t r = 341;

  // onto the east box: allowed up a 256 step, put back to the west sector's edge at 257
  for(const auto& [eastBoxFloor, expectedX] : {std::pair{-256, 4090 + 60}, std::pair{-257, 3 * 1024 + 1023 - r}})
  {
    SCOPED_TRACE(eastBoxFloor);
    auto& w = build(level(static_cast<int16_t>(eastBoxFloor)));
    const auto wolf = wolfOf(w);
    wolf->initCreatureInfo();
    play(*wolf, RunAnimation);
    wolf->m_state.rotation.y = 90_deg;
    wolf->m_state.location.position = at(4090, 0, 3 * 1024 + 512);
    wolf->moveCreature(0_deg, 0_deg);
    EXPECT_EQ(wolf->m_state.location.position.x.get(), expectedX);
  }

  // standing still in the corner by the sector without a box: one axis moves off it, chosen by the facing
  struct Corner
  {
    const char* name;
    int32_t x;
    core::Angle facing;
    int32_t expectedX;
    int32_t expectedZ;
  };
  constexpr int32_t edge = 3 * 1024 + r;
  const Corner corners[] = {
    {"facing +z", edge - 1, 0_deg, edge - 1, edge},
    {"facing +x", edge - 1, 90_deg, edge, edge - 1},
    {"on the edge", edge, 90_deg, edge, edge - 1},
  };
  for(const auto& c : corners)
  {
    SCOPED_TRACE(c.name);
    auto& w = build(level(-256));
    const auto wolf = wolfOf(w);
    wolf->initCreatureInfo();
    play(*wolf, StandAnimation);
    wolf->m_state.rotation.y = c.facing;
    wolf->m_state.location.position = at(c.x, 0, edge - 1);
    wolf->moveCreature(0_deg, 0_deg);
    EXPECT_EQ(wolf->m_state.location.position.x.get(), c.expectedX);
    EXPECT_EQ(wolf->m_state.location.position.z.get(), c.expectedZ);
  }

  // a walker above its floor falls 64 a tick, one below it is lifted at once
  auto& w = build(level(-256));
  const auto wolf = wolfOf(w);
  wolf->initCreatureInfo();
  play(*wolf, StandAnimation);
  wolf->m_state.location.position = at(2 * 1024 + 512, -200, 4 * 1024 + 512);
  for(const auto y : {-136, -72, -8, 0})
  {
    wolf->moveCreature(0_deg, 0_deg);
    EXPECT_EQ(wolf->m_state.location.position.y.get(), y);
  }
  wolf->m_state.location.position.y = 50_len;
  wolf->moveCreature(0_deg, 0_deg);
  EXPECT_EQ(wolf->m_state.location.position.y.get(), 0);

  // a flyer rises towards its target 16 a tick, pitching up by at most a degree a tick
  play(*wolf, RunAnimation);
  wolf->m_state.rotation.y = 0_deg;
  wolf->m_state.location.position = at(2 * 1024 + 512, -300, 4 * 1024 + 512);
  wolf->m_creatureInfo->pathFinder.m_fly = 16_len;
  wolf->m_creatureInfo->target = at(0, -400, 0);
  for(const auto& [y, pitch] : {std::pair{-316, 1_deg}, std::pair{-332, 2_deg}, std::pair{-348, 3_deg}})
  {
    wolf->moveCreature(0_deg, 0_deg);
    EXPECT_EQ(wolf->m_state.location.position.y.get(), y);
    EXPECT_EQ(wolf->m_state.rotation.x, pitch);
  }
}

// The object info's radius is the margin movement keeps inside the 1024-unit sector: 0 to 511 keep the creature off
// ground it may not enter; any other refuses the level when it is built, as the game flow's fault, naming the type,
// the game flow and the radius.
TEST_F(CreatureTest, ARadiusOutsideWhatMovementCanUseIsRefusedAndTheOthersKeepOffLedgeAndWall)
{
  // the ground box (x sectors 1 to 3, floor 0) with a ledge 512 higher east of it (4 to 6, its own box), the room's
  // wall north of it (z sector 0), and the wolf on (3, 2)
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 3, 6);
  for(int dx = 4; dx <= 6; ++dx)
    for(int dz = 1; dz <= 6; ++dz)
      b.room(room).setHeights(dx, dz, -512, -2048);
  (void)b.addBox(room, 4, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  b.addModel(wolfModel(b));
  b.addItem(0, room, 1, 6);
  b.addItem(WolfType, room, 3, 2);

  struct Case
  {
    int32_t radius;
    bool refused;
  };
  for(const auto& c : {Case{-1, true}, Case{-511, true}, Case{512, true}, Case{0, false}, Case{341, false},
        Case{511, false}})
  {
    SCOPED_TRACE(c.radius);
    standIn->creatureTraits[WolfType].radius = core::Length{c.radius};
    if(c.refused)
    {
      try
      {
        (void)build(b);
        ADD_FAILURE() << "the level was built";
      }
      catch(const engine::GameflowDataError& e)
      {
        EXPECT_EQ(std::string{e.what()}.rfind("The object info of type 7 Wolf in game flow qx1 gives the collision "
                                              "radius " +
                                                std::to_string(c.radius) + ", but a creature needs 0 to 511; ",
                    0),
          0u)
          << e.what();
      }
      continue;
    }

    auto& w = build(b);
    const auto wolf = wolfOf(w);
    wolf->initCreatureInfo();
    play(*wolf, RunAnimation);
    // running east into the ledge, then north into the wall, 60 a tick
    for(const auto heading : {90_deg, 180_deg})
    {
      wolf->m_state.rotation.y = heading;
      for(int tick = 0; tick < 40; ++tick)
      {
        SCOPED_TRACE(tick);
        wolf->moveCreature(0_deg, 0_deg);
        auto here = wolf->m_state.location;
        const auto* sector = here.resolveSector().get();
        ASSERT_NE(sector->box, nullptr);
        EXPECT_EQ(sector->floorHeight.get(), 0) << "on the ground the wolf may use, not the ledge or in the wall";
        EXPECT_EQ(wolf->m_state.location.position.y.get(), 0);
      }
    }
    // it ran into the corner, as far as its radius lets it
    EXPECT_EQ(wolf->m_state.location.position.x.get(), 4 * 1024 - 1 - c.radius);
    EXPECT_EQ(wolf->m_state.location.position.z.get(), 1024 + c.radius);
  }
}

TEST_F(CreatureTest, ALowerIdMoverNearerThanTheRadiusHoldsTheCreatureBack)
{
  LevelBuilder b = wolfLevel(4, 5, 2, 2);
  b.addItem(WolfType, 0, 4, 5, 0, ActiveFromStart);
  auto& w = build(b);
  const auto first = wolfOf(w, 1);
  const auto second = wolfOf(w, 2);
  for(const auto& wolf : {first, second})
  {
    wolf->initCreatureInfo();
    play(*wolf, RunAnimation);
    wolf->m_state.rotation.y = 90_deg;
    ASSERT_TRUE(wolf->isActive);
    wolf->m_state.triggerState = engine::objects::TriggerState::Active;
  }
  second->m_state.location.position.x += 100_len;
  const auto firstStart = first->m_state.location.position;
  const auto secondStart = second->m_state.location.position;
  first->moveCreature(0_deg, 0_deg);
  second->moveCreature(0_deg, 0_deg);
  EXPECT_EQ(first->m_state.location.position.x.get(), firstStart.x.get() + 60);
  EXPECT_EQ(second->m_state.location.position, secondStart);
}

TEST_F(CreatureTest, TheAiRecordIsSavedAsNullOrAsAMapAndABadMoodFailsTheLoad)
{
  auto& w = build(wolfLevel(5, 5, 2, 2));
  w.save(std::optional<std::size_t>{1});
  const auto path = standIn->getSavegamePath(std::optional<std::size_t>{1});
  EXPECT_NE(readText(path).find("creatureInfo: !!null ~"), std::string::npos);

  w.gameTick(false);
  const auto wolf = wolfOf(w);
  ASSERT_NE(wolf->m_creatureInfo, nullptr);
  wolf->m_creatureInfo->mood = engine::ai::Mood::Stalk;
  wolf->m_creatureInfo->headRotation = 7_deg;
  const auto target = wolf->m_creatureInfo->target;
  const auto targetBox = wolf->m_creatureInfo->pathFinder.getTargetBox() - w.getBoxes().data();
  w.save(std::optional<std::size_t>{1});
  const auto good = readText(path);
  EXPECT_NE(good.find("creatureInfo:\n"), std::string::npos);
  EXPECT_NE(good.find("mood: 3"), std::string::npos);

  auto& loaded = build(wolfLevel(5, 5, 2, 2), Generation::Qx1, true);
  loaded.load(std::optional<std::size_t>{1});
  const auto loadedWolf = wolfOf(loaded);
  ASSERT_NE(loadedWolf->m_creatureInfo, nullptr);
  EXPECT_EQ(loadedWolf->m_creatureInfo->mood, engine::ai::Mood::Stalk);
  EXPECT_EQ(loadedWolf->m_creatureInfo->headRotation, 7_deg);
  EXPECT_EQ(loadedWolf->m_creatureInfo->target, target);
  EXPECT_EQ(loadedWolf->m_creatureInfo->pathFinder.getTargetBox() - loaded.getBoxes().data(), targetBox);
  EXPECT_EQ(loadedWolf->m_collisionRadius, 341_len);

  for(const auto* bad : {"mood: 4", "mood: 300"})
  {
    SCOPED_TRACE(bad);
    std::string text = good;
    text.replace(text.find("mood: 3"), 7, bad);
    writeText(path, text);
    auto& broken = build(wolfLevel(5, 5, 2, 2), Generation::Qx1, true);
    EXPECT_THROW(broken.load(std::optional<std::size_t>{1}), engine::SavegameLoadError);
  }
}

// The game saves only the radius its object info gave; a savegame with one movement cannot use fails the load.
TEST_F(CreatureTest, ASavedRadiusOutsideWhatMovementCanUseFailsTheLoad)
{
  auto& w = build(wolfLevel(5, 5, 2, 2));
  w.save(std::optional<std::size_t>{1});
  const auto path = standIn->getSavegamePath(std::optional<std::size_t>{1});
  const auto good = readText(path);
  const std::string saved = "collisionRadius: !<u> 341";
  ASSERT_NE(good.find(saved), std::string::npos);

  for(const auto radius : {-1, 512})
  {
    SCOPED_TRACE(radius);
    std::string text = good;
    text.replace(text.find(saved), saved.size(), "collisionRadius: !<u> " + std::to_string(radius));
    writeText(path, text);
    auto& broken = build(wolfLevel(5, 5, 2, 2), Generation::Qx1, true);
    try
    {
      broken.load(std::optional<std::size_t>{1});
      ADD_FAILURE() << "the savegame loaded";
    }
    catch(const engine::SavegameLoadError& e)
    {
      const std::string message = e.what();
      EXPECT_NE(message.find("collisionRadius"), std::string::npos) << message;
      EXPECT_NE(message.find("the radius " + std::to_string(radius) + " is not in the range 0 to 511"),
        std::string::npos)
        << message;
    }
  }
}
} // namespace worldtest
