/*
 * Checks the base Object on the shared one-room test world: how an item's flag word sets trigger
 * and activation state, what construction takes from the item and the world, the warning for items
 * placed on the outer sectors, interpolating between ticks, stepping towards a pose, placing an
 * object at an offset in another object's frame, and the inclusive bounds of InteractionLimits.
 * Each test builds its own world and makes objects from level items through it.
 */
#include "engine/interactionlimits.h"
#include "engine/objects/object.h"
#include "objecttesting.h"
#include "render/scene/node.h"
#include "support/logcapture.h"
#include "support/testworld/objectworld.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::objects;
using namespace engine::objects::testing;
using namespace core::literals;
using testsupport::testworld::ObjectTestWorld;

namespace
{
TEST_F(ObjectsTest, ItemFlagsDecodeIntoTheActivationAndTriggerState)
{
  struct Case
  {
    uint16_t flags;
    TriggerState triggerState;
    bool inverted;
    unsigned long activationSet;
    int32_t timer;
    bool isActive;
  };
  // From the table: 0x0100 makes the item Invisible, and the low byte sets the timer. 0x3E00 sets
  // five bits together, which gives an active, inverted object with an empty set; four of those
  // bits, 0x1E00, give set 0xF and leave it inactive. 0x4000 marks it inverted.
  const Case cases[] = {
    {0x0000, TriggerState::Inactive, false, 0, 0, false},
    {0x0001, TriggerState::Inactive, false, 0, 1, false},
    {0x0005, TriggerState::Inactive, false, 0, 150, false},
    {0x0100, TriggerState::Invisible, false, 0, 0, false},
    {0x3E00, TriggerState::Active, true, 0, 0, true},
    {0x3F00, TriggerState::Active, true, 0, 0, true},
    {0x1E00, TriggerState::Inactive, false, 0xF, 0, false},
    {0x4000 | 0x0200, TriggerState::Inactive, true, 1, 0, false},
  };
  ObjectTestWorld world{{smallRoom()}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.flags);
    const auto object = world.makeObject(itemAt(7, 1, 1, c.flags));
    const auto& state = object->m_state;
    EXPECT_EQ(state.triggerState, c.triggerState);
    EXPECT_FALSE(state.activationState.oneshot);
    EXPECT_EQ(state.activationState.inverted, c.inverted);
    EXPECT_EQ(state.activationState.activationSet.to_ulong(), c.activationSet);
    EXPECT_EQ(state.timer, core::Frame{c.timer});
    EXPECT_EQ(object->isActive, c.isActive);
  }
  // The top bit locks the activation state.
  const auto locked = world.makeObject(itemAt(7, 1, 1, 0x8000));
  EXPECT_TRUE(locked->m_state.activationState.locked);
}

TEST_F(ObjectsTest, ItemConstructionTakesHitPointsHeadingAndFloor)
{
  ObjectTestWorld world{{smallRoom()}};
  // Hit points come from the world's table for the item's type.
  world.hitPoints[7] = 40;
  auto item = itemAt(7, 1, 2);
  item.rotation = 90_deg;
  const auto object = world.makeObject(item);
  EXPECT_EQ(object->m_state.health, core::Health{40});
  EXPECT_EQ(object->m_state.rotation, (core::QXRotation{0_deg, 90_deg, 0_deg}));
  // The floor is taken from the sector under the item, 512 at sector (1, 2).
  EXPECT_EQ(object->m_state.floor, 512_len);
  EXPECT_EQ(object->m_state.type, core::TypeId{uint16_t{7}});

  // Negative hit points for the type make construction throw out_of_range.
  world.hitPoints[8] = -1;
  EXPECT_THROW((void)world.makeObject(itemAt(8, 1, 1)), std::out_of_range);
}

TEST_F(ObjectsTest, ItemsOnTheOuterRingOfSectorsArePatched)
{
  ObjectTestWorld world{{smallRoom()}};
  // A sector with a coordinate of 0 or 3 is on the room's outer ring and gets the warning, while
  // sectors 1..2 on both axes do not.
  const std::pair<std::pair<int, int>, bool> cases[] = {
    {{0, 3}, true}, {{3, 1}, true}, {{1, 1}, false}, {{2, 1}, false}, {{1, 0}, true}};
  for(const auto& [sector, patched] : cases)
  {
    SCOPED_TRACE(::testing::Message() << sector.first << "," << sector.second);
    // Each case captures its own log, so only its warnings are counted.
    testsupport::LogCapture log;
    (void)world.makeObject(itemAt(7, sector.first, sector.second));
    const auto warnings = log.messages(boost::log::trivial::warning);
    EXPECT_EQ(warnings, patched ? std::vector<std::string>{"patching location for Wolf"} : std::vector<std::string>{});
  }
}

