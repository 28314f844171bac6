// The raptor: stands, walks when bored, runs at the player and attacks by leaping, running or up close.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the raptor model that its update drives.
enum class RaptorState : uint16_t
{
  Stand = 1,
  Walk = 2,
  Run = 3,
  Leap = 4,
  Death = 5,
  Roar = 6,
  RunningAttack = 7,
  CloseAttack = 8,
};

class Raptor final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The goal and required states for the current state, from the record's mood and the view; turn is the turn
  // made this tick. Sets the tilt where the state says so, and lands an attack on the player.
  void chooseStates(const ai::AiInfo& info, core::Angle turn, core::Angle& tilt);

  // The bone spheres whose touch makes an attack land.
  static constexpr uint32_t TouchMask = 0xFF7C00;
  static constexpr core::Health AttackDamage{100};
};
} // namespace engine::objects
