// Dying on land and being crushed by a boulder.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Death (8): the body stays on the floor, dead and out of breath on every tick.
class StateHandler_8 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    restrictPolicies(collisionInfo);
  }
  void handleCollision(CollisionInfo& collisionInfo) override
  {
    collisionInfo.badNegativeDistance = core::Length{-384};
    collisionInfo.badPositiveDistance = core::Length{384};
    collisionInfo.badCeilingDistance = core::Length{0};
    collisionInfo.collisionRadius = core::Length{400};
    collisionInfo.facingAngle = state().rotation.y;
    setMovementAngle(collisionInfo.facingAngle);
    applyShift(collisionInfo);
    // the floor found before this tick's probe
    placeOnFloor(collisionInfo);
    collisionInfo.probeHeights(state().location.position, m_vesk.getCollisionWorld(), VeskHeight);
    state().health = objects::ObjectState::InstantDeath;
    setAir(core::Frame{-1});
  }
};

// BoulderDeath (46): the body stays where the boulder left it; the camera looks on from the front.
class StateHandler_46 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    m_vesk.setCameraModifier(CameraModifier::FollowCenter);
    // -25 and 170 degrees
    m_vesk.setCameraEyeRotation(
      core::Angle{static_cast<int32_t>(0xEE390000u)}, core::Angle{static_cast<int32_t>(0x78E30000u)});
  }
  void handleCollision(CollisionInfo& /*collisionInfo*/) override
  {
  }
};
} // namespace engine::vesk
