// The floor's rules played by the player in running kit levels: a deadly floor burns the player standing or landing
// on it and spares one jumping over it; a combat trigger fires only with the weapons out; an underwater current
// carries the diver towards its sink; a dead creature stays dead when its trigger fires again.
#include "creaturetesting.h"
#include "engine/flameparticles.h"
#include "engine/objects/veskobject.h"
#include "engine/objects/wolf.h"
#include "loader/file/level/level.h"
#include "playerlevel.h"
#include "support/testworld/scriptedrandom.h"
#include "worldtesting.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::VeskStateId;
using engine::objects::HandStatus;
using engine::objects::TriggerState;
using engine::objects::VeskObject;
using hid::Action;

// The jump command: 60 up and 80 forward per tick, so a jump lands 19 ticks and 1520 units on.
constexpr int16_t JumpUp = -60;
constexpr int16_t JumpForward = 80;

std::vector<PlayerAnimation> jumpingAnimations()
{
  return joined({{{AnimationId::STAY_SOLID, VeskStateId::Stop}}, jumpAndHangMoves(JumpUp, JumpForward, -800, 300)});
}

// A corridor along +z, one sector wide (x 1024..2047), every floor at 0; row 2 (z 2048..3071) is a deadly floor.
// The player stands at z, in the middle of the corridor.
LevelBuilder deathFloorLevel(int32_t z)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 3, 8, 0, -3072);
  b.room(room).sector(1, 2).floorData.death();
  (void)b.addBox(room, 1, 1, 1, 6);
  b.addCamera({{1536, -1024, 1536}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(jumpingAnimations()));
  b.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::Flame), 4);
  levelfile::ItemData item;
  item.type = 0;
  item.room = static_cast<uint16_t>(room);
  item.position = {1536, 0, z};
  item.shade1 = -1;
  item.shade2 = -1;
  b.addItem(item);
  return b;
}

class FloorTriggerTest : public WorldTest
{
protected:
  VeskObject& start(const LevelBuilder& level)
  {
    standIn->factory.realObjects = true;
    auto& w = build(level);
    return dynamic_cast<VeskObject&>(*w.getPlayerObject());
  }

  void run(int ticks, const std::vector<Action>& held = {})
  {
    for(int tick = 0; tick < ticks; ++tick)
    {
      standIn->input.apply(InputTick{held, {}});
      world->gameTick(false);
    }
  }

  [[nodiscard]] std::size_t flames() const
  {
    const auto& particles = world->getObjectManager().getParticles();
    return static_cast<std::size_t>(std::count_if(particles.begin(), particles.end(),
      [](const auto& particle) { return dynamic_cast<const engine::FlameParticle*>(particle.get().get()) != nullptr; }));
  }

  void expectBurnt(const VeskObject& vesk) const
  {
    EXPECT_EQ(vesk.m_state.health, engine::objects::ObjectState::InstantDeath);
    EXPECT_TRUE(vesk.m_state.isHit);
    EXPECT_EQ(flames(), 10u);
  }
};

bool onDeadlyRow(const VeskObject& vesk)
{
  const auto z = vesk.m_state.location.position.z.get();
  return z >= 2048 && z < 3072;
}
} // namespace

TEST_F(FloorTriggerTest, ADeadlyFloorBurnsThePlayerStandingOnIt)
{
  auto& vesk = start(deathFloorLevel(2560));
  run(1);
  expectBurnt(vesk);
}

TEST_F(FloorTriggerTest, ADeadlyFloorBurnsThePlayerLandingOnItButNotInTheAirAboveIt)
{
  // From z 1536 the jump lands at 1536 + 19 x 80 = 3056, on the deadly row; it flies over the row from z 2096.
  const struct
  {
    int32_t startZ;
    bool burns;
  } cases[] = {{1536, true}, {1600, false}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.startZ);
    auto& vesk = start(deathFloorLevel(c.startZ));
    run(2, {Action::Jump, Action::Forward});
    ASSERT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(VeskStateId::JumpForward));
    int airborneOverDeath = 0;
    int tick = 0;
    for(; tick < 40; ++tick)
    {
      run(1, {Action::Forward});
      if(!vesk.m_state.falling)
        break;
      EXPECT_EQ(vesk.m_state.health.get(), 1000) << "in the air at z " << vesk.m_state.location.position.z.get();
      if(onDeadlyRow(vesk))
        ++airborneOverDeath;
    }
    EXPECT_EQ(tick, 18) << "the landing tick";
    EXPECT_GT(airborneOverDeath, 10);
    EXPECT_EQ(vesk.m_state.location.position.y.get(), 0);
    EXPECT_EQ(vesk.m_state.location.position.z.get(), c.startZ + 19 * JumpForward);
    EXPECT_EQ(onDeadlyRow(vesk), c.burns);
    if(c.burns)
    {
      expectBurnt(vesk);
    }
    else
    {
      EXPECT_EQ(vesk.m_state.health.get(), 1000);
      EXPECT_EQ(flames(), 0u);
    }
  }
}

