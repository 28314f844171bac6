/*
 * Exercises the player's state-handler base class against a stub player in a flat test room. Each
 * test builds a fresh player with standing(), often enters a state with one tick of input, gets a
 * handler from AbstractStateHandler::create and calls one of its helpers. It then checks the
 * player's state, goal, position, members and recorded animations. Table-driven tests rebuild the
 * player for every case so nothing carries over between cases, and wallAhead supplies a made-up
 * front collision that the climb and edge-grab tests share.
 */
#include "engine/vesk/abstractstatehandler.h"
#include "engine/vesk/statehandler_sidestep.h"
#include "support/logcapture.h"
#include "vesktesting.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::vesk;
using namespace engine::vesk::testing;
using namespace core::literals;
using CollisionType = CollisionInfo::CollisionType;
using hid::Action;

namespace
{
// Half a turn in 32-bit angle units: 0x80000000 is 2^31 of the full 2^32, which as an int32_t is
// the most negative value.
constexpr int32_t Deg180 = static_cast<int32_t>(0x80000000u);
// A quarter turn, 2^30; the step-left offset checked below, 0xC0000000, is three quarters, the
// same as minus a quarter.
constexpr int32_t Deg90 = 0x40000000;

// The player in the middle of sector (2, 2) of a flat room.
StubVesk standing()
{
  // 2560 is 2.5 × 1024, so the player stands half a sector from each edge; FloorHeightAhead relies
  // on this, reaching sector (2, 3) only with a 1024 probe.
  return StubVesk{{flatRoom()}, at(2560, 0, 2560)};
}

// A front collision at an edge f above the floor, level and with room above, the player facing +z.
CollisionInfo wallAhead(int32_t f)
{
  // Only the collision type, the three front probes and the shift are set; mid, the slants and
  // initialPosition keep their defaults.
  CollisionInfo info;
  info.collisionType = CollisionType::Front;
  // All three front probes share one floor so the edge is level; the uneven-edge case lowers only
  // frontRight to break that.
  for(auto* probe : {&info.front, &info.frontLeft, &info.frontRight})
  {
    probe->floor.height = core::Length{f};
    // Negative heights lie above the feet, so -32000 leaves plenty of room above the edge unless a
    // test lowers front.ceiling.
    probe->ceiling.height = -32000_len;
  }
  // Climbs and grabs apply this shift, which is why they expect z to end at 2560 - 7.
  info.shift = at(0, 0, -7);
  return info;
}
} // namespace

// Both side steps come from one StateHandler_SideStep type, told apart by step direction and angle
// offset.
TEST(StateHandlerTest, CreateServesTheStatesAndRejectsOthers)
{
  auto vesk = standing();
  EXPECT_EQ(AbstractStateHandler::create(VeskStateId::WalkForward, vesk)->getId(), VeskStateId::WalkForward);

  const auto right = AbstractStateHandler::create(VeskStateId::StepRight, vesk);
  const auto* step = dynamic_cast<const StateHandler_SideStep*>(right.get());
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->getStepDirection(), hid::AxisMovement::Positive);
  EXPECT_EQ(step->getAngleOffset(), core::Angle{Deg90});

  const auto left = AbstractStateHandler::create(VeskStateId::StepLeft, vesk);
  step = dynamic_cast<const StateHandler_SideStep*>(left.get());
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->getStepDirection(), hid::AxisMovement::Negative);
  EXPECT_EQ(step->getAngleOffset(), core::Angle{static_cast<int32_t>(0xC0000000u)});

  // Captures log output during the failing create so the message can still be checked after the
  // exception is caught.
  testsupport::LogCapture log;
  // FAIL is reached only if create returns for a state it has no handler for instead of throwing.
  try
  {
    (void)AbstractStateHandler::create(VeskStateId::LadderIdle, vesk);
    FAIL() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Unhandled state");
  }
  EXPECT_TRUE(log.contains("No state handler for state LadderIdle"));
}

