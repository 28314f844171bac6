// The jumping, falling and sliding states on the stand-in player.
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
// Angles here are a full turn over 32 bits. Deg180 is written as an unsigned literal because
// 0x80000000 does not fit int32_t; the cast turns it into INT32_MIN, which as an angle is the same
// half turn either way.
constexpr int32_t Deg90 = 0x40000000;
constexpr int32_t Deg180 = static_cast<int32_t>(0x80000000u);

// The player falling in a flat room in the state with the input.
void fall(StubVesk& vesk, VeskStateId id, int32_t fallspeed, const std::vector<Action>& held = {})
{
  // Enters the state with the held actions, then marks the player falling with the given fall
  // speed; callers move the feet afterwards where a test needs it.
  vesk.enter(id, {held});
  vesk.getState().fallspeed = core::Speed{fallspeed};
  vesk.getState().falling = true;
  // A horizontal speed of 30 lets the landing checks tell whether the handler zeroes it, which
  // only the forward jump does.
  vesk.getState().speed = core::Speed{30};
}
} // namespace

TEST(JumpStatesTest, JumpPrepareTakesTheFirstDirectionWithAFloor)
{
  // movementAngle is the angle the handler must store in members.movementAngle, with the player's
  // heading left at 0.
  struct Case
  {
    const char* name;
    std::vector<Action> held;
    // floors of the sector ahead (+z) and of the one to the left (-x); -32512 is a wall
    int32_t ahead;
    int32_t left;
    int32_t fallspeed;
    VeskStateId goal;
    int32_t movementAngle;
  };
  // The rows trace the order of the checks. With a wall ahead and Left held, the jump goes to the
  // left sector and yields JumpRight with -Deg90, while Right alone yields JumpLeft with Deg90. A
  // floor 384 above is reachable and 385 is not. A fall speed of 132 gives FreeFall whatever is
  // held.
  const Case cases[] = {
    {"a wall ahead passes on to the left", {Action::Forward, Action::Left}, -32512, 0, 0, VeskStateId::JumpRight,
      -Deg90},
    {"a floor 385 up ahead is too high", {Action::Forward}, -385, 0, 0, VeskStateId::JumpPrepare, 0},
    {"a floor 384 up ahead is reachable", {Action::Forward}, -384, 0, 0, VeskStateId::JumpForward, 0},
    {"right jumps through JumpLeft", {Action::Right}, 0, 0, 0, VeskStateId::JumpLeft, Deg90},
    {"backward after a wall to the left", {Action::Left, Action::Backward}, 0, -32512, 0, VeskStateId::JumpBack,
      Deg180},
    {"falling fast wins", {Action::Forward}, 0, 0, 132, VeskStateId::FreeFall, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // 256 ahead of (2100, 2900) lies in sector (2, 3), 256 to the left in (1, 2); right and back stay in (2, 2)
    auto record = flatRoom();
    world::testing::sectorRecord(record, 2, 3).floorHeight = core::Length{c.ahead};
    world::testing::sectorRecord(record, 1, 2).floorHeight = core::Length{c.left};
    // The start point is chosen so that the sectors ahead and to the left are the two whose floors
    // the table sets, as the comment above explains.
    StubVesk vesk{{record}, at(2100, 0, 2900)};
    vesk.enter(VeskStateId::JumpPrepare, {c.held});
    vesk.getState().fallspeed = core::Speed{c.fallspeed};
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::JumpPrepare, info);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.members.movementAngle, core::Angle{c.movementAngle});
  }
}

