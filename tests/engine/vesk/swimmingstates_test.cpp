/*
 * Drives the underwater and surface swimming handlers in a pool built by the fixture's swimmer(),
 * which replaces the one StubVesk it owns on each call. input() applies one InputTick and runs
 * handleInput for whatever state is current, on an underwater-style record. The collision checks
 * build underwaterInfo or surfaceInfo themselves and call handleCollision directly. edgeAhead
 * reshapes one column of sectors into a ledge or a wall ahead of the swimmer. Together the checks
 * cover speeds, steering, the dive counter, drowning, the float-up after death, collision
 * responses and climbing out.
 */
#include "engine/vesk/abstractstatehandler.h"
#include "vesktesting.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace engine;
using namespace engine::vesk;
using namespace engine::vesk::testing;
using namespace core::literals;
using hid::Action;
using testsupport::testworld::InputTick;

namespace
{
using CollisionType = CollisionInfo::CollisionType;

// Deg2 is the per-tick turn step used in most of the steering checks below; several expected
// angles are small multiples of it.
constexpr core::Angle Deg2{0x16C0000};
constexpr core::Angle Deg90{0x40000000};

core::Angle raw(uint32_t value)
{
  // Reinterprets unsigned bits as a signed angle, so hex values from 0x80000000 up become negative
  // turns.
  return core::Angle{static_cast<int32_t>(value)};
}

// A fresh collision record of the underwater update.
CollisionInfo underwaterInfo(const StubVesk& vesk)
{
  // A record without the land defaults: radius 300, a step limit of -400, any drop allowed below
  // and 400 of ceiling room. initialPosition is the point to which the collision handlers put the
  // swimmer back at walls and clamps.
  CollisionInfo info;
  // getState() is reached through a non-const reference, so the const is cast away here only in
  // order to read the position.
  info.initialPosition = const_cast<StubVesk&>(vesk).getState().location.position;
  info.collisionRadius = 300_len;
  info.badNegativeDistance = -400_len;
  info.badPositiveDistance = AnyDrop;
  info.badCeilingDistance = 400_len;
  return info;
}

// A fresh collision record of the surface update.
CollisionInfo surfaceInfo(const StubVesk& vesk)
{
  // The surface record is tighter than the underwater one, with a radius and limits of 100.
  CollisionInfo info;
  info.initialPosition = const_cast<StubVesk&>(vesk).getState().location.position;
  info.collisionRadius = 100_len;
  info.badNegativeDistance = -100_len;
  info.badPositiveDistance = AnyDrop;
  info.badCeilingDistance = 100_len;
  return info;
}

// Creates the handler for the current state on each call, so a state change made on one tick takes
// effect on the next. Surface states get the underwater record here too.
void input(StubVesk& vesk, const InputTick& tick = {})
{
  auto info = underwaterInfo(vesk);
  vesk.input.apply(tick);
  AbstractStateHandler::create(vesk.current(), vesk)->handleInput(info);
}

// The sector (5, dz) ahead of the swimmer at x 5030 is an edge with that floor.
std::function<void(loader::file::Room&)> edgeAhead(int32_t floor, int32_t floorAtZ3 = INT32_MIN)
{
  // The lambda captures by value because it runs later, inside swimmer(), after edgeAhead has
  // returned.
  return [=](loader::file::Room& record)
  {
    // All five sectors of column 5 get the floor, so the edge lies ahead of the swimmer at any z
    // in the pool.
    for(int dz = 0; dz < 5; ++dz)
      world::testing::sectorRecord(record, 5, dz).floorHeight = core::Length{floor};
    // INT32_MIN means that no separate floor was given; otherwise sector (5, 3) alone differs, so
    // its front-left probe sees another height.
    if(floorAtZ3 != INT32_MIN)
      world::testing::sectorRecord(record, 5, 3).floorHeight = core::Length{floorAtZ3};
  };
}
} // namespace

