// A running world's tick allocates nothing once it is warmed up: objects that are made allocate, ticking the ones
// that exist does not (enemies thinking and moving, a trap swinging, particles flying, the player standing or
// running, creatures chasing the player from box to box and from room to room, a gunman's shots with their flashes
// and blood).
#include "creaturetesting.h"
#include "enemytesting.h"
#include "engine/objects/gunmen.h"
#include "engine/particle.h"
#include "playerlevel.h"
#include "shotrounds.h"
#include "support/allocationcount.h"
#include "support/testworld/scriptedrandom.h"
#include "traptesting.h"

#include <array>
#include <cstddef>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace worldtest
{
namespace
{
TEST_F(CreatureTest, ATickOfHuntingWolvesASwingingBladeAndFlyingBloodAllocatesNothingAfterWarmUp)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addStandingPlayerModel(b);
  b.addModel(wolfModel(b));
  addStateModel(b, QX1ItemId::SwingingBlade, {0, 2});
  // blood plays its sprites once and then ends: long enough to fly through the ticks measured
  b.addSpriteSequence(itemType(QX1ItemId::Blood), 16);
  b.addItem(0, room, 2, 2);
  const auto firstWolf = b.addItem(WolfType, room, 9, 9, 0, ActiveFromStart);
  const auto secondWolf = b.addItem(WolfType, room, 10, 3, 0, ActiveFromStart);
  const auto blade = b.addItem(itemType(QX1ItemId::SwingingBlade), room, 5, 9, 0, ActiveFromStart);
  auto& w = build(b);
  const testsupport::testworld::ScriptedRandom random{true};
  const auto& objects = w.getObjectManager();

  // the wolves wake and set off, the blade starts swinging, and every buffer the tick reuses grows
  for(int tick = 0; tick < 20; ++tick)
    w.gameTick(false);
  auto& vesk = veskOf(w);
  for(int i = 0; i < 4; ++i)
    engine::spawnParticle(w, engine::createBloodSplat(w, vesk.m_state.location, core::Length{20}, core::Angle{0}), false);
  w.gameTick(false);
  const auto wolfPosition = objects.getObject(static_cast<uint16_t>(firstWolf))->m_state.location.position;

  const auto allocations = testsupport::allocationCount();
  for(int tick = 0; tick < 3; ++tick)
    w.gameTick(false);
  EXPECT_EQ(testsupport::allocationCount(), allocations);

  // what was measured: moving wolves, a swinging blade and blood in the air, and no one hurt
  EXPECT_NE(objects.getObject(static_cast<uint16_t>(firstWolf))->m_state.location.position, wolfPosition);
  EXPECT_TRUE(objects.getObject(static_cast<uint16_t>(secondWolf))->isActive);
  EXPECT_EQ(objects.getObject(static_cast<uint16_t>(blade))->m_state.currentAnimState.get(), 2);
  EXPECT_FALSE(objects.getParticles().empty());
  EXPECT_EQ(vesk.m_state.health, core::Health{1000});
}

// The allocations of the ticks alone (not of setting the input), with the input applied before each.
std::size_t tickAllocations(engine::world::World& w, StandInEngine& standIn, const InputTick& input, int ticks)
{
  std::size_t allocations = 0;
  for(int tick = 0; tick < ticks; ++tick)
  {
    standIn.input.apply(input);
    const auto before = testsupport::allocationCount();
    w.gameTick(true);
    allocations += testsupport::allocationCount() - before;
  }
  return allocations;
}

TEST_F(CreatureTest, APlayerSettingOffAndStoppingAllocatesNothingAfterWarmUp)
{
  // the standing player's handler hands a held Forward on to the running state's in the same tick
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  b.addSimpleModel(0, 1, playerAnimations(groundMoves(32, 64, 64)));
  b.addItem(0, room, 2, 2, 0x4000);
  auto& w = build(b);
  const auto& vesk = veskOf(w);
  const InputTick forward{{hid::Action::Forward}, {}};
  const InputTick none{{}, {}};
  (void)tickAllocations(w, *standIn, forward, 3);
  (void)tickAllocations(w, *standIn, none, 3);
  const auto start = vesk.m_state.location.position;

  EXPECT_EQ(tickAllocations(w, *standIn, forward, 3), 0u);
  EXPECT_EQ(tickAllocations(w, *standIn, none, 3), 0u);
  // it ran east
  EXPECT_GT(vesk.m_state.location.position.x, start.x + core::Length{64});
}

TEST_F(CreatureTest, WolvesChasingARunningPlayerFromBoxToBoxAllocateNothingAfterWarmUp)
{
  // a room of 6 x 6 boxes of 2 x 2 sectors, each overlapping the ones beside it: the player runs along the room,
  // entering another box every 32 ticks, and the wolves' path searches start again whenever their target box changes
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 14, 14);
  std::array<std::array<std::size_t, 6>, 6> boxes{};
  for(int z = 0; z < 6; ++z)
    for(int x = 0; x < 6; ++x)
      boxes[z][x] = b.addBox(room, 1 + 2 * x, 1 + 2 * z, 2 + 2 * x, 2 + 2 * z);
  for(std::size_t z = 0; z < 6; ++z)
    for(std::size_t x = 0; x < 6; ++x)
    {
      if(x + 1 < 6)
        b.overlap(boxes[z][x], boxes[z][x + 1]);
      if(z + 1 < 6)
        b.overlap(boxes[z][x], boxes[z + 1][x]);
    }
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(groundMoves(32, 64, 64)));
  b.addModel(wolfModel(b));
  // the player runs north (+z) up the middle, the wolves start behind it, slower than it
  b.addItem(0, room, 6, 2);
  const std::size_t wolves[] = {
    b.addItem(WolfType, room, 1, 1, 0, ActiveFromStart), b.addItem(WolfType, room, 11, 1, 0, ActiveFromStart)};
  auto& w = build(b);
  const auto& objects = w.getObjectManager();
  const auto& vesk = veskOf(w);
  const InputTick forward{{hid::Action::Forward}, {}};

  (void)tickAllocations(w, *standIn, forward, 40);
  std::vector<const engine::world::Box*> targets;
  std::vector<core::GenericVec<core::Length>> positions;
  for(const auto wolf : wolves)
  {
    const auto creature = wolfOf(w, static_cast<uint16_t>(wolf));
    ASSERT_NE(creature->m_creatureInfo, nullptr);
    targets.emplace_back(creature->m_creatureInfo->pathFinder.getTargetBox());
    positions.emplace_back(creature->m_state.location.position);
  }
  const auto start = vesk.m_state.location.position;

  EXPECT_EQ(tickAllocations(w, *standIn, forward, 100), 0u);

  // what was measured: the player ran across boxes, and the wolves followed, with new target boxes
  EXPECT_GT(vesk.m_state.location.position.z, start.z + core::Length{3 * 1024});
  for(std::size_t i = 0; i < std::size(wolves); ++i)
  {
    const auto creature = wolfOf(w, static_cast<uint16_t>(wolves[i]));
    EXPECT_NE(creature->m_creatureInfo->pathFinder.getTargetBox(), targets[i]) << i;
    EXPECT_GT((creature->m_state.location.position - positions[i]).length(), core::Length{1024}) << i;
  }
  // no one was bitten: nothing was made
  EXPECT_TRUE(objects.getParticles().empty());
}

