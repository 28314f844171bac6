// Traps that hurt by contact: the swinging blade, the sword of Damocles, the teeth spikes, the hammer, darts and
// their gun, and the slamming doors.
#include "engine/objects/dart.h"
#include "engine/objects/dartgun.h"
#include "engine/objects/slammingdoors.h"
#include "engine/objects/swingingblade.h"
#include "engine/objects/swordofdamocles.h"
#include "engine/objects/teethspikes.h"
#include "engine/objects/thorhammerblock.h"
#include "engine/objects/thorhammerhandle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/sector.h"
#include "support/logcapture.h"
#include "traptesting.h"

#include <algorithm>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::objects::TriggerState;
using testsupport::testworld::ScriptedRandom;
using Severity = boost::log::trivial::severity_level;

// Counts the messages that contain text anywhere as a substring, so a test can require that a
// warning was logged exactly once over many ticks.
std::size_t countContaining(const std::vector<std::string>& messages, const std::string& text)
{
  return static_cast<std::size_t>(std::count_if(
    messages.begin(), messages.end(), [&text](const std::string& m) { return m.find(text) != std::string::npos; }));
}

// A touch while the blade rests costs nothing. Once triggered and in animation state 2, each
// touching update costs 100 health and leaves one particle, so two ticks make 200 and two
// particles.
TEST_F(TrapTest, SwingingBladeCutsOnEveryTouchingTickWhileSwingingOnly)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::SwingingBlade, {0, 2});
  const auto id = b.addItem(itemType(QX1ItemId::SwingingBlade), 0, 5, 5);
  start(b);
  const auto blade = object<engine::objects::SwingingBlade>(id);
  const auto health = vesk().m_state.health;
  ScriptedRandom random{true};

  // resting: a touch does nothing
  blade->m_state.touchBits.set(0);
  blade->update();
  EXPECT_EQ(vesk().m_state.health, health);

  // The trigger plus one update moves the blade into state 2 before any touch counts.
  trigger(*blade);
  blade->update();
  ASSERT_EQ(blade->m_state.currentAnimState.get(), 2);
  for(int tick = 0; tick < 2; ++tick)
  {
    blade->m_state.touchBits.set(0);
    blade->update();
  }
  EXPECT_EQ(vesk().m_state.health, health - core::Health{200});
  EXPECT_EQ(particleCount(), 2u);

  // the tick the goal goes back to resting still cuts
  blade->m_state.activationState.activationSet.reset();
  blade->m_state.touchBits.set(0);
  blade->update();
  EXPECT_EQ(vesk().m_state.health, health - core::Health{300});
  EXPECT_EQ(blade->m_state.floor, 0_len);
}

// The sword falls only for a player below it (dy > 0) and within reach. Vertically that means dy
// up to 3071, and horizontally |dx| up to 1536 on either side.
TEST_F(TrapTest, SwordDropsOnlyOnAPlayerBelowItWithinReach)
{
  struct Case
  {
    int32_t dx;
    int32_t dy;
    bool drops;
  };
  // Each boundary is paired with its first failing value: dy 3071 drops but 3072 does not, dx 1536
  // drops but 1537 does not, and dy 0 (level with the sword) does not. The -1536 case shows the
  // horizontal reach is symmetric.
  for(const auto& c : {Case{0, 3071, true}, Case{0, 3072, false}, Case{0, 0, false}, Case{1536, 1, true},
        Case{1537, 100, false}, Case{-1536, 2000, true}})
  {
    SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy));
    auto b = trapLevel();
    addStateModel(b, QX1ItemId::SwordOfDamocles, {0});
    // The sword hangs at y -3500 over the centre of sector (4, 5). Positive dy places the player
    // lower, since larger y is further down.
    const auto id = b.addItem(
      {itemType(QX1ItemId::SwordOfDamocles), 0, {4 * 1024 + 512, -3500, 5 * 1024 + 512}});
    start(b);
    const auto sword = object<engine::objects::SwordOfDamocles>(id);
    vesk().m_state.location.position = sword->m_state.location.position + at(c.dx, c.dy, 0);
    sword->update();
    EXPECT_EQ(sword->m_state.falling, c.drops);
  }
}

