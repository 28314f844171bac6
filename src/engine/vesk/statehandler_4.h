// Pose: no input.
#pragma once

#include "statehandler_standing.h"

namespace engine::vesk
{
class StateHandler_4 final : public StateHandler_Standing
{
public:
  using StateHandler_Standing::StateHandler_Standing;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
  }
};
} // namespace engine::vesk