class SwimmingStatesTest : public ::testing::Test
{
protected:
  // A pool of 8 x 5 sectors at the origin, its bottom at 2048 and its ceiling at -2048: the swimmer at the
  // surface at 0 floats at y 1 (or deeper), facing +x. Replaces the previous swimmer.
  StubVesk& swimmer(VeskStateId id, int32_t x = 5030, int32_t y = 1, int32_t z = 2560,
    const std::function<void(loader::file::Room&)>& shape = {})
  {
    // The shape callback edits this record before the StubVesk is built from it, so the changes
    // are in place by the time any handler runs.
    auto record = world::testing::roomRecord(0, 0, 8, 5, 2048);
    if(shape)
      shape(record);
    // one scripted input at a time: the previous swimmer goes
    m_swimmer.reset();
    // A reference returned by an earlier call dangles from here on, so each test uses its previous
    // swimmer only up to the next call.
    m_swimmer = std::make_unique<StubVesk>(std::vector{record}, at(x, y, z));
    auto& vesk = *m_swimmer;
    vesk.enter(id);
    vesk.getState().rotation.y = Deg90;
    // Surface states start Swimming and all others Diving, so the handlers see an underwater state
    // that matches the state they are in.
    const bool atSurface = id == VeskStateId::OnWaterStop || id == VeskStateId::OnWaterForward ||
                           id == VeskStateId::OnWaterBackward || id == VeskStateId::OnWaterLeft ||
                           id == VeskStateId::OnWaterRight;
    vesk.members.underwaterState = atSurface ? objects::UnderwaterState::Swimming : objects::UnderwaterState::Diving;
    // The water surface sits at 0, so y 1 is just below it.
    vesk.waterSurface = 0_len;
    return vesk;
  }

private:
  std::unique_ptr<StubVesk> m_swimmer;
};

TEST_F(SwimmingStatesTest, UnderwaterSpeeds)
{
  auto& vesk = swimmer(VeskStateId::UnderwaterForward, 2560, 1000);
  auto& speed = vesk.getState().fallspeed;
  // Jump adds 8 to the speed per tick up to 200: tick 25 reaches 200 and tick 26 stays there. The
  // goal stays UnderwaterForward until Jump is released.
  for(int tick = 1; tick <= 26; ++tick)
  {
    input(vesk, {{Action::Jump}});
    ASSERT_EQ(speed, core::Speed{std::min(8 * tick, 200)}) << tick;
    EXPECT_EQ(vesk.goal(), VeskStateId::UnderwaterForward);
  }
  input(vesk);
  EXPECT_EQ(vesk.goal(), VeskStateId::UnderwaterInertia);

  // gliding on loses 6 per tick and stops once at 133 or less
  vesk.enter(VeskStateId::UnderwaterInertia);
  // Inertia sheds 6 per tick: tick 11 leaves 134 and keeps gliding, and tick 12 leaves 128, which
  // is at most 133, so the goal becomes UnderwaterStop.
  speed = core::Speed{200};
  for(int tick = 1; tick <= 12; ++tick)
  {
    input(vesk);
    ASSERT_EQ(speed, core::Speed{200 - 6 * tick});
    EXPECT_EQ(vesk.goal(), tick < 12 ? VeskStateId::UnderwaterInertia : VeskStateId::UnderwaterStop) << tick;
  }
  vesk.enter(VeskStateId::UnderwaterInertia);
  // The speed is still 128 from the loop, so holding Jump cannot keep the glide going.
  input(vesk, {{Action::Jump}});
  EXPECT_EQ(vesk.goal(), VeskStateId::UnderwaterStop) << "too slow even with Jump held";

  vesk.enter(VeskStateId::UnderwaterStop);
  speed = core::Speed{4};
  // From a standstill Jump starts the stroke; the leftover 4 is braked down to 0 and not below.
  input(vesk, {{Action::Jump}});
  EXPECT_EQ(speed, core::Speed{0});
  EXPECT_EQ(vesk.goal(), VeskStateId::UnderwaterForward);
}

