// JumpUp: straight up, grabbing an edge overhead when Action is held.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
class StateHandler_28 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    checkFastFall();
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeAirborne(collisionInfo, state().rotation.y, ReachingHeight);
    if(tryGrabEdgeFromJumpUp(collisionInfo))
      return;
    reactToFallCollision(collisionInfo);
    tryLand(collisionInfo, [this]() { return damagedLandingGoal(); });
  }
};
} // namespace engine::vesk
