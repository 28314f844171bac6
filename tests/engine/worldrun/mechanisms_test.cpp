// The mechanisms the player uses and walks on, in running kit levels: switches, doors, key and puzzle holes, and
// the collapsing floor.
#include "engine/animationids.h"
#include "engine/cameracontroller.h"
#include "engine/objects/collapsiblefloor.h"
#include "engine/objects/door.h"
#include "engine/objects/keyhole.h"
#include "engine/objects/midasgoldtouch.h"
#include "engine/objects/puzzlehole.h"
#include "engine/objects/scionpiece.h"
#include "engine/objects/slopedbridge.h"
#include "engine/objects/switch.h"
#include "engine/objects/veskobject.h"
#include "engine/particle.h"
#include "engine/player.h"
#include "engine/savegame.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world/box.h"
#include "loader/file/level/level.h"
#include "mechanismpieces.h"
#include "render/scene/mesh.h"
#include "support/logcapture.h"
#include "worldtesting.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::QX1ItemId;
using engine::VeskStateId;
using engine::objects::HandStatus;
using engine::objects::TriggerState;
using testsupport::testworld::InputTick;

// Builds a corridor level with a switch, doors, a key hole, a puzzle hole and a collapsing floor,
// plus a room with scion pieces and the golden hand, all as real objects. Most tests place the
// player and call a mechanism's collide or update directly; the last runs the corridor through
// input ticks. The player model's eight-frame use animations can only end, which frees the hands
// and returns to standing, so a use finishes within a few ticks. Item indices from addItem double
// as object ids. Savegame tests save a slot, build a fresh world from the same level and load the
// slot.
constexpr uint16_t id(QX1ItemId type)
{
  return static_cast<uint16_t>(type);
}

constexpr uint16_t id(VeskStateId state)
{
  return static_cast<uint16_t>(state);
}