TEST_F(SwimmingStatesTest, UnderwaterSteeringAndDiving)
{
  struct Case
  {
    VeskStateId state;
    std::vector<Action> held;
    core::QXRotation delta;
  };
  // Forward pitches down by Deg2 and Backward up by Deg2. Turning in Stop or Forward moves the yaw
  // and rolls as well, the yaw by twice the roll. Inertia only pitches, Diving pitches by its own
  // step and ignores Backward.
  const Case cases[] = {
    {VeskStateId::UnderwaterStop, {Action::Forward, Action::Right}, {-Deg2, raw(0x4440000), raw(0x2220000)}},
    {VeskStateId::UnderwaterForward, {Action::Backward, Action::Left}, {Deg2, raw(0xFBBC0000), raw(0xFDDE0000)}},
    {VeskStateId::UnderwaterInertia, {Action::Forward}, {-Deg2, 0_deg, 0_deg}},
    {VeskStateId::UnderwaterDiving, {Action::Forward, Action::Right}, {raw(0xFF4A0000), 0_deg, 0_deg}},
    {VeskStateId::UnderwaterDiving, {Action::Backward}, {}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.state));
    auto& vesk = swimmer(c.state, 2560, 1000);
    const auto before = vesk.getState().rotation;
    input(vesk, {c.held});
    const auto& after = vesk.getState().rotation;
    EXPECT_EQ(after.x - before.x, c.delta.x);
    EXPECT_EQ(after.y - before.y, c.delta.y);
    EXPECT_EQ(after.z - before.z, c.delta.z);
  }
}

TEST_F(SwimmingStatesTest, DeadSwimmersDrown)
{
  const VeskStateId drowning[] = {VeskStateId::UnderwaterStop, VeskStateId::UnderwaterForward,
    VeskStateId::UnderwaterInertia, VeskStateId::OnWaterStop, VeskStateId::OnWaterForward, VeskStateId::OnWaterBackward,
    VeskStateId::OnWaterLeft, VeskStateId::OnWaterRight};
  for(const auto id : drowning)
  {
    SCOPED_TRACE(static_cast<int>(id));
    // The default swimmer is at y 1, just under the surface, for surface and underwater states
    // alike.
    auto& vesk = swimmer(id);
    vesk.getState().health = core::Health{0};
    const auto rotation = vesk.getState().rotation;
    input(vesk, {{Action::Forward, Action::Left, Action::Jump}});
    EXPECT_EQ(vesk.goal(), VeskStateId::WaterDeath);
    // Dead swimmers ignore the steering keys: the rotation is unchanged.
    EXPECT_EQ(vesk.getState().rotation, rotation);
  }
  // going under has no health test
  auto& diving = swimmer(VeskStateId::UnderwaterDiving, 2560, 1000);
  diving.getState().health = core::Health{0};
  // Diving at zero health keeps its own goal rather than turning to WaterDeath.
  input(diving);
  EXPECT_EQ(diving.goal(), VeskStateId::UnderwaterDiving);
}