TEST(StateHandlerTest, TurnSpeedAndDampingSteps)
{
  auto vesk = standing();
  const auto handler = AbstractStateHandler::create(VeskStateId::Stop, vesk);
  constexpr core::RotationSpeed Deg4{0x2D80000};

  // From 0 the first step gives -0x1999999; the second would reach -0x3333332, past -Deg4
  // (-0x2D80000), so it stops at -Deg4.
  handler->subYRotationSpeed(-Deg4);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{-0x1999999});
  handler->subYRotationSpeed(-Deg4);
  EXPECT_EQ(vesk.members.yRotationSpeed, -Deg4);

  // 0x2220000 + 0x1999999 = 0x3BB9999, above Deg4, so addYRotationSpeed stops at Deg4 instead.
  vesk.members.yRotationSpeed = core::RotationSpeed{0x2220000}; // 3 degrees
  handler->addYRotationSpeed(Deg4);
  EXPECT_EQ(vesk.members.yRotationSpeed, Deg4);

  // Damping by 0.05 takes 5 off 100 and -100, but the 0.5 from 10 is not a whole unit and leaves
  // 10 unchanged.
  for(const auto& [before, after] : {std::pair{100, 95}, {10, 10}, {-100, -95}})
  {
    vesk.getState().speed = core::Speed{before};
    handler->dampenSpeed(0.05f);
    EXPECT_EQ(vesk.getState().speed, core::Speed{after}) << before;
  }

  // placeOnFloor takes y from mid.floor.height, here -20.
  CollisionInfo info;
  info.mid.floor.height = -20_len;
  handler->placeOnFloor(info);
  EXPECT_EQ(vesk.getState().location.position.y, -20_len);
}

TEST(StateHandlerTest, StopInputPriorities)
{
  struct Case
  {
    const char* name;
    testsupport::testworld::InputTick input;
    VeskStateId goal;
    int32_t turn;
  };
  // Later entries show the priorities: a jump beats a turn and a step, and a turn beats a step.
  // The 0x1999999 in the walking case is one step of the turn speed seen above. Roll plus Forward
  // leaves the goal at Stop, because the roll changes the current state instead, as the next test
  // shows.
  const Case cases[] = {
    {"nothing", {}, VeskStateId::Stop, 0},
    {"step", {{Action::StepRight}}, VeskStateId::StepRight, 0},
    {"a turn wins over a step", {{Action::StepRight, Action::Left}}, VeskStateId::TurnLeftSlow, 0},
    {"jump wins over both", {{Action::StepLeft, Action::Right, Action::Jump}}, VeskStateId::JumpPrepare, 0},
    {"forward runs", {{Action::Forward}}, VeskStateId::RunForward, 0},
    {"forward walking turns at once", {{Action::Forward, Action::Walk, Action::Right}}, VeskStateId::WalkForward,
      0x1999999},
    {"back hops", {{Action::Backward}}, VeskStateId::RunBack, 0},
    {"back walking", {{Action::Backward, Action::Walk}}, VeskStateId::WalkBackward, 0},
    {"roll", {{Action::Roll, Action::Forward}}, VeskStateId::Stop, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new player for each case, so a goal or turn speed from one case cannot leak into the next.
    auto vesk = standing();
    vesk.enter(VeskStateId::Stop, c.input);
    auto info = vesk.landCollisionInfo();
    AbstractStateHandler::create(VeskStateId::Stop, vesk)->handleInput(info);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{c.turn});
  }
}

