// Pushing, pulling and holding a block: the camera looks on from the side.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
class StateHandler_Pushable : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    restrictPolicies(collisionInfo);
    m_vesk.setCameraModifier(CameraModifier::FollowCenter);
    m_vesk.setCameraRotationAroundVesk(
      core::Angle{static_cast<int32_t>(0xEE390000u)}, core::Angle{static_cast<int32_t>(0x18E30000u)});
  }
  void handleCollision(CollisionInfo& collisionInfo) override
  {
    plainProbe(collisionInfo);
  }
};

// PushablePush (36).
class StateHandler_36 final : public StateHandler_Pushable
{
public:
  using StateHandler_Pushable::StateHandler_Pushable;
};

// PushablePull (37).
class StateHandler_37 final : public StateHandler_Pushable
{
public:
  using StateHandler_Pushable::StateHandler_Pushable;
};

// PushableGrab (38): holding the block while Action is held; only the camera's orbit yaw is set.
class StateHandler_38 final : public StateHandler_Pushable
{
public:
  using StateHandler_Pushable::StateHandler_Pushable;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    restrictPolicies(collisionInfo);
    m_vesk.setCameraRotationAroundVeskY(core::Angle{0x35550000});
    if(!hasAction(hid::Action::Action))
      setGoalAnimState(VeskStateId::Stop);
  }
};
} // namespace engine::vesk
