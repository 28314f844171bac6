// WalkForward.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Walking forward: input picks walk, run or stop each tick, and each collision pass probes along
// the facing, then stops at walls, falls, steps up or down, or slides by what it finds.
class StateHandler_0 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // When isDeadStopping returns true the rest is skipped, so there is neither a turn nor a new
    // goal this tick.
    if(isDeadStopping())
      return;
    turnByInput(WalkTurnLimit);
    // With forward held, Walk keeps walking and no Walk switches to running; any other forward
    // axis value asks to stop.
    if(input().zMovement.current == hid::AxisMovement::Positive)
      setGoalAnimState(hasAction(hid::Action::Walk) ? VeskStateId::WalkForward : VeskStateId::RunForward);
    else
      setGoalAnimState(VeskStateId::Stop);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y, core::Length{384}, GroundFlags::WallsPitsAndLava, true);
    if(stopIfCeilingBlocked(collisionInfo) || tryClimb(collisionInfo))
      return;

    const auto frame = m_vesk.getSkeletonFrame().get();
    if(checkWallCollision(collisionInfo))
    {
      // The end pose at a wall depends on the animation frame: frame 35 lies in 29..47 and gives
      // END_WALK_LEFT, frame 50 lies in 48..57 and gives END_WALK_RIGHT, and frames such as 10 or
      // 60 give STAY_SOLID.
      if(frame >= 29 && frame <= 47)
        setAnimation(AnimationId::END_WALK_LEFT);
      else if((frame >= 22 && frame <= 28) || (frame >= 48 && frame <= 57))
        setAnimation(AnimationId::END_WALK_RIGHT);
      else
        setAnimation(AnimationId::STAY_SOLID);
    }

    const auto floor = collisionInfo.mid.floor.height;
    // Positive floor heights lie below the feet: more than 384 starts a fall, 129 to 384 (384
    // included) picks a step down, and -384 to -129 a step up.
    if(floor > core::Length{384})
    {
      startFall(true);
      return;
    }
    if(floor > core::Length{128})
      setAnimation(frame >= 28 && frame <= 45 ? AnimationId::WALK_DOWN_LEFT : AnimationId::WALK_DOWN_RIGHT);
    else if(floor >= core::Length{-384} && floor < core::Length{-128})
      setAnimation(frame >= 27 && frame <= 44 ? AnimationId::WALK_UP_STEP_LEFT : AnimationId::WALK_UP_STEP_RIGHT);

    if(tryStartSlide(collisionInfo))
      return;
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