TEST_F(SwimmingStatesTest, WaterDeathFloatsUpAndKeepsTheBodyDead)
{
  auto& vesk = swimmer(VeskStateId::WaterDeath, 2560, 1000);
  auto& s = vesk.getState();
  s.fallspeed = core::Speed{20};
  s.rotation.x = raw(0x3000000);
  // The pitch loses Deg2 on each of the first two ticks; a third step would pass 0, so it stops at
  // 0 and stays there.
  const core::Angle pitches[] = {raw(0x3000000) - Deg2, raw(0x3000000) - Deg2 - Deg2, 0_deg, 0_deg};
  for(int tick = 1; tick <= 200; ++tick)
  {
    // Health and air are reset on every tick, so the assertions show that the handler forces the
    // death values again on each tick.
    s.health = core::Health{500};
    vesk.members.air = core::Frame{300};
    auto info = underwaterInfo(vesk);
    vesk.input.apply({});
    AbstractStateHandler::create(VeskStateId::WaterDeath, vesk)->handleInput(info);
    AbstractStateHandler::create(VeskStateId::WaterDeath, vesk)->handleCollision(info);
    ASSERT_EQ(s.health, objects::ObjectState::InstantDeath);
    ASSERT_EQ(vesk.members.air, core::Frame{-1});
    ASSERT_EQ(vesk.members.handStatus, objects::HandStatus::Grabbing);
    // up by 5 while the surface is more than 100 above
    ASSERT_EQ(s.location.position.y, core::Length{std::max(1000 - 5 * tick, 100)}) << tick;
    if(tick <= 4)
    {
      EXPECT_EQ(s.rotation.x, pitches[tick - 1]) << tick;
      // The fall speed loses 8 per tick and stops at 0: 12, then 4, then 0.
      EXPECT_EQ(s.fallspeed, core::Speed{std::max(20 - 8 * tick, 0)});
    }
  }
}

TEST_F(SwimmingStatesTest, UnderwaterCollisions)
{
  struct Case
  {
    const char* name;
    core::Angle pitch;
    // the sector ahead along +x rises to this floor
    int32_t floorAhead;
    core::Angle facing;
    core::Angle pitchAfter;
    int32_t speedAfter;
  };
  // A floor of 0 ahead is the level of the surface, so at y 1000 it is a wall, while 2048 is the
  // pool bottom and leaves open water. At the pitch of the second row the swimmer stops; a pitch
  // one unit above it turns further up by Deg2 and keeps its speed, and one unit below the
  // negative threshold turns further down. Past Deg90 the facing flips to Deg90 plus a half turn,
  // 0xC0000000.
  const Case cases[] = {
    {"level, open water", 0_deg, 2048, Deg90, 0_deg, 100},
    {"level, at a wall: stops", raw(0x18E30000), 0, Deg90, raw(0x18E30000), 0},
    {"climbing at a wall: steeper", raw(0x18E30001), 0, Deg90, raw(0x18E30001) + Deg2, 100},
    {"diving at a wall: steeper", raw(0xE71CFFFF), 0, Deg90, raw(0xE71CFFFF) - Deg2, 100},
    {"pitched 90 degrees still looks ahead", Deg90, 2048, Deg90, Deg90, 100},
    {"upside down looks behind", Deg90 + raw(0x10000), 2048, raw(0xC0000000), Deg90 + raw(0x10000), 100},
    {"upside down the other way", raw(0xBFFF0000), 2048, raw(0xC0000000), raw(0xBFFF0000), 100},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // At x 4900 the swimmer is 130 short of the usual 5030, so the collision radius of 300 reaches
    // the edited column.
    auto& vesk = swimmer(VeskStateId::UnderwaterForward, 4900, 1000, 2560, edgeAhead(c.floorAhead));
    auto& s = vesk.getState();
    s.rotation.x = c.pitch;
    s.fallspeed = core::Speed{100};
    auto info = underwaterInfo(vesk);
    AbstractStateHandler::create(VeskStateId::UnderwaterForward, vesk)->handleCollision(info);
    EXPECT_EQ(info.facingAngle, c.facing);
    // The handler stores the same angle as the record's facing and as members.movementAngle.
    EXPECT_EQ(vesk.members.movementAngle, c.facing);
    EXPECT_EQ(s.rotation.x, c.pitchAfter);
    EXPECT_EQ(s.fallspeed, core::Speed{c.speedAfter});
  }
}

