// Objects that mostly play their animation: animating scenery and barricades following the trigger, the flowing
// Atlantean lava, the cutscene actors, the earthquake, the falling ceiling and the motorboat.
#include "engine/cameracontroller.h"
#include "engine/objects/animating.h"
#include "engine/objects/atlanteanlava.h"
#include "engine/objects/barricade.h"
#include "engine/objects/cutsceneactor.h"
#include "engine/objects/earthquake.h"
#include "engine/objects/fallingceiling.h"
#include "engine/objects/motorboat.h"
#include "engine/script/cutscene.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/skeletalmodeltype.h"
#include "traptesting.h"

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::objects::TriggerState;
using testsupport::testworld::ScriptedRandom;

// Each type runs the same sequence. An update before the trigger keeps state 0. After the trigger,
// with a timer of 2 frames, state 1 holds through two updates and falls back to 0 on the third.
// That shows the timer counts the timeout down.
TEST_F(TrapTest, AnimatingAndBarricadeFollowTheirTriggerUntilTheTimeoutRunsOut)
{
  for(const auto type : {QX1ItemId::Animating1, QX1ItemId::Barricade})
  {
    // Tags every failure with the numeric item type, so a failure in one loop run can be told from
    // the other.
    SCOPED_TRACE(static_cast<int>(type));
    // A fresh level and world for each type, so the second run inherits nothing from the first.
    auto b = trapLevel();
    addStateModel(b, type, {0, 1});
    const auto id = b.addItem(itemType(type), 0, 5, 5);
    start(b);
    const auto scenery = object<engine::objects::ModelObject>(id);

    scenery->update();
    EXPECT_EQ(scenery->m_state.currentAnimState.get(), 0);
    trigger(*scenery);
    // The timer is set after the trigger, so the two-frame timeout governs the updates that
    // follow.
    scenery->m_state.timer = 2_frame;
    scenery->update();
    EXPECT_EQ(scenery->m_state.currentAnimState.get(), 1);
    scenery->update();
    EXPECT_EQ(scenery->m_state.currentAnimState.get(), 1);
    // the timeout ran out
    scenery->update();
    EXPECT_EQ(scenery->m_state.currentAnimState.get(), 0);
  }
}

TEST_F(TrapTest, BarricadePushesThePlayerOutButAnimatingSceneryDoesNot)
{
  // The barricade and the animating scenery share sector (5, 5), so one player position lies
  // inside both.
  auto b = trapLevel(5, 5);
  addStateModel(b, QX1ItemId::Barricade, {0});
  addStateModel(b, QX1ItemId::Animating1, {0});
  const auto barricade = b.addItem(itemType(QX1ItemId::Barricade), 0, 5, 5);
  const auto animating = b.addItem(itemType(QX1ItemId::Animating1), 0, 5, 5);
  start(b);
  // the player stands a little off the centre, inside both boxes
  vesk().m_state.location.position = at(5 * 1024 + 512 + 40, 0, 5 * 1024 + 512);

  // The same collision info goes to both objects. The animating scenery goes first, so an
  // unchanged x proves it does not push. Run the other way round, the barricade's push would
  // already have moved the player.
  auto info = playerCollision();
  object<engine::objects::Animating>(animating)->collide(info);
  // 5 * 1024 + 512 + 40 = 5672, which is 40 units east of the sector centre.
  EXPECT_EQ(vesk().m_state.location.position.x.get(), 5 * 1024 + 512 + 40);
  object<engine::objects::Barricade>(barricade)->collide(info);
  EXPECT_NE(vesk().m_state.location.position.x.get(), 5 * 1024 + 512 + 40);
}