// The fall speed starts at 56 and grows by 6 each tick up to 128, then by 1 (129, 130). The sword
// stops at y 10 and deactivates. The sideways drift is the player offset divided by 32 per tick:
// 320 / 32 = 10 on x and -64 / 32 = -2 on z, multiplied by the number of falling ticks.
TEST_F(TrapTest, DroppingSwordSpeedsUpDriftsTowardsThePlayerAndLandsBelowItsFloor)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::SwordOfDamocles, {0});
  const auto id = b.addItem({itemType(QX1ItemId::SwordOfDamocles), 0, {4 * 1024 + 512, -3500, 5 * 1024 + 512}});
  start(b);
  const auto sword = object<engine::objects::SwordOfDamocles>(id);
  sword->activate();
  vesk().m_state.location.position = sword->m_state.location.position + at(320, 3000, -64);
  sword->update();
  ASSERT_TRUE(sword->m_state.falling);

  std::vector<int32_t> speeds;
  // The cap of 100 ticks ends the loop if the sword never lands, and the ASSERT below then reports
  // the failure.
  while(sword->m_state.falling && speeds.size() < 100)
  {
    sword->update();
    speeds.emplace_back(sword->m_state.fallspeed.get());
  }
  ASSERT_GE(speeds.size(), 15u);
  EXPECT_EQ(std::vector<int32_t>(speeds.begin(), speeds.begin() + 15),
    (std::vector<int32_t>{56, 62, 68, 74, 80, 86, 92, 98, 104, 110, 116, 122, 128, 129, 130}));
  EXPECT_EQ(sword->m_state.location.position.y, 10_len);
  // it drifted by a 32nd of the distance a tick towards where the player stood
  EXPECT_EQ(sword->m_state.location.position.x.get(), 4 * 1024 + 512 + 10 * static_cast<int32_t>(speeds.size()));
  EXPECT_EQ(sword->m_state.location.position.z.get(), 5 * 1024 + 512 - 2 * static_cast<int32_t>(speeds.size()));
  EXPECT_EQ(sword->m_state.triggerState, TriggerState::Deactivated);
  EXPECT_FALSE(sword->isActive);
}

// Collisions cost health only while falling is set: 100 health and one particle per hit. Clearing
// falling again stops further damage.
TEST_F(TrapTest, SwordHurtsOnlyWhileItFalls)
{
  auto b = trapLevel(4, 5);
  addStateModel(b, QX1ItemId::SwordOfDamocles, {0});
  const auto id = b.addItem(itemType(QX1ItemId::SwordOfDamocles), 0, 4, 5);
  start(b);
  const auto sword = object<engine::objects::SwordOfDamocles>(id);
  const auto health = vesk().m_state.health;
  auto info = playerCollision();
  ScriptedRandom random{true};

  sword->collide(info);
  EXPECT_EQ(vesk().m_state.health, health);
  sword->m_state.falling = true;
  sword->collide(info);
  EXPECT_EQ(vesk().m_state.health, health - core::Health{100});
  EXPECT_EQ(particleCount(), 1u);
  sword->m_state.falling = false;
  sword->collide(info);
  EXPECT_EQ(vesk().m_state.health, health - core::Health{100});
}

// Builds a level where the player and the spikes share sector (5, 5), so a collision with the
// player is geometrically possible in every spikes test.
class SpikesTest : public TrapTest
{
protected:
  ObjectHandle<engine::objects::TeethSpikes> spikesUnderThePlayer()
  {
    auto b = trapLevel(5, 5);
    addStateModel(b, QX1ItemId::TeethSpikes, {0});
    const auto id = b.addItem(itemType(QX1ItemId::TeethSpikes), 0, 5, 5);
    start(b);
    return object<engine::objects::TeethSpikes>(id);
  }
};

// The speed limit lies between 29 and 30: at 29 the spikes do nothing, and at 30 each collision
// costs 15 health. Whether particles appear depends only on the drawn splat count.
TEST_F(SpikesTest, RunningOntoThemHurtsWalkingSlowlyDoesNot)
{
  const auto spikes = spikesUnderThePlayer();
  auto& player = vesk().m_state;
  const auto health = player.health;
  auto info = playerCollision();

  player.speed = core::Speed{29};
  spikes->collide(info);
  EXPECT_EQ(player.health, health);

  player.speed = core::Speed{30};
  {
    ScriptedRandom random;
    // A drawn splat count of 0 still costs the 15 health but adds no particle.
    random.queueBounded(2, 0);
    spikes->collide(info);
  }
  EXPECT_EQ(player.health, health - core::Health{15});
  EXPECT_EQ(particleCount(), 0u);
  {
    // one splat: the count, then heading, z, y and x
    ScriptedRandom random;
    random.queueBounded(2, 1).queue({0, 0, 0, 0});
    spikes->collide(info);
  }
  EXPECT_EQ(player.health, health - core::Health{30});
  EXPECT_EQ(particleCount(), 1u);
}

