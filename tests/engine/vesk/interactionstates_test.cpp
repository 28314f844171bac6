/*
 * Exercises the handlers for pushing and grabbing blocks, picking up, switches, key and puzzle
 * slots, the deaths and climbing out of water, in a flat room. Each check builds a fresh StubVesk,
 * enters a state with chosen held actions, creates the handler through
 * AbstractStateHandler::create and calls handleInput or handleCollision once on a CollisionInfo.
 * It then reads the camera fields, policy mask, goal, position and health back from the StubVesk
 * and the record. allPolicies and Restricted give the before and after values of the policy mask.
 */
#include "engine/vesk/abstractstatehandler.h"
#include "vesktesting.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::vesk;
using namespace engine::vesk::testing;
using namespace core::literals;
using hid::Action;
using PolicyFlags = engine::CollisionInfo::PolicyFlags;

namespace
{
// Reinterprets the bits of an unsigned literal as a signed angle so that tables can give angles in
// hex; values from 0x80000000 up become negative.
core::Angle raw(uint32_t value)
{
  return core::Angle{static_cast<int32_t>(value)};
}

// A fresh land record with every policy set, as a slide or a lava test might have left them.
CollisionInfo allPolicies(const StubVesk& vesk)
{
  // Starts from the ordinary land record so that only the policy mask differs from what the
  // handlers normally get.
  auto info = vesk.landCollisionInfo();
  // 0x1F sets the five low bits, so a handler that clears some of them shows up as a smaller mask
  // and one that leaves them shows 0x1F unchanged.
  info.policyFlags = 0x1F;
  return info;
}

// The mask a restricting handler leaves behind: of 0x1F only the three low bits survive, so the
// top two were cleared.
constexpr uint8_t Restricted = 0x07;
} // namespace

TEST(InteractionStatesTest, CameraValues)
{
  // An empty optional in a camera field means the handler must leave that field unset on the
  // StubVesk.
  struct Case
  {
    VeskStateId state;
    std::optional<CameraModifier> modifier;
    std::optional<core::Angle> orbitX;
    std::optional<core::Angle> orbitY;
    std::optional<core::Length> distance;
    uint8_t policies;
  };
  const auto down25 = raw(0xEE390000);
  const Case cases[] = {
    {VeskStateId::PushablePush, CameraModifier::FollowCenter, down25, raw(0x18E30000), std::nullopt, Restricted},
    {VeskStateId::PushablePull, CameraModifier::FollowCenter, down25, raw(0x18E30000), std::nullopt, Restricted},
    // holding the block sets only the orbit's yaw
    {VeskStateId::PushableGrab, std::nullopt, std::nullopt, raw(0x35550000), std::nullopt, Restricted},
    {VeskStateId::PickUp, std::nullopt, raw(0xF5560000), raw(0xA38F0000), 1024_len, Restricted},
    {VeskStateId::SwitchDown, std::nullopt, down25, raw(0x38E30000), 1024_len, Restricted},
    {VeskStateId::SwitchUp, std::nullopt, down25, raw(0x38E30000), 1024_len, Restricted},
    {VeskStateId::InsertKey, std::nullopt, down25, raw(0xC71D0000), 1024_len, Restricted},
    {VeskStateId::InsertPuzzle, std::nullopt, down25, raw(0xC71D0000), 1024_len, Restricted},
    {VeskStateId::Death, std::nullopt, std::nullopt, std::nullopt, std::nullopt, Restricted},
    {VeskStateId::OnWaterExit, CameraModifier::FollowCenter, std::nullopt, std::nullopt, std::nullopt, Restricted},
    // crushed by a boulder: the policies stay as they are
    {VeskStateId::BoulderDeath, CameraModifier::FollowCenter, std::nullopt, std::nullopt, std::nullopt, 0x1F},
  };
  // Each case gets its own StubVesk, so a camera field set by one handler cannot carry over into
  // the next case.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.state));
    StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
    vesk.enter(c.state, {{Action::Action}});
    auto info = allPolicies(vesk);
    AbstractStateHandler::create(c.state, vesk)->handleInput(info);
    EXPECT_EQ(vesk.cameraModifier, c.modifier);
    EXPECT_EQ(vesk.cameraRotationX, c.orbitX);
    EXPECT_EQ(vesk.cameraRotationY, c.orbitY);
    EXPECT_EQ(vesk.cameraDistance, c.distance);
    EXPECT_EQ(info.policyFlags, c.policies);
    // Only BoulderDeath sets an eye rotation; here only its presence is checked, and the exact
    // value is checked below.
    EXPECT_EQ(vesk.cameraEyeRotation.has_value(), c.state == VeskStateId::BoulderDeath);
    EXPECT_EQ(vesk.goal(), c.state) << "no state changes while Action is held";
  }

  // A separate run on the plain land record, so the eye rotation can be compared with its exact
  // value.
  StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
  vesk.enter(VeskStateId::BoulderDeath);
  auto info = vesk.landCollisionInfo();
  AbstractStateHandler::create(VeskStateId::BoulderDeath, vesk)->handleInput(info);
  EXPECT_EQ(vesk.cameraEyeRotation, (core::QXRotationXY{raw(0xEE390000), raw(0x78E30000)}));
}