TEST_F(TrapTest, AtlanteanLavaFlowsUntilTheFloorTwoSectorsAheadChangesThenNeverAgain)
{
  auto b = trapLevel();
  // facing exactly 45 degrees flows along +x; the step lies three sectors ahead of the start
  b.room(0).setHeights(8, 2, -256, -4096);
  addStateModel(b, QX1ItemId::FlowingAtlanteanLava, {0});
  // Placed at sector (5, 2), so it starts at x = 5632, z = 2560.
  const auto id = b.addItem(itemType(QX1ItemId::FlowingAtlanteanLava), 0, 5, 2, 0x2000);
  start(b);
  const auto lava = object<engine::objects::AtlanteanLava>(id);
  const auto startX = lava->m_state.location.position.x.get();

  // the probe, two sectors ahead of where the lava starts the tick, reaches the step's sector on the tick that
  // starts 512 or more past the start: the 22nd
  int ticks = 0;
  // The cap of 100 keeps the loop finite if the lava never deactivates.
  while(lava->m_state.triggerState != TriggerState::Deactivated && ticks < 100)
  {
    lava->update();
    ++ticks;
  }
  // Stops the test here, so the tick count below is never read from a loop that only hit its cap.
  ASSERT_EQ(lava->m_state.triggerState, TriggerState::Deactivated);
  // The step's sector begins at x 8192, and the probe reaches it once the lava is 512 past 5632.
  // At 25 a tick, the 21st tick starts 500 past, short of 512. The 22nd starts 525 past, so it is
  // the first to see the step.
  EXPECT_EQ(ticks, 22);
  // it moved on the tick it saw the step, along +x only
  EXPECT_EQ(lava->m_state.location.position.x.get(), startX + 25 * ticks);
  // z stays at 2560, the centre of z sector 2, so the flow has no z component.
  EXPECT_EQ(lava->m_state.location.position.z.get(), 2 * 1024 + 512);

  const auto stoppedAt = lava->m_state.location.position;
  // Once deactivated, a further update must leave the position exactly as it was.
  lava->update();
  EXPECT_EQ(lava->m_state.location.position, stoppedAt);
}

TEST_F(TrapTest, AtlanteanLavaBurnsThePlayerItTouchesAndTheCameraWatches)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::FlowingAtlanteanLava, {0});
  const auto id = b.addItem(itemType(QX1ItemId::FlowingAtlanteanLava), 0, 5, 5);
  auto& w = start(b);
  const auto lava = object<engine::objects::AtlanteanLava>(id);

  // With no touch bits set, an update leaves the player alive.
  lava->update();
  EXPECT_GT(vesk().m_state.health.get(), 0);
  // Touch bit 0 marks contact. The next update sets the player's health to InstantDeath and turns
  // the camera onto the lava.
  lava->m_state.touchBits.set(0);
  lava->update();
  EXPECT_EQ(vesk().m_state.health, engine::objects::ObjectState::InstantDeath);
  auto& camera = w.getCameraController();
  // Raw pointers are compared, since the camera holds the object through its own handle.
  EXPECT_EQ(camera.getLookAtObject().get(), lava.hold().get());
  EXPECT_EQ(camera.getMode(), engine::CameraMode::Fixed);
  EXPECT_EQ(camera.getModifier(), engine::CameraModifier::ChaseObject);
  EXPECT_EQ(camera.getDistance(), 3072_len);
  EXPECT_EQ(camera.getRotationAroundVesk().y, 180_deg);
}

TEST_F(TrapTest, CutsceneActorsOneToThreeStandAtTheCinematicOriginAndActorFourKeepsItsPlace)
{
  auto b = trapLevel();
  for(const auto type : {QX1ItemId::CutsceneActor1, QX1ItemId::CutsceneActor4})
    addStateModel(b, type, {0});
  // Both actors get heading 0x4000 in the level. Actor 4 is expected at heading 0 once the world
  // starts.
  const auto actor1 = b.addItem(itemType(QX1ItemId::CutsceneActor1), 0, 7, 7, 0x4000);
  const auto actor4 = b.addItem(itemType(QX1ItemId::CutsceneActor4), 0, 6, 6, 0x4000);
  auto& w = start(b);
  const auto first = object<engine::objects::CutsceneActor1>(actor1);
  const auto fourth = object<engine::objects::CutsceneActor4>(actor4);
  // active from the start, heading 0
  EXPECT_TRUE(first->isActive);
  EXPECT_EQ(fourth->m_state.rotation.y, 0_deg);

  // The cinematic origin and base rotation are set before the updates, so actor 1 can copy them.
  // Actor 4's position is captured next to show it ignores them.
  w.getCameraController().startCinematic(at(3000, -100, 4000), {});
  w.getCameraController().setCinematicBaseRotation({0_deg, 30_deg, 0_deg});
  const auto fourthAt = fourth->m_state.location.position;
  first->update();
  fourth->update();
  EXPECT_EQ(first->m_state.location.position, at(3000, -100, 4000));
  // Actor 1 takes the cinematic base rotation's 30 degrees about y. Actor 4 stays at 0.
  EXPECT_EQ(first->m_state.rotation.y, 30_deg);
  EXPECT_EQ(fourth->m_state.location.position, fourthAt);
  EXPECT_EQ(fourth->m_state.rotation.y, 0_deg);
}