TEST(JumpStatesTest, JumpPrepareUnderALowCeilingStands)
{
  // the ceiling distance is measured from the top of the head, 762 above the feet
  for(const auto& [ceiling, stands] : {std::pair{-862, false}, std::pair{-861, true}})
  {
    SCOPED_TRACE(ceiling);
    auto record = flatRoom();
    world::testing::sectorRecord(record, 2, 2).ceilingHeight = core::Length{ceiling};
    StubVesk vesk{{record}, at(2560, 0, 2560)};
    vesk.enter(VeskStateId::JumpPrepare);
    vesk.getState().speed = core::Speed{20};
    auto info = vesk.landCollisionInfo();
    // The position moves 30 after the record is made, so the record's initialPosition still holds
    // z 2560; a standing player is put back there, while a player left in JumpPrepare keeps 2590.
    vesk.getState().location.position.z += 30_len;
    runCollision(vesk, VeskStateId::JumpPrepare, info);
    EXPECT_EQ(vesk.current(), stands ? VeskStateId::Stop : VeskStateId::JumpPrepare);
    EXPECT_EQ(vesk.getState().location.position, at(2560, 0, stands ? 2560 : 2590));
    // Standing also zeroes the speed, and a player left in JumpPrepare keeps its 20.
    EXPECT_EQ(vesk.getState().speed, stands ? core::Speed{0} : core::Speed{20});
  }
}

// Each row sets the goal, the hand status and the fall speed before the input handler runs, and
// then reads back the goal the handler chose.
TEST(JumpStatesTest, JumpForwardReachesOrDives)
{
  struct Case
  {
    const char* name;
    std::vector<Action> held;
    VeskStateId goalBefore;
    objects::HandStatus hands;
    int32_t fallspeed;
    VeskStateId goal;
  };
  const Case cases[] = {
    {"Action reaches", {Action::Action}, VeskStateId::JumpForward, objects::HandStatus::None, 0, VeskStateId::Reach},
    {"Walk beats Action", {Action::Action, Action::Walk}, VeskStateId::JumpForward, objects::HandStatus::None, 0,
      VeskStateId::SwandiveBegin},
    {"a released dive is withdrawn", {}, VeskStateId::SwandiveBegin, objects::HandStatus::None, 0,
      VeskStateId::JumpForward},
    {"a released reach is withdrawn", {}, VeskStateId::Reach, objects::HandStatus::None, 0, VeskStateId::JumpForward},
    {"drawn weapons neither reach nor dive", {Action::Action, Action::Walk}, VeskStateId::JumpForward,
      objects::HandStatus::Combat, 0, VeskStateId::JumpForward},
    {"a landing goal stays", {Action::Action}, VeskStateId::Stop, objects::HandStatus::None, 0, VeskStateId::Stop},
    {"falling fast beats the dive", {Action::Walk}, VeskStateId::JumpForward, objects::HandStatus::None, 132,
      VeskStateId::FreeFall},
    {"131 is not fast", {}, VeskStateId::JumpForward, objects::HandStatus::None, 131, VeskStateId::JumpForward},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    StubVesk vesk{{flatRoom()}, at(2560, -1000, 2560)};
    vesk.enter(VeskStateId::JumpForward, {c.held});
    // The goal is written directly, so that the handler sees a goal left over from an earlier
    // tick.
    vesk.getState().goalAnimState = core::AnimStateId{static_cast<uint16_t>(c.goalBefore)};
    vesk.members.handStatus = c.hands;
    vesk.getState().fallspeed = core::Speed{c.fallspeed};
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::JumpForward, info);
    EXPECT_EQ(vesk.goal(), c.goal);
  }
}