TEST(StateHandlerTest, StopRollsAndLooksAround)
{
  auto vesk = standing();
  vesk.enter(VeskStateId::Stop, {{Action::Roll}});
  auto info = vesk.landCollisionInfo();
  AbstractStateHandler::create(VeskStateId::Stop, vesk)->handleInput(info);
  // Roll switches at once to ROLL_BEGIN at its first frame plus 2 and makes RollForward current
  // while the goal stays Stop.
  ASSERT_EQ(vesk.animations.size(), 1u);
  EXPECT_EQ(vesk.animations[0].first, AnimationId::ROLL_BEGIN);
  EXPECT_EQ(vesk.animations[0].second, firstFrameOf(AnimationId::ROLL_BEGIN) + 2_frame);
  EXPECT_EQ(vesk.current(), VeskStateId::RollForward);
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);

  // Free look with Forward tilts the head up and does not walk; 21 more ticks stop at -42 degrees.
  vesk.enter(VeskStateId::Stop, {{Action::FreeLook, Action::Forward, Action::Right}});
  // A new handler is made on each tick. Head yaw grows by 0x16C0000 on every one of the 22 ticks,
  // so the expected y is 22 times that step. Forward and Right neither walk nor turn while free
  // look is held.
  for(int i = 0; i < 22; ++i)
    AbstractStateHandler::create(VeskStateId::Stop, vesk)->handleInput(info);
  EXPECT_EQ(vesk.cameraMode, CameraMode::FreeLook);
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
  EXPECT_EQ(vesk.members.headRotation.x, core::Angle{static_cast<int32_t>(0xE2230000u)});
  EXPECT_EQ(vesk.members.headRotation.y, core::Angle{22 * 0x16C0000});
  // The torso pitch follows the head pitch exactly.
  EXPECT_EQ(vesk.members.torsoRotation.x, vesk.members.headRotation.x);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{0});

  // Releasing free look returns the camera to chase, but only from free look.
  vesk.enter(VeskStateId::Stop);
  AbstractStateHandler::create(VeskStateId::Stop, vesk)->handleInput(info);
  EXPECT_EQ(vesk.cameraMode, CameraMode::Chase);
  vesk.cameraMode = CameraMode::Combat;
  AbstractStateHandler::create(VeskStateId::Stop, vesk)->handleInput(info);
  EXPECT_EQ(vesk.cameraMode, CameraMode::Combat);
}

TEST(StateHandlerTest, WallAndCeilingReactions)
{
  auto vesk = standing();
  const auto handler = AbstractStateHandler::create(VeskStateId::WalkForward, vesk);
  CollisionInfo info;
  info.shift = at(5, 6, 7);
  info.collisionType = CollisionType::Top;
  // A Top collision is not a wall reaction: the shift is neither applied nor cleared and the
  // player stays put.
  EXPECT_FALSE(handler->checkWallCollision(info));
  EXPECT_EQ(info.shift, at(5, 6, 7));
  EXPECT_EQ(vesk.getState().location.position, at(2560, 0, 2560));

  // A Left collision moves the player by the shift (5, 6, 7), clears it, turns yaw by 0x38E0000
  // and still returns false.
  info.collisionType = CollisionType::Left;
  EXPECT_FALSE(handler->checkWallCollision(info));
  EXPECT_EQ(vesk.getState().location.position, at(2565, 6, 2567));
  EXPECT_EQ(info.shift, at(0, 0, 0));
  EXPECT_EQ(vesk.getState().rotation.y, core::Angle{0x38E0000});

  // TopFront returns true, sets the goal to Stop and drops the speed of 30 to 0.
  vesk.getState().speed = core::Speed{30};
  info.collisionType = CollisionType::TopFront;
  EXPECT_TRUE(handler->checkWallCollision(info));
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
  EXPECT_EQ(vesk.getState().speed, core::Speed{0});

  // With a Clamp collision the player goes back to initialPosition and STAY_SOLID plays with Stop
  // current.
  info.collisionType = CollisionType::Clamp;
  info.initialPosition = at(1, 2, 3);
  EXPECT_TRUE(handler->stopIfCeilingBlocked(info));
  EXPECT_EQ(vesk.getState().location.position, at(1, 2, 3));
  EXPECT_EQ(vesk.animations.back().first, AnimationId::STAY_SOLID);
  EXPECT_EQ(vesk.current(), VeskStateId::Stop);
}

