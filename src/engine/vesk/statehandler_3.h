// JumpForward: in the air after a forward jump or a fall from an edge.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// In the air after a forward jump: input picks reach, swan dive or fast fall and turns, and
// collision reacts as a jump and lands into death, stop or run.
class StateHandler_3 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // last tick's reach or swan dive holds only while its key does
    if(getGoalAnimState() == VeskStateId::SwandiveBegin || getGoalAnimState() == VeskStateId::Reach)
      setGoalAnimState(VeskStateId::JumpForward);

    // Goals of Death or Stop are left alone; Walk is tested after Action, so with both held
    // SwandiveBegin wins.
    if(getGoalAnimState() != VeskStateId::Death && getGoalAnimState() != VeskStateId::Stop)
    {
      const bool handsFree = getHandStatus() == objects::HandStatus::None;
      if(hasAction(hid::Action::Action) && handsFree)
        setGoalAnimState(VeskStateId::Reach);
      if(hasAction(hid::Action::Walk) && handsFree)
        setGoalAnimState(VeskStateId::SwandiveBegin);
      checkFastFall();
    }

    constexpr core::RotationSpeed TurnLimit{0x2220000};
    turnByInput(TurnLimit);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeAirborne(collisionInfo, state().rotation.y);
    reactToJumpCollision(collisionInfo);
    // Landing damage that kills gives Death; otherwise forward held without Walk lands into a run,
    // anything else stops.
    const bool landed = tryLand(collisionInfo,
      [this]()
      {
        if(applyLandingDamage())
          return VeskStateId::Death;
        if(input().zMovement.current != hid::AxisMovement::Positive || hasAction(hid::Action::Walk))
          return VeskStateId::Stop;
        return VeskStateId::RunForward;
      });
    if(!landed)
      return;
    // Speed is cleared and the animation commands handled only after a landing.
    state().speed = core::Speed{0};
    handleAnimCommands();
  }
};
} // namespace engine::vesk