// A falling player with fall speed 40 draws once for the damage and then four values for each of
// 20 splats, 81 draws in all. The player ends at InstantDeath minus the usual 15, in the death
// state with the spiked animation, and no longer falling.
TEST_F(SpikesTest, LandingOnThemKillsWithTwentySplatsAndADeadPlayerIsLeftAlone)
{
  const auto spikes = spikesUnderThePlayer();
  auto& player = vesk().m_state;
  auto info = playerCollision();
  player.falling = true;
  player.fallspeed = core::Speed{40};
  {
    ScriptedRandom random{true};
    spikes->collide(info);
    EXPECT_EQ(random.drawCount(), 1u + 20 * 4);
  }
  EXPECT_EQ(player.health, engine::objects::ObjectState::InstantDeath - core::Health{15});
  EXPECT_EQ(particleCount(), 20u);
  EXPECT_EQ(player.currentAnimState.get(), static_cast<uint16_t>(engine::VeskStateId::Death));
  EXPECT_FALSE(player.falling);
  EXPECT_EQ(vesk().getSkeleton()->getAnim(),
    &vesk().getSkeleton()->getModel().animations[static_cast<std::size_t>(engine::AnimationId::SPIKED)]);

  // Nothing is queued here, so a draw count of 0 proves that a dead player triggers no random
  // draws and no further damage.
  ScriptedRandom none;
  spikes->collide(info);
  EXPECT_EQ(none.drawCount(), 0u);
  EXPECT_EQ(player.health, engine::objects::ObjectState::InstantDeath - core::Health{15});
}

// The handle at sector (5, 2) facing +z: its head lands 3072 ahead, on the centre of sector (5, 5). The block model
// has blockAnimations of the handle's four.
LevelBuilder hammerLevel(std::size_t& id, std::size_t blockAnimations = 4)
{
  auto b = trapLevel(2, 7);
  addStateModel(b, QX1ItemId::ThorHammerHandle, {0, 1, 2, 3}, 40);
  const std::vector<uint16_t> states{0, 1, 2, 3};
  // The block model gets only the first blockAnimations of the handle's states 0 to 3. A value of
  // 1 leaves it without the strike state.
  addStateModel(b, QX1ItemId::ThorHammerBlock,
    std::vector<uint16_t>(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(blockAnimations)), 40);
  id = b.addItem(itemType(QX1ItemId::ThorHammerHandle), 0, 5, 2);
  return b;
}

// Drives a triggered handle into its strike, past frame 30.
void raiseAndStrike(engine::objects::ThorHammerHandle& handle)
{
  handle.m_state.activationState.activationSet.set();
  handle.activate();
  // The 40-tick bound makes a handle that never reaches state 2 fail the ASSERT below instead of
  // looping forever.
  for(int tick = 0; tick < 40 && handle.m_state.currentAnimState.get() != 2; ++tick)
    handle.update();
  ASSERT_EQ(handle.m_state.currentAnimState.get(), 2);
  for(int tick = 0; tick < 32; ++tick)
    handle.update();
}

// The head lands on (5632, 5632). Offsetting both x and z by 519 still kills, while 520 is outside
// the window, and -519 shows the window extends equally to the other side.
TEST_F(TrapTest, HammerKillsOnlyAPlayerWithinTheHeadsWindow)
{
  for(const auto& [offset, dies] : {std::pair{519, true}, std::pair{520, false}, std::pair{-519, true}})
  {
    SCOPED_TRACE(offset);
    std::size_t id = 0;
    start(hammerLevel(id));
    const auto handle = object<engine::objects::ThorHammerHandle>(id);
    // x and z are offset in opposite directions, so both axes sit at the same distance from the
    // head centre.
    vesk().m_state.location.position = at(5 * 1024 + 512 + offset, 0, 5 * 1024 + 512 - offset);
    raiseAndStrike(*handle);
    EXPECT_EQ(vesk().m_state.health == engine::objects::ObjectState::InstantDeath, dies);
    if(dies)
    {
      EXPECT_EQ(vesk().m_state.currentAnimState.get(), static_cast<uint16_t>(engine::VeskStateId::BoulderDeath));
    }
  }
}

