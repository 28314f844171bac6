// FallBackward: falling backward, reaching for an edge when Action is held.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Falling backward: input may fast-fall or reach, and collision probes behind, reacts as a jump
// and tries to land.
class StateHandler_29 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    checkFastFall();
    // Reach is asked for only while the hands are free.
    if(hasAction(hid::Action::Action) && getHandStatus() == objects::HandStatus::None)
      setGoalAnimState(VeskStateId::Reach);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    // The probe looks behind the facing and uses the reaching height.
    probeAirborne(collisionInfo, state().rotation.y + core::Angle{static_cast<int32_t>(0x80000000u)}, ReachingHeight);
    reactToJumpCollision(collisionInfo);
    tryLand(collisionInfo, [this]() { return damagedLandingGoal(); });
  }
};
} // namespace engine::vesk
