// JumpPrepare: crouching for a jump; the direction held picks the jump where the floor allows it.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
class StateHandler_15 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // The state names are swapped: Left jumps to the left side through JumpRight, Right through JumpLeft.
    struct Direction
    {
      bool held;
      core::Angle offset;
      VeskStateId jump;
    };
    const auto& in = input();
    const Direction directions[] = {
      {in.zMovement.current == hid::AxisMovement::Positive, core::Angle{0}, VeskStateId::JumpForward},
      {in.xMovement.current == hid::AxisMovement::Negative, -core::Angle{0x40000000}, VeskStateId::JumpRight},
      {in.xMovement.current == hid::AxisMovement::Positive, core::Angle{0x40000000}, VeskStateId::JumpLeft},
      {in.zMovement.current == hid::AxisMovement::Negative, core::Angle{static_cast<int32_t>(0x80000000u)},
        VeskStateId::JumpBack},
    };
    for(const auto& direction : directions)
    {
      const auto angle = state().rotation.y + direction.offset;
      // a floor at most 384 above the feet a quarter sector that way; a wall has none
      if(direction.held && getFloorHeightAhead(angle, core::QuarterSectorSize) >= core::Length{-384})
      {
        setMovementAngle(angle);
        setGoalAnimState(direction.jump);
        break;
      }
    }
    checkFastFall();
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probe(collisionInfo, getMovementAngle(), NoHeight, AnyDrop, core::Length{0});
    state().fallspeed = core::Speed{0};
    state().falling = false;
    // less than 100 of room above the head
    if(collisionInfo.mid.ceiling.height <= core::Length{-100})
      return;
    setAnimation(AnimationId::STAY_SOLID);
    setGoalAnimState(VeskStateId::Stop);
    setCurrentAnimState(VeskStateId::Stop);
    state().speed = core::Speed{0};
    state().location.position = collisionInfo.initialPosition;
  }
};
} // namespace engine::vesk
