// Standing still, posing, letting go of an edge and turning fast: the shared collision.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// The collision of states 2 Stop, 4 Pose, 14 GrabToFall and 20 TurnFast: stop under a low ceiling, fall from an
// edge, slide on a slope, else stand on the floor.
class StateHandler_Standing : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y, core::Length{384}, GroundFlags::WallsAndPits, true);
    if(stopIfCeilingBlocked(collisionInfo))
      return;
    if(collisionInfo.mid.floor.height > core::Length{100})
    {
      startFall(true);
      return;
    }
    if(tryStartSlide(collisionInfo))
      return;
    applyShift(collisionInfo);
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
