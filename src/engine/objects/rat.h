// The rat: a land form that runs at the player and bites, and a water form that swims at the surface and bites;
// each turns into the other at the water's edge.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the land form's model that its update drives.
enum class RatLandState : uint16_t
{
  Stand = 1,
  RunningBite = 2,
  Run = 3,
  StandingBite = 4,
  Death = 5,
  Idle = 6,
};

// The animation states of the water form's model that its update drives.
enum class RatWaterState : uint16_t
{
  // where every bite leads back to
  Rest = 0,
  Swim = 1,
  Bite = 2,
  Death = 3,
};

// Serves both item types; the object's present type is its form. A change of form keeps the object and its AI
// record and gives it the other form's model and the path-finding limits of the other type's traits.
class Rat final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The goal and required states of the land form for the current state, from the record's mood and the view;
  // lands a bite on the player.
  void chooseLandStates(const ai::AiInfo& info);
  // The same for the water form.
  void chooseWaterStates(const ai::AiInfo& info);

  // The bone spheres whose touch makes a bite land, in both forms.
  static constexpr uint32_t TouchMask = 0x300018F;
  static constexpr core::Health BiteDamage{20};
  // The water form's largest rise or fall towards the surface per tick.
  static constexpr core::Length SwimClimb{32};

private:
  [[nodiscard]] bool isInWater() const noexcept;
  void updateOnLand();
  void updateInWater();
  void updateDeadInWater();
  // changeType, then the path finder takes the new type's limits; false when the rat keeps its form
  [[nodiscard]] bool changeForm(core::TypeId type, std::size_t animation);
};
} // namespace engine::objects