TEST_F(ObjectsTest, InterpolationDrawsBetweenTheTicksAlongTheShorterArc)
{
  ObjectTestWorld world{{smallRoom()}};
  const auto object = world.makeObject(itemAt(7, 1, 1));
  auto& state = object->m_state;
  const auto translation = [&object]()
  {
    return glm::vec3{object->getNode()->getLocalMatrix()[3]};
  };

  // The angles lie 0x00020000 apart across zero; halfway along the shorter arc is 0, so both
  // diagonal entries are 1, while the long way round would give a half turn and -1.
  state.rotation.y = core::Angle{static_cast<int32_t>(0xFFFF0000u)};
  object->prepareInterpolation();
  state.interpolationRotation.y = core::Angle{0x00010000};
  object->applyInterpolatedTransform(0.5f);
  const auto& drawn = object->getNode()->getLocalMatrix();
  EXPECT_NEAR(drawn[0][0], 1.0f, 1e-6f) << "half way along the shorter arc is angle 0";
  EXPECT_NEAR(drawn[2][2], 1.0f, 1e-6f);

  state.rotation.y = 90_deg;
  state.speed = core::Speed{100};
  object->prepareInterpolation();
  // At heading 90 a speed of 100 moves along +x, and interpolationPosition holds where the next
  // tick will put the object.
  EXPECT_EQ(state.interpolationPosition, state.location.position + v(100, 0, 0));
  // Factor 0 draws the current position and factor 1 the predicted one.
  object->applyInterpolatedTransform(0.0f);
  EXPECT_EQ(translation(), state.location.position.toRenderSystem());
  object->applyInterpolatedTransform(1.0f);
  EXPECT_EQ(translation(), state.interpolationPosition.toRenderSystem());

  state.speed = core::Speed{0};
  state.falling = true;
  state.fallspeed = core::Speed{30};
  object->prepareInterpolation();
  // Falling moves the prediction down by the fall speed.
  EXPECT_EQ(state.interpolationPosition, state.location.position + v(0, 30, 0));
}

TEST_F(ObjectsTest, ApproachPoseStepsUntilPositionAndRotationArrive)
{
  ObjectTestWorld world{{smallRoom()}};
  const auto object = world.makeObject(itemAt(7, 1, 1));
  auto& state = object->m_state;
  const auto start = state.location.position;

  EXPECT_TRUE(object->approachPose(start + v(10, 0, 0), {}, 16_len, 1_deg)) << "within one step";

  const auto target = state.location.position + v(1000, 0, 0);
  int calls = 1;
  while(!object->approachPose(target, {}, 16_len, 1_deg))
  {
    ASSERT_LT(calls, 100);
    ++calls;
  }
  // 1000 = 62 x 16 + 8, so the 63rd call arrives.
  EXPECT_EQ(calls, 63) << "62 steps of 16, then the remaining 8";

  // the position arrives first; the result waits for the angle
  const core::QXRotation turned{0_deg, 3_deg, 0_deg};
  // At 1 degree per call a 3 degree turn takes three calls, and the result stays false until the
  // angle arrives.
  EXPECT_FALSE(object->approachPose(target, turned, 16_len, 1_deg));
  EXPECT_FALSE(object->approachPose(target, turned, 16_len, 1_deg));
  EXPECT_TRUE(object->approachPose(target, turned, 16_len, 1_deg));

  // far beyond what a 32-bit sum of squares holds: still moves straight towards the target
  state.location.position = v(0, 0, 0);
  EXPECT_FALSE(object->approachPose(v(60000, 0, 60000), turned, 16_len, 1_deg));
  // Each step of 16 along the diagonal splits into 16 / sqrt(2), about 11.3 per axis, stored as
  // 11.
  EXPECT_EQ(state.location.position, v(11, 0, 11));
}

