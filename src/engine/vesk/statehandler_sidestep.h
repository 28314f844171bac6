// Stepping sideways: the shared input and collision of the side steps.
#pragma once

#include "abstractstatehandler.h"
#include "hid/inputstate.h"

namespace engine::vesk
{
// States 21 StepRight and 22 StepLeft, which differ in the step input that keeps them going and in the direction
// of the step relative to the facing.
class StateHandler_SideStep : public AbstractStateHandler
{
public:
  StateHandler_SideStep(VeskControl& vesk, VeskStateId id, hid::AxisMovement stepDirection, core::Angle angleOffset)
      : AbstractStateHandler{vesk, id}, m_stepDirection{stepDirection}, m_angleOffset{angleOffset}
  {
  }

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    if(isDeadStopping())
      return;
    if(input().stepMovement.current != m_stepDirection)
      setGoalAnimState(VeskStateId::Stop);
    turnByInput(WalkTurnLimit);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y + m_angleOffset, core::Length{128}, GroundFlags::WallsAndPits, true,
      core::Length{-128});
    if(stopIfCeilingBlocked(collisionInfo))
      return;
    if(checkWallCollision(collisionInfo))
    {
      setAnimation(AnimationId::STAY_SOLID);
      setGoalAnimState(VeskStateId::Stop);
      setCurrentAnimState(VeskStateId::Stop);
    }
    if(tryStartSlide(collisionInfo))
      return;
    placeOnFloor(collisionInfo);
  }

  [[nodiscard]] hid::AxisMovement getStepDirection() const noexcept
  {
    return m_stepDirection;
  }
  [[nodiscard]] core::Angle getAngleOffset() const noexcept
  {
    return m_angleOffset;
  }

private:
  hid::AxisMovement m_stepDirection;
  core::Angle m_angleOffset;
};
} // namespace engine::vesk
