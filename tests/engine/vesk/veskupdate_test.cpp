#include "engine/objectmanager.h"
#include "engine/vesk/veskupdate.h"
#include "engine/world/animation.h"
#include "support/testworld/objectworld.h"
#include "vesktesting.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using namespace engine::vesk;
using namespace engine::vesk::testing;
using namespace core::literals;
using objects::UnderwaterState;

namespace
{
// A fresh player in the middle of the 5 x 5 flat room at y 1000, the height the water tests
// measure against.
StubVesk inRoom()
{
  return StubVesk{{flatRoom()}, at(2560, 1000, 2560)};
}
} // namespace

// Entering a water room: a swan dive keeps its state and only sets the goal to diving, while a
// forward jump switches to the underwater-entry animation.
TEST(VeskUpdateTest, EnteringWater)
{
  struct Case
  {
    VeskStateId state;
    int32_t fallspeed;
    uint32_t pitch;
    std::vector<AnimationId> animations;
    VeskStateId current, goal;
    int32_t newFallspeed;
    int animCommandRuns;
  };
  const Case cases[] = {
    {VeskStateId::SwandiveBegin, 60, 0xE0000000u, {}, VeskStateId::SwandiveBegin, VeskStateId::UnderwaterDiving, 120,
      1},
    {VeskStateId::SwandiveEnd, 60, 0xC38F0000u, {}, VeskStateId::SwandiveEnd, VeskStateId::UnderwaterDiving, 120, 1},
    {VeskStateId::JumpForward, 7, 0xE0000000u, {AnimationId::FREE_FALL_TO_UNDERWATER}, VeskStateId::UnderwaterDiving,
      VeskStateId::UnderwaterForward, 10, 0},
    {VeskStateId::JumpForward, -7, 0xE0000000u, {AnimationId::FREE_FALL_TO_UNDERWATER}, VeskStateId::UnderwaterDiving,
      VeskStateId::UnderwaterForward, -10, 0},
  };
  // All cases set falling, air 3, surface 900 and head yaw 10 degrees, and expect the same shared
  // effects.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << EnumUtil<VeskStateId>::toString(c.state) << " at " << c.fallspeed);
    auto vesk = inRoom();
    vesk.enter(c.state);
    vesk.inWater = true;
    vesk.waterSurface = 900_len;
    vesk.members.air = 3_frame;
    vesk.members.headRotation.y = 10_deg;
    vesk.getState().falling = true;
    vesk.getState().fallspeed = core::Speed{c.fallspeed};
    updateWaterState(vesk);
    EXPECT_EQ(vesk.members.underwaterState, UnderwaterState::Diving);
    EXPECT_EQ(vesk.members.air, 1800_frame);
    EXPECT_FALSE(vesk.getState().falling);
    // Entering pushes the player 100 deeper, from 1000 to 1100.
    EXPECT_EQ(vesk.getState().location.position.y, 1100_len);
    EXPECT_EQ(vesk.floorHeightOffsets, std::vector{0_len});
    EXPECT_EQ(vesk.stoppedSounds, std::vector{QX1SoundEffect::VeskScream});
    EXPECT_EQ(vesk.getState().rotation.x, core::Angle{static_cast<int32_t>(c.pitch)});
    std::vector<AnimationId> animations;
    for(const auto& [animation, frame] : vesk.animations)
      animations.emplace_back(animation);
    EXPECT_EQ(animations, c.animations);
    EXPECT_EQ(vesk.current(), c.current);
    EXPECT_EQ(vesk.goal(), c.goal);
    // The swan dives double 60 to 120, and the jump turns 7 into 10 and -7 into -10, so the
    // scaling is symmetric about zero.
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{c.newFallspeed});
    // Only the swan dives run the animation commands, once each; the jump case picks a new
    // animation instead.
    EXPECT_EQ(vesk.animCommandRuns, c.animCommandRuns);
    EXPECT_EQ(vesk.members.headRotation.y, 0_deg);
    EXPECT_EQ(vesk.playedSounds, std::vector{QX1SoundEffect::VeskFallIntoWater});
    EXPECT_EQ(vesk.splashes, std::vector{900_len});
  }
}

