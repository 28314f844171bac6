// Hang: hanging from an edge; shimmying or pulling up from it.
#pragma once

#include "statehandler_hanging.h"

namespace engine::vesk
{
// Hanging: side input picks a shimmy, while forward held with a suitable edge in front picks a
// pull-up or a handstand.
class StateHandler_10 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    setHangingCamera(m_vesk);
    restrictPolicies(collisionInfo);
    const auto& in = input();
    // Left on either the turn axis or the step axis asks for ShimmyLeft, so left wins when both
    // sides are held.
    if(in.xMovement.current == hid::AxisMovement::Negative || in.stepMovement.current == hid::AxisMovement::Negative)
      setGoalAnimState(VeskStateId::ShimmyLeft);
    else if(in.xMovement.current == hid::AxisMovement::Positive ||
            in.stepMovement.current == hid::AxisMovement::Positive)
      setGoalAnimState(VeskStateId::ShimmyRight);
  }

  void handleCollision(CollisionInfo& collisionInfo) override
  {
    commonHangCollision(collisionInfo);
    // The pull-up is considered only while the goal is still Hang, so a shimmy chosen by input
    // this tick is kept.
    if(getGoalAnimState() != VeskStateId::Hang || input().zMovement.current != hid::AxisMovement::Positive)
      return;

    // an edge 651 to 849 above the feet with room above it, clear of static meshes
    const auto edge = collisionInfo.front.floor.height;
    // A probe counts as having room when its floor height is not less than its ceiling height.
    const auto hasRoom = [](const VerticalDistances& probe)
    {
      return probe.floor.height >= probe.ceiling.height;
    };
    // Example: an edge at -700 passes the height test, while -850 and -650 fail it; all three
    // front probes need room and no static mesh may be hit.
    if(edge <= core::Length{-850} || edge >= core::Length{-650} || !hasRoom(collisionInfo.front) ||
       !hasRoom(collisionInfo.frontLeft) || !hasRoom(collisionInfo.frontRight) || collisionInfo.hasStaticMeshCollision)
      return;
    // Walk held turns the pull-up into a handstand.
    setGoalAnimState(hasAction(hid::Action::Walk) ? VeskStateId::Handstand : VeskStateId::Climbing);
  }
};
} // namespace engine::vesk
