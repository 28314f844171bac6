// TurnRightSlow.
#pragma once

#include "statehandler_turnslow.h"

namespace engine::vesk
{
// Slow right turn: all input goes through the shared handleTurnInput with true, and collision
// comes from StateHandler_TurnSlow.
class StateHandler_6 final : public StateHandler_TurnSlow
{
public:
  using StateHandler_TurnSlow::StateHandler_TurnSlow;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    handleTurnInput(true);
  }
};
} // namespace engine::vesk