// Leaving water, with the room now dry: a diver within 255 units of a surface surfaces and swims,
// while anything else falls onto land as a forward jump.
TEST(VeskUpdateTest, LeavingWater)
{
  struct Case
  {
    const char* name;
    UnderwaterState from;
    std::optional<int32_t> surface;
    int32_t fallspeed;
    UnderwaterState to;
    VeskStateId state;
    int32_t y, speed;
  };
  // The player at y 1000.
  const Case cases[] = {
    {"surfacing 255 below", UnderwaterState::Diving, 745, 40, UnderwaterState::Swimming, VeskStateId::OnWaterStop, 746,
      0},
    {"256 below is too deep", UnderwaterState::Diving, 744, 40, UnderwaterState::OnLand, VeskStateId::JumpForward, 1000,
      0},
    {"no surface", UnderwaterState::Diving, std::nullopt, 40, UnderwaterState::OnLand, VeskStateId::JumpForward, 1000,
      0},
    {"onto land swimming forward", UnderwaterState::Swimming, 1000, 10, UnderwaterState::OnLand,
      VeskStateId::JumpForward, 1000, 2},
    {"onto land swimming back", UnderwaterState::Swimming, 1000, -10, UnderwaterState::OnLand, VeskStateId::JumpForward,
      1000, -2},
  };
  // Hands start in combat and the rotation has pitch and roll, so the test can check that leaving
  // water clears them.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto vesk = inRoom();
    vesk.enter(VeskStateId::UnderwaterForward);
    vesk.members.underwaterState = c.from;
    vesk.members.handStatus = objects::HandStatus::Combat;
    if(c.surface.has_value())
      vesk.waterSurface = core::Length{*c.surface};
    vesk.getState().fallspeed = core::Speed{c.fallspeed};
    vesk.getState().speed = core::Speed{33};
    vesk.getState().rotation = {10_deg, 20_deg, 30_deg};
    updateWaterState(vesk);
    EXPECT_EQ(vesk.members.underwaterState, c.to);
    EXPECT_EQ(vesk.current(), c.state);
    EXPECT_EQ(vesk.goal(), c.state);
    EXPECT_EQ(vesk.getState().location.position.y, core::Length{c.y});
    EXPECT_EQ(vesk.getState().fallspeed, core::Speed{0});
    // A swimmer keeps its speed of 33; leaving for land replaces it, with 0 after a dive and 2 or
    // -2 from a fallspeed of 10 or -10.
    EXPECT_EQ(vesk.getState().speed, core::Speed{c.to == UnderwaterState::Swimming ? 33 : c.speed});
    EXPECT_EQ(vesk.getState().falling, c.to == UnderwaterState::OnLand);
    // Pitch and roll are cleared on every exit and only the yaw of 20 degrees stays.
    EXPECT_EQ(vesk.getState().rotation, (core::QXRotation{0_deg, 20_deg, 0_deg}));
    EXPECT_EQ(vesk.members.handStatus, objects::HandStatus::None);
    if(c.to == UnderwaterState::Swimming)
    {
      EXPECT_EQ(vesk.members.swimToDiveKeypressDuration, 11_frame);
      EXPECT_EQ(vesk.floorHeightOffsets, std::vector{-381_len});
      EXPECT_EQ(vesk.playedSounds, std::vector{QX1SoundEffect::VeskCatchingAir});
    }
  }

  // Nothing changes while the room agrees with the state.
  auto vesk = inRoom();
  // A swimmer in a water room needs no change, so no animation is set.
  vesk.members.underwaterState = UnderwaterState::Swimming;
  vesk.inWater = true;
  updateWaterState(vesk);
  EXPECT_EQ(vesk.members.underwaterState, UnderwaterState::Swimming);
  EXPECT_TRUE(vesk.animations.empty());
}

