// RollBackward: no input.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Rolling backward takes no input; collision probes behind, stops on a blocked ceiling or a slide,
// falls past 200, and otherwise shifts and settles.
class StateHandler_23 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y + core::Angle{static_cast<int32_t>(0x80000000u)}, AnyDrop,
      GroundFlags::Walls, true);
    if(stopIfCeilingBlocked(collisionInfo) || tryStartSlide(collisionInfo))
      return;
    // A floor more than 200 below falls through startFall(false), where the forward roll passes
    // true.
    if(collisionInfo.mid.floor.height > core::Length{200})
    {
      startFall(false);
      return;
    }
    applyShift(collisionInfo);
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
