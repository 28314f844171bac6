// The lions and the panther: stand, walk when bored, run at the player, lunge and bite.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the lion models that their update drives.
enum class LionState : uint16_t
{
  Stand = 1,
  Walk = 2,
  Run = 3,
  Lunge = 4,
  Death = 5,
  Roar = 6,
  Bite = 7,
};

// Serves the male and female lion and the panther, which differ only in their models and death animations.
class Lion final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The goal and required states for the current state, from the record's mood and the view; turn is the turn
  // made this tick. Sets the tilt where the state says so, and lands a lunge or bite on the player.
  void chooseStates(const ai::AiInfo& info, core::Angle turn, core::Angle& tilt);

  // The bone spheres whose touch makes a lunge or bite land.
  static constexpr uint32_t TouchMask = 0x380066;
  static constexpr core::Health LungeDamage{150};
  static constexpr core::Health BiteDamage{250};
};
} // namespace engine::objects