// With Action held the grab keeps its goal; once input.apply({}) releases every key the next
// handler call sets the goal to Stop. The same record is reused for both calls.
TEST(InteractionStatesTest, LettingGoOfTheBlock)
{
  StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
  vesk.enter(VeskStateId::PushableGrab, {{Action::Action}});
  auto info = vesk.landCollisionInfo();
  AbstractStateHandler::create(VeskStateId::PushableGrab, vesk)->handleInput(info);
  EXPECT_EQ(vesk.goal(), VeskStateId::PushableGrab);
  vesk.input.apply({});
  AbstractStateHandler::create(VeskStateId::PushableGrab, vesk)->handleInput(info);
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
}

TEST(InteractionStatesTest, HeldInPlaceOnTheFloor)
{
  // the player 100 above a floor at 0, heading 30 degrees; the plain probe sets up the record and places nothing
  for(const auto state : {VeskStateId::PushablePush, VeskStateId::PickUp, VeskStateId::SwitchUp, VeskStateId::UseMidas,
        VeskStateId::MidasDeath, VeskStateId::OnWaterExit})
  {
    SCOPED_TRACE(static_cast<int>(state));
    StubVesk vesk{{flatRoom()}, at(2560, -100, 2560)};
    vesk.enter(state);
    vesk.getState().rotation.y = 30_deg;
    auto info = vesk.landCollisionInfo();
    AbstractStateHandler::create(state, vesk)->handleCollision(info);
    EXPECT_EQ(info.facingAngle, 30_deg);
    EXPECT_EQ(vesk.members.movementAngle, 30_deg);
    EXPECT_EQ(info.badNegativeDistance, -384_len);
    EXPECT_EQ(info.badPositiveDistance, 384_len);
    EXPECT_EQ(info.badCeilingDistance, 0_len);
    EXPECT_TRUE(info.hasPolicy(PolicyFlags::SlopesAreWalls));
    EXPECT_TRUE(info.hasPolicy(PolicyFlags::SlopesArePits));
    EXPECT_EQ(info.mid.floor.height, 100_len);
    // The position is unchanged, so the handler only probes and does not snap the body down onto
    // the floor.
    EXPECT_EQ(vesk.getState().location.position, at(2560, -100, 2560));
  }
}

// Health and air are reset on every tick to show that the handler forces them back each time. The
// shift and the floor distance move the body by them each tick: tick 0 ends at (2567, -60), tick 1
// at (2574, -20), tick 2 at (2581, 20).
TEST(InteractionStatesTest, DeathKeepsTheBodyDeadOnTheFloor)
{
  StubVesk vesk{{flatRoom()}, at(2560, -100, 2560)};
  vesk.enter(VeskStateId::Death);
  auto& s = vesk.getState();
  for(int tick = 0; tick < 3; ++tick)
  {
    s.health = core::Health{300 + tick};
    vesk.members.air = core::Frame{1800};
    auto info = vesk.landCollisionInfo();
    // an object pushed the player this tick and probed the floor 40 below
    info.shift = at(7, 0, 0);
    info.mid.floor.height = 40_len;
    AbstractStateHandler::create(VeskStateId::Death, vesk)->handleCollision(info);
    EXPECT_EQ(s.health, objects::ObjectState::InstantDeath);
    EXPECT_EQ(vesk.members.air, core::Frame{-1});
    EXPECT_EQ(info.collisionRadius, 400_len);
    EXPECT_EQ(s.location.position, at(2560 + 7 * (tick + 1), -100 + 40 * (tick + 1), 2560));
    // then probed where it lies
    EXPECT_EQ(info.mid.floor.height, core::Length{100 - 40 * (tick + 1)});
  }
}

// BoulderDeath neither applies the shift nor probes: the position, the shift and the floor height
// of the fresh record all come back as they were.
TEST(InteractionStatesTest, BoulderDeathLeavesTheBodyWhereItIs)
{
  StubVesk vesk{{flatRoom()}, at(2560, -300, 2560)};
  vesk.enter(VeskStateId::BoulderDeath);
  auto info = vesk.landCollisionInfo();
  info.shift = at(5, 5, 5);
  AbstractStateHandler::create(VeskStateId::BoulderDeath, vesk)->handleCollision(info);
  EXPECT_EQ(vesk.getState().location.position, at(2560, -300, 2560));
  EXPECT_EQ(info.shift, at(5, 5, 5));
  EXPECT_EQ(info.mid.floor.height, 0_len);
}

TEST(InteractionStatesTest, MidasDeathWithoutTheGoldModel)
{
  // the stand-in has no skeleton: touching it throws
  StubVesk vesk{{flatRoom()}, at(2560, 0, 2560)};
  // handleInput must clear falling, restrict the policies to the Restricted mask, add no sparkles
  // and leave health at 1000.
  vesk.enter(VeskStateId::MidasDeath);
  vesk.getState().falling = true;
  auto info = allPolicies(vesk);
  AbstractStateHandler::create(VeskStateId::MidasDeath, vesk)->handleInput(info);
  EXPECT_FALSE(vesk.getState().falling);
  EXPECT_EQ(info.policyFlags, Restricted);
  EXPECT_TRUE(vesk.sparkles.empty());
  EXPECT_EQ(vesk.getState().health, core::Health{1000});
}