TEST(StateHandlerTest, ClimbHeights)
{
  struct Case
  {
    int32_t f;
    bool climbs;
    AnimationId animation;
    VeskStateId current, goal;
    int32_t dy, fallSpeedOverride;
  };
  // Edges from -384 to -640 give a two-click climb and -641 to -896 a three-click climb. From -897
  // to -1920 the player jumps up, and outside those ranges nothing happens. The two-click dy is
  // the edge plus 512 (-384 → 128, -640 → -128) and the three-click dy is the edge plus 768 (-641
  // → 127, -896 → -128). Only the jump-up cases set a negative fall speed override, and it is
  // larger for the higher edge.
  const Case cases[] = {
    {-383, false, {}, VeskStateId::Stop, VeskStateId::Stop, 0, 0},
    {-384, true, AnimationId::CLIMB_2CLICK, VeskStateId::Climbing, VeskStateId::Stop, 128, 0},
    {-640, true, AnimationId::CLIMB_2CLICK, VeskStateId::Climbing, VeskStateId::Stop, -128, 0},
    {-641, true, AnimationId::CLIMB_3CLICK, VeskStateId::Climbing, VeskStateId::Stop, 127, 0},
    {-896, true, AnimationId::CLIMB_3CLICK, VeskStateId::Climbing, VeskStateId::Stop, -128, 0},
    {-897, true, AnimationId::STAY_SOLID, VeskStateId::Stop, VeskStateId::JumpUp, 0, -37},
    {-1920, true, AnimationId::STAY_SOLID, VeskStateId::Stop, VeskStateId::JumpUp, 0, -118},
    {-1921, false, {}, VeskStateId::Stop, VeskStateId::Stop, 0, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.f);
    auto vesk = standing();
    // Action held and yaw at 20 degrees; a successful climb snaps yaw to 0.
    vesk.enter(VeskStateId::Stop, {{Action::Action}});
    vesk.getState().rotation.y = 20_deg;
    auto info = wallAhead(c.f);
    EXPECT_EQ(AbstractStateHandler::create(VeskStateId::Stop, vesk)->tryClimb(info), c.climbs);
    EXPECT_EQ(vesk.current(), c.current);
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.members.fallSpeedOverride, core::Speed{c.fallSpeedOverride});
    // A refused climb must leave the animations, position and yaw untouched.
    if(!c.climbs)
    {
      EXPECT_TRUE(vesk.animations.empty());
      EXPECT_EQ(vesk.getState().location.position, at(2560, 0, 2560));
      EXPECT_EQ(vesk.getState().rotation.y, 20_deg);
      continue;
    }
    ASSERT_EQ(vesk.animations.size(), 1u);
    EXPECT_EQ(vesk.animations[0].first, c.animation);
    EXPECT_EQ(vesk.getState().location.position, at(2560, c.dy, 2560 - 7));
    EXPECT_EQ(vesk.getState().rotation.y, 0_deg);
    // Only the jump-up case runs the animation commands, and it leaves the hands free instead of
    // Grabbing.
    EXPECT_EQ(vesk.animCommandRuns, c.animation == AnimationId::STAY_SOLID ? 1 : 0);
    EXPECT_EQ(vesk.members.handStatus,
      c.animation == AnimationId::STAY_SOLID ? objects::HandStatus::None : objects::HandStatus::Grabbing);
  }
}