TEST_F(SwimmingStatesTest, UnderwaterFloorsLiftTheSwimmer)
{
  // a floor 100 above the probe point, 200 below the swimmer: up onto it, pitched up
  auto& vesk = swimmer(VeskStateId::UnderwaterStop, 2560, 1948);
  auto& s = vesk.getState();
  auto info = underwaterInfo(vesk);
  AbstractStateHandler::create(VeskStateId::UnderwaterStop, vesk)->handleCollision(info);
  EXPECT_EQ(s.location.position.y, 1848_len);
  EXPECT_EQ(s.rotation.x, Deg2);

  // inside a wall the probe finds no floor: the swimmer is put back to where it started, neither lifted by the
  // missing floor's height nor by the 200 between the swimmer and its probe point
  auto& walled = swimmer(VeskStateId::UnderwaterStop, 2560, 1000, 2560,
    [](loader::file::Room& record) { world::testing::sectorRecord(record, 2, 2).floorHeight = NoHeight; });
  info = underwaterInfo(walled);
  AbstractStateHandler::create(VeskStateId::UnderwaterStop, walled)->handleCollision(info);
  EXPECT_EQ(info.collisionType, CollisionType::Front);
  EXPECT_EQ(walled.getState().location.position, at(2560, 1000, 2560));
  EXPECT_EQ(walled.getState().rotation.x, 0_deg);

  // water 300 deep (ceiling 700, floor 1000), less than the swimmer's body: clamped, stopped and put back to where it
  // started, not 200 higher
  auto& clamped = swimmer(VeskStateId::UnderwaterForward, 2560, 860, 2560,
    [](loader::file::Room& record)
    {
      auto& sector = world::testing::sectorRecord(record, 2, 2);
      sector.floorHeight = 1000_len;
      sector.ceilingHeight = 700_len;
    });
  info = underwaterInfo(clamped);
  // The feet move to 850 after the record is made, so initialPosition keeps 860; the clamp puts
  // the swimmer back to 860 and zeroes the fall speed.
  clamped.getState().location.position.y = 850_len;
  clamped.getState().fallspeed = core::Speed{100};
  AbstractStateHandler::create(VeskStateId::UnderwaterForward, clamped)->handleCollision(info);
  EXPECT_EQ(info.collisionType, CollisionType::Clamp);
  EXPECT_EQ(clamped.getState().location.position, at(2560, 860, 2560));
  EXPECT_EQ(clamped.getState().fallspeed, core::Speed{0});
}

TEST_F(SwimmingStatesTest, OnWaterFreeLookClamps)
{
  auto& vesk = swimmer(VeskStateId::OnWaterStop, 2560);
  const auto heading = vesk.getState().rotation.y;
  // Thirty ticks are enough for the head to reach its limit on both axes; the torso follows the
  // head's yaw at half the angle but never pitches.
  for(int tick = 0; tick < 30; ++tick)
    input(vesk, {{Action::FreeLook, Action::Right, Action::Forward, Action::StepLeft, Action::Jump}});
  EXPECT_EQ(vesk.cameraMode, CameraMode::FreeLook);
  EXPECT_EQ(vesk.members.headRotation.y, raw(0x238E0000));
  EXPECT_EQ(vesk.members.headRotation.x, raw(0xE38F0000));
  EXPECT_EQ(vesk.members.torsoRotation.y, raw(0x238E0000) / 2);
  EXPECT_EQ(vesk.members.torsoRotation.x, 0_deg);
  // neither turning nor swimming nor counting toward a dive
  EXPECT_EQ(vesk.getState().rotation.y, heading);
  EXPECT_EQ(vesk.goal(), VeskStateId::OnWaterStop);
  EXPECT_EQ(vesk.members.swimToDiveKeypressDuration, core::Frame{0});

  // Sixty ticks in the opposite directions drive the head across to its other limits, which are
  // not the negated first ones.
  for(int tick = 0; tick < 60; ++tick)
    input(vesk, {{Action::FreeLook, Action::Left, Action::Backward}});
  EXPECT_EQ(vesk.members.headRotation.y, raw(0xDC720000));
  EXPECT_EQ(vesk.members.headRotation.x, raw(0x1C710000));

  // One tick without FreeLook brings the camera back to Chase.
  input(vesk);
  EXPECT_EQ(vesk.cameraMode, CameraMode::Chase);
}

