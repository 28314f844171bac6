// The heavy mechanisms: pushable blocks, the boulder, the tall block, the suspended shack and the waterfall mist.
#include "engine/objects/animating.h"
#include "engine/objects/block.h"
#include "engine/objects/boulder.h"
#include "engine/objects/suspendedshack.h"
#include "engine/objects/tallblock.h"
#include "engine/objects/waterfallmist.h"
#include "engine/world/sector.h"
#include "playerlevel.h"
#include "traptesting.h"

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::objects::TriggerState;
using testsupport::testworld::InputTick;
using testsupport::testworld::ScriptedRandom;

// Centre of a sector along one axis in a room whose origin is 0: centre(5) = 5 × 1024 + 512 =
// 5632.
constexpr int32_t centre(int sector)
{
  return sector * 1024 + 512;
}

// A block at sector (5, 5); the player stands in front of it, south of it (-z), facing it.
LevelBuilder blockLevel(std::size_t& id)
{
  auto b = trapLevel(5, 2);
  addStateModel(b, QX1ItemId::PushableBlock1, {0, 2, 3});
  // The block's id is returned through the reference so each test can look up the object after
  // start.
  id = b.addItem(itemType(QX1ItemId::PushableBlock1), 0, 5, 5);
  return b;
}

// Each case edits room 0 before the world is built, then asks whether the block can be pushed or
// pulled along +z: pushing needs the sector ahead at (5, 6) without a step up and without a
// ceiling lower than the block, and pulling needs no wall behind at (5, 4) plus a floor and at
// least 768 of headroom at (5, 3).
TEST_F(TrapTest, BlockMovesOnlyWhereTheFloorIsFlatAndThereIsRoom)
{
  struct Case
  {
    const char* what;
    // changes the level around the block at (5, 5)
    void (*change)(RoomSpec&);
    bool push;
    bool pull;
  };
  const Case cases[] = {
    {"open floor", [](RoomSpec&) {}, true, true},
    {"a step up ahead", [](RoomSpec& r) { r.setHeights(5, 6, -256, -4096); }, false, true},
    {"a low ceiling ahead", [](RoomSpec& r) { r.setHeights(5, 6, 0, -768); }, false, true},
    {"a wall behind", [](RoomSpec& r) { r.setWall(5, 4); }, true, false},
    {"no floor where the player goes", [](RoomSpec& r) { r.setHeights(5, 3, 256, -4096); }, true, false},
    {"no headroom where the player goes", [](RoomSpec& r) { r.setHeights(5, 3, 0, -512); }, true, false},
    {"just enough headroom for the player", [](RoomSpec& r) { r.setHeights(5, 3, 0, -768); }, true, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::size_t id = 0;
    auto b = blockLevel(id);
    // Applied to the builder, so the edit is part of the level the world is built from.
    c.change(b.room(0));
    auto& w = start(b);
    const auto block = object<engine::objects::Block>(id);
    // 600 in front of the block's centre: z 5632 - 600 = 5032, inside sector row 4, just south of
    // the block's row.
    vesk().m_state.location.position = at(centre(5), 0, centre(5) - 600);
    // the block raised the floor of its sector to its top
    EXPECT_EQ(w.getRooms()[0].getSectorByIndex(5, 5)->floorHeight, -1024_len);
    EXPECT_EQ(block->canPushBlock(1024_len, core::Axis::PosZ), c.push);
    EXPECT_EQ(block->canPullBlock(1024_len, core::Axis::PosZ), c.pull);
  }
}

// Patching the block's own sector by -1024 once more stands in for a second block on top:
// isTopClear then reports false and both moves are refused.
TEST_F(TrapTest, BlockWithSomethingOnTopCannotMove)
{
  std::size_t id = 0;
  auto& w = start(blockLevel(id));
  const auto block = object<engine::objects::Block>(id);
  // a second block on top raises the floor once more
  engine::world::patchHeightsForBlock(w, block->m_state.location, -1024_len);
  EXPECT_FALSE(block->isTopClear(1024_len));
  EXPECT_FALSE(block->canPushBlock(1024_len, core::Axis::PosZ));
  EXPECT_FALSE(block->canPullBlock(1024_len, core::Axis::PosZ));
  (void)w;
}

// The player stands c.distance south of the block's centre, faces c.facing, holds Action and
// collides once: 600 at 0 or 29 degrees and 692 at -29 degrees grab, 31 degrees is turned too far,
// and 511 puts the player at z 5121, inside the block's own sector, where no grab happens.
TEST_F(TrapTest, GrabbingABlockPlacesThePlayerAtItsFace)
{
  struct Case
  {
    int32_t distance;
    core::Angle facing;
    bool grabs;
  };
  for(const auto& c : {Case{600, 0_deg, true}, Case{600, 29_deg, true}, Case{600, 31_deg, false},
        Case{511, 0_deg, false}, Case{692, -29_deg, true}})
  {
    SCOPED_TRACE(std::to_string(c.distance) + " " + std::to_string(c.facing.get()));
    std::size_t id = 0;
    start(blockLevel(id));
    const auto block = object<engine::objects::Block>(id);
    auto& player = vesk().m_state;
    player.location.position = at(centre(5), 0, centre(5) - c.distance);
    player.rotation.y = c.facing;
    standIn->input.apply(InputTick{{hid::Action::Action}, {}});
    auto info = playerCollision();
    // collide is called directly with the player's collision info instead of running a world tick.
    block->collide(info);
    if(c.grabs)
    {
      // 100 from the sector edge next to the block, facing it squarely
      EXPECT_EQ(player.location.position.z.get(), 4 * 1024 + 924);
      // The facing is snapped to 0 even when the grab came from 29 or -29 degrees.
      EXPECT_EQ(player.rotation.y, 0_deg);
      EXPECT_EQ(player.goalAnimState.get(), static_cast<uint16_t>(engine::VeskStateId::PushableGrab));
    }
    else
    {
      // A refused grab leaves the player where it was placed, with goal state Stop.
      EXPECT_EQ(player.location.position.z.get(), centre(5) - c.distance);
      EXPECT_EQ(player.goalAnimState.get(), static_cast<uint16_t>(engine::VeskStateId::Stop));
    }
  }
}

// The pit at (5, 6) is two sectors deep and holds a Heavy trigger, and the next sector holds a Pad
// trigger; the block, moved over the pit and updated until it stops, must land at y 2048, go
// Inactive, raise the pit floor by its own 1024 to 1024 and activate only the Heavy trigger's
// target.
TEST_F(TrapTest, BlockOverADropFallsLandsAndFiresOnlyHeavyTriggers)
{
  std::size_t id = 0;
  auto b = blockLevel(id);
  addStateModel(b, QX1ItemId::Animating1, {0, 1});
  const auto heavyTarget = b.addItem(itemType(QX1ItemId::Animating1), 0, 7, 7);
  const auto padTarget = b.addItem(itemType(QX1ItemId::Animating2), 0, 7, 8);
  addStateModel(b, QX1ItemId::Animating2, {0, 1});
  // the pit two sectors deep at (5, 6), with a heavy trigger and a pad trigger in its floor data
  auto& pit = b.room(0).sector(5, 6);
  pit.floor = 2048;
  pit.floorData.trigger(TriggerType::Heavy, triggerSetup(), {command(Opcode::Activate, static_cast<uint16_t>(heavyTarget))});
  auto& pad = b.room(0).sector(5, 7);
  pad.floorData.trigger(TriggerType::Pad, triggerSetup(), {command(Opcode::Activate, static_cast<uint16_t>(padTarget))});
  auto& w = start(b);
  const auto block = object<engine::objects::Block>(id);

  // as after a push: the sector below it let go, moving, over the pit
  engine::world::patchHeightsForBlock(w, block->m_state.location, 1024_len);
  block->m_state.location.position.z = core::Length{centre(6)};
  block->m_state.triggerState = TriggerState::Active;
  // The loop below ends when the block clears its own isActive flag on landing.
  block->activate();
  int ticks = 0;
  // The 100-update cap stops a block that never lands from looping forever, and the assertion
  // after the loop then fails.
  while(block->isActive && ticks < 100)
  {
    block->update();
    ++ticks;
  }
  ASSERT_FALSE(block->isActive);
  EXPECT_EQ(block->m_state.location.position.y, 2048_len);
  EXPECT_EQ(block->m_state.triggerState, TriggerState::Inactive);
  // 2048 - 1024: the block's top is now the pit's floor.
  EXPECT_EQ(w.getRooms()[0].getSectorByIndex(5, 6)->floorHeight, 1024_len);
  EXPECT_TRUE(object<engine::objects::Animating>(heavyTarget)->isActive);
  EXPECT_FALSE(object<engine::objects::Animating>(padTarget)->isActive);
}

// A boulder at sector (5, 2) facing +z, rolling 32 a frame; the floor of sector (5, sectorWithStep) is a step up.
LevelBuilder boulderLevel(std::size_t& id, int sectorWithStep)
{
  auto b = trapLevel(2, 8);
  auto animations = permissiveAnimations({0, 1}, 1, 16);
  // 32 << 16 gives the 32 a frame, with 16 bits below the unit.
  animations[1].speed = 32 << 16;
  b.addSimpleModel(itemType(QX1ItemId::Boulder), 1, std::move(animations));
  // The step: a floor 256 above the rest, in column 5 at the given row.
  b.room(0).setHeights(5, sectorWithStep, -256, -4096);
  id = b.addItem(itemType(QX1ItemId::Boulder), 0, 5, 2);
  return b;
}

// Starting at z 2560 toward a step at row 4 (z 4096), the boulder rolls until it deactivates,
// within 32 of 3584 (4096 - 512), on x 5632 and y 0; it then stays put while its activation set is
// kept, and returns to its start and goes inactive once the set is cleared.
TEST_F(TrapTest, BoulderStopsAtAStepHalfASectorAheadAndReturnsToItsStartWhenReleased)
{
  std::size_t id = 0;
  start(boulderLevel(id, 4));
  const auto boulder = object<engine::objects::Boulder>(id);
  trigger(*boulder);
  boulder->m_state.triggerState = TriggerState::Active;
  boulder->activate();
  int ticks = 0;
  // Capped at 200 updates; the assertion after the loop fails if the boulder never deactivates.
  while(boulder->m_state.triggerState == TriggerState::Active && ticks < 200)
  {
    boulder->update();
    ++ticks;
  }
  ASSERT_EQ(boulder->m_state.triggerState, TriggerState::Deactivated);
  // the step starts at z 4096: stopped with less than 512 to it
  const auto z = boulder->m_state.location.position.z.get();
  // A window of one frame's roll, 32, on each side of 3584.
  EXPECT_LT(z, 4096 - 512 + 32);
  EXPECT_GE(z, 4096 - 512 - 32);
  EXPECT_EQ(boulder->m_state.location.position.x.get(), centre(5));
  EXPECT_EQ(boulder->m_state.location.position.y, 0_len);

  boulder->update();
  EXPECT_EQ(boulder->m_state.location.position.z.get(), z);
  // Clearing the activation set is the release that sends the boulder back.
  boulder->m_state.activationState.activationSet.reset();
  boulder->update();
  EXPECT_EQ(boulder->m_state.location.position, at(centre(5), 0, centre(2)));
  EXPECT_FALSE(boulder->isActive);
}

// Starting at z 2560, exactly 512 before the step at row 3 (z 3072), the boulder deactivates in
// its first update without moving.
TEST_F(TrapTest, BoulderFacingAStepStopsAtOnce)
{
  std::size_t id = 0;
  start(boulderLevel(id, 3));
  const auto boulder = object<engine::objects::Boulder>(id);
  trigger(*boulder);
  boulder->m_state.triggerState = TriggerState::Active;
  boulder->update();
  EXPECT_EQ(boulder->m_state.triggerState, TriggerState::Deactivated);
  EXPECT_EQ(boulder->m_state.location.position, at(centre(5), 0, centre(2)));
}

// A rolling boulder on a grounded player kills it: 15 particles of 4 draws each (60 draws), the
// BoulderDeath state, instant-death health and a camera following the centre; a second collision
// adds no particles and leaves the player hit.
TEST_F(TrapTest, RollingBoulderCrushesThePlayerOnTheGroundOnce)
{
  std::size_t id = 0;
  auto& w = start(boulderLevel(id, 8));
  const auto boulder = object<engine::objects::Boulder>(id);
  boulder->m_state.triggerState = TriggerState::Active;
  vesk().m_state.location.position = boulder->m_state.location.position;
  vesk().snapTransform();
  auto info = playerCollision();
  {
    // Scoped so its draw count covers only the first collision.
    ScriptedRandom random{true};
    boulder->collide(info);
    EXPECT_EQ(random.drawCount(), 15u * 4);
  }
  auto& player = vesk().m_state;
  EXPECT_EQ(player.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_EQ(player.currentAnimState.get(), static_cast<uint16_t>(engine::VeskStateId::BoulderDeath));
  EXPECT_EQ(particleCount(), 15u);
  EXPECT_EQ(w.getCameraController().getModifier(), engine::CameraModifier::FollowCenter);

  // Nothing is queued on this one; the unchanged particle count shows that the second touch makes
  // no splats.
  ScriptedRandom none;
  boulder->collide(info);
  EXPECT_EQ(particleCount(), 15u);
  EXPECT_TRUE(player.isHit);
}

// A falling player hit by the boulder loses only 100 health and gets one particle, with no random
// draws, unlike the grounded kill above.
TEST_F(TrapTest, RollingBoulderHurtsAPlayerInTheAirWithOneSplat)
{
  std::size_t id = 0;
  start(boulderLevel(id, 8));
  const auto boulder = object<engine::objects::Boulder>(id);
  boulder->m_state.triggerState = TriggerState::Active;
  auto& player = vesk().m_state;
  player.location.position = boulder->m_state.location.position;
  player.falling = true;
  vesk().snapTransform();
  const auto health = player.health;
  auto info = playerCollision();
  ScriptedRandom none;
  boulder->collide(info);
  EXPECT_EQ(player.health, health - core::Health{100});
  EXPECT_EQ(particleCount(), 1u);
  EXPECT_EQ(none.drawCount(), 0u);
}

// After ten updates the boulder is saved away from its start; in a second world loaded from slot 8
// and then released, it returns to the saved position, not to its level start at (5632, 0, 2560).
TEST_F(TrapTest, BoulderRestoredFromASavegameReturnsToWhereItWasSaved)
{
  std::size_t id = 0;
  const auto level = boulderLevel(id, 8);
  auto& w = start(level);
  const auto boulder = object<engine::objects::Boulder>(id);
  trigger(*boulder);
  boulder->m_state.triggerState = TriggerState::Active;
  boulder->activate();
  for(int tick = 0; tick < 10; ++tick)
    boulder->update();
  const auto savedAt = boulder->m_state.location.position;
  ASSERT_NE(savedAt, at(centre(5), 0, centre(2)));
  w.save(std::optional<std::size_t>{8});

  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{8});
  const auto restored = object<engine::objects::Boulder>(id);
  for(int tick = 0; tick < 3; ++tick)
    restored->update();
  restored->m_state.triggerState = TriggerState::Deactivated;
  restored->m_state.activationState.activationSet.reset();
  restored->update();
  EXPECT_EQ(restored->m_state.location.position, savedAt);
}

// The tall block first raises its sector (5, 5) to -2048; as at the end of a move it is lowered,
// moved to x 3000 or -3000 and Deactivated, and one update must snap x to (x / 1024) × 1024 + 512,
// with C++ division truncating toward zero: 3000 → 2560 and -3000 → -2 × 1024 + 512 = -1536, then
// set it Active and raise the sector that held x before the snap.
TEST_F(TrapTest, TallBlockEndsItsMoveOnTheSectorCentreAndRaisesThatSector)
{
  for(const auto& [x, expected] : {std::pair{3000, 2560}, std::pair{-3000, -1536}})
  {
    SCOPED_TRACE(x);
    LevelBuilder b;
    // the room spans x -5120 .. 5120
    const auto room = b.addRoom(-5120, 0, 10, 10, 0, -4096);
    (void)b.addBox(room, 1, 1, 8, 8);
    b.addCamera({{0, -512, 2048}, 0, 0});
    addPlayerModel(b);
    b.addItem(0, room, 1, 1);
    addStateModel(b, QX1ItemId::MovingBlock, {0, 1});
    const auto id = b.addItem(itemType(QX1ItemId::MovingBlock), room, 5, 5);
    auto& w = start(b);
    const auto block = object<engine::objects::TallBlock>(id);
    const auto& sectors = w.getRooms()[0];
    EXPECT_EQ(sectors.getSectorByIndex(5, 5)->floorHeight, -2048_len);

    // as at the end of a move: lowered, at its new place, the move's end set by its animation
    engine::world::patchHeightsForBlock(w, block->m_state.location, 2048_len);
    block->m_state.location.position.x = core::Length{x};
    block->m_state.triggerState = TriggerState::Deactivated;
    block->update();
    EXPECT_EQ(block->m_state.location.position.x.get(), expected);
    EXPECT_EQ(block->m_state.location.position.z.get(), centre(5));
    EXPECT_EQ(block->m_state.triggerState, TriggerState::Active);
    // raised where the move ended, before the snap to the centre
    const auto* raised = sectors.getSectorByAbsolutePosition(at(x, 0, centre(5)));
    EXPECT_EQ(raised->floorHeight, -2048_len);
    // The start sector stays at 0 after the patch above lowered it; the update does not raise it
    // again.
    EXPECT_EQ(sectors.getSectorByIndex(5, 5)->floorHeight, 0_len);
  }
}

// Built with the tall block, the world already raises sector (5, 5) to -2048; after saving to slot
// 6 and loading into a second world that floor is -2048, not -4096, so the raise is not applied
// twice, and the neighbouring sector (5, 4) stays at 0.
TEST_F(TrapTest, TallBlockSectorHeightsAfterLoadingAreThoseSaved)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::MovingBlock, {0, 1});
  const auto id = b.addItem(itemType(QX1ItemId::MovingBlock), 0, 5, 5);
  auto& w = start(b);
  EXPECT_EQ(w.getRooms()[0].getSectorByIndex(5, 5)->floorHeight, -2048_len);
  w.save(std::optional<std::size_t>{6});
  // saving leaves the raised floor in place
  EXPECT_EQ(w.getRooms()[0].getSectorByIndex(5, 5)->floorHeight, -2048_len);

  auto& loaded = build(load(b), true);
  loaded.load(std::optional<std::size_t>{6});
  EXPECT_EQ(loaded.getRooms()[0].getSectorByIndex(5, 5)->floorHeight, -2048_len);
  EXPECT_EQ(loaded.getRooms()[0].getSectorByIndex(5, 4)->floorHeight, 0_len);
  (void)object<engine::objects::TallBlock>(id);
}

