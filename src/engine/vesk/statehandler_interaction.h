// Picking up, working a switch, putting a key or puzzle piece into its hole: the player is held in place while
// the camera looks on from close by.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
class StateHandler_Interaction : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    plainProbe(collisionInfo);
  }

protected:
  // The policies restricted, the camera 1024 away at the orbit angles.
  void holdPose(CollisionInfo& collisionInfo, uint32_t orbitX, uint32_t orbitY)
  {
    restrictPolicies(collisionInfo);
    m_vesk.setCameraRotationAroundVesk(
      core::Angle{static_cast<int32_t>(orbitX)}, core::Angle{static_cast<int32_t>(orbitY)});
    m_vesk.setCameraDistance(core::Length{1024});
  }
  // -25 degrees
  static constexpr uint32_t LookingDown = 0xEE390000u;
};

// PickUp (39).
class StateHandler_39 final : public StateHandler_Interaction
{
public:
  using StateHandler_Interaction::StateHandler_Interaction;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    // -15 and -130 degrees
    holdPose(collisionInfo, 0xF5560000u, 0xA38F0000u);
  }
};

// SwitchDown (40).
class StateHandler_40 final : public StateHandler_Interaction
{
public:
  using StateHandler_Interaction::StateHandler_Interaction;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    // 80 degrees
    holdPose(collisionInfo, LookingDown, 0x38E30000u);
  }
};

// SwitchUp (41).
class StateHandler_41 final : public StateHandler_Interaction
{
public:
  using StateHandler_Interaction::StateHandler_Interaction;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    holdPose(collisionInfo, LookingDown, 0x38E30000u);
  }
};

// InsertKey (42).
class StateHandler_42 final : public StateHandler_Interaction
{
public:
  using StateHandler_Interaction::StateHandler_Interaction;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    // -80 degrees
    holdPose(collisionInfo, LookingDown, 0xC71D0000u);
  }
};

// InsertPuzzle (43).
class StateHandler_43 final : public StateHandler_Interaction
{
public:
  using StateHandler_Interaction::StateHandler_Interaction;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    holdPose(collisionInfo, LookingDown, 0xC71D0000u);
  }
};
} // namespace engine::vesk
