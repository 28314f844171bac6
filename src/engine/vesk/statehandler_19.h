// Climbing: pulling up onto an edge; the animation leads on by itself.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
class StateHandler_19 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    restrictPolicies(collisionInfo);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    plainProbe(collisionInfo);
  }
};
} // namespace engine::vesk
