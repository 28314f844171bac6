// Jumping backward or sideways: the shared input and collision of the three jumps.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// States 25 JumpBack, 26 JumpLeft and 27 JumpRight, which differ in the direction of the jump relative to the
// facing.
class StateHandler_JumpAside : public AbstractStateHandler
{
public:
  StateHandler_JumpAside(VeskControl& vesk, VeskStateId id, core::Angle angleOffset)
      : AbstractStateHandler{vesk, id}, m_angleOffset{angleOffset}
  {
  }

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    checkFastFall();
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    setMovementAngle(state().rotation.y + m_angleOffset);
    commonJumpCollision(collisionInfo);
  }

private:
  core::Angle m_angleOffset;
};
} // namespace engine::vesk