TEST_F(FloorTriggerTest, ACombatTriggerFiresOnlyWithTheWeaponsOut)
{
  // the armed player stands on a combat trigger that ends the level
  const auto level = []
  {
    LevelBuilder b;
    const auto room = b.addRoom(0, 0, 6, 6);
    (void)b.addBox(room, 1, 1, 4, 4);
    b.room(room).sector(2, 2).floorData.trigger(TriggerType::Combat, triggerSetup(), {command(Opcode::EndLevel, 0)});
    b.addCamera({{2048, -512, 2048}, 0, 0});
    addArmedPlayerModel(b);
    b.addItem(0, room, 2, 2);
    return b;
  }();
  const testsupport::testworld::ScriptedRandom random{true};

  // holstered: nothing
  auto& holstered = start(level);
  armWithPistols(*player, *world);
  run(30);
  EXPECT_EQ(holstered.handStatus, HandStatus::None);
  EXPECT_FALSE(world->levelFinished());

  // drawing: nothing until the tick the pistols are out
  auto& drawing = start(level);
  armWithPistols(*player, *world);
  run(1, {Action::Holster});
  int tick = 1;
  for(; tick < 45 && drawing.handStatus != HandStatus::Combat; ++tick)
  {
    EXPECT_FALSE(world->levelFinished()) << tick;
    run(1);
  }
  ASSERT_EQ(drawing.handStatus, HandStatus::Combat);
  EXPECT_GT(tick, 5);
  EXPECT_TRUE(world->levelFinished());
}

namespace
{
constexpr int CurrentStrength = 8 * 6;

// Where a current level's one box lies (sectors first..last in x and z) and its camera sink.
struct CurrentSetup
{
  int firstSector = 1;
  int lastSector = 6;
  core::GenericVec<core::Length> sink{core::Length{5000}, core::Length{-1500}, core::Length{2000}};
};

// A flooded room of 8 x 8 sectors (one box over the setup's sectors) with the diver floating at (3584, -1024, 3584);
// a camera sink whose room word (8) gives the current's strength and whose flags word names the box. With the
// current, every sector of sectors 1..6 carries the current command.
LevelBuilder currentLevel(bool withCurrent, const CurrentSetup& setup = {})
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8, 0, -4096);
  b.room(room).water = true;
  (void)b.addBox(room, setup.firstSector, setup.firstSector, setup.lastSector, setup.lastSector);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addCamera({{setup.sink.x.get(), setup.sink.y.get(), setup.sink.z.get()}, 8, 0});
  if(withCurrent)
    for(int dx = 1; dx <= 6; ++dx)
      for(int dz = 1; dz <= 6; ++dz)
        b.room(room).sector(dx, dz).floorData.trigger(
          TriggerType::Trigger, triggerSetup(), {command(Opcode::UnderwaterCurrent, 1)});
  b.addSimpleModel(0, 1, playerAnimations({{AnimationId::UNDERWATER_IDLE, VeskStateId::UnderwaterStop}}));
  levelfile::ItemData item;
  item.type = 0;
  item.room = static_cast<uint16_t>(room);
  item.position = {3584, -1024, 3584};
  item.shade1 = -1;
  item.shade2 = -1;
  b.addItem(item);
  return b;
}
} // namespace