// The feet start 30 into the floor. Every landing puts them back at y 0, zeroes the fall speed and
// clears falling. The rows show a fall speed of 147 costing 250 health, 155 or 160 killing with
// health set to -16384, SwandiveBegin landing unhurt even at 160, and SwandiveEnd landing at 133
// but reaching Death at 134 with health still 1000.
TEST(JumpStatesTest, Landings)
{
  struct Case
  {
    const char* name;
    VeskStateId state;
    int32_t fallspeed;
    std::vector<Action> held;
    VeskStateId goal;
    int32_t health;
  };
  const Case cases[] = {
    {"a jump lands running on with Forward", VeskStateId::JumpForward, 40, {Action::Forward}, VeskStateId::RunForward,
      1000},
    {"a jump lands walking to a stop", VeskStateId::JumpForward, 40, {Action::Forward, Action::Walk}, VeskStateId::Stop,
      1000},
    {"a jump lands standing", VeskStateId::JumpForward, 147, {}, VeskStateId::Stop, 750},
    {"a jump lands dead", VeskStateId::JumpForward, 155, {Action::Forward}, VeskStateId::Death, -16384},
    {"a jump up lands hurt", VeskStateId::JumpUp, 147, {}, VeskStateId::Stop, 750},
    {"a backward fall lands", VeskStateId::FallBackward, 40, {}, VeskStateId::Stop, 1000},
    {"a reach lands", VeskStateId::Reach, 40, {}, VeskStateId::Stop, 1000},
    {"a side jump lands dead", VeskStateId::JumpRight, 160, {}, VeskStateId::Death, -16384},
    {"a swan dive's start lands unhurt", VeskStateId::SwandiveBegin, 160, {}, VeskStateId::Stop, 1000},
    {"a swan dive lands at 133", VeskStateId::SwandiveEnd, 133, {}, VeskStateId::Stop, 1000},
    {"a swan dive dies at 134", VeskStateId::SwandiveEnd, 134, {}, VeskStateId::Death, 1000},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    fall(vesk, c.state, c.fallspeed, c.held);
    // the feet 30 into the floor
    vesk.getState().location.position.y = 30_len;
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, c.state, info);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.getState().health, core::Health{c.health});
    EXPECT_EQ(vesk.getState().location.position.y, 0_len);
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{0});
    EXPECT_FALSE(vesk.getState().falling);
  }

  // Only the forward jump stops and runs its animation on at once.
  {
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    fall(vesk, VeskStateId::JumpForward, 40, {Action::Forward});
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, VeskStateId::JumpForward, info);
    EXPECT_EQ(vesk.getState().speed, core::Speed{0});
    // animCommandRuns counts how often the animation commands were run during the collision call,
    // and here it is one.
    EXPECT_EQ(vesk.animCommandRuns, 1);
  }

  // Rising, the feet may pass the floor level of a step without landing.
  StubVesk vesk{{flatRoom()}, at(2560, 30, 2560)};
  fall(vesk, VeskStateId::JumpForward, -20);
  auto info = vesk.landCollisionInfo();
  runCollision(vesk, VeskStateId::JumpForward, info);
  EXPECT_TRUE(vesk.getState().falling);
  EXPECT_EQ(vesk.goal(), VeskStateId::JumpForward);
}

TEST(JumpStatesTest, FreeFall)
{
  // the scream from 154 on, and the speed dampened by a twentieth
  for(const auto& [fallspeed, screams] : {std::pair{153, false}, std::pair{154, true}})
  {
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    fall(vesk, VeskStateId::FreeFall, fallspeed);
    vesk.getState().speed = core::Speed{100};
    vesk.getState().location.position.y = -2000_len;
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::FreeFall, info);
    EXPECT_EQ(vesk.playedSounds.size(), screams ? 1u : 0u);
    EXPECT_EQ(vesk.getState().speed, core::Speed{95});
  }

  // lands whatever the fall speed: hard, or dead
  for(const auto& [fallspeed, dies] : {std::pair{0, false}, std::pair{150, false}, std::pair{155, true}})
  {
    SCOPED_TRACE(fallspeed);
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    fall(vesk, VeskStateId::FreeFall, fallspeed);
    vesk.getState().location.position.y = 10_len;
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, VeskStateId::FreeFall, info);
    if(dies)
    {
      EXPECT_TRUE(vesk.animations.empty());
      EXPECT_EQ(vesk.goal(), VeskStateId::Death);
    }
    else
    {
      EXPECT_EQ(vesk.animations, (std::vector{std::pair{AnimationId::LANDING_HARD, std::optional<core::Frame>{}}}));
      EXPECT_EQ(vesk.current(), VeskStateId::Stop);
      EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
    }
    // The scream is stopped even in the rows where it was never started, because the handler stops
    // it on every landing.
    EXPECT_EQ(vesk.stoppedSounds, std::vector{QX1SoundEffect::VeskScream});
    EXPECT_EQ(vesk.getState().location.position.y, 0_len);
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{0});
    EXPECT_FALSE(vesk.getState().falling);
  }
}