// After the strike, a goal of state 3 moves the handle on, and one more update deactivates it. The
// floor of the head's sector (5, 5) rises to -2048 only while the player lives. The handle itself
// stays on sector (5, 2).
TEST_F(TrapTest, StruckHammerRaisesTheFloorUnderItsHeadUnlessThePlayerIsDead)
{
  for(const bool playerAlive : {true, false})
  {
    SCOPED_TRACE(playerAlive);
    std::size_t id = 0;
    auto& w = start(hammerLevel(id));
    const auto handle = object<engine::objects::ThorHammerHandle>(id);
    raiseAndStrike(*handle);
    if(!playerAlive)
      vesk().m_state.health = core::Health{0};
    // Setting the goal directly stands in for the animation's own move to the next state.
    handle->m_state.goalAnimState = core::AnimStateId{uint16_t{3}};
    handle->update();
    ASSERT_EQ(handle->m_state.currentAnimState.get(), 3);
    handle->update();
    EXPECT_EQ(handle->m_state.triggerState, TriggerState::Deactivated);
    EXPECT_FALSE(handle->isActive);
    // the block mirrors the handle
    EXPECT_EQ(handle->getBlock()->m_state.currentAnimState.get(), 3);
    EXPECT_EQ(handle->getBlock()->getSkeleton()->getFrameInAnimation(), handle->getSkeleton()->getFrameInAnimation());
    const auto* head = w.getRooms()[0].getSectorByIndex(5, 5);
    EXPECT_EQ(head->floorHeight, playerAlive ? -2048_len : 0_len);
    EXPECT_EQ(handle->m_state.location.position.z.get(), 2 * 1024 + 512);
  }
}

// Although the strike runs for more than 30 ticks, the missing block animation is reported only
// once, and the block keeps the animation pointer it had before.
TEST_F(TrapTest, HammerBlockModelWithoutTheHandlesAnimationKeepsItsAnimationWithOneWarning)
{
  std::size_t id = 0;
  start(hammerLevel(id, 1));
  const auto handle = object<engine::objects::ThorHammerHandle>(id);
  const auto* blockAnimation = handle->getBlock()->getSkeleton()->getAnim();
  testsupport::LogCapture log;
  raiseAndStrike(*handle);
  EXPECT_EQ(handle->getBlock()->getSkeleton()->getAnim(), blockAnimation);
  EXPECT_EQ(countContaining(log.messages(Severity::warning), "hammer block's model has no animation"), 1u);
}

TEST_F(TrapTest, HammerBlockIsSavedByIdAndDrivenAfterLoading)
{
  std::size_t id = 0;
  const auto level = hammerLevel(id);
  auto& w = start(level);
  const auto handle = object<engine::objects::ThorHammerHandle>(id);
  ASSERT_NE(handle->getBlock(), nullptr);
  // The block is the last object the manager created, so its id is one below the object counter.
  // The reload must give the handle the object with that same id.
  const auto blockId = w.getObjectManager().getObjectCounter() - 1;
  EXPECT_EQ(w.getObjectManager().getObject(static_cast<uint16_t>(blockId)), handle->getBlock());
  EXPECT_EQ(handle->getBlock()->getSkeleton()->getName(), "#999999 ThorHammerBlock");
  // The world is saved to slot 3, and the same level is then rebuilt and loaded from that slot.
  w.save(std::optional<std::size_t>{3});

  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{3});
  const auto loadedHandle = object<engine::objects::ThorHammerHandle>(id);
  EXPECT_EQ(loaded.getObjectManager().getObject(static_cast<uint16_t>(blockId)), loadedHandle->getBlock());
  ASSERT_NE(loadedHandle->getBlock(), nullptr);
  raiseAndStrike(*loadedHandle);
  EXPECT_EQ(loadedHandle->getBlock()->m_state.currentAnimState.get(), 2);
}

// A gun at sector (5, 5) with the heading given, firing a cycle of four frames; darts hang in the air.
LevelBuilder dartLevel(std::size_t& id, int16_t heading, bool withDartModel = true)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::DartEmitter, {0, 1}, 4);
  if(withDartModel)
    addStateModel(b, QX1ItemId::Dart, {0});
  id = b.addItem(itemType(QX1ItemId::DartEmitter), 0, 5, 5, heading);
  return b;
}

