// Quick saves made in every kind of state in which the level loop lets the player save: each loads, and the loaded
// world plays on tick for tick as the world that was not saved.
#include "creaturetesting.h"
#include "engine/cameracontroller.h"
#include "engine/objects/modelobject.h"
#include "engine/world/sector.h"
#include "mechanismpieces.h"
#include "playthroughcourse.h"
#include "support/testworld/scriptedrandom.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace worldtest
{
namespace
{
using engine::CameraMode;
using engine::QX1ItemId;
using engine::VeskStateId;
using engine::objects::HandStatus;
using engine::world::World;
using hid::Action;
using testsupport::testworld::ScriptedRandom;

constexpr uint16_t type(QX1ItemId id)
{
  return static_cast<uint16_t>(id);
}

constexpr int32_t centre(int sector)
{
  return sector * 1024 + 512;
}

// Facing +z and +x.
constexpr int16_t North = 0;
constexpr int16_t East = 0x4000;

// Where the player stands when the level starts.
struct Placement
{
  int32_t x;
  int32_t z;
  int16_t rotation;
};

constexpr int HallRow = 5;
// on the course's row, west of the slope, facing east
constexpr Placement CourseStart{8 * 1024 + 512, centre(HallRow), East};
// in front of the wall switch, which opens the door when it is pulled
constexpr int32_t SwitchX = centre(2);
constexpr int32_t SwitchZ = centre(2);
constexpr Placement AtTheSwitch{SwitchX, SwitchZ + 400, North};
// a medipack lies 200 ahead
constexpr Placement BeforeThePickup{centre(6), centre(8), North};
// a scion piece floats 640 above the floor 300 ahead
constexpr Placement BeforeTheScion{centre(8), centre(9), North};
// on the golden hand's square
constexpr int32_t HandX = centre(5);
constexpr int32_t HandZ = centre(10);
constexpr Placement OnTheHand{HandX + 100, HandZ, North};
// the wolf waits two sectors ahead until it is activated
constexpr Placement BeforeTheWolf{centre(2), centre(7), North};
// south of a pushable block, facing it
constexpr int BlockColumn = 6;
constexpr int BlockRow = 3;
constexpr Placement BeforeTheBlock{centre(BlockColumn), centre(BlockRow) - 600, North};
// on the sector whose trigger switches to camera 1
constexpr int FixedCameraSector = 5;
constexpr Placement OnTheCameraTrigger{centre(FixedCameraSector), centre(7), North};

// The level's items by id.
constexpr uint16_t SwitchItem = 1;
constexpr uint16_t DoorItem = 2;
constexpr uint16_t WolfItem = 6;
constexpr uint16_t BlockItem = 7;
// the player's frame at which a block held goes with the pushing
constexpr uint16_t GrabbedFrame = 2091;
// a push moves the player and the block 64 a frame for 16 frames: one sector
constexpr int32_t PushSpeed = 64;
constexpr uint16_t PushFrames = 16;

// The playthrough's hall of 12 x 12 sectors (one box) with its course leaving east in row 5 (slope, pit, ledge,
// pool), the playthrough's armed player, who also pushes blocks, a block (camera 1 is held by a heavy trigger where a
// push leaves it), a wall switch whose switch trigger opens a door, a medipack, a scion piece, the golden hand, a wolf
// that waits for its activation, camera 1 switched to by a trigger, and, apart from them, a room with an alternate.
struct SavedStatesLevel
{
  LevelBuilder builder;

  explicit SavedStatesLevel(const Placement& player)
  {
    auto& b = builder;
    const auto hall = b.addRoom(0, 0, 12, 12, 0, -2048);
    (void)b.addBox(hall, 1, 1, 10, 10);
    course::addCourse(b, hall, HallRow);
    const auto swapped = b.addRoom(0, 20 * 1024, 5, 5);
    const auto alternate = b.addRoom(0, 20 * 1024, 5, 5, -256, -2048);
    b.setAlternate(swapped, alternate);
    b.addCamera({{2048, -512, 2048}, 0, 0});
    b.addCamera({{6000, -1500, 9000}, 0, 0});

    // the course's player, who also grabs blocks (four frames from just before the frame at which a push can
    // start, looping) and pushes them
    auto moves = course::playerMoves();
    moves.push_back({engine::AnimationId::STAY_TO_GRAB, VeskStateId::PushableGrab, 0, 4, std::nullopt, true, {}, -128,
      static_cast<uint16_t>(GrabbedFrame - 1)});
    moves.push_back({engine::AnimationId::OBJECT_PUSH, VeskStateId::PushablePush, PushSpeed, PushFrames,
      engine::AnimationId::STAY_SOLID, false, {{course::EmptyHandsCommand}}});
    b.addSimpleModel(0, course::PlayerBones, playerAnimations(moves, course::PlayerBones));
    addWeaponModels(b);
    std::vector<AnimationSpec> alternative(2);
    alternative[0].stateId = static_cast<uint16_t>(VeskStateId::PickUp);
    alternative[0].keyframes = {restKeyframe(course::PlayerBones), restKeyframe(course::PlayerBones)};
    alternative[0].segmentLength = 49;
    alternative[1].stateId = static_cast<uint16_t>(VeskStateId::MidasDeath);
    alternative[1].keyframes.assign(4, restKeyframe(course::PlayerBones));
    b.addSimpleModel(type(QX1ItemId::AlternativeVesk), course::PlayerBones, std::move(alternative));
    addTwoStateModel(b, QX1ItemId::WallSwitch, true);
    addTwoStateModel(b, QX1ItemId::Door1, false);
    b.addSimpleModel(type(QX1ItemId::MidasGoldTouch), 1);
    // resting (0), and pushed (2) one sector along its facing, at whose end it stops
    auto blockMoves = permissiveAnimations({0, 2}, 1, PushFrames);
    blockMoves[1].speed = PushSpeed << 16;
    blockMoves[1].nextAnimation = 0;
    blockMoves[1].commands = {{4}};
    blockMoves[1].transitions.clear();
    b.addSimpleModel(type(QX1ItemId::PushableBlock1), 1, std::move(blockMoves));
    b.addModel(wolfModel(b));
    b.addSpriteSequence(type(QX1ItemId::ScionPiece1));
    b.addSpriteSequence(type(QX1ItemId::SmallMedipackSprite));

    const std::vector<levelfile::ItemData> items{
      itemAt(QX1ItemId::Vesk, player.x, 0, player.z, player.rotation),
      itemAt(QX1ItemId::WallSwitch, SwitchX, 0, SwitchZ),
      itemAt(QX1ItemId::Door1, centre(3), 0, centre(4)),
      itemAt(QX1ItemId::SmallMedipackSprite, BeforeThePickup.x, 0, BeforeThePickup.z + 200),
      itemAt(QX1ItemId::ScionPiece1, BeforeTheScion.x, -640, BeforeTheScion.z + 300),
      itemAt(QX1ItemId::MidasGoldTouch, HandX, -500, HandZ),
      itemAt(static_cast<QX1ItemId>(WolfType), centre(2), 0, centre(9), static_cast<int16_t>(0x8000)),
      itemAt(QX1ItemId::PushableBlock1, centre(BlockColumn), 0, centre(BlockRow)),
    };
    for(const auto& item : items)
      (void)b.addItem(item);

    auto& room = b.room(hall);
    room.sector(2, 2).floorData.trigger(TriggerType::Switch, triggerSetup(),
      {command(Opcode::Activate, SwitchItem), command(Opcode::Activate, DoorItem)});
    // stepping in front of the wolf wakes it
    room.sector(2, 7).floorData.trigger(TriggerType::Trigger, triggerSetup(), {command(Opcode::Activate, WolfItem)});
    room.sector(FixedCameraSector, 7)
      .floorData.trigger(
        TriggerType::Trigger, triggerSetup(), {command(Opcode::SwitchCamera, 1), cameraParameters(0, false, 1)});
    // where a push leaves the block, a heavy trigger holds camera 1 for five seconds
    room.sector(BlockColumn, BlockRow + 1)
      .floorData.trigger(TriggerType::Heavy, triggerSetup(), {command(Opcode::SwitchCamera, 1), cameraParameters(5)});
  }
};

// Everything a tick can change that the comparison looks at, one object a line.
std::string describe(const World& w)
{
  std::ostringstream s;
  const auto vec = [&s](const core::GenericVec<core::Length>& v)
  {
    s << "(" << v.x.get() << ", " << v.y.get() << ", " << v.z.get() << ")";
  };
  for(const auto& [id, object] : w.getObjectManager().getObjects())
  {
    const auto& state = object->m_state;
    s << "object " << id << ": room " << state.location.room->physicalId << " at ";
    vec(state.location.position);
    s << " rotation " << state.rotation.x.get() << " " << state.rotation.y.get() << " " << state.rotation.z.get()
      << " health " << state.health.get() << " states " << state.currentAnimState.get() << " "
      << state.goalAnimState.get() << " " << state.requiredAnimState.get() << " trigger "
      << static_cast<int>(state.triggerState) << " active " << object->isActive << " falling " << state.falling
      << " speed " << state.speed.get() << " " << state.fallspeed.get();
    if(const auto* model = dynamic_cast<const engine::objects::ModelObject*>(object.get().get());
       model != nullptr && model->getSkeleton() != nullptr)
      s << " frame " << model->getSkeleton()->getFrame().get();
    if(const auto* vesk = dynamic_cast<const engine::objects::VeskObject*>(object.get().get()); vesk != nullptr)
      s << " hands " << static_cast<int>(vesk->handStatus) << " water " << static_cast<int>(vesk->underwaterState)
        << " air " << vesk->air.get();
    if(const auto* creature = dynamic_cast<const engine::objects::AIAgent*>(object.get().get());
       creature != nullptr && creature->m_creatureInfo != nullptr)
      s << " mood " << static_cast<int>(creature->m_creatureInfo->mood);
    s << "\n";
  }
  const auto& camera = w.getCameraController();
  s << "camera: mode " << static_cast<int>(camera.getMode()) << " modifier " << static_cast<int>(camera.getModifier())
    << " eye room " << camera.getEye().room->physicalId << " at ";
  vec(camera.getEye().position);
  s << " looking at ";
  vec(camera.getLookAt().position);
  s << " cameras " << camera.getFixedCameraId() << " " << camera.getCurrentFixedCameraId() << " timeout "
    << camera.getOverrideTimeout().get() << " cinematic frame " << camera.getCinematicFrame().get() << "\n";
  const auto& record = w.getPlayer();
  s << "player: health " << record.veskHealth.get() << " pickups " << record.pickups << " kills " << record.kills
    << " medipacks " << record.getInventory().count(QX1ItemId::SmallMedipack) << " scion pieces "
    << record.getInventory().count(QX1ItemId::ScionPieceCounter) << "\n";
  s << "rooms swapped " << w.roomsAreSwapped() << ", in order";
  for(const auto& room : w.getRooms())
    s << " " << room.physicalId;
  s << "\n";
  return s.str();
}

engine::objects::VeskObject& veskOf(const World& w)
{
  return dynamic_cast<engine::objects::VeskObject&>(w.getObjectManager().getVesk());
}

VeskStateId stateOf(const World& w)
{
  return static_cast<VeskStateId>(veskOf(w).m_state.currentAnimState.get());
}

// The course's input from its start: a tick standing, then the playthrough's steps.
std::vector<course::Step> courseScript()
{
  auto steps = course::steps();
  steps.insert(steps.begin(), course::Step{1, {}, "stood"});
  return steps;
}

// The course with the standing jump over the pit replaced by running off its edge.
std::vector<course::Step> fallScript()
{
  auto steps = courseScript();
  for(auto& step : steps)
    if(step.done == "jumped")
      step.held = {Action::Forward};
  return steps;
}

std::vector<course::Step> standAndHold(std::vector<Action> held, int ticks = 200)
{
  return {{1, {}, "stood"}, {ticks, std::move(held), "held"}};
}

// Standing a tick, grabbing the block ahead and pushing it.
std::vector<course::Step> pushTheBlock()
{
  return {{1, {}, "stood"}, {4, {Action::Action}, "grabbed"}, {40, {Action::Action, Action::Forward}, "pushed"}};
}

// One state to save in: where the player starts, what the world is given before its first tick, the input from
// then on (the world plays on under the rest of it after the save), and the state, reached at the end of a tick,
// in which the game is saved.
struct Row
{
  const char* name;
  Placement start;
  std::vector<course::Step> script;
  std::function<bool(const World&, int tick)> reached;
  std::function<void(World&)> prepare = {};
  // Loading starts the arms' aim afresh (their frames and the target are not saved): while they aim again, only the
  // player object is compared, since the shots, and the camera that follows the aim, come at other ticks.
  int aimingAgainTicks = 0;
};

bool isPlayerIn(const World& w, VeskStateId state)
{
  return stateOf(w) == state;
}

std::function<bool(const World&, int)> playerIn(VeskStateId state)
{
  return [state](const World& w, int /*tick*/)
  {
    return isPlayerIn(w, state);
  };
}

// The wolf woken by the player stepping in front of it, attacking.
Row creatureAttacking()
{
  return {"a creature attacking", BeforeTheWolf, standAndHold({}, 400),
    [](const World& w, int /*tick*/)
    {
      const auto& state = w.getObjectManager().getObject(WolfItem)->m_state;
      return state.currentAnimState.get() == 6 || state.currentAnimState.get() == 12;
    }};
}

// The level's objects are the engine's own, the wolf with its traits.
class SavedStatesTest : public CreatureTest
{
protected:
  // ticks the two worlds play on after the save
  static constexpr int PlayOnTicks = 90;
  static constexpr int MaxTicksToTheState = 600;

  // The ticks' input, one entry a tick.
  static std::vector<std::vector<Action>> perTick(const std::vector<course::Step>& script)
  {
    std::vector<std::vector<Action>> ticks;
    for(const auto& step : script)
      ticks.insert(ticks.end(), static_cast<std::size_t>(step.ticks), step.held);
    return ticks;
  }

  void tick(World& w, const std::vector<Action>& held)
  {
    standIn->input.apply(InputTick{held, {}});
    w.gameTick(false);
  }

  // Plays the row's script from the level's start until its state is reached, saves through the level loop's quick
  // save, plays on; then loads the savegame into a fresh world of the level, which must play on alike, tick for tick.
  void savesLoadsAndPlaysOnAlike(const Row& row)
  {
    const SavedStatesLevel level{row.start};
    const auto input = perTick(row.script);
    const auto inputAt = [&input](int tick)
    {
      return tick < static_cast<int>(input.size()) ? input[static_cast<std::size_t>(tick)] : std::vector<Action>{};
    };

    std::srand(7);
    auto* w = &build(level.builder);
    if(row.prepare)
      row.prepare(*w);
    int ticks = 0;
    while(ticks == 0 || !row.reached(*w, ticks))
    {
      ASSERT_LT(ticks, MaxTicksToTheState) << "the state was never reached";
      tick(*w, inputAt(ticks));
      ++ticks;
    }
    // the level loop's quick save, between two ticks
    w->save(std::nullopt);

    const auto playOn = [&](World& world)
    {
      std::srand(11);
      const auto draws = random.drawCount();
      std::vector<std::string> seen{describe(world)};
      for(int i = ticks; i < ticks + PlayOnTicks; ++i)
      {
        tick(world, inputAt(i));
        seen.emplace_back(describe(world));
      }
      seen.emplace_back("random draws " + std::to_string(random.drawCount() - draws));
      return seen;
    };
    const auto unsaved = playOn(*w);

    // a fresh world of the level, built for loading, with the input as it was when the game was saved
    w = &build(load(level.builder), true);
    for(int i = std::max(0, ticks - 2); i < ticks; ++i)
      standIn->input.apply(InputTick{inputAt(i), {}});
    ASSERT_NO_THROW(w->load(std::nullopt));
    const auto loaded = playOn(*w);

    ASSERT_EQ(loaded.size(), unsaved.size());
    const auto playerLine = [](const std::string& text)
    {
      return text.substr(0, text.find('\n'));
    };
    for(std::size_t i = 0; i < loaded.size(); ++i)
    {
      // the loaded arms fire to a beat of their own from then on (straight ahead too, when the target is beyond
      // their reach): the draws of the shots' spread and ricochets come at other ticks
      if(i + 1 == loaded.size() && row.aimingAgainTicks > 0)
        break;
      if(static_cast<int>(i) <= row.aimingAgainTicks && i + 1 < loaded.size())
        ASSERT_EQ(playerLine(loaded[i]), playerLine(unsaved[i])) << "tick " << i << " after the save";
      else
        ASSERT_EQ(loaded[i], unsaved[i]) << "tick " << i << " after the save";
    }
  }

  ScriptedRandom random{true};
};
} // namespace

TEST_F(SavedStatesTest, AGameSavedInAnyStateTheLoopSavesInLoadsAndPlaysOnAsTheUnsavedWorld)
{
  const std::vector<Row> rows{
    // the camera's modes
    {"the chase camera, standing", CourseStart, courseScript(),
      [](const World& w, int tick)
      {
        return tick >= 1 && w.getCameraController().getMode() == CameraMode::Chase;
      }},
    {"a level camera of a trigger", OnTheCameraTrigger, standAndHold({}),
      [](const World& w, int tick)
      {
        return tick >= 2 && w.getCameraController().getCurrentFixedCameraId() == 1;
      }},
    {"the held camera of a heavy trigger", BeforeTheBlock, pushTheBlock(),
      [](const World& w, int /*tick*/)
      {
        return w.getCameraController().getMode() == CameraMode::Heavy;
      }},
    {"the cinematic of a scion pickup", BeforeTheScion, standAndHold({Action::Action}, 3),
      [](const World& w, int /*tick*/)
      {
        return w.getCameraController().getMode() == CameraMode::Cinematic && isPlayerIn(w, VeskStateId::PickUp);
      }},
    {"the cinematic of the golden hand's gilding", OnTheHand, standAndHold({}),
      [](const World& w, int /*tick*/)
      {
        return w.getCameraController().getMode() == CameraMode::Cinematic && isPlayerIn(w, VeskStateId::MidasDeath);
      }},
    {"the camera under water, swimming", CourseStart, courseScript(),
      [](const World& w, int /*tick*/)
      {
        return isPlayerIn(w, VeskStateId::UnderwaterForward) && w.getCameraController().getEye().room->isWaterRoom;
      }},
    // the player's states
    {"running", CourseStart, courseScript(), playerIn(VeskStateId::RunForward)},
    {"sliding", CourseStart, courseScript(), playerIn(VeskStateId::SlideForward)},
    {"jumping", CourseStart, courseScript(),
      [](const World& w, int /*tick*/)
      {
        return isPlayerIn(w, VeskStateId::JumpForward) && veskOf(w).m_state.falling;
      }},
    {"reaching for the ledge", CourseStart, courseScript(), playerIn(VeskStateId::Reach)},
    {"hanging", CourseStart, courseScript(), playerIn(VeskStateId::Hang)},
    {"climbing", CourseStart, courseScript(), playerIn(VeskStateId::Climbing)},
    {"falling", CourseStart, fallScript(),
      [](const World& w, int /*tick*/)
      {
        const auto& state = veskOf(w).m_state;
        return state.falling && state.location.position.y.get() > course::SlopeBottom + 512;
      }},
    {"on the surface", CourseStart, courseScript(), playerIn(VeskStateId::OnWaterStop)},
    {"climbing out of the water", CourseStart, courseScript(), playerIn(VeskStateId::OnWaterExit)},
    {"picking up", BeforeThePickup, standAndHold({Action::Action}, 3), playerIn(VeskStateId::PickUp)},
    {"at a switch", AtTheSwitch, standAndHold({Action::Action}, 1), playerIn(VeskStateId::SwitchUp)},
    {"weapons drawn and firing at a creature", BeforeTheWolf,
      {{1, {Action::Holster}, "drew"}, {25, {}, "aimed"}, {200, {Action::Action}, "fired"}},
      [](const World& w, int tick) { return tick >= 30 && veskOf(w).handStatus == HandStatus::Combat; },
      [](World& w) { armWithPistols(w.getPlayer(), w); }, 40},
    {"dying", CourseStart, standAndHold({}),
      [](const World& w, int /*tick*/) { return isPlayerIn(w, VeskStateId::Death); },
      [](World& w)
      {
        veskOf(w).m_state.health = core::Health{0};
      }},
    // the objects
    {"a door opening", AtTheSwitch, standAndHold({Action::Action}, 1),
      [](const World& w, int /*tick*/)
      {
        const auto& door = *w.getObjectManager().getObject(DoorItem);
        return door.isActive && door.m_state.currentAnimState.get() == 1;
      }},
    creatureAttacking(),
    {"a block pushed", BeforeTheBlock, pushTheBlock(),
      [](const World& w, int /*tick*/)
      {
        const auto& block = w.getObjectManager().getObject(BlockItem)->m_state;
        return block.location.position.z.get() > centre(BlockRow) + 256;
      }},
    {"rooms swapped", CourseStart, courseScript(), [](const World& /*w*/, int tick) { return tick >= 2; },
      [](World& w)
      {
        w.swapAllRooms();
      }},
  };

  for(const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    savesLoadsAndPlaysOnAlike(row);
  }
}

// A creature with either end of the radius movement can use saves, loads and plays on alike.
TEST_F(SavedStatesTest, ACreatureAtEitherEndOfTheRadiusLoadsAndPlaysOn)
{
  for(const auto radius : {0, 511})
  {
    SCOPED_TRACE(radius);
    standIn->creatureTraits[WolfType].radius = core::Length{radius};
    savesLoadsAndPlaysOnAlike(creatureAttacking());
  }
}
} // namespace worldtest
