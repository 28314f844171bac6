/*
 * Checks ModelObject's work on each tick: growing the fall speed, running animation commands on
 * their frames and at the end of an animation, refusing command lists that reach past the command
 * table, and the vertical and radial range of isNear. The fixture places one AnimatedObject in a
 * one-room test world that uses the small skeletal test model and no dynamic lights. Its update
 * only steps the animation, so every sound, effect and state change the tests see comes from the
 * animation commands.
 */
#include "../skeletaltesting.h"
#include "engine/objects/modelobject.h"
#include "engine/skeletalmodelnode.h"
#include "objecttesting.h"
#include "support/testworld/objectworld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace engine::objects::testing
{
namespace
{
class NoDynamicLights final : public DynamicLightsSource
{
public:
  [[nodiscard]] Lights getPlayerDynamicLights() const override
  {
    return {};
  }
};

// Its update only steps the animation, so nothing but the commands changes the state.
class AnimatedObject final : public ModelObject
{
public:
  using ModelObject::ModelObject;
  void update() override
  {
    stepAnimation();
  }
};

class ModelObjectTest : public ObjectsTest
{
protected:
  void SetUp() override
  {
    ObjectsTest::SetUp();
    // If the base SetUp skipped the test, no world is built.
    if(IsSkipped())
      return;
    world = std::make_unique<testsupport::testworld::ObjectTestWorld>(std::vector{smallRoom()});
    world->skeletalModelWorld = &skeletal;
    world->dynamicLightsSource = &noLights;
    object = std::make_shared<AnimatedObject>(
      "model", world.get(), &world->rooms[0], itemAt(7, 1, 1), true, &skeletal.model, false);
  }

  // Declared before world, so skeletal and noLights, which world points to, are destroyed after
  // it.
  skeletaltest::TestWorld skeletal;
  NoDynamicLights noLights;
  std::unique_ptr<testsupport::testworld::ObjectTestWorld> world;
  std::shared_ptr<AnimatedObject> object;
};

// 122 + 6 reaches 128, and past that the speed grows by 1 to 129; y then moves by each tick's new
// speed, 128 + 129 in all.
TEST_F(ModelObjectTest, FallSpeedGrowsBySixUntil128ThenByOne)
{
  object->m_state.falling = true;
  object->m_state.fallspeed = core::Speed{122};
  const auto y = object->m_state.location.position.y;
  object->integrateMovement(false);
  EXPECT_EQ(object->m_state.fallspeed, core::Speed{128});
  object->integrateMovement(false);
  EXPECT_EQ(object->m_state.fallspeed, core::Speed{129});
  EXPECT_EQ(object->m_state.location.position.y, y + core::Length{128 + 129});
}

TEST_F(ModelObjectTest, CommandsRunAtTheEndAndOnTheirFrames)
{
  // running: frames 0..3; sound 9 on frame 2, effect 11 on frame 3, then deactivate and jump at the end; the
  // follow-up animation plays sound 12 on its start frame
  const auto& table = skeletal.getAnimationTables().getAnimCommands();
  // The follow-up animation starts at index 10 of this table, so its one command is the triple 5,
  // 0, 12.
  ASSERT_EQ(table, (std::vector<int16_t>{5, 2, 9, 6, 3, 11, 4, 2, -10, 20, 5, 0, 12}));
  auto ending = skeletal.getAnimationTables().getAnimation(1);
  // Both animations are copies of animation 1 with their command lists changed, and next loops
  // onto itself.
  auto next = ending;
  ending.animCommands = table.data();
  ending.animCommandCount = 4;
  ending.nextAnimation = &next;
  ending.nextFrame = core::Frame{0};
  next.animCommands = table.data() + 10;
  next.animCommandCount = 1;
  next.nextAnimation = &next;
  auto frame = core::Frame{0};
  object->getSkeleton()->setAnimation(object->m_state.currentAnimState, &ending, frame);

  std::vector<QX1SoundEffect> expectedSounds;
  // Ticks 1..3 reach frames 1..3, so sound 9 plays once and effect 11 runs once, while the jump
  // waits for the end and falling stays false.
  for(int tick = 1; tick <= 3; ++tick)
  {
    object->update();
    EXPECT_EQ(object->m_state.falling, false) << tick;
  }
  EXPECT_EQ(world->soundEffects, std::vector{static_cast<QX1SoundEffect>(9)});
  EXPECT_EQ(std::count(world->calls.begin(), world->calls.end(), "effect 11"), 1);

  // The fourth tick runs past the last frame: it runs the end commands, moves to next at frame 0,
  // and there plays sound 12 on its start frame.
  object->update();
  EXPECT_EQ(object->getSkeleton()->getAnim(), &next);
  EXPECT_EQ(object->getSkeleton()->getFrame(), core::Frame{0});
  EXPECT_EQ(world->soundEffects, (std::vector{static_cast<QX1SoundEffect>(9), static_cast<QX1SoundEffect>(12)}));
  EXPECT_EQ(object->m_state.triggerState, TriggerState::Deactivated);
  EXPECT_TRUE(object->m_state.falling);
  // The jump set -10, and the integration in the same tick added 6.
  EXPECT_EQ(object->m_state.fallspeed, core::Speed{-10 + 6});
  EXPECT_EQ(object->m_state.speed, core::Speed{20});

  // An animation that reaches its end with no follow-up fails the contract.
  ending.nextAnimation = nullptr;
  frame = core::Frame{3};
  object->getSkeleton()->setAnimation(object->m_state.currentAnimState, &ending, frame);
  EXPECT_THROW(object->update(), gsl_lite::fail_fast) << "an animation without follow-up";
}

TEST_F(ModelObjectTest, CommandListsThatRunPastTheTableFailInsteadOfReadingOn)
{
  // a list that claims a second command after the table's last word, and a list outside the table
  const auto& table = skeletal.getAnimationTables().getAnimCommands();
  const std::vector<int16_t> elsewhere{5, 0, 12};
  const struct
  {
    const int16_t* commands;
    int16_t count;
    const char* name;
  } cases[] = {
    {table.data() + 10, 2, "a command past the end"},
    {elsewhere.data(), 1, "a list outside the table"},
  };
  for(const auto& c : cases)
  {
    // A fresh copy for each case, so no change carries over to the next one.
    auto animation = skeletal.getAnimationTables().getAnimation(1);
    animation.animCommands = c.commands;
    animation.animCommandCount = c.count;
    auto frame = core::Frame{0};
    object->getSkeleton()->setAnimation(object->m_state.currentAnimState, &animation, frame);
    EXPECT_THROW(object->update(), gsl_lite::fail_fast) << c.name;
  }
}

TEST_F(ModelObjectTest, NearPositionSpansTheBoxHeightAndOneHundredBelow)
{
  // the walking animation's first keyframe: y from -200 to 100
  const auto& origin = object->m_state.location.position;
  const struct
  {
    int32_t dy;
    bool near;
  } cases[] = {{-200, true}, {-201, false}, {200, true}, {201, false}};
  for(const auto& c : cases)
    EXPECT_EQ(object->isNear(origin + v(0, c.dy, 0), core::Length{10}), c.near) << c.dy;
  // (8, 0, 8) is about 11.3 from the origin, more than the radius of 10.
  EXPECT_FALSE(object->isNear(origin + v(8, 0, 8), core::Length{10})) << "outside the radius's circle";
}
} // namespace
} // namespace engine::objects::testing
