// Rounds of a creature's shots at the player in a running kit level, for the tests of what a fight costs once its
// first shots flew.
#pragma once

#include "engine/objects/veskobject.h"
#include "engine/world.h"
#include "support/allocationcount.h"

#include <algorithm>
#include <cstddef>

namespace worldtest
{
// What one round did: the allocations of its shots and ticks, the health the player lost and the most particles in
// the air at once.
struct ShotRound
{
  std::size_t allocations = 0;
  core::Health lost{0};
  std::size_t mostParticles = 0;
};

// The player at 1000 health, then fire() (what sets off the round's shots) and the round's ticks (without god mode).
template <typename Fire>
ShotRound shotRound(engine::world::World& w, engine::objects::VeskObject& vesk, const Fire& fire, int ticks)
{
  ShotRound result;
  vesk.m_state.health = core::Health{1000};
  const auto& particles = w.getObjectManager().getParticles();
  const auto before = testsupport::allocationCount();
  fire();
  for(int tick = 0; tick < ticks; ++tick)
  {
    w.gameTick(false);
    result.mostParticles = std::max(result.mostParticles, particles.size());
  }
  result.allocations = testsupport::allocationCount() - before;
  result.lost = core::Health{1000} - vesk.m_state.health;
  return result;
}
} // namespace worldtest