TEST(JumpStatesTest, AirborneInputs)
{
  {
    // FallBackward: Reach beats the fast fall
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    // At 140 the fall is fast, yet the held Action still gives Reach rather than a free fall.
    fall(vesk, VeskStateId::FallBackward, 140, {Action::Action});
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::FallBackward, info);
    EXPECT_EQ(vesk.goal(), VeskStateId::Reach);
  }
  {
    // the swan dive pushes objects without hurting; fast, its start turns head first
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    // At 132 the start of the dive moves on to SwandiveEnd; the input handler also enables object
    // pushing and disables the hit reaction.
    fall(vesk, VeskStateId::SwandiveBegin, 132);
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::SwandiveBegin, info);
    EXPECT_EQ(vesk.goal(), VeskStateId::SwandiveEnd);
    EXPECT_TRUE(info.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush));
    EXPECT_FALSE(info.hasPolicy(CollisionInfo::PolicyFlags::EnableHitReaction));
  }
  {
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    fall(vesk, VeskStateId::JumpBack, 10);
    auto info = vesk.landCollisionInfo();
    runInput(vesk, VeskStateId::JumpBack, info);
    // The backward jump sets the camera's orbit yaw while keeping its own goal.
    EXPECT_EQ(vesk.cameraRotationY, core::Angle{0x60000000});
    EXPECT_EQ(vesk.goal(), VeskStateId::JumpBack);
  }
  {
    // sideways jumps move across the facing
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    fall(vesk, VeskStateId::JumpLeft, -10);
    // The player rises at y -500, well above the floor, so neither collision call lands and only
    // the movement angle is checked.
    vesk.getState().location.position.y = -500_len;
    auto info = vesk.landCollisionInfo();
    runCollision(vesk, VeskStateId::JumpLeft, info);
    EXPECT_EQ(vesk.members.movementAngle, core::Angle{Deg90});
    // The same record is reused for the right jump, which sets the opposite angle.
    runCollision(vesk, VeskStateId::JumpRight, info);
    EXPECT_EQ(vesk.members.movementAngle, core::Angle{-Deg90});
  }
}

TEST(JumpStatesTest, SlidesJumpOff)
{
  struct Case
  {
    VeskStateId state;
    VeskStateId jump;
  };
  for(const auto& c : {Case{VeskStateId::SlideForward, VeskStateId::JumpForward},
        Case{VeskStateId::SlideBackward, VeskStateId::JumpBack}})
  {
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    // Jump pressed while sliding leaves the slide for the matching jump and stops the sliding
    // sound.
    vesk.enter(c.state, {{Action::Jump}});
    auto info = vesk.landCollisionInfo();
    runInput(vesk, c.state, info);
    EXPECT_EQ(vesk.goal(), c.jump);
    EXPECT_EQ(vesk.stoppedSounds, std::vector{QX1SoundEffect::VeskSliding});
  }

  // sliding forward, the camera looks down the slope and keeps its steep slants
  StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
  vesk.enter(VeskStateId::SlideForward);
  auto info = vesk.landCollisionInfo();
  // Without Jump the forward slide only sets the camera, and the sliding sound keeps playing.
  runInput(vesk, VeskStateId::SlideForward, info);
  EXPECT_EQ(vesk.cameraModifier, CameraModifier::AllowSteepSlants);
  EXPECT_EQ(vesk.cameraRotationX, core::Angle{static_cast<int32_t>(0xE0000000u)});
  EXPECT_TRUE(vesk.stoppedSounds.empty());

  // a slide that reaches a flat floor ends
  vesk.getState().rotation.y = core::Angle{Deg180};
  runCollision(vesk, VeskStateId::SlideBackward, info);
  EXPECT_EQ(vesk.members.movementAngle, core::Angle{0});
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
  EXPECT_EQ(vesk.stoppedSounds, std::vector{QX1SoundEffect::VeskSliding});
}