TEST_F(SwimmingStatesTest, OnWaterDirections)
{
  struct Case
  {
    VeskStateId state;
    std::vector<Action> held;
    VeskStateId goal;
    core::Angle turn;
    int32_t speed;
  };
  // Every row starts at fall speed 30. Stop brakes by 4 to 26, and the swimming states add 8 to 38
  // even when their goal turns back to OnWaterStop. Turning from Stop or Forward moves by twice
  // Deg2 (0x2D80000), while Backward and sideways move by Deg2.
  const Case cases[] = {
    {VeskStateId::OnWaterStop, {Action::Forward, Action::Right}, VeskStateId::OnWaterForward, raw(0x2D80000), 26},
    {VeskStateId::OnWaterStop, {Action::Backward}, VeskStateId::OnWaterBackward, 0_deg, 26},
    // the step keys win over Forward
    {VeskStateId::OnWaterStop, {Action::Forward, Action::StepLeft}, VeskStateId::OnWaterLeft, 0_deg, 26},
    {VeskStateId::OnWaterStop, {Action::Backward, Action::StepRight}, VeskStateId::OnWaterRight, 0_deg, 26},
    {VeskStateId::OnWaterForward, {Action::Forward, Action::Left}, VeskStateId::OnWaterForward, raw(0xFD280000), 38},
    {VeskStateId::OnWaterForward, {}, VeskStateId::OnWaterStop, 0_deg, 38},
    {VeskStateId::OnWaterForward, {Action::Forward, Action::Jump}, VeskStateId::OnWaterStop, 0_deg, 38},
    {VeskStateId::OnWaterBackward, {Action::Backward, Action::Right}, VeskStateId::OnWaterBackward, Deg2, 38},
    {VeskStateId::OnWaterBackward, {Action::Forward}, VeskStateId::OnWaterStop, 0_deg, 38},
    {VeskStateId::OnWaterLeft, {Action::StepLeft}, VeskStateId::OnWaterLeft, 0_deg, 38},
    {VeskStateId::OnWaterLeft, {Action::StepRight}, VeskStateId::OnWaterStop, 0_deg, 38},
    {VeskStateId::OnWaterRight, {Action::StepRight, Action::Left}, VeskStateId::OnWaterRight, -Deg2, 38},
    {VeskStateId::OnWaterRight, {}, VeskStateId::OnWaterStop, 0_deg, 38},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.state) << " to " << static_cast<int>(c.goal));
    auto& vesk = swimmer(c.state, 2560);
    vesk.getState().fallspeed = core::Speed{30};
    // A nonzero dive count is set first to show that one input tick in these states clears it.
    vesk.members.swimToDiveKeypressDuration = core::Frame{5};
    input(vesk, {c.held});
    EXPECT_EQ(vesk.goal(), c.goal);
    EXPECT_EQ(vesk.getState().rotation.y - Deg90, c.turn);
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{c.speed});
    // swimming clears the dive count; treading water counts only Jump
    EXPECT_EQ(vesk.members.swimToDiveKeypressDuration, core::Frame{0});
  }
  // swimming speeds up to 60
  auto& fast = swimmer(VeskStateId::OnWaterLeft, 2560);
  fast.getState().fallspeed = core::Speed{55};
  input(fast, {{Action::StepLeft}});
  EXPECT_EQ(fast.getState().fallspeed, core::Speed{60});
}