// The shack steps from state 0 to 1, 2 and 3, one state per trigger; each update clears the
// activation set, so a second update without a trigger stays put. State 3 waits for goal 4 from
// the animation, and the update after reaching 4 swaps the rooms, fully activates map flip 3 and
// deactivates the shack.
TEST_F(TrapTest, ShackDropsOneStagePerTriggerAndSwapsTheRoomsAtTheEnd)
{
  auto b = trapLevel();
  const auto alternate = b.addRoom(0, 0, 10, 10, -256, -4096);
  // Room 0 gets an alternate, which the swap at the end exchanges it with.
  b.setAlternate(0, alternate);
  addStateModel(b, QX1ItemId::SuspendedShack, {0, 1, 2, 3, 4});
  const auto id = b.addItem(itemType(QX1ItemId::SuspendedShack), 0, 5, 5);
  auto& w = start(b);
  const auto shack = object<engine::objects::SuspendedShack>(id);
  shack->activate();

  // The first update after activation, without a trigger, stays in state 0.
  shack->update();
  EXPECT_EQ(shack->m_state.currentAnimState.get(), 0);
  for(uint16_t stage = 1; stage <= 3; ++stage)
  {
    // a trigger firing twice still advances one stage
    trigger(*shack);
    shack->update();
    EXPECT_EQ(shack->m_state.currentAnimState.get(), stage);
    EXPECT_FALSE(shack->m_state.activationState.isFullyActivated());
    shack->update();
    EXPECT_EQ(shack->m_state.currentAnimState.get(), stage);
  }
  // state 3 is not advanced by a trigger; the set is still cleared
  trigger(*shack);
  shack->update();
  EXPECT_EQ(shack->m_state.currentAnimState.get(), 3);
  EXPECT_FALSE(shack->m_state.activationState.isFullyActivated());

  // the animation data takes it to 4
  shack->m_state.goalAnimState = core::AnimStateId{uint16_t{4}};
  shack->update();
  // Reaching state 4 does not swap the rooms in the same update; the next update does.
  ASSERT_EQ(shack->m_state.currentAnimState.get(), 4);
  EXPECT_FALSE(w.roomsAreSwapped());
  shack->update();
  EXPECT_TRUE(w.roomsAreSwapped());
  EXPECT_TRUE(w.getMapFlipActivationStates()[3].isFullyActivated());
  EXPECT_FALSE(shack->isActive);
  // The removal takes effect only in the object manager's own update.
  w.getObjectManager().update(false, &w);
  EXPECT_EQ(w.getObjectManager().getObject(static_cast<uint16_t>(id)), nullptr);
}

