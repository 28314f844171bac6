// RunBack: the hop backwards.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Hopping backward: Stop is asked for every tick while turning stays possible, and collision
// probes behind for falls and walls.
class StateHandler_5 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  // No health test: the hop still turns.
  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // The goal is set to Stop every tick.
    setGoalAnimState(VeskStateId::Stop);
    turnByInput(core::RotationSpeed{0x4440000});
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y + core::Angle{static_cast<int32_t>(0x80000000u)}, AnyDrop,
      GroundFlags::WallsAndPits, true);
    if(stopIfCeilingBlocked(collisionInfo))
      return;
    // The fall test comes before the wall check here, so a drop of 201 or more falls even against
    // a wall.
    if(collisionInfo.mid.floor.height > core::Length{200})
    {
      startFall(false);
      return;
    }
    if(checkWallCollision(collisionInfo))
      setAnimation(AnimationId::STAY_SOLID);
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
