/*
 * Tests the ground-movement state handlers against a stubbed player. Each test takes a flat room,
 * moves some sector floors up or down, places a StubVesk and enters a state, optionally with held
 * actions. It then calls handleCollision or handleInput on a handler freshly made by
 * AbstractStateHandler::create. It checks the queued animations, the current and goal states, and
 * the resulting position, speed or rotation. Because a new handler is made for every call,
 * anything that carries over between calls, such as yRotationSpeed or the goal, has to live in the
 * stub.
 */
#include "engine/vesk/abstractstatehandler.h"
#include "vesktesting.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::vesk;
using namespace engine::vesk::testing;
using namespace core::literals;
using hid::Action;

namespace
{
// The player at y 0 at (2560, z) in sector (2, 2) of a room whose sector (2, 2) has the floor, and whose sector
// ahead along +z (2, 3) has floorAhead.
StubVesk onFloor(int32_t floor, int32_t floorAhead = 0, int32_t z = 2560)
{
  // Only two floors are changed from the flat room; the default floorAhead of 0 keeps the next
  // sector level with the feet.
  auto record = flatRoom();
  world::testing::sectorRecord(record, 2, 2).floorHeight = core::Length{floor};
  world::testing::sectorRecord(record, 2, 3).floorHeight = core::Length{floorAhead};
  // Callers passing z 3020 put the front probe, 100 ahead, into sector (2, 3), so floorAhead
  // becomes what the player runs into.
  return StubVesk{{record}, at(2560, 0, z)};
}

// Keeps only the animation ids, in the order they were queued, and drops each recorded frame so
// tables can compare ids alone.
std::vector<AnimationId> animationsOf(const StubVesk& vesk)
{
  std::vector<AnimationId> result;
  for(const auto& [animation, frame] : vesk.animations)
    result.emplace_back(animation);
  return result;
}

// Order matters: the state is entered first, so the collision info and the new handler both see
// the stub already in that state; the handler is discarded afterwards.
void collide(StubVesk& vesk, VeskStateId id)
{
  vesk.enter(id);
  auto info = vesk.landCollisionInfo();
  AbstractStateHandler::create(id, vesk)->handleCollision(info);
}
} // namespace