core::GenericVec<core::Length> vec(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

constexpr core::AnimStateId animState(uint16_t state)
{
  return core::AnimStateId{state};
}

// The absolute frame at which the player's puzzle insertion animation starts.
constexpr uint16_t InsertPuzzleFirstFrame = 3370;

// The player model: every named animation standing still, running at 40 a frame, and the use animations, 8 frames
// long, whose only way out is their end, which frees the hands and leads back to standing. withUses false leaves
// the use animations out, so the player's animations lead nowhere near them.
void addPlayerModel(LevelBuilder& b, bool withUses = true)
{
  const auto stand = static_cast<uint16_t>(AnimationId::STAY_SOLID);
  // Every animation up to STAY_SOLID gets the Stop state, so each named animation id has an entry;
  // only RUN is then given RunForward.
  std::vector<uint16_t> states(stand + 1, id(VeskStateId::Stop));
  states[static_cast<std::size_t>(AnimationId::RUN)] = id(VeskStateId::RunForward);
  // The use animations follow right after STAY_SOLID. With withUses false, nothing is appended and
  // the loop below runs over no animations.
  const auto firstUse = states.size();
  if(withUses)
  {
    for(const auto state :
      {VeskStateId::SwitchDown, VeskStateId::SwitchUp, VeskStateId::InsertKey, VeskStateId::InsertPuzzle})
      states.emplace_back(id(state));
  }
  auto animations = permissiveAnimations(states, 1, 4);
  // The speed is a 16.16 fixed-point value, so 40 << 16 moves 40 units a frame.
  animations[static_cast<std::size_t>(AnimationId::RUN)].speed = 40 << 16;
  for(auto i = firstUse; i < animations.size(); ++i)
  {
    auto& use = animations[i];
    use.keyframes.assign(8, restKeyframe(1));
    // Clearing the transitions leaves the animation's end as the only way out.
    use.transitions.clear();
    use.nextAnimation = stand;
    // free the hands
    use.commands = {{3}};
  }
  if(withUses)
    animations.back().firstFrame = InsertPuzzleFirstFrame;
  b.addSimpleModel(0, 1, std::move(animations));
}

// Resting (0) shakes (1) at once when asked; the shaking lasts 60 frames and ends in the fall (2); falling it
// settles (3) at once when asked.
void addCollapsingFloorModel(LevelBuilder& b)
{
  std::vector<AnimationSpec> animations(4);
  for(uint16_t i = 0; i < 4; ++i)
  {
    animations[i].stateId = i;
    animations[i].keyframes.assign(4, restKeyframe(1));
  }
  animations[0].transitions = {{1, {{0, 3, 1, 0}}}};
  // Two keyframes with a segment length of 59 give the 60 updates of shaking that the collapsing
  // floor test counts.
  animations[1].keyframes = {restKeyframe(1), restKeyframe(1)};
  animations[1].segmentLength = 59;
  animations[1].nextAnimation = 2;
  animations[2].transitions = {{3, {{0, 3, 3, 0}}}};
  b.addSimpleModel(id(QX1ItemId::FallingBlock), 1, std::move(animations));
}

// A corridor along z, the player's way in column 2 (x 2048..3071) starting in row 2, where a wall switch
// stands; the switch's trigger there opens the first door (column 3, row 4; its wings in row 3, whose box is
// blockable). In row 6 a key hole; its key trigger there opens the second door (column 1, row 8; its wings in row
// 7). In row 10 a tile over a pit 2048 deep, named by the trigger of its sector. Off the way a puzzle hole (column
// 3, row 12) and a door whose wings (column 1, row 12) lie in the big box, which is not blockable. Everything faces
// +z.
struct MechanismLevel
{
  // Sector centres: X is column 2's centre, 2 * 1024 + 512 = 2560. SwitchZ, KeyHoleZ and TileZ are
  // the centres of rows 2, 6 and 10 (2560, 6656, 10752).
  static constexpr int32_t X = 2560;
  static constexpr int32_t SwitchZ = 2560;
  static constexpr int32_t KeyHoleZ = 6656;
  static constexpr int32_t TileZ = 10752;

  LevelBuilder builder;
  // Item indices as addItem returns them, which the tests use as object ids.
  std::size_t player = 0;
  std::size_t wallSwitch = 0;
  std::size_t door = 0;
  std::size_t keyHole = 0;
  std::size_t secondDoor = 0;
  std::size_t tile = 0;
  std::size_t openDoor = 0;
  std::size_t puzzleHole = 0;
  std::size_t wingsBox = 0;

  explicit MechanismLevel(bool withUses = true)
  {
    auto& b = builder;
    const auto room = b.addRoom(0, 0, 5, 16);
    b.room(room).setHeights(2, 10, 2048, -2048);
    b.room(room).yBottom = 2048;
    (void)b.addBox(room, 1, 1, 3, 14);
    // The wings box at (3, 3) and the box at (1, 7) are made blockable so their doors can block
    // them. The big box stays unblockable.
    wingsBox = b.addBox(room, 3, 3, 3, 3);
    b.box(wingsBox).blockable = true;
    b.box(b.addBox(room, 1, 7, 1, 7)).blockable = true;
    b.addCamera({{X, -512, 1536}, 0, 0});

    addPlayerModel(b, withUses);
    addTwoStateModel(b, QX1ItemId::WallSwitch, true);
    addTwoStateModel(b, QX1ItemId::Door1, false);
    b.addSimpleModel(id(QX1ItemId::Keyhole1), 1);
    b.addSimpleModel(id(QX1ItemId::PuzzleHole1), 1);
    b.addSimpleModel(id(QX1ItemId::PuzzleDone1), 2);
    addCollapsingFloorModel(b);

    // The player starts 400 along +z from the switch, a distance the switch test counts as within
    // reach.
    player = b.addItem(itemAt(QX1ItemId::Vesk, X, 0, SwitchZ + 400));
    wallSwitch = b.addItem(itemAt(QX1ItemId::WallSwitch, X, 0, SwitchZ));
    // This door sits at the centre of column 3, row 4, and its wings lie one sector back in -z, at
    // row 3.
    door = b.addItem(itemAt(QX1ItemId::Door1, 3584, 0, 4608));
    keyHole = b.addItem(itemAt(QX1ItemId::Keyhole1, X, 0, KeyHoleZ));
    secondDoor = b.addItem(itemAt(QX1ItemId::Door1, 1536, 0, 8704));
    // The tile's origin is 512 below its top, so its top lies at floor level y 0.
    tile = b.addItem(itemAt(QX1ItemId::FallingBlock, X, 512, TileZ));
    openDoor = b.addItem(itemAt(QX1ItemId::Door1, 1536, 0, 13824));
    puzzleHole = b.addItem(itemAt(QX1ItemId::PuzzleHole1, 3584, 0, 12800));

    const auto activate = [](std::size_t object)
    {
      // Activate commands name objects by their item index.
      return command(Opcode::Activate, static_cast<uint16_t>(object));
    };
    // The switch trigger in the player's start sector names the switch and the first door. The key
    // trigger in row 6 names the key hole and the second door, and a plain trigger under the tile
    // names the tile.
    b.room(room).sector(2, 2).floorData.trigger(
      TriggerType::Switch, triggerSetup(), {activate(wallSwitch), activate(door)});
    b.room(room).sector(2, 6).floorData.trigger(
      TriggerType::Key, triggerSetup(), {activate(keyHole), activate(secondDoor)});
    b.room(room).sector(2, 10).floorData.trigger(TriggerType::Trigger, triggerSetup(), {activate(tile)});
  }
};

class MechanismTest : public WorldTest
{
protected:
  engine::world::World& buildMechanisms(const MechanismLevel& level)
  {
    // Real objects are needed so the mechanisms get their own classes; object<T> casts to those.
    standIn->factory.realObjects = true;
    auto& w = build(level.builder);
    vesk = &dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
    return w;
  }

  template <typename T> ObjectHandle<T> object(std::size_t index)
  {
    return objectOf<T>(*world, static_cast<uint16_t>(index));
  }

  void tick(std::vector<hid::Action> held = {})
  {
    standIn->input.apply(InputTick{std::move(held), {}});
    world->gameTick(false);
  }

  [[nodiscard]] uint16_t veskState() const
  {
    return vesk->m_state.currentAnimState.get();
  }

  engine::objects::VeskObject* vesk = nullptr;
};
} // namespace

TEST_F(MechanismTest, AWallSwitchNeedsThePlaceTheFacingAndFreeHands)
{
  struct Case
  {
    const char* what;
    int32_t dx;
    int32_t dy;
    int32_t dz;
    int32_t yawDegrees;
    bool held;
    bool handsBusy;
    bool falling;
    bool used;
  };
  // The cases bound the use at 312..512 in z, within 200 either side in x, at the switch's own y
  // and at most 30 degrees of turn. The action must also be held, the hands free and the player
  // not falling.
  for(const auto& c : {
        Case{"at 400", 0, 0, 400, 0, true, false, false, true},
        Case{"at the near bound", 0, 0, 312, 0, true, false, false, true},
        Case{"at the far bound, aside, turned", 200, 0, 512, 30, true, false, false, true},
        Case{"too near", 0, 0, 311, 0, true, false, false, false},
        Case{"too far", 0, 0, 513, 0, true, false, false, false},
        Case{"too far aside", -201, 0, 400, 0, true, false, false, false},
        Case{"one unit higher", 0, -1, 400, 0, true, false, false, false},
        Case{"turned away", 0, 0, 400, 31, true, false, false, false},
        Case{"without the action input", 0, 0, 400, 0, false, false, false, false},
        Case{"with busy hands", 0, 0, 400, 0, true, true, false, false},
        Case{"falling", 0, 0, 400, 0, true, false, true, false},
      })
  {
    SCOPED_TRACE(c.what);
    const MechanismLevel level;
    buildMechanisms(level);
    const auto wallSwitch = object<engine::objects::Switch>(level.wallSwitch);
    auto& state = vesk->m_state;
    const auto& at = wallSwitch->m_state.location.position;
    state.location.position = at + vec(c.dx, c.dy, c.dz);
    // Converts degrees to the 32-bit angle: 30 * 65536 / 360 gives 5461 in 16-bit units, which is
    // then scaled by 65536.
    state.rotation.y = core::Angle{static_cast<int32_t>(static_cast<int64_t>(c.yawDegrees) * 65536 / 360 * 65536)};
    vesk->handStatus = c.handsBusy ? HandStatus::DrawWeapon : HandStatus::None;
    state.falling = c.falling;
    const auto before = state.location.position;
    standIn->input.apply(InputTick{c.held ? std::vector{hid::Action::Action} : std::vector<hid::Action>{}, {}});
    engine::CollisionInfo info;
    // collide runs alone, without a tick, so every change seen comes from the switch.
    wallSwitch->collide(info);

    EXPECT_EQ(veskState(), c.used ? id(VeskStateId::SwitchUp) : id(VeskStateId::Stop));
    EXPECT_EQ(wallSwitch->isActive, c.used);
    EXPECT_EQ(state.location.position.x, before.x) << "the wall switch never moves the player";
    EXPECT_EQ(state.location.position.z, before.z);
    if(c.used)
    {
      // A used switch turns the player to its own yaw but leaves x and z where they were.
      EXPECT_EQ(state.rotation.y, wallSwitch->m_state.rotation.y);
      EXPECT_EQ(vesk->handStatus, HandStatus::Grabbing);
      EXPECT_EQ(state.goalAnimState, animState(id(VeskStateId::Stop)));
      EXPECT_EQ(wallSwitch->m_state.triggerState, TriggerState::Active);
      EXPECT_EQ(wallSwitch->m_state.currentAnimState, animState(1)) << "on its way up";
    }
  }
}

