// Swimming under water: stopping, swimming forward, gliding on, diving down from the surface and drowning.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// Probes around a swimmer, whose body reaches 200 above and below its position: the probe stands 200 below the
// position with a height of 400. The initial position is taken along to the probe's point, so that a collision that
// puts the swimmer back (a clamp, a ceiling ahead, no floor) restores the swimmer's own position and not one 200
// above it; otherwise a swimmer clamped in water shallower than its body would rise 200 every tick, through the
// ceiling and out of the level.
void probeSwimmer(CollisionInfo& collisionInfo, const core::GenericVec<core::Length>& position,
  const CollisionWorld& world);

// The collision of every state under water: pitching away from walls and ceilings, turning away from sides, rising
// off floors.
class StateHandler_Underwater : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleCollision(CollisionInfo& collisionInfo) override;

protected:
  // Forward and Backward pitch by 2 degrees, Right and Left turn by 6 degrees and roll by 3.
  void steer();
  // The swimming speed falls by 6 per tick down to 0.
  void slowDown();
};

// UnderwaterStop (13): slows down; Jump swims on.
class StateHandler_13 final : public StateHandler_Underwater
{
public:
  using StateHandler_Underwater::StateHandler_Underwater;

  void handleInput(CollisionInfo& collisionInfo) override;
};

// UnderwaterForward (17): speeds up to 200 while Jump is held.
class StateHandler_17 final : public StateHandler_Underwater
{
public:
  using StateHandler_Underwater::StateHandler_Underwater;

  void handleInput(CollisionInfo& collisionInfo) override;
};

// UnderwaterInertia (18): glides on, slowing down, and stops once slow.
class StateHandler_18 final : public StateHandler_Underwater
{
public:
  using StateHandler_Underwater::StateHandler_Underwater;

  void handleInput(CollisionInfo& collisionInfo) override;
};

// UnderwaterDiving (35): going under; Forward pitches further down.
class StateHandler_35 final : public StateHandler_Underwater
{
public:
  using StateHandler_Underwater::StateHandler_Underwater;

  void handleInput(CollisionInfo& collisionInfo) override;
};

// WaterDeath (44): the body levels out, slows down and floats up toward the surface.
class StateHandler_44 final : public StateHandler_Underwater
{
public:
  using StateHandler_Underwater::StateHandler_Underwater;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override;
};
} // namespace engine::vesk