TEST_F(ObjectsTest, ApproachObjectPoseAndAlignTransformPlaceAtAnOffsetInTheOthersFrame)
{
  ObjectTestWorld world{{smallRoom()}};
  const auto other = world.makeObject(itemAt(7, 2, 2));
  other->m_state.rotation.y = 90_deg;
  const auto mover = world.makeObject(itemAt(7, 1, 1));

  // With the other turned 90 degrees, the local offset (0, -200, -350) becomes (-350, -200, 0) in
  // the world.
  mover->alignTransform(v(0, -200, -350), other->m_state);
  EXPECT_EQ(mover->m_state.location.position, other->m_state.location.position + v(-350, -200, 0));
  EXPECT_EQ(mover->m_state.rotation, other->m_state.rotation);
  EXPECT_TRUE(mover->approachObjectPose(v(0, -200, -350), *other)) << "already there";

  mover->m_state.rotation.y = 0_deg;
  int calls = 1;
  while(!mover->approachObjectPose(v(0, -200, -350), *other))
    ++calls;
  // 45 steps of 0x016C0000 stop 0x00040000 short of 0x40000000, so the 46th call finishes the
  // turn.
  EXPECT_EQ(calls, 46) << "turning 90 degrees by 0x016C0000 per call";
}

TEST_F(ObjectsTest, InteractionLimitsAreInclusiveAndTheRotationWraps)
{
  ObjectTestWorld world{{smallRoom()}};
  const auto block = world.makeObject(itemAt(48, 2, 2));
  const auto player = world.makeObject(itemAt(0, 2, 2));
  const InteractionLimits limits{{{200_len, -300_len}, {0_len, 0_len}, {-692_len, -512_len}},
    {core::Angle{static_cast<int32_t>(0xF8E40000u)}, core::Angle{static_cast<int32_t>(0xEAAB0000u)},
      core::Angle{static_cast<int32_t>(0xF8E40000u)}},
    {core::Angle{0x071C0000}, core::Angle{0x15550000}, core::Angle{0x071C0000}}};
  // Each distance interval is built from its two bounds in either order, so {200, -300} becomes
  // [-300, 200].
  EXPECT_EQ(limits.distance.x, (core::Interval{-300_len, 200_len}));

  // Places the player at a local offset from the block with the given yaw and asks whether it may
  // interact.
  const auto at = [&](int32_t x, int32_t y, int32_t z, int64_t yaw)
  {
    player->m_state.location.position = block->m_state.location.position + v(x, y, z);
    player->m_state.rotation.y = core::Angle{static_cast<int32_t>(static_cast<uint32_t>(yaw))};
    return limits.canInteract(block->m_state, player->m_state);
  };
  // The z range [-692, -512] includes both ends; -511 is one unit outside.
  EXPECT_TRUE(at(0, 0, -512, 0));
  EXPECT_FALSE(at(0, 0, -511, 0));
  EXPECT_TRUE(at(-300, 0, -692, 0));
  EXPECT_FALSE(at(-301, 0, -600, 0));
  EXPECT_FALSE(at(201, 0, -600, 0));
  EXPECT_FALSE(at(0, 1, -600, 0));
  // Both yaw bounds are inclusive: 0x15550000 and 0xEAAB0000 pass, and one unit past either fails.
  EXPECT_TRUE(at(0, 0, -600, 0x15550000));
  EXPECT_FALSE(at(0, 0, -600, 0x15550001));
  EXPECT_TRUE(at(0, 0, -600, 0xEAAB0000));
  EXPECT_FALSE(at(0, 0, -600, 0xEAAAFFFF));

  // turned by 90 degrees, the block's -z is the world's -x
  block->m_state.rotation.y = 90_deg;
  // Block and player are both turned 90 degrees, so the offset rotates with the block and the
  // relative yaw stays 0.
  EXPECT_TRUE(at(-600, 0, 0, 0x40000000));
  EXPECT_FALSE(at(0, 0, -600, 0x40000000));
  player->m_state.rotation.x = core::Angle{static_cast<int32_t>(0xFC71C71Cu)}; // 355 degrees counts as -5
  EXPECT_TRUE(at(-600, 0, 0, 0x40000000));
  player->m_state.rotation.x = core::Angle{0x071C71C7}; // exactly 10 degrees is past 0x071C0000
  EXPECT_FALSE(at(-600, 0, 0, 0x40000000));
}
} // namespace