TEST_F(CreatureTest, APlayerAndWolvesRunningThroughRoomsTheyWereNeverInAllocateNothing)
{
  // four rooms of 6 x 6 sectors in a row along x, each overlapping the next by two sector columns and joined to it by
  // a portal, a box over each room's open sectors overlapping the next room's: the player runs east (+x) from the
  // first room through the others, and the wolves chase it from room to room
  LevelBuilder b;
  constexpr std::size_t RoomCount = 4;
  std::array<std::size_t, RoomCount> rooms{};
  std::array<std::size_t, RoomCount> boxes{};
  for(std::size_t i = 0; i < RoomCount; ++i)
  {
    rooms[i] = b.addRoom(static_cast<int32_t>(i) * 4 * 1024, 0, 6, 6);
    boxes[i] = b.addBox(rooms[i], 1, 1, 4, 4);
    if(i > 0)
    {
      b.connect(rooms[i - 1], rooms[i]);
      b.overlap(boxes[i - 1], boxes[i]);
    }
  }
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(groundMoves(32, 64, 64)));
  b.addModel(wolfModel(b));
  b.addItem(0, rooms[0], 2, 3, 0x4000);
  const std::size_t wolves[] = {b.addItem(WolfType, rooms[0], 1, 1, 0x4000, ActiveFromStart),
    b.addItem(WolfType, rooms[0], 1, 4, 0x4000, ActiveFromStart)};
  auto& w = build(b);
  const auto& vesk = veskOf(w);
  const InputTick forward{{hid::Action::Forward}, {}};
  (void)tickAllocations(w, *standIn, forward, 3);
  ASSERT_EQ(vesk.m_state.location.room, &w.getRooms()[rooms[0]]);
  for(const auto wolf : wolves)
    ASSERT_EQ(wolfOf(w, static_cast<uint16_t>(wolf))->m_state.location.room, &w.getRooms()[rooms[0]]);

  // from x = 2560 into the last room, whose open sectors start at x = 13312: 10752 at up to 64 a tick
  EXPECT_EQ(tickAllocations(w, *standIn, forward, 180), 0u);

  // what was measured: the player came into the last room, and each wolf left the first one after it
  EXPECT_EQ(vesk.m_state.location.room, &w.getRooms()[rooms[RoomCount - 1]]);
  for(const auto wolf : wolves)
    EXPECT_NE(wolfOf(w, static_cast<uint16_t>(wolf))->m_state.location.room, &w.getRooms()[rooms[0]]) << wolf;
  EXPECT_EQ(vesk.m_state.health, core::Health{1000});
}

