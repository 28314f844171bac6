// The player's model for kit levels that run the player: a model (one bone, or as many as the level needs) with the
// player's animations, each showing its state, with the speeds and commands the runs need.
#pragma once

#include "engine/animationids.h"
#include "engine/veskstateids.h"
#include "support/testworld/levelbuilder.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace worldtest
{
// One animation of the player's model.
struct PlayerAnimation
{
  engine::AnimationId id;
  engine::VeskStateId state;
  // world units per frame
  int32_t speed = 0;
  uint16_t frames = 1;
  // Without one the animation loops.
  std::optional<engine::AnimationId> next = std::nullopt;
  // Leaves for the state's animation as soon as the goal is another state (from any frame, the step past the last
  // included); off: plays to its end.
  bool leavesForGoals = true;
  std::vector<std::vector<int16_t>> commands = {};
  // the top of the bounding box above the feet (negative)
  int16_t boxTop = -128;
  // the absolute frame it starts at, where a handler looks for one (default: after the model's previous animation)
  std::optional<uint16_t> firstFrame = std::nullopt;
};

// The player's animations: the listed ones, the others still, showing Stop and never left. The first listed
// animation of a state is the one the transitions towards that state lead to, at its first frame. So a goal set by
// a handler becomes the current state in the same tick's animation step, and that animation's speed moves the
// player in that tick. Animations of one frame lie at the absolute frame of their id below the first longer one.
[[nodiscard]] inline std::vector<testsupport::testworld::AnimationSpec> playerAnimations(
  const std::vector<PlayerAnimation>& listed, std::size_t boneCount = 1)
{
  using testsupport::testworld::AnimationSpec;
  const auto index = [](engine::AnimationId id)
  {
    return static_cast<uint16_t>(id);
  };
  const auto stateOf = [](engine::VeskStateId state)
  {
    return static_cast<uint16_t>(state);
  };

  std::size_t count = 0;
  std::map<uint16_t, uint16_t> target;
  for(const auto& a : listed)
  {
    count = std::max<std::size_t>(count, index(a.id) + 1u);
    target.emplace(stateOf(a.state), index(a.id));
  }

  std::vector<AnimationSpec> result(count);
  for(auto& built : result)
  {
    built.stateId = stateOf(engine::VeskStateId::Stop);
    built.keyframes = {testsupport::testworld::restKeyframe(boneCount)};
  }
  for(const auto& a : listed)
  {
    auto& built = result[index(a.id)];
    built.stateId = stateOf(a.state);
    built.speed = a.speed * 65536;
    auto keyframe = testsupport::testworld::restKeyframe(boneCount);
    keyframe.box[2] = a.boxTop;
    built.keyframes.assign(a.frames, keyframe);
    built.firstFrame = a.firstFrame;
    if(a.next.has_value())
      built.nextAnimation = index(*a.next);
    built.commands = a.commands;
    if(!a.leavesForGoals)
      continue;
    for(const auto& [state, animation] : target)
      if(state != built.stateId)
        built.transitions.push_back({state, {{0, a.frames, animation, 0}}});
  }
  return result;
}
// Standing, walking, running, turning, stepping up and down a click and sliding forward down a slope, at the given
// speeds (world units per frame).
[[nodiscard]] inline std::vector<PlayerAnimation> groundMoves(int32_t walkSpeed, int32_t runSpeed, int32_t slideSpeed)
{
  using engine::AnimationId;
  using engine::VeskStateId;
  return {
    {AnimationId::RUN, VeskStateId::RunForward, runSpeed},
    {AnimationId::WALK_FORWARD, VeskStateId::WalkForward, walkSpeed},
    {AnimationId::STAY_SOLID, VeskStateId::Stop},
    {AnimationId::TURN_RIGHT_SLOW, VeskStateId::TurnRightSlow},
    {AnimationId::TURN_LEFT_SLOW, VeskStateId::TurnLeftSlow},
    {AnimationId::ROTATE_RIGHT, VeskStateId::TurnFast},
    {AnimationId::RUN_UP_STEP_RIGHT, VeskStateId::RunForward, runSpeed, 1, AnimationId::RUN},
    {AnimationId::RUN_UP_STEP_LEFT, VeskStateId::RunForward, runSpeed, 1, AnimationId::RUN},
    {AnimationId::WALK_UP_STEP_RIGHT, VeskStateId::WalkForward, walkSpeed, 1, AnimationId::WALK_FORWARD},
    {AnimationId::WALK_UP_STEP_LEFT, VeskStateId::WalkForward, walkSpeed, 1, AnimationId::WALK_FORWARD},
    {AnimationId::WALK_DOWN_LEFT, VeskStateId::WalkForward, walkSpeed, 1, AnimationId::WALK_FORWARD},
    {AnimationId::WALK_DOWN_RIGHT, VeskStateId::WalkForward, walkSpeed, 1, AnimationId::WALK_FORWARD},
    {AnimationId::SLIDE_FORWARD, VeskStateId::SlideForward, slideSpeed},
  };
}

// Crouching for a jump and a forward jump (its command throws the player up and forward), a fall, reaching for an
// edge, hanging and pulling up onto it (up by the arms' reach, forward, hands freed): the box of the reaching,
// hanging and climbing player reaches armsUp above the feet.
[[nodiscard]] inline std::vector<PlayerAnimation> jumpAndHangMoves(
  int16_t jumpUp, int16_t jumpForward, int16_t armsUp, int16_t pullUpForward)
{
  using engine::AnimationId;
  using engine::VeskStateId;
  return {
    {AnimationId::STAY_JUMP_SIDES, VeskStateId::JumpPrepare},
    {AnimationId::JUMP_FORWARD_BEGIN, VeskStateId::JumpForward, 0, 1, AnimationId::CONTINUE_FLY_FORWARD, false,
      {{2, jumpUp, jumpForward}}},
    {AnimationId::CONTINUE_FLY_FORWARD, VeskStateId::JumpForward},
    {AnimationId::FREE_FALL_LONG, VeskStateId::FreeFall},
    {AnimationId::FLY_FORWARD_TRY_HANG, VeskStateId::Reach, 0, 1, std::nullopt, true, {}, armsUp},
    {AnimationId::HANG_IDLE, VeskStateId::Hang, 0, 1, std::nullopt, true, {}, armsUp},
    {AnimationId::OSCILLATE_HANG_ON, VeskStateId::Hang, 0, 1, AnimationId::HANG_IDLE, true, {}, armsUp},
    {AnimationId::CLIMB_ON, VeskStateId::Climbing, 0, 4, AnimationId::STAY_SOLID, false,
      {{1, 0, armsUp, pullUpForward}, {3}}, armsUp},
  };
}

// The moves one after the other.
[[nodiscard]] inline std::vector<PlayerAnimation> joined(std::initializer_list<std::vector<PlayerAnimation>> parts)
{
  std::vector<PlayerAnimation> all;
  for(const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}
} // namespace worldtest