// Air per tick: diving spends one frame of air until -1, and from then on each tick costs 5
// health.
TEST(VeskUpdateTest, AirAndHealthPerTick)
{
  auto vesk = inRoom();
  vesk.members.underwaterState = UnderwaterState::Diving;
  vesk.members.air = 1_frame;
  const std::pair<int32_t, int32_t> diving[] = {{0, 1000}, {-1, 995}, {-1, 990}};
  for(const auto& [air, health] : diving)
  {
    updateAir(vesk);
    EXPECT_EQ(vesk.members.air, core::Frame{air});
    EXPECT_EQ(vesk.getState().health, core::Health{health});
  }

  // Swimming refills 10 per tick and stops at the cap of 1800: 1785 becomes 1795 and then 1800.
  vesk.members.underwaterState = UnderwaterState::Swimming;
  vesk.members.air = 1785_frame;
  updateAir(vesk);
  EXPECT_EQ(vesk.members.air, 1795_frame);
  updateAir(vesk);
  EXPECT_EQ(vesk.members.air, 1800_frame);

  // A dead player's air is left as it is, whether swimming or diving, and its health does not go
  // below 0.
  vesk.members.air = 100_frame;
  vesk.getState().health = core::Health{0};
  updateAir(vesk);
  EXPECT_EQ(vesk.members.air, 100_frame);
  vesk.members.underwaterState = UnderwaterState::Diving;
  updateAir(vesk);
  EXPECT_EQ(vesk.members.air, 100_frame);
  EXPECT_EQ(vesk.getState().health, core::Health{0});

  // On land the air resets to 1800 even though health is still 0.
  vesk.members.underwaterState = UnderwaterState::OnLand;
  updateAir(vesk);
  EXPECT_EQ(vesk.members.air, 1800_frame);
}

// Head pitch and yaw lose an eighth of themselves per call: 0x80000 becomes 0x70000, 0x7FFFF snaps
// to 0, and the roll is not touched.
TEST(VeskUpdateTest, HeadRelaxes)
{
  objects::VeskMembers members;
  members.headRotation = {core::Angle{0x80000}, core::Angle{0x7FFFF}, core::Angle{0x123}};
  relaxHeadRotation(members);
  EXPECT_EQ(members.headRotation, (core::QXRotation{core::Angle{0x70000}, core::Angle{0}, core::Angle{0x123}}));
  // INT32_MIN must decay without overflow, and -0x80000 decays on the negative side like its
  // positive twin.
  members.headRotation = {core::Angle{INT32_MIN}, core::Angle{-0x80000}, core::Angle{0}};
  relaxHeadRotation(members);
  EXPECT_EQ(members.headRotation,
    (core::QXRotation{core::Angle{INT32_MIN - INT32_MIN / 8}, core::Angle{-0x70000}, core::Angle{0}}));
}

// Explosion stumbling picks the hit side from the bearing of the explosion, with the side changing
// where the bearing passes 45 degrees.
TEST(VeskUpdateTest, ExplosionStumbling)
{
  // The player at (2560, 1000, 2560) facing +z; the explosion 1000 away in the direction of e.
  struct Case
  {
    double degrees;
    core::Axis side;
  };
  const Case cases[] = {
    {0, core::Axis::NegZ},     // ahead
    {180, core::Axis::PosZ},   // behind
    {-44.9, core::Axis::NegZ}, //
    {-45.1, core::Axis::PosX}, //
    {44.9, core::Axis::NegZ},  //
    {45.1, core::Axis::NegX},  //
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.degrees);
    auto vesk = inRoom();
    // The angle is negated, so a positive `degrees` puts the explosion on the -x side; the offset
    // is 10000 along that bearing.
    const auto r = -c.degrees * 3.14159265358979 / 180;
    vesk.members.explosionPosition = at(2560 + static_cast<int32_t>(std::lround(std::sin(r) * 10000)), 0,
      2560 + static_cast<int32_t>(std::lround(std::cos(r) * 10000)));
    vesk.members.explosionStumblingDuration = 5_frame;
    updateExplosionStumbling(vesk);
    EXPECT_EQ(vesk.members.hitDirection, c.side);
    // A new stumble starts its hit frame at 1, counts the duration down by one and plays one
    // sound.
    EXPECT_EQ(vesk.members.hitFrame, 1_frame);
    EXPECT_EQ(vesk.members.explosionStumblingDuration, 4_frame);
    EXPECT_EQ(vesk.playedSounds, std::vector{QX1SoundEffect::VeskOof});
  }

  // The copy outlives the exploding particle; after loading there is none and only the countdown runs.
  auto vesk = inRoom();
  vesk.members.explosionPosition = at(2560, 0, 3560);
  vesk.members.explosionStumblingDuration = 5_frame;
  vesk.members.hitFrame = 33_frame;
  // Five ticks advance the running hit frame only once, from 33 to 34, and play no sound, because
  // the first tick already cleared the explosion position.
  for(int i = 0; i < 5; ++i)
    updateExplosionStumbling(vesk);
  EXPECT_EQ(vesk.members.hitFrame, 34_frame);
  EXPECT_TRUE(vesk.playedSounds.empty());
  EXPECT_FALSE(vesk.members.explosionPosition.has_value());

  // With neither a position nor a direction, only the countdown runs and no side is chosen.
  vesk.members.hitDirection.reset();
  vesk.members.explosionStumblingDuration = 5_frame;
  updateExplosionStumbling(vesk);
  EXPECT_EQ(vesk.members.explosionStumblingDuration, 4_frame);
  EXPECT_FALSE(vesk.members.hitDirection.has_value());
}

