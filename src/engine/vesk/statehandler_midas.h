// The Midas hand: using it makes the gold parts of the body sparkle, dying of it turns the body to gold bone by
// bone.
#pragma once

#include "abstractstatehandler.h"

#include <glm/vec4.hpp>

namespace engine::vesk
{
// The reflection tint of a part turned gold: red 255, green 192, blue 64, alpha 255.
inline constexpr glm::u8vec4 GoldTint{255, 192, 64, 255};

// UseMidas (50).
class StateHandler_50 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override
  {
    plainProbe(collisionInfo);
  }

  // One sparkle per tick at every bone that shows another mesh than the normal body's, within half the bone
  // sphere's radius of its centre on each axis. The level must have the normal body's model.
  static void emitSparkles(VeskControl& vesk);
};

// MidasDeath (51): at fixed frames of the animation the bones turn gold, the last one kills.
class StateHandler_51 final : public AbstractStateHandler
{
public:
  using AbstractStateHandler::AbstractStateHandler;

  void handleInput(CollisionInfo& collisionInfo) override;
  void handleCollision(CollisionInfo& collisionInfo) override
  {
    plainProbe(collisionInfo);
  }
};
} // namespace engine::vesk