// The mist splashes once per update while it is fully activated and the player is at most 20480
// (20 × 1024) away: 20480 gives one splash, 20481 none, and an incomplete activation set none even
// at distance 0.
TEST_F(TrapTest, WaterfallMistSplashesWhileThePlayerIsWithinTwentySectors)
{
  struct Case
  {
    int32_t distance;
    bool complete;
    std::size_t splashes;
  };
  for(const auto& c : {Case{20480, true, 1}, Case{20481, true, 0}, Case{0, false, 0}})
  {
    SCOPED_TRACE(c.distance);
    auto b = trapLevel();
    addStateModel(b, QX1ItemId::WaterfallMist, {0});
    const auto id = b.addItem(itemType(QX1ItemId::WaterfallMist), 0, 5, 5);
    start(b);
    const auto mist = object<engine::objects::WaterfallMist>(id);
    // 0x1F sets the low five bits; 0x1E leaves bit 0 clear.
    mist->m_state.activationState.activationSet = c.complete ? 0x1F : 0x1E;
    // The offset is straight along y, so the distance checked is purely vertical.
    vesk().m_state.location.position = mist->m_state.location.position + at(0, c.distance, 0);
    ScriptedRandom random{true};
    mist->update();
    EXPECT_EQ(particleCount(), c.splashes);
  }
}
} // namespace
} // namespace worldtest

