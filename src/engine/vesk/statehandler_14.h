// GrabToFall: letting go of an edge to the floor; no input, the standing collision.
#pragma once

#include "statehandler_standing.h"

namespace engine::vesk
{
class StateHandler_14 final : public StateHandler_Standing
{
public:
  using StateHandler_Standing::StateHandler_Standing;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
  }
};
} // namespace engine::vesk