// A cutscene that swaps weapons: the first actors, all of them, hold the pistol model's meshes 1 and 4 in those parts
// and keep their others; the other actors keep theirs.
TEST_F(TrapTest, ACutsceneWeaponSwapGivesEveryFirstActorThePistolMeshes)
{
  auto b = trapLevel();
  // Adds the pistol model whose meshes the swap hands out.
  addWeaponModels(b);
  for(const auto type : {QX1ItemId::CutsceneActor1, QX1ItemId::CutsceneActor2})
    addStateModel(b, type, {0}, 16, 5);
  // Each item id is kept with its type, so every actor's skeleton can be compared with its own
  // model. Two first actors check that the swap reaches all of them, not just one.
  const std::vector<std::pair<std::size_t, QX1ItemId>> actors{
    {b.addItem(itemType(QX1ItemId::CutsceneActor1), 0, 7, 7), QX1ItemId::CutsceneActor1},
    {b.addItem(itemType(QX1ItemId::CutsceneActor2), 0, 6, 6), QX1ItemId::CutsceneActor2},
    {b.addItem(itemType(QX1ItemId::CutsceneActor1), 0, 5, 7), QX1ItemId::CutsceneActor1}};
  auto& w = start(b);

  engine::script::giveCutsceneActorsPistols(w);
  const auto& pistols = w.findAnimatedModelForType(core::TypeId{QX1ItemId::VeskPistolsAnim})->bones;
  for(const auto& [id, type] : actors)
  {
    const auto& own = w.findAnimatedModelForType(core::TypeId{type})->bones;
    const auto& skeleton = *object<engine::objects::ModelObject>(id)->getSkeleton();
    for(std::size_t part = 0; part < 5; ++part)
    {
      // Only first actors, and only their parts 1 and 4, take the pistol meshes. Every other part
      // keeps its own model's mesh.
      const bool held = type == QX1ItemId::CutsceneActor1 && (part == 1 || part == 4);
      // The id and part go into the failure message to show which actor and part differ.
      EXPECT_EQ(skeleton.getMeshPart(part).mesh, held ? pistols[part].mesh : own[part].mesh) << id << " " << part;
    }
  }
}

// Without the pistol model the swap is a contract violation; a first actor of fewer than five parts has no part 4.
TEST_F(TrapTest, ACutsceneWeaponSwapNeedsThePistolModelAndFiveActorParts)
{
  // Two failing setups. Without the pistol model, with a five-part actor, the precondition check
  // throws fail_fast. With the pistol model but a two-part actor, reaching part 4 throws
  // out_of_range.
  for(const auto& [withPistols, actorBones] : {std::pair{false, std::size_t{5}}, std::pair{true, std::size_t{2}}})
  {
    auto b = trapLevel();
    if(withPistols)
      addWeaponModels(b);
    addStateModel(b, QX1ItemId::CutsceneActor1, {0}, 16, actorBones);
    b.addItem(itemType(QX1ItemId::CutsceneActor1), 0, 7, 7);
    auto& w = start(b);
    if(withPistols)
      EXPECT_THROW(engine::script::giveCutsceneActorsPistols(w), std::out_of_range);
    else
      EXPECT_THROW(engine::script::giveCutsceneActorsPistols(w), gsl_lite::fail_fast);
  }
}

TEST_F(TrapTest, EarthquakeShakesTheCameraByItsDraws)
{
  auto b = trapLevel();
  addStateModel(b, QX1ItemId::Earthquake, {0});
  const auto id = b.addItem(itemType(QX1ItemId::Earthquake), 0, 5, 5);
  auto& w = start(b);
  const auto quake = object<engine::objects::Earthquake>(id);
  auto& camera = w.getCameraController();

  // untriggered: no draw, no shake
  {
    // The scripted random lives only for this block. A draw count of 0 proves the untriggered
    // quake draws nothing.
    ScriptedRandom random;
    quake->update();
    EXPECT_EQ(random.drawCount(), 0u);
  }

  trigger(*quake);
  struct Case
  {
    std::initializer_list<int> draws;
    int32_t amplitude;
  };
  // As the cases show, a first draw of 255 sets the amplitude to -150 with no second draw. A first
  // draw of 256 or 32767 takes a second draw. A second draw of 1023 or 0 sets 50, while 1024
  // leaves the amplitude alone.
  for(const auto& c : {Case{{255}, -150}, Case{{256, 1023}, 50}, Case{{256, 1024}, 7}, Case{{32767, 0}, 50}})
  {
    // The amplitude is reset to 7 before each case, so the case that does not shake can be seen
    // leaving 7 untouched.
    camera.setShakeAmplitude(7_len);
    ScriptedRandom random;
    random.queue(c.draws);
    quake->update();
    // No queued draw is left over, so the update drew exactly the scripted number.
    EXPECT_EQ(random.remaining(), 0u);
    EXPECT_EQ(camera.getShakeAmplitude().get(), c.amplitude);
  }
}

