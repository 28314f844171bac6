// WalkBackward.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Walking backward: input keeps or ends the walk and turns; collision probes behind, stops at
// walls, picks a backward step down or slides, and never falls.
class StateHandler_16 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    if(isDeadStopping())
      return;
    // The walk continues only with back and Walk both held; back without Walk asks to stop as
    // well.
    setGoalAnimState(input().zMovement.current == hid::AxisMovement::Negative && hasAction(hid::Action::Walk)
                       ? VeskStateId::WalkBackward
                       : VeskStateId::Stop);
    turnByInput(WalkTurnLimit);
  }

  // Never falls.
  void handleCollision(CollisionInfo& collisionInfo) override
  {
    // The probe is offset from the facing by the same angle JumpPrepare adds for JumpBack.
    probeGround(collisionInfo, state().rotation.y + core::Angle{static_cast<int32_t>(0x80000000u)}, core::Length{384},
      GroundFlags::WallsAndPits, true);
    if(stopIfCeilingBlocked(collisionInfo))
      return;
    if(checkWallCollision(collisionInfo))
      setAnimation(AnimationId::STAY_SOLID);
    const auto floor = collisionInfo.mid.floor.height;
    // Only a floor 257 to 383 below picks a step down, and the frame is read only then: frame 970
    // gives WALK_DOWN_BACK_RIGHT, frame 1000 WALK_DOWN_BACK_LEFT.
    if(floor >= core::Length{257} && floor <= core::Length{383})
    {
      const auto frame = m_vesk.getSkeletonFrame().get();
      setAnimation(frame >= 964 && frame <= 993 ? AnimationId::WALK_DOWN_BACK_RIGHT : AnimationId::WALK_DOWN_BACK_LEFT);
    }
    if(tryStartSlide(collisionInfo))
      return;
    placeOnFloor(collisionInfo);
  }
};
} // namespace engine::vesk
