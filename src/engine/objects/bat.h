// The bat: flies at the player, nibbles while it touches, and drops to the floor when killed.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of the bat model that its update drives.
enum class BatState : uint16_t
{
  Start = 1,
  Fly = 2,
  Attack = 3,
  Falling = 4,
  Dead = 5,
};

class Bat final : public AIAgent
{
public:
  using AIAgent::AIAgent;

  void update() override;
  // The goal for the current state: attack on any touch, nibble while touching, go back to flying (bored) when
  // the touch is lost.
  void chooseStates();

  static constexpr core::Health NibbleDamage{2};
};
} // namespace engine::objects