TEST_F(MechanismTest, ASwitchWithATimeoutReturnsToStateOneOnItsOwn)
{
  const MechanismLevel level;
  buildMechanisms(level);
  const auto wallSwitch = object<engine::objects::Switch>(level.wallSwitch);
  auto& state = wallSwitch->m_state;
  // thrown down and finished
  state.goalAnimState = animState(0);
  state.triggerState = TriggerState::Active;
  EXPECT_FALSE(wallSwitch->triggerSwitch(core::Frame{150})) << "a switch still moving does not fire";
  state.triggerState = TriggerState::Deactivated;
  ASSERT_EQ(state.currentAnimState, animState(0));
  // A switch that has finished accepts the timeout: its timer takes 150 and it becomes active
  // again.
  ASSERT_TRUE(wallSwitch->triggerSwitch(core::Frame{150}));
  EXPECT_EQ(state.timer, core::Frame{150});
  EXPECT_EQ(state.triggerState, TriggerState::Active);

  // The loop counts updates until the goal leaves state 0. 150 updates run the timer down and the
  // 151st sets the goal to 1.
  int ticks = 0;
  while(state.goalAnimState == animState(0) && ticks < 200)
  {
    wallSwitch->update();
    ++ticks;
  }
  EXPECT_EQ(ticks, 151) << "one tick after the timer ran out";
  EXPECT_EQ(state.timer, core::Frame{0});
  // A few more updates let the switch reach state 1, where the animation's command deactivates it.
  for(int i = 0; i < 8 && state.triggerState != TriggerState::Deactivated; ++i)
    wallSwitch->update();
  EXPECT_EQ(state.currentAnimState, animState(1));
  ASSERT_EQ(state.triggerState, TriggerState::Deactivated);
  EXPECT_TRUE(wallSwitch->triggerSwitch(core::Frame{150})) << "back up, a timeout does not hold it";
  EXPECT_EQ(state.triggerState, TriggerState::Inactive);
  EXPECT_FALSE(wallSwitch->isActive);
}

TEST_F(MechanismTest, AKeyHoleTakesOnlyItsKey)
{
  struct Case
  {
    const char* what;
    std::vector<QX1ItemId> keys;
    TriggerState holeState;
    bool used;
  };
  for(const auto& c : {
        Case{"no key", {}, TriggerState::Inactive, false},
        Case{"another key", {QX1ItemId::Key2}, TriggerState::Inactive, false},
        Case{"two of its keys", {QX1ItemId::Key1, QX1ItemId::Key1}, TriggerState::Inactive, true},
        Case{"a used hole", {QX1ItemId::Key1}, TriggerState::Deactivated, false},
        Case{"an invisible hole", {QX1ItemId::Key1}, TriggerState::Invisible, false},
      })
  {
    SCOPED_TRACE(c.what);
    const MechanismLevel level;
    buildMechanisms(level);
    const auto keyHole = object<engine::objects::KeyHole>(level.keyHole);
    keyHole->m_state.triggerState = c.holeState;
    // Each put adds one item, so two Key1 give a count of 2 and the use takes only one of them.
    for(const auto key : c.keys)
      (void)player->getInventory().put(core::TypeId{id(key)}, nullptr);
    const auto counts = [this]
    {
      return std::pair{player->getInventory().count(QX1ItemId::Key1), player->getInventory().count(QX1ItemId::Key2)};
    };
    const auto before = counts();
    // within the limits, but off the placement and turned a little
    vesk->m_state.location.position = keyHole->m_state.location.position + vec(-150, 0, 450);
    vesk->m_state.rotation.y = core::Angle{0x08000000};
    standIn->input.apply(InputTick{{hid::Action::Action}, {}});
    engine::CollisionInfo info;
    keyHole->collide(info);

    if(!c.used)
    {
      EXPECT_EQ(counts(), before);
      EXPECT_EQ(veskState(), id(VeskStateId::Stop));
      EXPECT_EQ(keyHole->m_state.triggerState, c.holeState);
      continue;
    }
    EXPECT_EQ(counts(), (std::pair{before.first - 1, before.second}));
    EXPECT_EQ(veskState(), id(VeskStateId::InsertKey));
    EXPECT_EQ(vesk->handStatus, HandStatus::Grabbing);
    EXPECT_EQ(keyHole->m_state.triggerState, TriggerState::Active);
    // The use snaps the player to 362 in front of the hole and turns it to the hole's rotation.
    EXPECT_EQ(vesk->m_state.location.position, keyHole->m_state.location.position + vec(0, 0, 362));
    EXPECT_EQ(vesk->m_state.rotation, keyHole->m_state.rotation);
    // acceptKeyTrigger waits for free hands. The use animation's end would free them, and here the
    // test frees them itself.
    EXPECT_FALSE(keyHole->acceptKeyTrigger()) << "not while the player's hands are busy";
    vesk->handStatus = HandStatus::None;
    EXPECT_TRUE(keyHole->acceptKeyTrigger());
    EXPECT_EQ(keyHole->m_state.triggerState, TriggerState::Deactivated);
  }
}