// The table holds seven commands with their operands; the trailing 99 is the seventh, an unknown
// opcode, and sits exactly at the table's end.
TEST(VeskUpdateTest, AnimationCommands)
{
  // move (10, 20, 30); jump (-40, 50); free the hands; kill; sound 7 at frame 3; effect 9 at frame 3; unknown 99
  const std::vector<int16_t> table{1, 10, 20, 30, 2, -40, 50, 3, 4, 5, 3, 7, 6, 3, 9, 99};
  // The animation points into the same table that is passed as bounds, so the readers can check
  // each read against it.
  world::Animation animation;
  animation.animCommands = table.data();
  animation.animCommandCount = 7;

  auto vesk = inRoom();
  vesk.members.handStatus = objects::HandStatus::Grabbing;
  // At the end of an animation the move, jump and hand commands apply, while the frame-bound sound
  // and effect are skipped.
  runAnimationEndCommands(vesk, animation, table);
  EXPECT_EQ(vesk.translations, std::vector{at(10, 20, 30)});
  EXPECT_EQ(vesk.getState().fallspeed, core::Speed{-40});
  EXPECT_EQ(vesk.getState().speed, core::Speed{50});
  EXPECT_TRUE(vesk.getState().falling);
  EXPECT_EQ(vesk.members.handStatus, objects::HandStatus::None);
  EXPECT_TRUE(vesk.playedSounds.empty());
  EXPECT_TRUE(vesk.effects.empty());

  // a jump override replaces the vertical operand once
  vesk.members.fallSpeedOverride = core::Speed{-118};
  // The override of -118 replaces the jump's -40 and is then cleared to 0, so the next jump uses
  // the table again.
  runAnimationEndCommands(vesk, animation, table);
  EXPECT_EQ(vesk.getState().fallspeed, core::Speed{-118});
  EXPECT_EQ(vesk.members.fallSpeedOverride, core::Speed{0});

  // Frame commands fire only on their own frame, 3 here; frame 2 plays nothing, even though the
  // reader must still skip the move and jump operands to reach them.
  runAnimationFrameCommands(vesk, animation, table, 2_frame);
  EXPECT_TRUE(vesk.playedSounds.empty());
  runAnimationFrameCommands(vesk, animation, table, 3_frame);
  EXPECT_EQ(vesk.playedSounds, std::vector{static_cast<QX1SoundEffect>(7)});
  EXPECT_EQ(vesk.effects, std::vector<int16_t>{9});

  // a list running past the table
  animation.animCommandCount = 8;
  // An eighth command would be read past the last entry, and the bounds check fails with
  // fail_fast.
  EXPECT_THROW(runAnimationFrameCommands(vesk, animation, table, 3_frame), gsl_lite::fail_fast);
}

// The whole tick on land in its fixed order: cheat, hot keys, bubbles, and then the land steps. A
// held small medipack produces the "use item" step.
TEST(VeskUpdateTest, TickOrder)
{
  auto vesk = StubVesk{{flatRoom()}, at(2560, 0, 2560)};
  vesk.enter(VeskStateId::Stop, {{hid::Action::ConsumeSmallMedipack}});
  vesk.members.air = 5_frame;
  updateVesk(vesk);
  EXPECT_EQ(vesk.calls, (std::vector<std::string>{"cheat", "use item", "bubbles", "animation", "objects", "floor",
                          "weapons", "triggers", "pose", "snap"}));
  // On land even 5 frames of air reset to the full 1800.
  EXPECT_EQ(vesk.members.air, 1800_frame);
}