TEST(StateHandlerTest, ClimbNeedsFreeHandsActionALevelEdgeAndAnAxis)
{
  struct Case
  {
    const char* name;
    objects::HandStatus hands;
    bool action;
    int32_t rightFloor;
    int32_t yaw;
    int32_t frontCeiling;
  };
  // Each case breaks one condition on an otherwise climbable -500 edge: combat hands, no Action,
  // frontRight 60 lower, a yaw off the axis, or a ceiling at -499 that leaves 1 unit above the
  // edge.
  const Case cases[] = {
    {"weapon drawn", objects::HandStatus::Combat, true, -500, 0, -32000},
    {"no Action", objects::HandStatus::None, false, -500, 0, -32000},
    {"uneven edge", objects::HandStatus::None, true, -560, 0, -32000},
    {"off the axis", objects::HandStatus::None, true, -500, 0x15550000, -32000},
    {"too little room above", objects::HandStatus::None, true, -500, 0, -499},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto vesk = standing();
    vesk.enter(VeskStateId::Stop,
      c.action ? testsupport::testworld::InputTick{{Action::Action}} : testsupport::testworld::InputTick{});
    vesk.members.handStatus = c.hands;
    vesk.getState().rotation.y = core::Angle{c.yaw};
    auto info = wallAhead(-500);
    info.frontRight.floor.height = core::Length{c.rightFloor};
    info.front.ceiling.height = core::Length{c.frontCeiling};
    EXPECT_FALSE(AbstractStateHandler::create(VeskStateId::Stop, vesk)->tryClimb(info));
    EXPECT_TRUE(vesk.animations.empty());
  }
}

TEST(StateHandlerTest, SlideDirectionFromTheSlant)
{
  struct Case
  {
    int8_t sx, sz;
    int32_t yaw;
    bool slides;
    VeskStateId state;
    int32_t slideAngle, newYaw;
  };
  // The slide angle points along the slant: sx 3 gives -Deg90, sx -3 gives Deg90, sz 3 gives
  // Deg180 and sz -3 gives 0. (2, -2) does not slide while (1, -3) does. Facing within 90 degrees
  // of the slide angle gives SlideForward with yaw set to it; otherwise SlideBackward with yaw set
  // half a turn away.
  const Case cases[] = {
    {2, -2, 0, false, VeskStateId::Stop, 0, 0}, {3, 3, -Deg90, true, VeskStateId::SlideForward, -Deg90, -Deg90},
    {-3, 0, 0, true, VeskStateId::SlideForward, Deg90, Deg90}, {1, -3, 0, true, VeskStateId::SlideForward, 0, 0},
    {0, 3, 0, true, VeskStateId::SlideBackward, Deg180, 0},
    {3, 0, Deg90, true, VeskStateId::SlideBackward, -Deg90, Deg90},
    {3, 0, 0, true, VeskStateId::SlideForward, -Deg90, -Deg90}, // exactly 90 degrees off still slides forward
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << int{c.sx} << ", " << int{c.sz} << " facing " << c.yaw);
    auto vesk = standing();
    vesk.enter(VeskStateId::Stop);
    vesk.getState().rotation.y = core::Angle{c.yaw};
    CollisionInfo info;
    info.floorSlantX = c.sx;
    info.floorSlantZ = c.sz;
    info.shift = at(1, 0, 0);
    EXPECT_EQ(AbstractStateHandler::create(VeskStateId::Stop, vesk)->tryStartSlide(info), c.slides);
    EXPECT_EQ(vesk.current(), c.state);
    EXPECT_EQ(vesk.members.currentSlideAngle, core::Angle{c.slideAngle});
    EXPECT_EQ(vesk.getState().rotation.y, core::Angle{c.newYaw});
    // The shift (1, 0, 0) moves x only when tryStartSlide returns true.
    EXPECT_EQ(vesk.getState().location.position.x, core::Length{c.slides ? 2561 : 2560});
  }

  // Already sliding the same way: no restart, but the shift still applies.
  auto vesk = standing();
  vesk.enter(VeskStateId::SlideForward);
  // The slant (3, 0) yields -Deg90, so this matches the current slide and no animation is started.
  vesk.members.currentSlideAngle = core::Angle{-Deg90};
  CollisionInfo info;
  info.floorSlantX = 3;
  info.shift = at(1, 0, 0);
  EXPECT_TRUE(AbstractStateHandler::create(VeskStateId::Stop, vesk)->tryStartSlide(info));
  EXPECT_TRUE(vesk.animations.empty());
  EXPECT_EQ(vesk.getState().location.position.x, 2561_len);
}