TEST_F(MechanismTest, AUseThePlayersAnimationsNeverReachIsAbandonedAndTheKeyGoesBack)
{
  // This level's player model has no use animations.
  const MechanismLevel level{false};
  buildMechanisms(level);
  const auto keyHole = object<engine::objects::KeyHole>(level.keyHole);
  const auto wallSwitch = object<engine::objects::Switch>(level.wallSwitch);
  (void)player->getInventory().put(core::TypeId{id(QX1ItemId::Key1)}, nullptr);
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  engine::CollisionInfo info;
  // The capture collects the warnings logged when a use cannot start.
  const testsupport::LogCapture log;

  // The switch is not used: it stays inactive, and the player keeps free hands and the Stop goal.
  wallSwitch->collide(info);
  EXPECT_FALSE(wallSwitch->isActive);
  EXPECT_EQ(wallSwitch->m_state.triggerState, TriggerState::Inactive);
  EXPECT_EQ(vesk->handStatus, HandStatus::None);
  EXPECT_EQ(vesk->m_state.goalAnimState, animState(id(VeskStateId::Stop)));

  vesk->m_state.location.position = keyHole->m_state.location.position + vec(0, 0, 400);
  keyHole->collide(info);
  EXPECT_EQ(player->getInventory().count(QX1ItemId::Key1), 1u) << "the key is given back";
  EXPECT_EQ(keyHole->m_state.triggerState, TriggerState::Inactive);
  EXPECT_EQ(vesk->handStatus, HandStatus::None);
  EXPECT_EQ(vesk->m_state.goalAnimState, animState(id(VeskStateId::Stop)));

  // One warning per abandoned use, in call order; the key hole's warning also says that the use is
  // abandoned.
  const auto warnings = log.messages(boost::log::trivial::warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("do not lead to state SwitchUp"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("do not lead to state InsertKey"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[1].find("the use is abandoned"), std::string::npos) << warnings[1];
}

TEST_F(MechanismTest, APuzzleHoleBecomesDoneWhereTheItemIsPlacedAndStaysSoInASavegame)
{
  const MechanismLevel level;
  auto& w = buildMechanisms(level);
  const auto hole = object<engine::objects::PuzzleHole>(level.puzzleHole);
  EXPECT_EQ(hole->getSkeleton()->getName(), "PuzzleHole1");
  (void)player->getInventory().put(core::TypeId{id(QX1ItemId::Puzzle1)}, nullptr);
  vesk->m_state.location.position = hole->m_state.location.position + vec(0, 0, 400);
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  engine::CollisionInfo info;
  hole->collide(info);
  // The use takes the puzzle item and places the player 327 in front of the hole, with the
  // insertion at its absolute first frame.
  ASSERT_EQ(veskState(), id(VeskStateId::InsertPuzzle));
  EXPECT_EQ(player->getInventory().count(QX1ItemId::Puzzle1), 0u);
  EXPECT_EQ(vesk->m_state.location.position.z, hole->m_state.location.position.z + core::Length{327});
  EXPECT_EQ(vesk->getSkeleton()->getFrame(), core::Frame{InsertPuzzleFirstFrame});

  // the item is placed at the animation's third frame
  vesk->handleAnimCommands();
  hole->collide(info);
  EXPECT_EQ(hole->m_state.type.get(), id(QX1ItemId::PuzzleHole1));
  vesk->handleAnimCommands();
  hole->collide(info);
  EXPECT_EQ(hole->m_state.type.get(), id(QX1ItemId::PuzzleDone1));
  EXPECT_EQ(hole->getSkeleton()->getName(), "PuzzleDone1");
  EXPECT_EQ(hole->getSkeleton()->getBoneCount(), 2u) << "the done model";
  EXPECT_NE(hole->getSkeleton()->getParent(), nullptr);

  // swapPuzzleState toggles between the two types, so calling it twice leaves the done state in
  // place for the save.
  hole->swapPuzzleState();
  EXPECT_EQ(hole->m_state.type.get(), id(QX1ItemId::PuzzleHole1));
  EXPECT_EQ(hole->getSkeleton()->getBoneCount(), 1u);
  hole->swapPuzzleState();

  w.save(std::optional<std::size_t>{3});
  // A fresh world built from the same level loads slot 3.
  auto& loaded = build(load(level.builder), true);
  loaded.load(std::optional<std::size_t>{3});
  const auto loadedHole = object<engine::objects::PuzzleHole>(level.puzzleHole);
  EXPECT_EQ(loadedHole->m_state.type.get(), id(QX1ItemId::PuzzleDone1));
  EXPECT_EQ(loadedHole->getSkeleton()->getBoneCount(), 2u);
}

TEST_F(MechanismTest, DoorsBlockTheirWingsSectorsWhileShutAndComeBackFromASavegame)
{
  const MechanismLevel level;
  auto& w = buildMechanisms(level);
  const auto door = object<engine::objects::Door>(level.door);
  const auto openDoor = object<engine::objects::Door>(level.openDoor);
  const auto& sectors = w.getRooms()[0].sectors;
  // Sectors are stored column by column, 16 per column, so column x, row z is at z + 16 * x. That
  // puts the first door's wings at 3 + 3 * 16 and the open door's wings at 12 + 1 * 16.
  const auto& wings = sectors[3 + 3 * 16];
  const auto wallHeights = [](const engine::world::Sector& sector)
  {
    // A shut door makes its wings sector a wall: floor and ceiling both at -0x7F00 and no box.
    return sector.floorHeight.get() == -0x7F00 && sector.ceilingHeight.get() == -0x7F00 && sector.box == nullptr;
  };

  EXPECT_EQ(door->getWingsPosition(), door->m_state.location.position - vec(0, 0, 1024));
  EXPECT_TRUE(wallHeights(wings));
  EXPECT_TRUE(w.getBoxes()[level.wingsBox].blocked);
  EXPECT_EQ(door->getAlternateInfo().wingsSector, nullptr) << "no alternate room";
  EXPECT_EQ(door->getTarget().wingsSector, nullptr) << "no portal behind the wings";
  EXPECT_TRUE(wallHeights(sectors[12 + 1 * 16]));
  // The open door's wings lie in the big, unblockable box, so the door keeps no box.
  EXPECT_EQ(openDoor->getInfo().box, nullptr) << "the big box is not blockable";
  EXPECT_FALSE(w.getBoxes()[0].blocked);

  const auto trigger = [&door](bool on)
  {
    // 0x1F fills the five activation bits and 0 empties them.
    door->m_state.activationState.activationSet = on ? 0x1F : 0;
  };
  const auto position = door->m_state.location.position;
  trigger(true);
  // The first update only sets the open goal; the sector stays a wall until the animation reaches
  // state 1.
  door->update();
  EXPECT_EQ(door->m_state.goalAnimState, animState(1));
  EXPECT_TRUE(wallHeights(wings)) << "still shut";
  door->update();
  ASSERT_EQ(door->m_state.currentAnimState, animState(1));
  // Once the door is in state 1, this update restores the sector's built heights (floor 0, ceiling
  // -2048) and its box, and unblocks the box.
  door->update();
  EXPECT_EQ(wings.floorHeight.get(), 0);
  EXPECT_EQ(wings.ceilingHeight.get(), -2048);
  EXPECT_NE(wings.box, nullptr);
  EXPECT_FALSE(w.getBoxes()[level.wingsBox].blocked);
  door->update();
  EXPECT_EQ(wings.floorHeight.get(), 0) << "opening again changes nothing";
  EXPECT_EQ(door->m_state.location.position, position);

  // Three updates take the door back to state 0, which walls the sector off and blocks the box
  // again.
  trigger(false);
  door->update();
  door->update();
  door->update();
  EXPECT_EQ(door->m_state.currentAnimState, animState(0));
  EXPECT_TRUE(wallHeights(wings));
  EXPECT_TRUE(w.getBoxes()[level.wingsBox].blocked);

  // saved shut, the loaded door opens the sector the level built
  w.save(std::optional<std::size_t>{5});
  auto& loaded = build(load(level.builder), true);
  loaded.load(std::optional<std::size_t>{5});
  const auto loadedDoor = object<engine::objects::Door>(level.door);
  const auto& loadedWings = loaded.getRooms()[0].sectors[3 + 3 * 16];
  EXPECT_TRUE(wallHeights(loadedWings));
  // The loaded door points at the loaded world's own sector, not at the first world's.
  EXPECT_EQ(loadedDoor->getInfo().wingsSector, &loadedWings);
  loadedDoor->m_state.activationState.activationSet = 0x1F;
  for(int i = 0; i < 3; ++i)
    loadedDoor->update();
  EXPECT_EQ(loadedWings.floorHeight.get(), 0);
  EXPECT_FALSE(loaded.getBoxes()[level.wingsBox].blocked);
}
TEST_F(MechanismTest, ACollapsingFloorShakesOnlyUnderThePlayerAndSettlesOnTheFloorBelow)
{
  const MechanismLevel level;
  buildMechanisms(level);
  const auto tile = object<engine::objects::CollapsibleFloor>(level.tile);
  auto& state = tile->m_state;
  // This point is 100 above the tile's top, at the tile's centre.
  const auto above = vec(MechanismLevel::X, -100, MechanismLevel::TileZ);
  const auto floorAt = [&tile](const core::GenericVec<core::Length>& position)
  {
    // 7777 acts as a marker: if it comes back unchanged, adjustFloorHeight patched nothing.
    core::Length height{7777};
    tile->adjustFloorHeight(position, height);
    return height.get();
  };
  EXPECT_EQ(floorAt(above), 0) << "its top is 512 above its origin";
  // Marks the tile active and activates it, as its floor trigger would.
  const auto trigger = [&tile]
  {
    tile->m_state.triggerState = TriggerState::Active;
    tile->activate();
  };

  // the player one unit above the tile's top: the tile gives up
  vesk->m_state.location.position = vec(MechanismLevel::X, -1, MechanismLevel::TileZ);
  trigger();
  tile->update();
  // One unit above the top does not count as standing on the tile, so the tile deactivates itself
  // without shaking.
  EXPECT_EQ(state.triggerState, TriggerState::Inactive);
  EXPECT_FALSE(tile->isActive);
  EXPECT_EQ(state.currentAnimState, animState(0));

  // With the player exactly on the top, the next update starts the shaking.
  vesk->m_state.location.position.y = core::Length{0};
  trigger();
  tile->update();
  EXPECT_EQ(state.currentAnimState, animState(1));
  EXPECT_EQ(floorAt(above), 0) << "a shaking tile still carries";
  int ticks = 0;
  while(state.currentAnimState != animState(2) && ticks < 100)
  {
    tile->update();
    ++ticks;
  }
  // 60 updates pass from the first shaking update to the fall.
  EXPECT_EQ(ticks, 60) << "the shaking animation's length";
  EXPECT_EQ(floorAt(above), 7777) << "a falling tile patches nothing";

  // While falling, y only grows, which is downward here, until the pit floor.
  int previousY = state.location.position.y.get();
  while(state.goalAnimState != animState(3) && ticks < 200)
  {
    tile->update();
    ++ticks;
    EXPECT_GE(state.location.position.y.get(), previousY);
    previousY = state.location.position.y.get();
  }
  // The tile lands at 2048, the floor below its sector, and its falling state and speed are
  // cleared.
  EXPECT_EQ(state.location.position.y.get(), 2048) << "snapped to the floor below";
  EXPECT_EQ(state.floor.get(), 2048);
  EXPECT_FALSE(state.falling);
  EXPECT_EQ(state.fallspeed, core::Speed{0});
  for(int i = 0; i < 10 && state.currentAnimState != animState(3); ++i)
    tile->update();
  EXPECT_EQ(state.currentAnimState, animState(3));
  EXPECT_EQ(state.location.position.y.get(), 2048);
}
namespace
{
// A room with the player standing at (2560, 0, 2560) facing +z, the alternative player model (a 50-frame pick-up
// and a 4-frame gold death), a scion piece floating 640 above the floor 300 ahead of the player, a destructible
// scion, and the golden hand's object 500 above the floor in another corner.
struct ScionLevel
{
  LevelBuilder builder;
  std::size_t piece = 0;
  std::size_t destructible = 0;
  std::size_t midas = 0;

  ScionLevel()
  {
    auto& b = builder;
    const auto room = b.addRoom(0, 0, 8, 8);
    (void)b.addBox(room, 1, 1, 6, 6);
    b.addCamera({{2048, -512, 2048}, 0, 0});
    addPlayerModel(b);
    // The alternative model holds the pick-up (two keyframes over 49 frames) and the four-frame
    // gold death.
    std::vector<AnimationSpec> alternative(2);
    alternative[0].stateId = id(VeskStateId::PickUp);
    alternative[0].keyframes = {restKeyframe(1), restKeyframe(1)};
    alternative[0].segmentLength = 49;
    alternative[1].stateId = id(VeskStateId::MidasDeath);
    alternative[1].keyframes.assign(4, restKeyframe(1));
    b.addSimpleModel(id(QX1ItemId::AlternativeVesk), 1, std::move(alternative));
    // ScionPiece1 is a sprite, while the destructible scion and the golden hand are models.
    b.addSpriteSequence(id(QX1ItemId::ScionPiece1));
    b.addSimpleModel(id(QX1ItemId::ScionPiece3), 1);
    b.addSimpleModel(id(QX1ItemId::MidasGoldTouch), 1);

    (void)b.addItem(itemAt(QX1ItemId::Vesk, 2560, 0, 2560));
    // The piece floats 640 above the floor, 300 ahead of the player's z of 2560.
    piece = b.addItem(itemAt(QX1ItemId::ScionPiece1, 2560, -640, 2860));
    destructible = b.addItem(itemAt(QX1ItemId::ScionPiece3, 5632, 0, 1536));
    midas = b.addItem(itemAt(QX1ItemId::MidasGoldTouch, 5632, -500, 5632));
  }
};
} // namespace

TEST_F(MechanismTest, AScionPieceIsTakenAtItsFrameAndCountedOnce)
{
  const ScionLevel level;
  standIn->factory.realObjects = true;
  auto& w = build(level.builder);
  vesk = &dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
  const auto piece = object<engine::objects::ScionPiece>(level.piece);
  // the piece turns about the vertical axis only
  ASSERT_NE(piece->getDisplayNode(), nullptr);
  const auto& sprite = w.findSpriteSequenceForType(core::TypeId{QX1ItemId::ScionPiece1})->sprites[0];
  // The display node uses the first sprite's y-bound mesh, which is a different mesh from the
  // billboard.
  EXPECT_EQ(piece->getDisplayNode()->getRenderable().get(),
    static_cast<const render::scene::Renderable*>(sprite.yBoundMesh.get()));
  EXPECT_NE(sprite.yBoundMesh, sprite.billboardMesh);
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  engine::CollisionInfo info;
  piece->collide(info);
  ASSERT_EQ(veskState(), id(VeskStateId::PickUp));
  EXPECT_EQ(vesk->handStatus, HandStatus::Grabbing);
  // The pick-up puts the player on the floor 310 behind the piece: 640 down and 310 back in z.
  EXPECT_EQ(vesk->m_state.location.position, piece->m_state.location.position + vec(0, 640, -310));
  EXPECT_EQ(w.getCameraController().getMode(), engine::CameraMode::Cinematic);

  // The counter stays 0 before each of the 44 steps, and the 44th step is the one that takes the
  // piece.
  for(int frame = 1; frame <= 44; ++frame)
  {
    EXPECT_EQ(player->getInventory().count(QX1ItemId::ScionPieceCounter), 0u) << frame;
    vesk->handleAnimCommands();
    piece->collide(info);
  }
  EXPECT_EQ(player->getInventory().count(QX1ItemId::ScionPieceCounter), 1u);
  EXPECT_EQ(player->pickups, 1u);
  EXPECT_EQ(piece->m_state.triggerState, TriggerState::Invisible);
  EXPECT_FALSE(piece->m_state.collidable) << "the collision step passes it by from now on";
  EXPECT_TRUE(piece->getNode()->getChildren().empty());
  ASSERT_EQ(w.getPickupWidgets().size(), 1u);
  EXPECT_EQ(w.getPickupWidgets()[0].count, 1u);
}

TEST_F(MechanismTest, TheGoldenHandKillsOnItAndGildsALeadBarOnANewPressBesideIt)
{
  const ScionLevel level;
  standIn->factory.realObjects = true;
  auto& w = build(level.builder);
  vesk = &dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
  const auto midas = object<engine::objects::MidasGoldTouch>(level.midas);
  engine::CollisionInfo info;
  (void)player->getInventory().put(core::TypeId{id(QX1ItemId::LeadBar)}, nullptr);
  const auto& hand = midas->m_state.location.position;

  // beside the hand, within its limits: holding the action input from the tick before does nothing
  vesk->m_state.location.position = vec(hand.x.get() + 600, 0, hand.z.get());
  vesk->m_state.rotation.y = core::Angle{0x0E000000}; // about 20 degrees: the hand turns to 0
  // Two ticks with the action held count as no new press, so collide does nothing.
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  midas->collide(info);
  EXPECT_EQ(player->getInventory().count(QX1ItemId::LeadBar), 1u);
  // A release and then a press make a new press: the hand gilds the lead bar into the gold bar,
  // Puzzle1.
  standIn->input.apply(InputTick{});
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  midas->collide(info);
  EXPECT_EQ(midas->m_state.rotation.y, core::Angle{0});
  EXPECT_EQ(player->getInventory().count(QX1ItemId::LeadBar), 0u);
  EXPECT_EQ(player->getInventory().count(QX1ItemId::Puzzle1), 1u) << "the gold bar";
  EXPECT_EQ(veskState(), id(VeskStateId::UseMidas));

  // standing on the hand, even carrying a lead bar
  (void)player->getInventory().put(core::TypeId{id(QX1ItemId::LeadBar)}, nullptr);
  vesk->setAnimation(AnimationId::STAY_SOLID, std::nullopt);
  vesk->handStatus = HandStatus::None;
  // 511 off in both x and z from the hand's centre still counts as standing on it.
  vesk->m_state.location.position = vec(hand.x.get() + 511, 0, hand.z.get() - 511);
  midas->collide(info);
  EXPECT_EQ(veskState(), id(VeskStateId::MidasDeath));
  EXPECT_EQ(vesk->air, core::Frame{-1});
  // On the hand, the player dies without the lead bar being used.
  EXPECT_EQ(player->getInventory().count(QX1ItemId::LeadBar), 1u);
}

TEST_F(MechanismTest, ADestroyedScionExplodesNineTimesOverNinetyTicks)
{
  const ScionLevel level;
  standIn->factory.realObjects = true;
  auto& w = build(level.builder);
  const auto scion = object<engine::objects::ScionPiece3>(level.destructible);
  // At health 1 the scion is intact.
  scion->m_state.health = core::Health{1};
  scion->update();
  EXPECT_TRUE(w.getParticles().empty()) << "intact, it only animates";

  // The scion is activated before its health drops to 0, so each update runs its destruction.
  scion->activate();
  scion->m_state.health = core::Health{0};
  std::size_t explosions = 0;
  for(int tick = 0; tick < 90; ++tick)
  {
    const auto before = w.getParticles().size();
    scion->update();
    explosions += w.getParticles().size() - before;
    // One explosion comes on each of ticks 0, 10, …, 80, which makes nine in 90 ticks.
    EXPECT_EQ(w.getParticles().size() - before, tick % 10 == 0 ? 1u : 0u) << tick;
  }
  EXPECT_EQ(explosions, 9u);
  EXPECT_EQ(scion->m_state.triggerState, TriggerState::Invisible);
  EXPECT_EQ(scion->m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_FALSE(scion->isActive);
  // The explosions leave the camera shake amplitude at -200.
  EXPECT_EQ(w.getCameraController().getShakeAmplitude().get(), -200);
  for(const auto& particle : w.getParticles())
  {
    // Each explosion lies within 256 in x and z and 468..532 above the scion.
    const auto d = particle->location.position - scion->m_state.location.position;
    EXPECT_LE(abs(d.x).get(), 256);
    EXPECT_LE(abs(d.z).get(), 256);
    EXPECT_GE(-d.y.get(), 468);
    EXPECT_LE(-d.y.get(), 532);
  }
}
TEST_F(MechanismTest, TheDivingPlayerIsBroughtToAnUnderwaterSwitchOverSeveralTicksBeforePulling)
{
  auto level = MechanismLevel{};
  // The underwater switch is added after MechanismLevel, so its index follows all the other items.
  addTwoStateModel(level.builder, QX1ItemId::UnderwaterSwitch, true);
  const auto lever = level.builder.addItem(itemAt(QX1ItemId::UnderwaterSwitch, 1536, -1024, 11776));
  buildMechanisms(level);
  const auto underwaterSwitch = object<engine::objects::UnderwaterSwitch>(lever);
  const auto& at = underwaterSwitch->m_state.location.position;
  vesk->underwaterState = engine::objects::UnderwaterState::Diving;
  vesk->m_state.currentAnimState = animState(id(VeskStateId::UnderwaterStop));
  // The player starts off the pull spot by (100, 200, 400) and sinks at speed 30.
  vesk->m_state.location.position = at + vec(100, 200, 400);
  vesk->m_state.fallspeed = core::Speed{30};
  standIn->input.apply(InputTick{{hid::Action::Action}, {}});
  engine::CollisionInfo info;

  // The pull spot is 108 in front of the switch. At most 16 units per call, the 200 in y alone
  // needs more than 10 calls; the loop ends when the state changes.
  int calls = 0;
  while(veskState() == id(VeskStateId::UnderwaterStop) && calls < 100)
  {
    underwaterSwitch->collide(info);
    ++calls;
  }
  EXPECT_GT(calls, 10) << "at most 16 units a call";
  EXPECT_EQ(veskState(), id(VeskStateId::SwitchDown)) << "pulled up with the same state";
  EXPECT_EQ(vesk->m_state.location.position, at + vec(0, 0, 108));
  EXPECT_EQ(vesk->m_state.fallspeed, core::Speed{0});
  EXPECT_EQ(vesk->m_state.goalAnimState, animState(id(VeskStateId::UnderwaterStop)));
  EXPECT_EQ(vesk->handStatus, HandStatus::Grabbing);
  EXPECT_EQ(underwaterSwitch->m_state.triggerState, TriggerState::Active);
  EXPECT_EQ(underwaterSwitch->m_state.currentAnimState, animState(1));
}
TEST_F(MechanismTest, ASlopedBridgeKeepsItsFlatnessInASavegameAndRefusesNone)
{
  auto level = MechanismLevel{};
  level.builder.addSimpleModel(id(QX1ItemId::BridgeTilt2), 1);
  const auto bridge = level.builder.addItem(itemAt(QX1ItemId::BridgeTilt2, 1536, 0, 11776));
  auto& w = buildMechanisms(level);
  w.save(std::optional<std::size_t>{6});
  auto& loaded = build(load(level.builder), true);
  loaded.load(std::optional<std::size_t>{6});
  // The flatness of 2 that BridgeTilt2 gives survives the save.
  EXPECT_EQ(object<engine::objects::SlopedBridge>(bridge)->getFlatness(), 2);

  // a flatness of 0 would divide by zero in the first height query
  const auto path = standIn->getUserData() / "saves" / "test" / "save_6.yaml";
  std::string text;
  {
    std::ifstream file{path, std::ios::binary};
    text.assign(std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{});
  }
  const auto at = text.find("flatness: 2");
  ASSERT_NE(at, std::string::npos);
  // 11 is the length of "flatness: 2", so only the digit changes.
  text.replace(at, 11, "flatness: 0");
  {
    std::ofstream file{path, std::ios::binary | std::ios::trunc};
    file << text;
  }
  // A fresh world has to refuse the edited slot with SavegameLoadError and log the reason.
  auto& refused = build(load(level.builder), true);
  const testsupport::LogCapture log;
  EXPECT_THROW(refused.load(std::optional<std::size_t>{6}), engine::SavegameLoadError);
  EXPECT_TRUE(log.contains("flatness of a sloped bridge must not be 0"));
}
TEST_F(MechanismTest, ThePlayerPullsASwitchUsesAKeyAndCrossesACollapsingFloor)
{
  const MechanismLevel level;
  auto& w = buildMechanisms(level);
  const auto wallSwitch = object<engine::objects::Switch>(level.wallSwitch);
  const auto door = object<engine::objects::Door>(level.door);
  const auto secondDoor = object<engine::objects::Door>(level.secondDoor);
  const auto keyHole = object<engine::objects::KeyHole>(level.keyHole);
  const auto tile = object<engine::objects::CollapsibleFloor>(level.tile);
  const auto& wings = w.getRooms()[0].sectors[3 + 3 * 16];
  ASSERT_EQ(&wings, door->getInfo().wingsSector);
  EXPECT_EQ(wings.floorHeight.get(), -0x7F00) << "a door is built shut";
  EXPECT_TRUE(w.getBoxes()[level.wingsBox].blocked);
  player->getInventory().put(core::TypeId{id(QX1ItemId::Key1)}, nullptr);

  // the switch: pulled up within the tick of the use, it opens the door once its animation has finished
  tick({hid::Action::Action});
  EXPECT_EQ(veskState(), id(VeskStateId::SwitchUp));
  EXPECT_EQ(vesk->handStatus, HandStatus::Grabbing);
  EXPECT_TRUE(wallSwitch->isActive);
  // The loop allows up to 30 ticks for the eight-frame use animation to end back in Stop.
  for(int i = 0; i < 30 && veskState() != id(VeskStateId::Stop); ++i)
    tick();
  ASSERT_EQ(veskState(), id(VeskStateId::Stop));
  EXPECT_EQ(vesk->handStatus, HandStatus::None);
  // Ten more ticks let the switch finish and its trigger open the door.
  for(int i = 0; i < 10; ++i)
    tick();
  EXPECT_EQ(wallSwitch->m_state.currentAnimState, animState(1));
  EXPECT_EQ(wallSwitch->m_state.triggerState, TriggerState::Inactive) << "the switch trigger made it ready again";
  EXPECT_EQ(door->m_state.currentAnimState, animState(1));
  EXPECT_EQ(wings.floorHeight.get(), 0) << "the open door gives the sector back";
  EXPECT_FALSE(w.getBoxes()[level.wingsBox].blocked);

  // the key hole: run up to it, stop in front of it and use the key
  while(vesk->m_state.location.position.z.get() < MechanismLevel::KeyHoleZ + 340)
  {
    tick({hid::Action::Forward});
    ASSERT_LT(vesk->m_state.location.position.z.get(), MechanismLevel::KeyHoleZ + 512);
  }
  tick();
  tick({hid::Action::Action});
  EXPECT_EQ(veskState(), id(VeskStateId::InsertKey));
  EXPECT_EQ(player->getInventory().count(QX1ItemId::Key1), 0u);
  EXPECT_EQ(vesk->m_state.location.position.z.get(), MechanismLevel::KeyHoleZ + 362) << "placed at the hole";
  EXPECT_EQ(keyHole->m_state.triggerState, TriggerState::Active);
  EXPECT_EQ(secondDoor->m_state.currentAnimState, animState(0));
  // The key hole waits for the player's hands to be freed at the end of the use animation.
  for(int i = 0; i < 30 && keyHole->m_state.triggerState != TriggerState::Deactivated; ++i)
    tick();
  EXPECT_EQ(keyHole->m_state.triggerState, TriggerState::Deactivated) << "the key trigger accepted the key";
  for(int i = 0; i < 5; ++i)
    tick();
  EXPECT_EQ(secondDoor->m_state.currentAnimState, animState(1));

  // the collapsing floor: the player runs over the tile, which shakes and falls behind it into the pit
  while(vesk->m_state.location.position.z.get() < MechanismLevel::TileZ + 1536)
  {
    tick({hid::Action::Forward});
    ASSERT_EQ(vesk->m_state.location.position.y.get(), 0) << "the tile carries the player";
  }
  EXPECT_EQ(tile->m_state.currentAnimState, animState(1)) << "still shaking";
  // After the player has passed, the tile finishes shaking, falls and settles into state 3.
  for(int i = 0; i < 200 && tile->m_state.currentAnimState != animState(3); ++i)
    tick();
  EXPECT_EQ(tile->m_state.currentAnimState, animState(3));
  EXPECT_EQ(tile->m_state.location.position.y.get(), 2048) << "settled on the pit's floor";
  EXPECT_FALSE(tile->m_state.falling);
  EXPECT_EQ(vesk->m_state.location.position.y.get(), 0);
}
} // namespace worldtest