// Animation states 0 hanging, 1 falling, 2 landed.
LevelBuilder fallingCeilingLevel(std::size_t& id)
{
  // The room is built around sector (5, 5), where the ceiling hangs 3000 above the floor at y 0.
  auto b = trapLevel(5, 5);
  addStateModel(b, QX1ItemId::FallingCeiling, {0, 1, 2});
  // The new item's index is handed back through id for the test to fetch the object.
  id = b.addItem({itemType(QX1ItemId::FallingCeiling), 0, {5 * 1024 + 512, -3000, 5 * 1024 + 512}});
  return b;
}

TEST_F(TrapTest, FallingCeilingHurtsOnEveryTouchingTickOfItsFallAndLandsOnTheFloor)
{
  std::size_t id = 0;
  start(fallingCeilingLevel(id));
  const auto ceiling = object<engine::objects::FallingCeiling>(id);
  const auto health = vesk().m_state.health;

  // a touch while hanging does nothing; the floor is stored at once
  ceiling->m_state.touchBits.set(0);
  // This first touched update only starts the fall. The health check below shows it costs nothing.
  ceiling->update();
  EXPECT_EQ(vesk().m_state.health, health);
  // The floor under the ceiling, 0 here, is stored on this first update and is where the fall
  // ends.
  EXPECT_EQ(ceiling->m_state.floor, 0_len);
  EXPECT_EQ(ceiling->m_state.currentAnimState.get(), 1);
  EXPECT_TRUE(ceiling->m_state.falling);

  // Touch bits are set before each of the next two updates but not the third. After these three
  // updates, 600 health is gone.
  ceiling->m_state.touchBits.set(0);
  ceiling->update();
  ceiling->m_state.touchBits.set(0);
  ceiling->update();
  ceiling->update();
  EXPECT_EQ(vesk().m_state.health, health - core::Health{600});

  int ticks = 0;
  // The cap of 100 keeps the loop finite if the ceiling never lands.
  while(ceiling->m_state.falling && ticks < 100)
  {
    ceiling->update();
    ++ticks;
  }
  EXPECT_FALSE(ceiling->m_state.falling);
  // It stops exactly at the floor stored at the start, with its fall speed zeroed.
  EXPECT_EQ(ceiling->m_state.location.position.y, 0_len);
  EXPECT_EQ(ceiling->m_state.fallspeed.get(), 0);
  // State 2, landed, shows on the update after the fall ends.
  ceiling->update();
  EXPECT_EQ(ceiling->m_state.currentAnimState.get(), 2);
  // landed: a touch no longer hurts
  ceiling->m_state.touchBits.set(0);
  ceiling->update();
  EXPECT_EQ(vesk().m_state.health, health - core::Health{600});
}

TEST_F(TrapTest, MotorboatPlaysItsStatesAndLeavesTheLevel)
{
  auto b = trapLevel();
  // The boat's animations show states 1, 2 and 3, so the sequence below can be read off.
  addStateModel(b, QX1ItemId::Motorboat, {1, 2, 3});
  const auto id = b.addItem(itemType(QX1ItemId::Motorboat), 0, 5, 5);
  auto& w = start(b);
  const auto boat = object<engine::objects::Motorboat>(id);
  // Activated by hand, since no trigger does it in this level.
  boat->activate();

  std::vector<uint16_t> states;
  for(int tick = 0; tick < 3; ++tick)
  {
    boat->update();
    states.emplace_back(boat->m_state.currentAnimState.get());
  }
  // It steps to 2, then 3, and stays on 3. By the third update it has deactivated itself.
  EXPECT_EQ(states, (std::vector<uint16_t>{2, 3, 3}));
  EXPECT_FALSE(boat->isActive);
  // Removal happens in the object manager's own update, after which the id finds no object.
  w.getObjectManager().update(false, &w);
  EXPECT_EQ(w.getObjectManager().getObject(static_cast<uint16_t>(id)), nullptr);
}
} // namespace
} // namespace worldtest
