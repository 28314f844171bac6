// SwandiveEnd: the head-first part of a swan dive; landing from a fall speed above 133 kills.
#pragma once

#include "statehandler_swandive.h"

namespace engine::vesk
{
class StateHandler_53 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    setSwandivePolicies(collisionInfo);
    dampenSpeed(0.05f);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeAirborne(collisionInfo, state().rotation.y);
    reactToJumpCollision(collisionInfo);
    tryLand(collisionInfo,
      [this]() { return state().fallspeed > core::Speed{133} ? VeskStateId::Death : VeskStateId::Stop; });
  }
};
} // namespace engine::vesk