// The land update alone, from animation commands to snapping; Forward from Stop sets the goal to
// RunForward.
TEST(VeskUpdateTest, LandTickRunsItsStepsInOrder)
{
  auto vesk = StubVesk{{flatRoom()}, at(2560, 0, 2560)};
  vesk.enter(VeskStateId::Stop, {{hid::Action::Forward}});
  vesk.getState().rotation.z = 3_deg;
  vesk.members.yRotationSpeed = core::RotationSpeed{0x3000000};
  vesk.members.headRotation.y = 10_deg;
  updateOnLand(vesk);
  EXPECT_EQ(
    vesk.calls, (std::vector<std::string>{"animation", "objects", "floor", "weapons", "triggers", "pose", "snap"}));
  EXPECT_EQ(vesk.goal(), VeskStateId::RunForward);
  // Stop's input ran RunForward's, which did not turn; the turn decays by 2 degrees, then turns the player
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{0x3000000 - 0x16C0000});
  EXPECT_EQ(vesk.getState().rotation.y, core::Angle{0x3000000 - 0x16C0000});
  // The roll shrinks by 0xB60000, half the turn step, per tick.
  EXPECT_EQ(vesk.getState().rotation.z, core::Angle{(3_deg).get() - 0xB60000});
  EXPECT_EQ(vesk.members.torsoRotation, vesk.members.headRotation);
  // The land floor update passes -381, and the player does not move on this tick.
  EXPECT_EQ(vesk.floorHeightOffsets, std::vector{-381_len});
  EXPECT_EQ(vesk.getState().location.position, at(2560, 0, 2560));

  // small turns and rolls settle at 0
  vesk.getState().rotation.z = core::Angle{0xB60000};
  vesk.members.yRotationSpeed = core::RotationSpeed{-0x16C0000};
  updateOnLand(vesk);
  EXPECT_EQ(vesk.getState().rotation.z, 0_deg);
  EXPECT_EQ(vesk.members.yRotationSpeed, core::RotationSpeed{0});
}

// The interpolation target adds one tick of motion: the speed along the movement angle, where
// 0x40000000 points along +x, and the turn rate on the yaw.
TEST(VeskUpdateTest, InterpolationPose)
{
  auto vesk = inRoom();
  auto& state = vesk.getState();
  state.speed = core::Speed{40};
  state.fallspeed = core::Speed{80};
  vesk.members.movementAngle = core::Angle{0x40000000};
  vesk.members.yRotationSpeed = core::RotationSpeed{0x100000};

  prepareInterpolation(state, vesk.members);
  EXPECT_EQ(state.interpolationPosition, at(2560 + 40, 1000, 2560));
  EXPECT_EQ(state.interpolationRotation.y, core::Angle{0x100000});

  // Falling adds the fallspeed of 80 to y.
  state.falling = true;
  prepareInterpolation(state, vesk.members);
  EXPECT_EQ(state.interpolationPosition, at(2560 + 40, 1080, 2560));

  // A swimmer moves half its speed, ignores falling, and is not turned.
  vesk.members.underwaterState = UnderwaterState::Swimming;
  prepareInterpolation(state, vesk.members);
  EXPECT_EQ(state.interpolationPosition, at(2560 + 20, 1000, 2560));
  EXPECT_EQ(state.interpolationRotation, state.rotation);

  // A diver with yaw 0 moves 20 along +z, although the movement angle still points along +x.
  vesk.members.underwaterState = UnderwaterState::Diving;
  state.rotation.y = 0_deg;
  prepareInterpolation(state, vesk.members);
  EXPECT_EQ(state.interpolationPosition, at(2560, 1000, 2560 + 20));
  EXPECT_EQ(state.interpolationRotation, state.rotation);
}

