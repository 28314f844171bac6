// RollForward: no input.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Rolling forward takes no input; collision probes along the facing, stops on a blocked ceiling or
// a slide, falls past 200, and otherwise shifts and settles.
class StateHandler_45 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y, AnyDrop, GroundFlags::Walls, true);
    if(stopIfCeilingBlocked(collisionInfo) || tryStartSlide(collisionInfo))
      return;
    // A floor more than 200 below falls through startFall(true).
    if(collisionInfo.mid.floor.height > core::Length{200})
    {
      startFall(true);
      return;
    }
    applyShift(collisionInfo);
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
