// RunForward.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Running forward: input handles death, roll, lean, turn and the next goal; collision stops at
// walls, smashes into high walls, falls, steps up, slides or eases onto the floor.
class StateHandler_1 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& /*collisionInfo*/) override
  {
    // Health at or below zero sets the goal to Death before roll, lean or jump are looked at.
    if(state().health <= core::Health{0})
    {
      setGoalAnimState(VeskStateId::Death);
      return;
    }
    if(hasAction(hid::Action::Roll))
    {
      startRoll();
      return;
    }

    // With a side key held the z rotation leans one LeanStep further that way each tick, clamped
    // to plus or minus MaxLean; with no side key it is left as it is.
    constexpr core::Angle LeanStep{0x1111111};
    constexpr core::Angle MaxLean{0x7D20000};
    auto& roll = state().rotation.z;
    if(input().xMovement.current == hid::AxisMovement::Negative)
    {
      subYRotationSpeed(-RunTurnLimit);
      roll = std::max(roll - LeanStep, -MaxLean);
    }
    else if(input().xMovement.current == hid::AxisMovement::Positive)
    {
      addYRotationSpeed(RunTurnLimit);
      roll = std::min(roll + LeanStep, MaxLean);
    }

    // The order sets priority: a jump while not falling wins over stopping, and Walk only matters
    // while forward is held.
    if(hasAction(hid::Action::Jump) && !state().falling)
      setGoalAnimState(VeskStateId::JumpForward);
    else if(input().zMovement.current != hid::AxisMovement::Positive)
      setGoalAnimState(VeskStateId::Stop);
    else if(hasAction(hid::Action::Walk))
      setGoalAnimState(VeskStateId::WalkForward);
    else
      setGoalAnimState(VeskStateId::RunForward);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    probeGround(collisionInfo, state().rotation.y, AnyDrop, GroundFlags::Walls, false);
    if(stopIfCeilingBlocked(collisionInfo) || tryClimb(collisionInfo))
      return;

    const auto frame = m_vesk.getSkeletonFrame().get();
    if(checkWallCollision(collisionInfo))
    {
      // Hitting a wall clears the run lean.
      state().rotation.z = core::Angle{0};
      // A smash needs a flat front floor more than 640 above the feet and frame 21 or earlier:
      // frame 5 gives WALL_SMASH_LEFT, frame 15 WALL_SMASH_RIGHT, and frame 22 only STAY_SOLID.
      if(collisionInfo.front.floor.slope == world::SlopeKind::Flat &&
         collisionInfo.front.floor.height < core::Length{-640} && frame <= 21)
      {
        setAnimation(frame < 10 ? AnimationId::WALL_SMASH_LEFT : AnimationId::WALL_SMASH_RIGHT);
        // Setting the current state directly hands the next ticks to Unknown12, and the return
        // skips the floor tests.
        setCurrentAnimState(VeskStateId::Unknown12);
        return;
      }
      setAnimation(AnimationId::STAY_SOLID);
    }

    const auto floor = collisionInfo.mid.floor.height;
    if(floor > core::Length{384})
    {
      startFall(true);
      return;
    }
    if(floor >= core::Length{-384} && floor < core::Length{-128})
      setAnimation(frame >= 3 && frame <= 14 ? AnimationId::RUN_UP_STEP_LEFT : AnimationId::RUN_UP_STEP_RIGHT);

    if(tryStartSlide(collisionInfo))
      return;
    // The body moves to the floor by at most 50 per tick when it lies below: a floor 120 below
    // moves it 50, one 30 below moves it 30, and a floor 100 above moves it up the full 100.
    state().location.position.y += std::min(floor, core::Length{50});
  }
};
} // namespace engine::vesk