// Burning needs the stored floor to match the floor the probe finds, 0 in the flat room, and a
// live player; a stored floor of -100 or health 0 does not burn.
TEST(VeskUpdateTest, BurningNeedsTheLowestFloor)
{
  for(const auto& [storedFloor, health, burns] : {std::tuple{0, 1000, true}, {-100, 1000, false}, {0, 0, false}})
  {
    SCOPED_TRACE(::testing::Message() << storedFloor << ", " << health);
    auto vesk = StubVesk{{flatRoom()}, at(2560, 0, 2560)};
    vesk.getState().floor = core::Length{storedFloor};
    vesk.getState().health = core::Health{health};
    burnIfAlive(vesk);
    // Burning kills at once, marks a hit and spawns flames once.
    EXPECT_EQ(vesk.getState().health, burns ? objects::ObjectState::InstantDeath : core::Health{health});
    EXPECT_EQ(vesk.getState().isHit, burns);
    EXPECT_EQ(vesk.flameSpawns, burns ? 1 : 0);
  }
}

// Several held hot keys use only one item, and the winner is not always the first held: the
// shotgun beats the magnums, the uzis beat the large medipack, and the small medipack beats the
// large.
TEST(VeskUpdateTest, OnlyTheFirstHotKeyIsUsed)
{
  using hid::Action;
  struct Case
  {
    std::vector<Action> held;
    std::vector<QX1ItemId> used;
    uint64_t small, large;
  };
  const Case cases[] = {
    {{Action::DrawMagnums, Action::DrawShotgun}, {QX1ItemId::Shotgun}, 0, 0},
    {{Action::ConsumeLargeMedipack, Action::DrawUzis}, {QX1ItemId::Uzis}, 0, 0},
    {{Action::ConsumeLargeMedipack, Action::ConsumeSmallMedipack}, {QX1ItemId::SmallMedipack}, 1, 0},
    {{Action::ConsumeLargeMedipack}, {QX1ItemId::LargeMedipack}, 0, 1},
    {{}, {}, 0, 0},
  };
  for(const auto& c : cases)
  {
    auto vesk = inRoom();
    vesk.input.apply({c.held});
    applyHotKeys(vesk);
    EXPECT_EQ(vesk.usedItems, c.used);
    // Using a medipack also adds one to the player record's count of that kind.
    EXPECT_EQ(vesk.playerRecord.smallMedipacks, c.small);
    EXPECT_EQ(vesk.playerRecord.largeMedipacks, c.large);

    // held on: not pressed again
    vesk.input.apply({c.held});
    applyHotKeys(vesk);
    EXPECT_EQ(vesk.usedItems, c.used);
  }
}

namespace
{
// Counts the collisions the player's tick asks of it.
class Bumper final : public testsupport::testworld::TestObject
{
public:
  using TestObject::TestObject;

  // Only counts; it leaves the collision record and the player alone.
  void collide(CollisionInfo& /*collisionInfo*/) override
  {
    ++collisions;
  }

  int collisions = 0;
};
} // namespace

// Object collisions reach only collidable, visible objects in the player's room within range, and
// they reset the player's hit state first.
TEST(VeskUpdateTest, NearbyObjectsCollide)
{
  // Room 1 lies far off, with no portal to room 0.
  auto vesk = StubVesk{{flatRoom(), world::testing::roomRecord(20480, 0, 3, 3)}, at(2560, 0, 2560)};
  testsupport::testworld::ObjectTestWorld objectWorld{{flatRoom()}, false};
  auto& manager = objectWorld.objectManager;
  const auto add = [&](std::size_t room, const Vec& position)
  {
    auto bumper = std::make_shared<Bumper>(
      gsl_lite::not_null<objects::ObjectWorld*>{&objectWorld}, Location{&vesk.probe.world.rooms.at(room), position});
    manager.registerObject(ObjectManager::ObjectPtr{bumper});
    return bumper;
  };
  // 4095 off on every axis is still in range, while 4096 off on x alone is not.
  const auto near = add(0, at(2560 + 4095, -4095, 2560 - 4095));
  const auto far = add(0, at(2560 + 4096, 0, 2560));
  const auto invisible = add(0, at(2560, 0, 2560));
  invisible->m_state.triggerState = objects::TriggerState::Invisible;
  const auto passive = add(0, at(2560, 0, 2560));
  passive->m_state.collidable = false;
  // Same coordinates as the player but in room 1, so it is left out because of its room, not its
  // distance.
  const auto elsewhere = add(1, at(2560, 0, 2560));
  // A dynamic object is registered apart from the others and still collides.
  const auto created = std::make_shared<Bumper>(gsl_lite::not_null<objects::ObjectWorld*>{&objectWorld},
    Location{&vesk.probe.world.rooms.at(0), at(2560, 0, 2560)});
  manager.registerDynamicObject(ObjectManager::ObjectPtr{created});

  // A pending hit is set up to show that the collision pass clears it even though no bumper
  // touches it.
  vesk.getState().isHit = true;
  vesk.members.hitDirection = core::Axis::PosX;
  vesk.members.hitFrame = 7_frame;
  auto info = vesk.landCollisionInfo();
  handleObjectCollisions(vesk, manager, info);
  EXPECT_EQ(near->collisions, 1);
  EXPECT_EQ(far->collisions, 0);
  EXPECT_EQ(invisible->collisions, 0);
  EXPECT_EQ(passive->collisions, 0);
  EXPECT_EQ(elsewhere->collisions, 0);
  EXPECT_EQ(created->collisions, 1);
  EXPECT_FALSE(vesk.getState().isHit);
  EXPECT_FALSE(vesk.members.hitDirection.has_value());
  EXPECT_EQ(vesk.members.hitFrame, 0_frame);

  // a dead player collides with nothing
  vesk.getState().health = core::Health{0};
  handleObjectCollisions(vesk, manager, info);
  EXPECT_EQ(near->collisions, 1);
}

