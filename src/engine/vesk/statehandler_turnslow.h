// Turning on the spot: the shared collision of the slow turns.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// The collision of states 6 TurnRightSlow and 7 TurnLeftSlow: no ceiling test and no shift.
class StateHandler_TurnSlow : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y, core::Length{384}, GroundFlags::WallsAndPits, true);
    if(collisionInfo.mid.floor.height > core::Length{100})
    {
      startFall(true);
      return;
    }
    if(tryStartSlide(collisionInfo))
      return;
    placeOnFloor(collisionInfo);
  }

protected:
  // One frame of the slow turn: turnRight for state 6, else state 7's mirror.
  void handleTurnInput(bool turnRight)
  {
    if(isDeadStopping())
      return;
    constexpr core::RotationSpeed Walking{0x2D80000};
    if(turnRight)
      addYRotationSpeed(core::RotationSpeed{0x7FFF0000});
    else
      subYRotationSpeed(core::RotationSpeed{static_cast<int32_t>(0x80000000u)});

    if(getHandStatus() == objects::HandStatus::Combat)
      setGoalAnimState(VeskStateId::TurnFast);
    else if(turnRight ? getYRotationSpeed() > Walking : getYRotationSpeed() < -Walking)
    {
      if(hasAction(hid::Action::Walk))
        setYRotationSpeed(turnRight ? Walking : -Walking);
      else
        setGoalAnimState(VeskStateId::TurnFast);
    }

    if(input().zMovement.current == hid::AxisMovement::Positive)
    {
      setGoalAnimState(hasAction(hid::Action::Walk) ? VeskStateId::WalkForward : VeskStateId::RunForward);
      return;
    }
    if(input().xMovement.current == (turnRight ? hid::AxisMovement::Positive : hid::AxisMovement::Negative))
      return;
    setGoalAnimState(VeskStateId::Stop);
  }
};
} // namespace engine::vesk
