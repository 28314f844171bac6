// TurnFast.
#pragma once

#include "statehandler_standing.h"

namespace engine::vesk
{
class StateHandler_20 final : public StateHandler_Standing
{
public:
  using StateHandler_Standing::StateHandler_Standing;

  // The turn takes its direction from the present turn, not from the key held.
  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    if(isDeadStopping())
      return;
    constexpr core::RotationSpeed Fast{0x5B00000};
    if(getYRotationSpeed() >= core::RotationSpeed{0})
    {
      setYRotationSpeed(Fast);
      if(input().xMovement.current == hid::AxisMovement::Positive)
        return;
    }
    else
    {
      setYRotationSpeed(-Fast);
      if(input().xMovement.current == hid::AxisMovement::Negative)
        return;
    }
    setGoalAnimState(VeskStateId::Stop);
  }
};
} // namespace engine::vesk
