// SlideBackward: down a steep slope, facing up it.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Sliding facing up a slope: a jump leaves as JumpBack, and collision runs the shared slide code
// in the opposite direction.
class StateHandler_32 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // The sliding sound is stopped before the goal becomes JumpBack.
    if(hasAction(hid::Action::Jump))
    {
      m_vesk.stopSoundEffect(QX1SoundEffect::VeskSliding);
      setGoalAnimState(VeskStateId::JumpBack);
    }
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    // The movement angle is set before the shared slide collision, so the slide runs away from the
    // facing.
    setMovementAngle(state().rotation.y + core::Angle{static_cast<int32_t>(0x80000000u)});
    commonSlideCollision(collisionInfo);
  }
};
} // namespace engine::vesk