TEST_F(SwimmingStatesTest, TreadingWaterDivesOnTheTenthTickOfJump)
{
  // Returns the tick on which the swimmer left OnWaterStop, or 0 if it stayed for all the ticks.
  const auto holdJump = [](StubVesk& vesk, int ticks)
  {
    for(int tick = 1; tick <= ticks; ++tick)
    {
      input(vesk, {{Action::Jump}});
      if(vesk.current() != VeskStateId::OnWaterStop)
        return tick;
    }
    return 0;
  };

  auto& vesk = swimmer(VeskStateId::OnWaterStop, 2560);
  EXPECT_EQ(holdJump(vesk, 9), 0);
  // Releasing Jump for a single tick resets the count, so the next run needs the full ten ticks
  // again.
  input(vesk);
  EXPECT_EQ(vesk.members.swimToDiveKeypressDuration, core::Frame{0}) << "released for one tick";
  EXPECT_EQ(holdJump(vesk, 20), 10);
  EXPECT_EQ(vesk.current(), VeskStateId::UnderwaterDiving);
  EXPECT_EQ(vesk.goal(), VeskStateId::UnderwaterForward);
  ASSERT_EQ(vesk.animations.size(), 1u);
  EXPECT_EQ(vesk.animations.back().first, AnimationId::FREE_FALL_TO_UNDERWATER_ALTERNATE);
  EXPECT_EQ(vesk.animations.back().second, std::nullopt);
  // On the dive the swimmer is pitched down, given fall speed 80 and set to Diving, while the goal
  // is set to UnderwaterForward.
  EXPECT_EQ(vesk.getState().rotation.x, raw(0xE0000000));
  EXPECT_EQ(vesk.getState().fallspeed, core::Speed{80});
  EXPECT_EQ(vesk.members.underwaterState, objects::UnderwaterState::Diving);

  // just surfaced with Jump still held: the count of 11 never reaches 10 until Jump is released
  auto& surfaced = swimmer(VeskStateId::OnWaterStop, 2560);
  // A count above 10 keeps rising while Jump is held and so never equals the trigger value; only a
  // release brings it back to 0.
  surfaced.members.swimToDiveKeypressDuration = core::Frame{11};
  EXPECT_EQ(holdJump(surfaced, 30), 0);
  input(surfaced);
  EXPECT_EQ(holdJump(surfaced, 10), 10);
}

TEST_F(SwimmingStatesTest, TheSurfaceLeftAboveDives)
{
  struct Case
  {
    std::optional<int32_t> surface;
    bool dives;
  };
  // the swimmer at y 1000
  const Case cases[] = {{900, true}, {901, false}, {1200, false}, {std::nullopt, true}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.surface.value_or(-1));
    auto& vesk = swimmer(VeskStateId::OnWaterForward, 2560, 1000);
    vesk.waterSurface = c.surface.has_value() ? std::optional{core::Length{*c.surface}} : std::nullopt;
    auto info = surfaceInfo(vesk);
    // Only the collision handler runs here, so the switch to diving comes from the surface check
    // and not from input.
    AbstractStateHandler::create(VeskStateId::OnWaterForward, vesk)->handleCollision(info);
    EXPECT_EQ(vesk.current(), c.dives ? VeskStateId::UnderwaterDiving : VeskStateId::OnWaterForward);
    EXPECT_EQ(
      vesk.members.underwaterState, c.dives ? objects::UnderwaterState::Diving : objects::UnderwaterState::Swimming);
  }
}

