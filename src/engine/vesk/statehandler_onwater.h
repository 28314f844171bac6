// Treading water and swimming at the surface, diving down from it and climbing out onto an edge.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// The surface states share their collision: kept off walls and out of low ceilings, climbing out at an edge with
// Action held, diving when the surface is left above.
class StateHandler_OnWater : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  // Called by every surface state after it has set movementAngle.
  void commonOnWaterHandling(CollisionInfo& collisionInfo);
  // Onto the edge ahead when swimming forward at it with Action held and the edge fits; changes nothing otherwise.
  void tryClimbOutOfWater(CollisionInfo& collisionInfo);

protected:
  // Down under the surface: the dive animation, pitched 45 degrees down at speed 80.
  void dive();
  // OnWaterBackward, OnWaterLeft and OnWaterRight: turning by 2 degrees, back to OnWaterStop once their own
  // direction is released, speeding up to 60.
  void swimAlong(bool ownDirectionHeld);
  // The surface collision moving at the angle from the heading.
  void collideAlong(CollisionInfo& collisionInfo, core::Angle fromHeading);
};

// OnWaterStop (33): treading water; free look, turning, choosing a direction, and diving after Jump is held for
// 10 ticks.
class StateHandler_33 final : public StateHandler_OnWater
{
public:
  using StateHandler_OnWater::StateHandler_OnWater;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override;
};

// OnWaterForward (34).
class StateHandler_34 final : public StateHandler_OnWater
{
public:
  using StateHandler_OnWater::StateHandler_OnWater;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override;
};

// OnWaterBackward (47).
class StateHandler_47 final : public StateHandler_OnWater
{
public:
  using StateHandler_OnWater::StateHandler_OnWater;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override;
};

// OnWaterLeft (48).
class StateHandler_48 final : public StateHandler_OnWater
{
public:
  using StateHandler_OnWater::StateHandler_OnWater;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override;
};

// OnWaterRight (49).
class StateHandler_49 final : public StateHandler_OnWater
{
public:
  using StateHandler_OnWater::StateHandler_OnWater;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override;
};

// OnWaterExit (55): climbing out onto the edge; the camera aims at the body's middle.
class StateHandler_55 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override
  {
    restrictPolicies(collisionInfo);
    m_vesk.setCameraModifier(CameraModifier::FollowCenter);
  }
  void handleCollision(CollisionInfo& collisionInfo) override
  {
    plainProbe(collisionInfo);
  }
};
} // namespace engine::vesk