// Positive floor values lie below the feet (256 is "walking down a step") and negative ones above.
TEST(GroundStatesTest, FloorsUnderTheFeet)
{
  struct Case
  {
    const char* name;
    VeskStateId state;
    int32_t floor;
    int32_t frame;
    std::vector<AnimationId> animations;
    VeskStateId current;
    // Expected height after the tick; 0 in the falling cases means the player left the ground
    // without snapping to the floor.
    int32_t y;
  };
  // Worked thresholds: standing keeps a floor 100 down but falls at 101. Running drops only 50
  // toward a floor 120 down, yet takes a floor 100 up at once. Walking back moves 256 down with no
  // animation but plays WALK_DOWN_BACK_RIGHT at 257, and never falls even at 1000.
  const Case cases[] = {
    {"walking down a step", VeskStateId::WalkForward, 256, 30, {AnimationId::WALK_DOWN_LEFT}, VeskStateId::WalkForward,
      256},
    {"walking down with the other foot", VeskStateId::WalkForward, 256, 46, {AnimationId::WALK_DOWN_RIGHT},
      VeskStateId::WalkForward, 256},
    {"walking off a drop of 385", VeskStateId::WalkForward, 385, 0, {AnimationId::FREE_FALL_FORWARD},
      VeskStateId::JumpForward, 0},
    {"walking up a step", VeskStateId::WalkForward, -256, 27, {AnimationId::WALK_UP_STEP_LEFT},
      VeskStateId::WalkForward, -256},
    {"walking onto a small rise", VeskStateId::WalkForward, -128, 27, {}, VeskStateId::WalkForward, -128},
    {"running descends 50 per tick", VeskStateId::RunForward, 120, 0, {}, VeskStateId::RunForward, 50},
    {"running takes a higher floor at once", VeskStateId::RunForward, -100, 0, {}, VeskStateId::RunForward, -100},
    {"running up a step", VeskStateId::RunForward, -256, 3, {AnimationId::RUN_UP_STEP_LEFT}, VeskStateId::RunForward,
      -256 + 0},
    {"walking back 256 down: no step", VeskStateId::WalkBackward, 256, 0, {}, VeskStateId::WalkBackward, 256},
    {"walking back 257 down", VeskStateId::WalkBackward, 257, 970, {AnimationId::WALK_DOWN_BACK_RIGHT},
      VeskStateId::WalkBackward, 257},
    {"walking back never falls", VeskStateId::WalkBackward, 1000, 0, {}, VeskStateId::WalkBackward, 1000},
    {"standing at an edge of 101", VeskStateId::Stop, 101, 0, {AnimationId::FREE_FALL_FORWARD},
      VeskStateId::JumpForward, 0},
    {"standing on a floor 100 below", VeskStateId::Stop, 100, 0, {}, VeskStateId::Stop, 100},
    {"turning at an edge", VeskStateId::TurnLeftSlow, 101, 0, {AnimationId::FREE_FALL_FORWARD},
      VeskStateId::JumpForward, 0},
    {"hopping back over a drop", VeskStateId::RunBack, 201, 0, {AnimationId::FREE_FALL_BACK}, VeskStateId::FallBackward,
      0},
    {"rolling back over a drop falls backward", VeskStateId::RollBackward, 201, 0, {AnimationId::FREE_FALL_BACK},
      VeskStateId::FallBackward, 0},
    {"rolling forward over a drop falls forward", VeskStateId::RollForward, 201, 0, {AnimationId::FREE_FALL_FORWARD},
      VeskStateId::JumpForward, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // the front probe, 100 ahead, lies in the next sector with a floor level with the feet
    const bool facesBack =
      c.state == VeskStateId::WalkBackward || c.state == VeskStateId::RunBack || c.state == VeskStateId::RollBackward;
    auto record = flatRoom();
    world::testing::sectorRecord(record, 2, 2).floorHeight = core::Length{c.floor};
    StubVesk vesk{{record}, at(2560, 0, facesBack ? 2100 : 3020)};
    // The frame picks the foot: walking down plays WALK_DOWN_LEFT at frame 30 and WALK_DOWN_RIGHT
    // at frame 46.
    vesk.frame = core::Frame{c.frame};
    vesk.getState().fallspeed = core::Speed{5};
    collide(vesk, c.state);
    EXPECT_EQ(animationsOf(vesk), c.animations);
    EXPECT_EQ(vesk.current(), c.current);
    EXPECT_EQ(vesk.getState().location.position.y, core::Length{c.y});
  }
}

// A floor 2048 up ahead is a wall. Frame 9 plays WALL_SMASH_LEFT, frames 10 to 21 play
// WALL_SMASH_RIGHT, and from frame 22 the player only stops. A rise of 640 never smashes.
TEST(GroundStatesTest, RunningIntoAWall)
{
  struct Case
  {
    int32_t floorAhead;
    int32_t frame;
    std::vector<AnimationId> animations;
    VeskStateId current;
  };
  // The player at z 3020 facing +z; the front probe 100 ahead lies in sector (2, 3).
  const Case cases[] = {
    {-2048, 9, {AnimationId::WALL_SMASH_LEFT}, VeskStateId::Unknown12},
    {-2048, 10, {AnimationId::WALL_SMASH_RIGHT}, VeskStateId::Unknown12},
    {-2048, 21, {AnimationId::WALL_SMASH_RIGHT}, VeskStateId::Unknown12},
    {-2048, 22, {AnimationId::STAY_SOLID}, VeskStateId::RunForward},
    {-640, 9, {AnimationId::STAY_SOLID}, VeskStateId::RunForward},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.floorAhead << " at frame " << c.frame);
    auto vesk = onFloor(0, c.floorAhead, 3020);
    vesk.frame = core::Frame{c.frame};
    // Speed and tilt start non-zero so that the handler's zeroing of both can be seen.
    vesk.getState().speed = core::Speed{40};
    vesk.getState().rotation.z = 5_deg;
    collide(vesk, VeskStateId::RunForward);
    EXPECT_EQ(animationsOf(vesk), c.animations);
    EXPECT_EQ(vesk.current(), c.current);
    EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
    EXPECT_EQ(vesk.getState().speed, core::Speed{0});
    EXPECT_EQ(vesk.getState().rotation.z, 0_deg);
    // back to one unit before the boundary of the front probe's sector
    EXPECT_EQ(vesk.getState().location.position.z, core::Length{3071 - 100});
  }
}

TEST(GroundStatesTest, TurningInput)
{
  // TurnRightSlow: 2.25 degrees per tick, TurnFast above 4 degrees unless walking; Combat turns fast at once.
  auto vesk = onFloor(0);
  vesk.enter(VeskStateId::TurnRightSlow, {{Action::Right}});
  auto info = vesk.landCollisionInfo();
  AbstractStateHandler::create(VeskStateId::TurnRightSlow, vesk)->handleInput(info);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{0x1999999});
  EXPECT_EQ(vesk.goal(), VeskStateId::TurnRightSlow);
  // The second call reads the turn speed the first call left in the stub; that speed is now past
  // the threshold, so the goal becomes TurnFast.
  AbstractStateHandler::create(VeskStateId::TurnRightSlow, vesk)->handleInput(info);
  EXPECT_EQ(vesk.goal(), VeskStateId::TurnFast);

  // With Walk held, the turn keeps growing but the goal stays TurnRightSlow.
  vesk.enter(VeskStateId::TurnRightSlow, {{Action::Right, Action::Walk}});
  AbstractStateHandler::create(VeskStateId::TurnRightSlow, vesk)->handleInput(info);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{0x2D80000});
  EXPECT_EQ(vesk.goal(), VeskStateId::TurnRightSlow);

  // The turn is reset so the Combat case starts from zero; a left turn gives the negated speed and
  // goes straight to TurnFast.
  vesk.members.yRotationSpeed = core::RotationSpeed{0};
  vesk.members.handStatus = objects::HandStatus::Combat;
  vesk.enter(VeskStateId::TurnLeftSlow, {{Action::Left}});
  AbstractStateHandler::create(VeskStateId::TurnLeftSlow, vesk)->handleInput(info);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{-0x1999999});
  EXPECT_EQ(vesk.goal(), VeskStateId::TurnFast);

  // TurnFast takes its direction from the present turn; the opposite key stops it.
  struct Case
  {
    int32_t turn;
    std::vector<Action> held;
    int32_t newTurn;
    VeskStateId goal;
  };
  // Only the sign of the starting turn matters. 0 counts as turning right, so Right keeps TurnFast
  // and Left stops it. -1 is a left turn, and both end at the full magnitude with that sign.
  const Case cases[] = {
    {0, {Action::Right}, 0x5B00000, VeskStateId::TurnFast},
    {0, {Action::Left}, 0x5B00000, VeskStateId::Stop},
    {-1, {Action::Left}, -0x5B00000, VeskStateId::TurnFast},
    {-1, {}, -0x5B00000, VeskStateId::Stop},
  };
  for(const auto& c : cases)
  {
    vesk.enter(VeskStateId::TurnFast, {c.held});
    // The starting turn is set after enter, so the handler sees the case's value.
    vesk.members.yRotationSpeed = core::RotationSpeed{c.turn};
    AbstractStateHandler::create(VeskStateId::TurnFast, vesk)->handleInput(info);
    EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{c.newTurn});
    EXPECT_EQ(vesk.goal(), c.goal);
  }
}