TEST(StateHandlerTest, LandingDamage)
{
  // Fall speed 140 costs nothing, 147 takes 250 of 1000 health, and 154 leaves exactly 0. At 155
  // health drops to -16384. applyLandingDamage returns true once health is 0 or less.
  for(const auto& [fallspeed, health] : {std::pair{140, 1000}, {147, 750}, {154, 0}, {155, -16384}})
  {
    SCOPED_TRACE(fallspeed);
    auto record = flatRoom();
    // The landing sector is raised to 256 so the test can see floor being read back from the room.
    world::testing::sectorRecord(record, 2, 2).floorHeight = 256_len;
    StubVesk vesk{{record}, at(2560, 256, 2560)};
    vesk.getState().fallspeed = core::Speed{fallspeed};
    EXPECT_EQ(AbstractStateHandler::create(VeskStateId::Stop, vesk)->applyLandingDamage(), health <= 0);
    EXPECT_EQ(vesk.getState().health, core::Health{health});
    EXPECT_EQ(vesk.getState().floor, 256_len);
    // Exactly one command sequence runs per landing, with its flag false.
    ASSERT_EQ(vesk.commandSequences.size(), 1u);
    EXPECT_EQ(vesk.commandSequences[0].second, false);
  }
}

TEST(StateHandlerTest, AirborneBounces)
{
  struct Case
  {
    const char* name;
    bool jumping;
    CollisionType type;
    int32_t fallspeed;
    int32_t speed, newFallspeed, movementAngle;
    VeskStateId current;
    Vec position;
  };
  // facing +x (rotation) while the jump moves along +z (facing angle); shift (1, 2, 3)
  const Case cases[] = {
    {"jump into a wall", true, CollisionType::Front, -5, 10, 1, Deg180, VeskStateId::FreeFall, at(2561, 2, 2563)},
    {"fall into a wall", false, CollisionType::Front, -5, 40, -5, 0, VeskStateId::JumpForward, at(2561, 2, 2563)},
    {"jump under a ceiling", true, CollisionType::Top, -5, 40, 1, 0, VeskStateId::JumpForward, at(2561, 2, 2563)},
    {"jump clamped", true, CollisionType::Clamp, 0, 0, 16, 0, VeskStateId::JumpForward, at(2561, 2, 2663)},
    {"fall clamped", false, CollisionType::Clamp, 0, 0, 0, 0, VeskStateId::JumpForward, at(2661, 2, 2563)},
  };
  // A jump into a front wall smashes: speed 40 becomes 10, fall speed 1 and movement angle Deg180,
  // in FreeFall. A fall into a wall keeps fall speed -5 and JumpForward, and a ceiling sets fall
  // speed 1. Clamp zeroes the speed and clears the floor height. It also moves 100 further along
  // +z for a jump and along +x for a fall.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto vesk = standing();
    vesk.enter(VeskStateId::JumpForward);
    vesk.getState().rotation.y = core::Angle{Deg90};
    vesk.getState().speed = core::Speed{40};
    vesk.getState().fallspeed = core::Speed{c.fallspeed};
    CollisionInfo info;
    info.collisionType = c.type;
    info.shift = at(1, 2, 3);
    info.mid.floor.height = 50_len;
    const auto handler = AbstractStateHandler::create(VeskStateId::Stop, vesk);
    if(c.jumping)
      handler->reactToJumpCollision(info);
    else
      handler->reactToFallCollision(info);
    EXPECT_EQ(vesk.getState().speed, core::Speed{c.speed});
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{c.newFallspeed});
    EXPECT_EQ(vesk.members.movementAngle, core::Angle{c.movementAngle});
    EXPECT_EQ(vesk.current(), c.current);
    EXPECT_EQ(vesk.getState().location.position, c.position);
    EXPECT_EQ(info.mid.floor.height, c.type == CollisionType::Clamp ? 0_len : 50_len);
    if(c.current == VeskStateId::FreeFall)
    {
      EXPECT_EQ(vesk.animations.back(),
        std::pair(AnimationId::SMASH_JUMP, std::optional{firstFrameOf(AnimationId::SMASH_JUMP) + 1_frame}));
    }
  }
}

