// Shimmying along an edge: the shared input and collision of both directions.
#pragma once

#include "hid/inputstate.h"
#include "statehandler_hanging.h"

namespace engine::vesk
{
// States 30 ShimmyLeft and 31 ShimmyRight, which differ in the input that keeps them going and in the direction
// of the move relative to the facing.
class StateHandler_Shimmy : public AbstractStateHandler
{
public:
  StateHandler_Shimmy(VeskControl& vesk, VeskStateId id, hid::AxisMovement direction, core::Angle angleOffset)
      : AbstractStateHandler{vesk, id}, m_direction{direction}, m_angleOffset{angleOffset}
  {
  }

  void handleInput(CollisionInfo& collisionInfo) override
  {
    restrictPolicies(collisionInfo);
    setHangingCamera(m_vesk);
    if(input().xMovement.current != m_direction && input().stepMovement.current != m_direction)
      setGoalAnimState(VeskStateId::Hang);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    // the hang probes along the shimmy, then holds on facing the wall
    setMovementAngle(state().rotation.y + m_angleOffset);
    commonHangCollision(collisionInfo);
    setMovementAngle(state().rotation.y + m_angleOffset);
  }

private:
  hid::AxisMovement m_direction;
  core::Angle m_angleOffset;
};
} // namespace engine::vesk
