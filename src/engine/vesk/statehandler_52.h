// SwandiveBegin: the start of a swan dive; landing from it does no harm.
#pragma once

#include "statehandler_swandive.h"

namespace engine::vesk
{
class StateHandler_52 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    setSwandivePolicies(collisionInfo);
    checkFastFall(VeskStateId::SwandiveEnd);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeAirborne(collisionInfo, state().rotation.y);
    reactToJumpCollision(collisionInfo);
    tryLand(collisionInfo, []() { return VeskStateId::Stop; });
  }
};
} // namespace engine::vesk
