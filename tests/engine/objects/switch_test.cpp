// The switches' own tick: the timed return after a switch trigger.
#include "engine/objects/switch.h"
#include "modeltesting.h"

#include <gtest/gtest.h>

namespace engine::objects::testing
{
namespace
{
using SwitchTest = ModelClassTest;

TEST_F(SwitchTest, ATimedSwitchHeadsBackToStateOneOneTickAfterItsTimerRanOut)
{
  // The switch stands at the centre of sector (1, 1), at height 512.
  const auto wallSwitch = make<Switch>(v(1536, 512, 1536));
  EXPECT_TRUE(wallSwitch->hasUpdateFunction);
  auto& state = wallSwitch->m_state;
  state.timer = core::Frame{1};
  state.activationState.inverted = false;
  const auto goal = state.goalAnimState;

  // With timer 1 and no inversion, the first update completes the activation set and leaves the
  // timer at -1 without touching the goal. The second update sees -1, sets goal state 1 and resets
  // the timer to 0.
  wallSwitch->update();
  EXPECT_TRUE(state.activationState.isFullyActivated()) << "the set is completed whatever the triggers did";
  EXPECT_EQ(state.timer, core::Frame{-1});
  EXPECT_EQ(state.goalAnimState, goal);

  wallSwitch->update();
  EXPECT_EQ(state.goalAnimState, core::AnimStateId{uint16_t{1}});
  EXPECT_EQ(state.timer, core::Frame{0});
}

TEST_F(SwitchTest, AnInvertedSwitchIsDrivenToStateOneUnlessItsTimerRanOut)
{
  const auto underwaterSwitch = make<UnderwaterSwitch>(v(1536, 512, 1536));
  auto& state = underwaterSwitch->m_state;
  state.activationState.inverted = true;
  state.timer = core::Frame{5};
  state.goalAnimState = core::AnimStateId{uint16_t{0}};
  // When inverted, a running timer of 5 is cut to 0 and the goal is set to 1. A timer of -1 leaves
  // both the goal and the timer unchanged.
  underwaterSwitch->update();
  EXPECT_EQ(state.goalAnimState, core::AnimStateId{uint16_t{1}});
  EXPECT_EQ(state.timer, core::Frame{0});

  state.goalAnimState = core::AnimStateId{uint16_t{0}};
  state.timer = core::Frame{-1};
  underwaterSwitch->update();
  EXPECT_EQ(state.goalAnimState, core::AnimStateId{uint16_t{0}});
  EXPECT_EQ(state.timer, core::Frame{-1});
}
} // namespace
} // namespace engine::objects::testing