TEST(GroundStatesTest, RunningInput)
{
  auto vesk = onFloor(0);
  vesk.enter(VeskStateId::RunForward, {{Action::Forward, Action::Left}});
  auto info = vesk.landCollisionInfo();
  // Ten ticks with Left held take the turn speed to the same magnitude TurnFast uses and lean the
  // body to the roll checked below.
  for(int i = 0; i < 10; ++i)
    AbstractStateHandler::create(VeskStateId::RunForward, vesk)->handleInput(info);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{-0x5B00000});
  EXPECT_EQ(vesk.getState().rotation.z, core::Angle{static_cast<int32_t>(0xF82E0000u)});
  EXPECT_EQ(vesk.goal(), VeskStateId::RunForward);

  vesk.enter(VeskStateId::RunForward, {{Action::Forward, Action::Jump}});
  AbstractStateHandler::create(VeskStateId::RunForward, vesk)->handleInput(info);
  EXPECT_EQ(vesk.goal(), VeskStateId::JumpForward);
  // Once falling is set, the same Jump input no longer turns the goal into JumpForward.
  vesk.getState().falling = true;
  AbstractStateHandler::create(VeskStateId::RunForward, vesk)->handleInput(info);
  EXPECT_EQ(vesk.goal(), VeskStateId::RunForward);

  // Roll switches the current state at once rather than the goal, and leaves the goal at Stop.
  vesk.enter(VeskStateId::RunForward, {{Action::Forward, Action::Roll}});
  AbstractStateHandler::create(VeskStateId::RunForward, vesk)->handleInput(info);
  EXPECT_EQ(vesk.current(), VeskStateId::RollForward);
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);

  // Zero health outranks the held Forward. It comes last because health is never restored.
  vesk.getState().health = core::Health{0};
  vesk.enter(VeskStateId::RunForward, {{Action::Forward}});
  AbstractStateHandler::create(VeskStateId::RunForward, vesk)->handleInput(info);
  EXPECT_EQ(vesk.goal(), VeskStateId::Death);
}

TEST(GroundStatesTest, SideStepEndsWhenTheStepInputChanges)
{
  {
    auto vesk = onFloor(0);
    auto info = vesk.landCollisionInfo();
    vesk.enter(VeskStateId::StepRight, {{Action::StepRight}});
    AbstractStateHandler::create(VeskStateId::StepRight, vesk)->handleInput(info);
    EXPECT_EQ(vesk.goal(), VeskStateId::StepRight);

    // Swapping StepRight for Right ends the step, yet the handler still applies the first
    // slow-turn speed.
    vesk.enter(VeskStateId::StepRight, {{Action::Right}});
    AbstractStateHandler::create(VeskStateId::StepRight, vesk)->handleInput(info);
    EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
    EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{0x1999999});
  }

  // A step right into a wall 100 away along +x: the step's limits are -128 / 128.
  auto record = flatRoom();
  // A floor of -129 is one past the step's upper limit of -128, so the sector to the right counts
  // as a wall.
  world::testing::sectorRecord(record, 3, 2).floorHeight = -129_len;
  StubVesk walled{{record}, at(3020, 0, 2560)};
  collide(walled, VeskStateId::StepRight);
  EXPECT_EQ(animationsOf(walled), std::vector{AnimationId::STAY_SOLID});
  EXPECT_EQ(walled.current(), VeskStateId::Stop);
  // The step leaves its sideways movement angle set even though it ends in Stop.
  EXPECT_EQ(walled.members.movementAngle, core::Angle{0x40000000});
  // The player is pushed back so the probe ends one unit short of sector (3, 2), mirroring the z
  // result for running into a wall.
  EXPECT_EQ(walled.getState().location.position.x, core::Length{3071 - 100});
}