// Nine updates of a four-frame cycle fire exactly two darts, each with one smoke particle. Darts
// are dynamic objects: after a save and load, none remain and the object count matches its value
// before firing.
TEST_F(TrapTest, DartGunFiresOncePerCycleAndItsDartsAreNeverSaved)
{
  std::size_t id = 0;
  const auto level = dartLevel(id, 0x2000);
  auto& w = start(level);
  const auto gun = object<engine::objects::DartGun>(id);
  trigger(*gun);
  gun->activate();
  // The count is taken before any dart exists, so it covers only the level's own objects.
  const auto objectCount = w.getObjectManager().getObjects().size();
  for(int tick = 0; tick < 9; ++tick)
    gun->update();

  const auto& darts = w.getObjectManager().getDynamicObjects();
  ASSERT_EQ(darts.size(), 2u);
  std::vector<std::string> names;
  for(const auto& dart : darts)
  {
    auto& d = dynamic_cast<engine::objects::Dart&>(*dart);
    names.emplace_back(d.getSkeleton()->getName());
    // at exactly 45 degrees the muzzle is 412 before the gun along x
    EXPECT_EQ(d.m_state.location.position, gun->m_state.location.position + at(-412, -512, 0));
    EXPECT_EQ(d.m_state.triggerState, TriggerState::Active);
    EXPECT_TRUE(d.isActive);
  }
  // Sorting makes the check independent of the order of the dynamic object container.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"#0 Dart", "#1 Dart"}));
  // each dart came with its smoke
  EXPECT_EQ(particleCount(), 2u);

  w.save(std::optional<std::size_t>{5});
  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{5});
  EXPECT_TRUE(loaded.getObjectManager().getDynamicObjects().empty());
  EXPECT_EQ(loaded.getObjectManager().getObjects().size(), objectCount);
}

// Without a dart model the gun still cycles its animation but creates no dart and no particle. It
// logs the missing model once over nine ticks, not once per cycle.
TEST_F(TrapTest, DartGunWithoutADartModelOnlyAnimatesAndWarnsOnce)
{
  std::size_t id = 0;
  auto& w = start(dartLevel(id, -0x2000, false));
  const auto gun = object<engine::objects::DartGun>(id);
  trigger(*gun);
  testsupport::LogCapture log;
  for(int tick = 0; tick < 9; ++tick)
    gun->update();
  EXPECT_TRUE(w.getObjectManager().getDynamicObjects().empty());
  EXPECT_EQ(particleCount(), 0u);
  EXPECT_EQ(countContaining(log.messages(Severity::warning), "no dart model"), 1u);
}

// Two updates are enough to fire the first dart.
TEST_F(TrapTest, DartWoundsOnEveryTouchingTickAndEndsOnTheFloor)
{
  std::size_t id = 0;
  auto& w = start(dartLevel(id, -0x2000));
  const auto gun = object<engine::objects::DartGun>(id);
  trigger(*gun);
  gun->update();
  gun->update();
  ASSERT_EQ(w.getObjectManager().getDynamicObjects().size(), 1u);
  auto& dart = dynamic_cast<engine::objects::Dart&>(**w.getObjectManager().getDynamicObjects().begin());
  // exactly -45 degrees puts the muzzle 412 before the gun along z
  EXPECT_EQ(dart.m_state.location.position, gun->m_state.location.position + at(0, -512, -412));
  const auto health = vesk().m_state.health;
  const auto particles = particleCount();

  // Each touching update costs 50 health and adds one particle, so two make 100 health and two
  // particles.
  dart.m_state.touchBits.set(0);
  dart.update();
  dart.m_state.touchBits.set(0);
  dart.update();
  EXPECT_EQ(vesk().m_state.health, health - core::Health{100});
  EXPECT_EQ(particleCount(), particles + 2);

  // dropped onto the floor it ends in a ricochet
  dart.m_state.location.position.y = 0_len;
  dart.update();
  EXPECT_FALSE(dart.isActive);
  EXPECT_EQ(particleCount(), particles + 3);
}

// The doors hurt only in their shut state. Touches while untriggered, and on the tick the trigger
// starts the closing, leave the player's health unchanged.
TEST_F(TrapTest, SlammingDoorsCrushOnlyWhileShut)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::SlammingDoors, {0, 1}, 16, 2);
  const auto id = b.addItem(itemType(QX1ItemId::SlammingDoors), 0, 5, 5);
  start(b);
  const auto doors = object<engine::objects::SlammingDoors>(id);
  const auto health = vesk().m_state.health;

  // untriggered and open: a touch does nothing
  doors->m_state.touchBits.set(0);
  doors->update();
  trigger(*doors);
  // closing: still open on this tick
  doors->m_state.touchBits.set(0);
  doors->update();
  EXPECT_EQ(vesk().m_state.health, health);
  ASSERT_EQ(doors->m_state.currentAnimState.get(), 1);

  // Once shut, a touch costs 400 health and produces six particles. The following update leaves
  // health at that value.
  doors->m_state.touchBits.set(1);
  doors->update();
  EXPECT_EQ(vesk().m_state.health, health - core::Health{400});
  EXPECT_EQ(particleCount(), 6u);
  doors->update();
  EXPECT_EQ(vesk().m_state.health, health - core::Health{400});
}
} // namespace
} // namespace worldtest