TEST(StateHandlerTest, GrabbingAnEdgeNeedsItToPassThisTick)
{
  struct Case
  {
    int32_t d;
    int32_t fallspeed;
    bool grabs;
  };
  // d: the edge's height below the top of the box (the player's box top is 762 above its feet at y 0)
  const Case cases[] = {{-30, 20, false}, {-30, 30, true}, {30, 0, false}, {30, -40, true}, {0, 0, true}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.d << " falling " << c.fallspeed);
    auto vesk = standing();
    vesk.enter(VeskStateId::Reach, {{Action::Action}});
    vesk.getState().fallspeed = core::Speed{c.fallspeed};
    vesk.getState().falling = true;
    auto info = wallAhead(-762 + c.d);
    info.front.ceiling.height = 0_len;
    info.mid.ceiling.height = -384_len;
    info.mid.floor.height = 200_len;
    EXPECT_EQ(AbstractStateHandler::create(VeskStateId::Stop, vesk)->tryGrabEdge(info), c.grabs);
    if(!c.grabs)
    {
      EXPECT_TRUE(vesk.animations.empty());
      continue;
    }
    // the floor 256 ahead is level with the feet: not open below
    EXPECT_EQ(vesk.animations.back().first, AnimationId::HANG_IDLE);
    EXPECT_EQ(vesk.current(), VeskStateId::Hang);
    // y becomes d and the shift pulls z 7 toward the wall; falling stops, fall speed is cleared
    // and the hands grab.
    EXPECT_EQ(vesk.getState().location.position, at(2560, c.d, 2560 - 7));
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{0});
    EXPECT_FALSE(vesk.getState().falling);
    EXPECT_EQ(vesk.members.handStatus, objects::HandStatus::Grabbing);
  }
}

TEST(StateHandlerTest, LettingGoOfAnEdgeDrops)
{
  auto vesk = standing();
  vesk.enter(VeskStateId::Hang);
  vesk.members.handStatus = objects::HandStatus::Grabbing;
  auto info = vesk.landCollisionInfo();
  // With no Action held the player lets go: TRY_HANG_VERTICAL plays at its first frame plus 9,
  // JumpUp becomes both current and goal, and the hands come free with speed 2 and fall speed 1.
  AbstractStateHandler::create(VeskStateId::Stop, vesk)->commonHangCollision(info);
  EXPECT_EQ(vesk.animations.back(),
    std::pair(AnimationId::TRY_HANG_VERTICAL, std::optional{firstFrameOf(AnimationId::TRY_HANG_VERTICAL) + 9_frame}));
  EXPECT_EQ(vesk.current(), VeskStateId::JumpUp);
  EXPECT_EQ(vesk.goal(), VeskStateId::JumpUp);
  EXPECT_EQ(vesk.members.handStatus, objects::HandStatus::None);
  EXPECT_EQ(vesk.getState().speed, core::Speed{2});
  EXPECT_EQ(vesk.getState().fallspeed, core::Speed{1});
  EXPECT_TRUE(vesk.getState().falling);
  // moved 2 toward the wall, then the box top (762 up) to the front floor (level with the feet) plus 2
  EXPECT_EQ(vesk.getState().location.position, at(2560, 764, 2562));
}

TEST(StateHandlerTest, FloorHeightAhead)
{
  auto record = flatRoom();
  world::testing::sectorRecord(record, 2, 3).floorHeight = 300_len;
  StubVesk vesk{{record}, at(2560, 100, 2560)};
  const auto handler = AbstractStateHandler::create(VeskStateId::Stop, vesk);
  // 1024 ahead at 0 degrees reaches sector (2, 3), whose floor 300 is 200 below y 100. 100 ahead
  // stays on the flat floor at 0, which gives -100.
  EXPECT_EQ(handler->getFloorHeightAhead(0_deg, 1024_len), 200_len);
  EXPECT_EQ(handler->getFloorHeightAhead(0_deg, 100_len), -100_len);
}
