// Reach: arms out in the air for an edge to grab.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Reaching in the air: each tick probes along the facing, keeps the falling flag set, then either
// grabs an edge or reacts to walls and tries to land.
class StateHandler_11 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    m_vesk.setCameraRotationAroundVeskY(core::Angle{0x3C710000});
    checkFastFall();
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probe(collisionInfo, state().rotation.y, core::Length{0}, AnyDrop, core::Length{192});
    setMovementAngle(collisionInfo.facingAngle);
    state().falling = true;
    // A grab ends the tick; otherwise the fall collision reaction runs before the landing test,
    // whose goal comes from damagedLandingGoal.
    if(tryGrabEdge(collisionInfo))
      return;
    reactToFallCollision(collisionInfo);
    tryLand(collisionInfo, [this]() { return damagedLandingGoal(); });
  }
};
} // namespace engine::vesk