TEST_F(EnemyTest, ACowboyShootingThePlayerAllocatesNothingOnceItsFirstShotsFlew)
{
  auto b = enemyLevel({{QX1ItemId::Cowboy, ActiveFromStart}});
  // the gunfire's sprites: a flash at the gun, blood where a shot hits (4 sprites of 4 ticks each)
  b.addSpriteSequence(typeOf(QX1ItemId::MuzzleFlash), 1);
  b.addSpriteSequence(typeOf(QX1ItemId::Blood), 4);
  // and the sound of a hit
  b.addSample(levelfile::wavFile(std::vector<uint8_t>(2205, 128)));
  b.addSoundEffect(static_cast<uint16_t>(engine::QX1SoundEffect::BulletHitsVesk), {0, 0x7FFF, 8, 0, 0, 1 << 2, 0});
  auto& w = build(b);
  const auto cowboy = objectOf<engine::objects::Cowboy>(w, 1);
  auto& vesk = veskOf(w);
  cowboy->initCreatureInfo();
  testsupport::testworld::ScriptedRandom random{true};
  // shots at the near player hit
  queueDraws(random, 4000);

  // A round of 30 ticks: the cowboy fires both guns (at once and six ticks later), flashes show at the guns and blood
  // flies from the player (for 16 ticks).
  const auto round = [&]()
  {
    return shotRound(
      w, vesk, [&]() { playState(*cowboy, 6); }, 30);
  };

  // the first rounds make the particles that the later ones restart, and the lists that hold them grow to the most
  // at once
  for(int i = 0; i < 4; ++i)
    ASSERT_GE(round().lost, engine::objects::Cowboy::ShotDamage * 2);
  for(int i = 0; i < 2; ++i)
  {
    const auto next = round();
    EXPECT_EQ(next.allocations, 0u) << "round " << i;
    // what was measured: two shots that hit, with a flash at the gun and blood at the player for each
    EXPECT_GE(next.lost, engine::objects::Cowboy::ShotDamage * 2) << "round " << i;
    EXPECT_GE(next.mostParticles, 2u) << "round " << i;
  }
  // and the hits were heard at the player
  const auto heard = w.getAudioEngine().getSoundEngine()->getVoicesForBuffer(&vesk.m_state, 0);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FLOAT_EQ(heard.front()->getLocalGain(), 1.0f);
}

TEST_F(CreatureTest, ALavaEmitterThrowingDropsAllocatesNothingOnceItsFirstDropsFellBack)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addStandingPlayerModel(b);
  addStateModel(b, QX1ItemId::LavaParticleEmitter, {0});
  b.addSpriteSequence(itemType(QX1ItemId::LavaParticles), 2);
  // the emitter's sound on every tick
  b.addSample(levelfile::wavFile(std::vector<uint8_t>(2205, 128)));
  b.addSoundEffect(static_cast<uint16_t>(engine::QX1SoundEffect::ChoppyWater), {0, 0x7FFF, 8, 0, 0, 1 << 2, 0});
  b.addItem(0, room, 2, 2);
  const auto emitter = b.addItem(itemType(QX1ItemId::LavaParticleEmitter), room, 8, 8, 0, ActiveFromStart);
  auto& w = build(b);
  const auto& objects = w.getObjectManager();
  ASSERT_TRUE(objects.getObject(static_cast<uint16_t>(emitter))->isActive);

  // a drop flies at most 54 ticks (thrown up at 164, falling back at 6 per tick per tick)
  for(int tick = 0; tick < 60; ++tick)
    w.gameTick(true);
  const auto flying = objects.getParticles().size();
  ASSERT_GT(flying, 10u);

  const auto allocations = testsupport::allocationCount();
  for(int tick = 0; tick < 60; ++tick)
    w.gameTick(true);
  EXPECT_EQ(testsupport::allocationCount(), allocations);
  // still throwing: as many drops in the air as before, and heard
  EXPECT_GT(objects.getParticles().size(), flying / 2);
  const auto heard = w.getAudioEngine().getSoundEngine()->getVoicesForBuffer(
    &objects.getObject(static_cast<uint16_t>(emitter))->m_state, 0);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FLOAT_EQ(heard.front()->getLocalGain(), 1.0f);
}
} // namespace
} // namespace worldtest