namespace worldtest
{
namespace
{
// A room of 10 x 10 sectors and its alternate of the same shape; a pushable block stands at sector (2, 4) and the
// player at (2, 1) faces it (+z) with the moves to walk there, 32 a tick.
LevelBuilder swappedBlockLevel(std::size_t& id)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 10, 10, 0, -4096);
  const auto alternate = b.addRoom(0, 0, 10, 10, 0, -4096);
  b.setAlternate(room, alternate);
  (void)b.addBox(room, 1, 1, 8, 8);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(0, 1, playerAnimations(groundMoves(32, 64, 64)));
  addStateModel(b, QX1ItemId::PushableBlock1, {0, 2, 3});
  b.addItem(0, room, 2, 1);
  id = b.addItem(itemType(QX1ItemId::PushableBlock1), room, 2, 4);
  return b;
}
} // namespace

// Shown unswapped, swapped, then unswapped again, the block's patch must stay at -1024 in room 0's
// sector (2, 4) with room 1 at 0, and a walk from z 1536 must stop between 3072 and 4096 at floor
// level, short of the block's sector; the block itself must stay at z 4608.
TEST_F(TrapTest, ABlockKeepsBlockingThePlayerAfterItsRoomIsSwappedAndSwappedBack)
{
  std::size_t id = 0;
  auto& w = start(swappedBlockLevel(id));
  auto& player = vesk();
  const auto& rooms = w.getRooms();
  // Reads the floor of sector (2, 4) in room 0 or room 1 of the world's room list.
  const auto blockFloor = [&rooms](std::size_t room) { return rooms.at(room).getSectorByIndex(2, 4)->floorHeight.get(); };
  const auto startAt = player.m_state.location.position;

  // Walking for 80 ticks would cover 2560 from z 1536: the block's sector starts at 4096, so the player stops short.
  const auto walkIntoTheBlock = [&]
  {
    // Each pass starts from the same point so the three walks can be compared.
    player.m_state.location.position = startAt;
    for(int tick = 0; tick < 80; ++tick)
    {
      standIn->input.apply(InputTick{{hid::Action::Forward, hid::Action::Walk}, {}});
      w.gameTick(false);
    }
    // Five ticks with no input let the walk come to rest before the position is read.
    for(int tick = 0; tick < 5; ++tick)
    {
      standIn->input.apply(InputTick{});
      w.gameTick(false);
    }
    return player.m_state.location.position.z.get();
  };

  for(const bool swapped : {false, true, false})
  {
    SCOPED_TRACE(swapped);
    // swapAllRooms toggles the swap, so it is called only when the current state differs from the
    // wanted one.
    if(w.roomsAreSwapped() != swapped)
      w.swapAllRooms();
    // the patch lies in the contents shown at the block's place only
    EXPECT_EQ(blockFloor(0), -1024);
    EXPECT_EQ(blockFloor(1), 0);
    const auto z = walkIntoTheBlock();
    // Above 3072 shows the walk reached the row next to the block; below 4096 shows the block's
    // sector stopped it.
    EXPECT_GT(z, 3072);
    EXPECT_LT(z, 4096);
    // y 0: the player did not climb onto the raised floor.
    EXPECT_EQ(player.m_state.location.position.y.get(), 0);
  }
  EXPECT_FALSE(w.roomsAreSwapped());
  // 4 × 1024 + 512 = 4608, its start position: none of the walks pushed it.
  EXPECT_EQ(object<engine::objects::Block>(id)->m_state.location.position.z.get(), 4 * 1024 + 512);
}
} // namespace worldtest