TEST_F(FloorTriggerTest, AnUnderwaterCurrentCarriesTheDiverTowardsItsSinkAndStillWaterDoesNot)
{
  const testsupport::testworld::ScriptedRandom random{true};
  for(const bool withCurrent : {false, true})
  {
    SCOPED_TRACE(withCurrent);
    auto& vesk = start(currentLevel(withCurrent));
    ASSERT_EQ(vesk.underwaterState, engine::objects::UnderwaterState::Diving);
    const auto from = vesk.m_state.location.position;

    // the first tick's trigger sets the current, which moves the diver from the next tick on
    run(1);
    EXPECT_EQ(vesk.m_state.location.position, from);
    if(withCurrent)
    {
      ASSERT_NE(vesk.underwaterRoute.getTargetBox(), nullptr);
      EXPECT_EQ(vesk.underwaterRoute.getTargetBox(), &world->getBoxes().at(0));
      // the sink's x and z clamped into the box (x 1024..7167, z 1024..7167)
      EXPECT_EQ(vesk.underwaterRoute.m_target, (core::GenericVec<core::Length>{core::Length{5000}, core::Length{-1500},
                                                 core::Length{2000}}));
      EXPECT_EQ(vesk.underwaterCurrentStrength, core::Length{CurrentStrength});
    }
    else
    {
      EXPECT_EQ(vesk.underwaterCurrentStrength, core::Length{0});
    }

    // Each tick at most the strength along each axis: x 3584 -> 5000 (+1416), y -1024 -> -1500 (-476),
    // z 3584 -> 2000 (-1584).
    run(5);
    const auto moved = vesk.m_state.location.position - from;
    if(!withCurrent)
    {
      EXPECT_EQ(moved, (core::GenericVec<core::Length>{}));
      continue;
    }
    EXPECT_EQ(moved.x.get(), 5 * CurrentStrength);
    EXPECT_EQ(moved.y.get(), -5 * CurrentStrength);
    EXPECT_EQ(moved.z.get(), -5 * CurrentStrength);
    // y arrives after 10 ticks, x after 30 (29.5 steps), z after 33: there the diver stays
    run(40);
    EXPECT_EQ(vesk.m_state.location.position,
      (core::GenericVec<core::Length>{core::Length{5000}, core::Length{-1500}, core::Length{2000}}));
  }
}

namespace
{
// The current everywhere, but the box covers only sectors 2..5 (x and z 2048..6143) and the sink at
// (6800, -1500, 1300) lies outside it, beyond its x maximum and below its z minimum.
LevelBuilder sinkOutsideItsBoxLevel()
{
  return currentLevel(true, {2, 5, {core::Length{6800}, core::Length{-1500}, core::Length{1300}}});
}
} // namespace

TEST_F(FloorTriggerTest, AnUnderwaterCurrentsTargetIsTheSinkClampedIntoItsBox)
{
  const testsupport::testworld::ScriptedRandom random{true};
  auto& vesk = start(sinkOutsideItsBoxLevel());
  ASSERT_EQ(vesk.underwaterState, engine::objects::UnderwaterState::Diving);
  const auto& box = world->getBoxes().at(0);
  ASSERT_EQ(box.xInterval.max.get(), 6143);
  ASSERT_EQ(box.zInterval.min.get(), 2048);

  // The sink's x 6800 clamped to the box's x maximum 6143, its z 1300 to the z minimum 2048; y stays -1500.
  const core::GenericVec<core::Length> target{core::Length{6143}, core::Length{-1500}, core::Length{2048}};
  run(1);
  ASSERT_EQ(vesk.underwaterRoute.getTargetBox(), &box);
  EXPECT_EQ(vesk.underwaterRoute.m_target, target);

  // 48 a tick along each axis: x 3584 -> 6143 takes 54 ticks, z 3584 -> 2048 33, y -1024 -> -1500 10; the diver
  // stops at the clamped point, not at the sink.
  run(70);
  EXPECT_EQ(vesk.m_state.location.position, target);
}

TEST_F(CreatureTest, ADeadCreatureStaysDeadWhenItsTriggerFiresAgain)
{
  // the player stands on a trigger that activates the wolf (item 1), waiting far off
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addStandingPlayerModel(b);
  b.addModel(wolfModel(b));
  b.room(room).sector(2, 2).floorData.trigger(TriggerType::Trigger, triggerSetup(), {command(Opcode::Activate, 1)});
  b.addItem(0, room, 2, 2);
  b.addItem(WolfType, room, 9, 9);
  auto& w = build(b);
  const testsupport::testworld::ScriptedRandom random{true};
  const auto wolf = wolfOf(w);
  const auto isListed = [&w, &wolf]
  {
    const auto& active = w.getObjectManager().getActiveObjects();
    const auto held = wolf.hold();
    return std::any_of(active.begin(), active.end(), [&held](const auto& object) { return object.get() == held; });
  };
  ASSERT_FALSE(wolf->isActive);

  w.gameTick(false);
  EXPECT_TRUE(wolf->isActive);
  EXPECT_EQ(wolf->m_state.triggerState, TriggerState::Active);

  // killed: its death ends with it deactivated
  wolf->m_state.health = core::Health{0};
  for(int tick = 0; tick < 300 && wolf->isActive; ++tick)
    w.gameTick(false);
  ASSERT_FALSE(wolf->isActive);
  ASSERT_EQ(wolf->m_state.triggerState, TriggerState::Deactivated);

  // the trigger under the player fires on every tick
  for(int tick = 0; tick < 10; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(wolf->isActive);
  EXPECT_FALSE(isListed());
  EXPECT_EQ(wolf->m_state.triggerState, TriggerState::Deactivated);
}
} // namespace worldtest