TEST_F(SwimmingStatesTest, ClimbingOutOfTheWater)
{
  // facing +x a little past 90 degrees, rolled, at x 5030: the edge at -256 in the sector ahead
  auto& vesk = swimmer(VeskStateId::OnWaterForward, 5030, 1, 2560, edgeAhead(-256));
  auto& s = vesk.getState();
  // The slight pitch, extra yaw and roll show that a climb squares the rotation to level at Deg90.
  s.rotation = {raw(0x100000), Deg90 + raw(0x1000000), raw(0x2000000)};
  s.fallspeed = core::Speed{40};
  // The keys are applied without running handleInput; the collision handler reads Action from the
  // input state by itself.
  vesk.input.apply({{Action::Action, Action::Forward}});
  auto info = surfaceInfo(vesk);
  AbstractStateHandler::create(VeskStateId::OnWaterForward, vesk)->handleCollision(info);

  EXPECT_EQ(vesk.current(), VeskStateId::OnWaterExit);
  EXPECT_EQ(vesk.goal(), VeskStateId::Stop);
  ASSERT_EQ(vesk.animations.size(), 1u);
  EXPECT_EQ(vesk.animations.back().first, AnimationId::CLIMB_OUT_OF_WATER);
  // 4096 + 1124; up by the edge's distance below the probe line (-957) + 695
  EXPECT_EQ(s.location.position, at(5220, -261, 2560));
  EXPECT_EQ(s.rotation, (core::QXRotation{0_deg, Deg90, 0_deg}));
  EXPECT_EQ(s.speed, core::Speed{0});
  EXPECT_EQ(s.fallspeed, core::Speed{0});
  EXPECT_FALSE(s.falling);
  // The climb-out leaves the hands Grabbing and the swimmer OnLand, and records one floor height
  // offset of -381.
  EXPECT_EQ(vesk.members.handStatus, objects::HandStatus::Grabbing);
  EXPECT_EQ(vesk.members.underwaterState, objects::UnderwaterState::OnLand);
  EXPECT_EQ(vesk.floorHeightOffsets, std::vector<core::Length>{-381_len});

  // leaving the water: the camera aims at the body's middle, and objects do not push
  auto exitInfo = vesk.landCollisionInfo();
  AbstractStateHandler::create(VeskStateId::OnWaterExit, vesk)->handleInput(exitInfo);
  EXPECT_EQ(vesk.cameraModifier, CameraModifier::FollowCenter);
  EXPECT_FALSE(exitInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush));
  EXPECT_FALSE(exitInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableHitReaction));
}

TEST_F(SwimmingStatesTest, ClimbingOutIsRefused)
{
  struct Case
  {
    const char* name;
    VeskStateId state;
    std::vector<Action> held;
    int32_t edge;
    int32_t edgeAtZ3;
    bool climbs;
  };
  // the swimmer at y 1, z 3020, facing +x: the front probe's floor distance is the edge - 701, the front-left
  // probe lies in sector (5, 3)
  const Case cases[] = {
    {"an edge 100 below the probe line", VeskStateId::OnWaterForward, {Action::Action}, 101, 101, true},
    {"an edge 101 below", VeskStateId::OnWaterForward, {Action::Action}, 102, 102, false},
    {"an edge 511 above", VeskStateId::OnWaterForward, {Action::Action}, -510, -510, true},
    {"an edge 512 above", VeskStateId::OnWaterForward, {Action::Action}, -511, -511, false},
    {"side floors 59 apart", VeskStateId::OnWaterForward, {Action::Action}, -256, -197, true},
    {"side floors 60 apart", VeskStateId::OnWaterForward, {Action::Action}, -256, -196, false},
    {"without Action", VeskStateId::OnWaterForward, {}, -256, -256, false},
    {"treading water", VeskStateId::OnWaterStop, {Action::Action}, -256, -256, true},
    {"swimming sideways", VeskStateId::OnWaterRight, {Action::Action}, -256, -256, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto& vesk = swimmer(c.state, 5030, 1, 3020, edgeAhead(c.edge, c.edgeAtZ3));
    // OnWaterRight faces 0 instead of Deg90, unlike the other rows.
    if(c.state == VeskStateId::OnWaterRight)
      vesk.getState().rotation.y = 0_deg;
    vesk.input.apply({c.held});
    auto info = surfaceInfo(vesk);
    AbstractStateHandler::create(c.state, vesk)->handleCollision(info);
    // The record reports a front collision whether or not the climb happens.
    EXPECT_EQ(info.collisionType, CollisionType::Front);
    EXPECT_EQ(vesk.current(), c.climbs ? VeskStateId::OnWaterExit : c.state);
    if(!c.climbs)
    {
      // A refused climb leaves the swimmer where it started.
      EXPECT_EQ(vesk.getState().location.position, at(5030, 1, 3020)) << "held at the wall";
    }
  }
}