// The underwater current moves the player by its strength toward the target, checks the move
// against walls, and then uses the strength up.
TEST(VeskUpdateTest, UnderwaterCurrentPullsAndProbes)
{
  struct Case
  {
    const char* name;
    int32_t x;
    int32_t wallFloor;
    int32_t pitch, newPitch;
    int32_t newX;
  };
  // The player 1000 deep in a tall room, pulled by strength 30 toward a point 100 along +x and 10 up; the sector
  // (3, 2) beyond x 3072 is open or a wall.
  const Case cases[] = {
    {"open water", 2560, 4096, 0x1C000000, 0x1C000000, 2590},
    {"into a wall, pitched down", 2900, -4096, 0x1C000000, 0x1C000000 + 0x016C0000, 2930 - 159},
    {"into a wall, level", 2900, -4096, 0, 0, 2930 - 159},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Floor 4096 and ceiling -4096; setting a sector's floor to -4096 makes it a wall.
    auto record = world::testing::roomRecord(0, 0, 5, 5, 4096, -4096);
    world::testing::sectorRecord(record, 3, 2).floorHeight = core::Length{c.wallFloor};
    StubVesk vesk{{record}, at(c.x, 1000, 2560)};
    vesk.members.underwaterCurrentStrength = 30_len;
    vesk.currentTarget = at(c.x + 100, 990, 2560);
    vesk.getState().rotation.x = core::Angle{c.pitch};
    CollisionInfo info;
    info.collisionRadius = 300_len;
    info.badNegativeDistance = -400_len;
    // The collision limits of a swimmer, with any drop allowed, so only the wall stops the move.
    info.badPositiveDistance = AnyDrop;
    info.badCeilingDistance = 400_len;
    info.initialPosition = vesk.getState().location.position;
    applyUnderwaterCurrent(vesk, info);
    // Every case takes the target's y of 990. The wall cases go 30 forward and are then pushed
    // back 159 from the wall at x 3072.
    EXPECT_EQ(vesk.getState().location.position, at(c.newX, 990, 2560));
    // Hitting a wall while pitched down raises the pitch by 0x16C0000, while a level player stays
    // level.
    EXPECT_EQ(vesk.getState().rotation.x, core::Angle{c.newPitch});
    EXPECT_EQ(vesk.members.underwaterCurrentStrength, 0_len);
    // The collision record is left facing the pull, +x here, starting at the new position and with
    // no shift.
    EXPECT_EQ(info.facingAngle, core::Angle{0x40000000});
    EXPECT_EQ(info.initialPosition, vesk.getState().location.position);
    EXPECT_EQ(info.shift, at(0, 0, 0));
  }

  // Without a target nothing moves and the strength stays.
  auto vesk = inRoom();
  vesk.members.underwaterCurrentStrength = 30_len;
  auto info = vesk.landCollisionInfo();
  applyUnderwaterCurrent(vesk, info);
  EXPECT_EQ(vesk.getState().location.position, at(2560, 1000, 2560));
  EXPECT_EQ(vesk.members.underwaterCurrentStrength, 30_len);
}
