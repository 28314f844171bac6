// SlideForward: down a steep slope, facing down it.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Sliding facing down a slope: input sets the camera and may jump forward; collision runs the
// shared slide code along the facing.
class StateHandler_24 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    m_vesk.setCameraModifier(CameraModifier::AllowSteepSlants);
    m_vesk.setCameraRotationAroundVeskX(core::Angle{static_cast<int32_t>(0xE0000000u)});
    // A jump stops the sliding sound before the goal becomes JumpForward.
    if(hasAction(hid::Action::Jump))
    {
      m_vesk.stopSoundEffect(QX1SoundEffect::VeskSliding);
      setGoalAnimState(VeskStateId::JumpForward);
    }
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    // The movement angle is set before the shared slide collision, which reads it.
    setMovementAngle(state().rotation.y);
    commonSlideCollision(collisionInfo);
  }
};
} // namespace engine::vesk
