/*
 * Checks that scripted ticks reach the handler as held actions, debounced presses and stick
 * movements with the 0.4 dead zone, and that losing focus releases every action. Also checks that
 * a ScriptedInput leaves nothing held behind and cannot coexist with another.
 */
#include "support/testworld/scriptedinput.h"

#include <gtest/gtest.h>

namespace
{
using hid::Action;
using hid::AxisMovement;
using hid::GlfwAxis;
using testsupport::testworld::InputTick;
using testsupport::testworld::ScriptedInput;

TEST(ScriptedInputTest, TicksHoldActionsAndDeflectSticks)
{
  ScriptedInput input;
  const auto& handler = input.getHandler();
  input.script({
    {{Action::Jump, Action::MenuUp}, {{GlfwAxis::LeftY, -1.0f}}},
    {{Action::Jump}, {{GlfwAxis::RightX, 0.5f}, {GlfwAxis::LeftX, 0.3f}}},
    {{}, {}},
    {{Action::Jump, Action::Left, Action::Right}, {}},
  });
  EXPECT_EQ(input.pending(), 4u);

  ASSERT_TRUE(input.next());
  EXPECT_TRUE(handler.hasDebouncedAction(Action::Jump));
  EXPECT_TRUE(handler.hasAction(Action::MenuUp));
  EXPECT_TRUE(handler.hasAction(Action::Forward));
  // LeftY at -1 is past the dead zone on the forward side, which the state reports as positive z
  // movement.
  EXPECT_EQ(input.getState().zMovement.current, AxisMovement::Positive);

  ASSERT_TRUE(input.next());
  EXPECT_TRUE(handler.hasAction(Action::Jump));
  EXPECT_FALSE(handler.hasDebouncedAction(Action::Jump)) << "held, not pressed again";
  EXPECT_FALSE(handler.hasAction(Action::MenuUp));
  EXPECT_EQ(input.getState().zMovement.current, AxisMovement::Null);
  // RightX at 0.5 is past 0.4, so StepRight is held and the step movement is positive.
  EXPECT_EQ(input.getState().stepMovement.current, AxisMovement::Positive);
  EXPECT_EQ(input.getState().xMovement.current, AxisMovement::Null) << "0.3 is within the dead zone";

  ASSERT_TRUE(input.next());
  EXPECT_FALSE(handler.hasAction(Action::Jump));
  EXPECT_EQ(input.getState().stepMovement.current, AxisMovement::Null);

  ASSERT_TRUE(input.next());
  EXPECT_TRUE(handler.hasDebouncedAction(Action::Jump));
  EXPECT_EQ(input.getState().xMovement.current, AxisMovement::Null) << "both directions cancel";
  EXPECT_FALSE(input.next());
  EXPECT_EQ(input.pending(), 0u);

  input.setFocused(false);
  // Focus is lost before apply, so the update that apply runs reads Action as released.
  input.apply({{Action::Action}, {}});
  EXPECT_FALSE(handler.hasAction(Action::Action));
}

TEST(ScriptedInputTest, NothingStaysHeldForTheNextScript)
{
  {
    ScriptedInput input;
    input.apply({{Action::Walk}, {{GlfwAxis::LeftX, -1.0f}}});
    ASSERT_TRUE(input.getHandler().hasAction(Action::Walk));
    // The second constructor throws in claimSystem while the first object lives, and the first
    // object's claim stays intact.
    EXPECT_THROW(ScriptedInput{}, std::logic_error) << "one script at a time";
  }
  ScriptedInput input;
  // A fresh handler reflects the shared key and pad records only after an update. Walk and Left
  // would show here had the previous destructor not released the key and disconnected the pad.
  input.getHandler().update();
  EXPECT_FALSE(input.getHandler().hasAction(Action::Walk));
  EXPECT_FALSE(input.getHandler().hasAction(Action::Left));
}
} // namespace
