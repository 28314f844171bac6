// The crocodile: a land form that walks, runs, spins round and bites, and a water form that swims below the surface
// and bites; each turns into the other at the water's edge.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the land form's model that its update drives.
enum class CrocodileLandState : uint16_t
{
  Stand = 1,
  Run = 2,
  Walk = 3,
  Spin = 4,
  Bite = 5,
  Death = 7,
};

// The animation states of the water form's model that its update drives.
enum class CrocodileWaterState : uint16_t
{
  Swim = 1,
  Attack = 2,
  Death = 3,
};

// Serves both item types; the object's present type is its form. A change of form keeps the object and its AI
// record and gives it the other form's model and path-finding limits.
class Crocodile final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The goal and required states of the land form for the current state, from the record's mood and the view;
  // lands the bite on the player.
  void chooseLandStates(const ai::AiInfo& info);
  // The same for the water form.
  void chooseWaterStates(const ai::AiInfo& info);

  // The bone spheres of the land form whose touch stops its walk and run at the player.
  static constexpr uint32_t LandTouchMask = 0x3FC;
  static constexpr core::Health BiteDamage{100};
  // The water form keeps this far below the surface while alive; its body floats up this fast when dead.
  static constexpr core::Length DivingDepth{256};
  static constexpr core::Length FloatSpeed{32};

private:
  [[nodiscard]] bool isInWater() const noexcept;
  void updateOnLand();
  void updateInWater();
  void updateDeadInWater();
  void becomeWaterForm();
  void becomeLandForm();
};
} // namespace engine::objects
