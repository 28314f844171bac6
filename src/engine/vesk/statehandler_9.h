// FreeFall: falling fast, screaming from a fall speed of 154 on, landing hard.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Falling fast: input screams from fall speed 154 and damps speed, and collision reacts to walls
// and lands once the floor is reached.
class StateHandler_9 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // The scream plays at fall speed 154 or more, so 160 screams and 150 does not; landing stops
    // it.
    if(state().fallspeed >= core::Speed{154})
      m_vesk.playSoundEffect(QX1SoundEffect::VeskScream);
    dampenSpeed(0.05f);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    // The probe follows the movement angle, not the facing.
    probeAirborne(collisionInfo, getMovementAngle());
    state().falling = true;
    reactToFallCollision(collisionInfo);
    // lands whatever the fall speed
    if(collisionInfo.mid.floor.height > core::Length{0})
      return;
    // Landing damage that kills only sets the goal to Death; surviving forces LANDING_HARD and
    // makes Stop both the goal and the current state.
    if(applyLandingDamage())
    {
      setGoalAnimState(VeskStateId::Death);
    }
    else
    {
      setAnimation(AnimationId::LANDING_HARD);
      setGoalAnimState(VeskStateId::Stop);
      setCurrentAnimState(VeskStateId::Stop);
    }
    m_vesk.stopSoundEffect(QX1SoundEffect::VeskScream);
    // Either way the fall ends: fall speed is cleared, the falling flag is reset, and the body is
    // placed on the floor.
    state().fallspeed = core::Speed{0};
    state().falling = false;
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
