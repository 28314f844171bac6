// Unknown12: after a wall smash; no input, only kept out of the walls.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
class StateHandler_12 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, getMovementAngle(), core::Length{384}, GroundFlags::WallsAndPits, false);
    applyShift(collisionInfo);
  }
};
} // namespace engine::vesk
