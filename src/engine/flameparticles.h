// The particles that burn: flames on the ground or on the player character, and the drops a lava emitter
// throws.
#pragma once

#include "particle.h"

namespace engine
{
// counter < 0: burns on the player's bone -1 - counter (bone 0 a hundred units above it) until water puts it
// out, hurting by 3 a tick; counter > 0: a ground flame's cooldown; counter 0: a ground flame that hurts a
// player within its near radius by 3 a tick and, within 300 horizontally, sets the player alight (one attached
// flame at most) and starts a 100-tick cooldown. Fully bright. Ends at once in a level without flame sprites.
class FlameParticle final : public Particle
{
public:
  // randomBone: on a random bone of the player, starting on a random sprite (the player object must exist).
  FlameParticle(const Location& location, ParticleWorld& world, bool randomBone = false);
  bool update(ParticleWorld& world) override;
};

// Thrown up at 0..164 with a drift of 0..31 in a random direction, falling at 6 per tick per tick; gone when
// it lands, meets the ceiling or touches the player (10 damage).
class LavaParticle final : public Particle
{
public:
  // Upward speeds are drawn below this, in units per tick.
  static constexpr int32_t UpwardSpeedRange = 165;
  // Added to the fall speed every tick, before the drop moves.
  static constexpr int32_t Gravity = 6;
  // The most updates a drop lives through when it lands no lower than it was thrown from: thrown up at the
  // fastest, it is back at that height on this one (below it, it flies longer).
  static constexpr int LongestFlightTicks = []
  {
    int32_t fallSpeed = -(UpwardSpeedRange - 1);
    int32_t height = 0;
    for(int ticks = 1;; ++ticks)
    {
      fallSpeed += Gravity;
      height += fallSpeed;
      if(height >= 0)
        return ticks;
    }
  }();

  // Marks the constructor of a drop made in advance: not thrown yet, and drawing nothing.
  struct Unthrown
  {
  };

  LavaParticle(const Location& location, ParticleWorld& world);
  // A spent drop (out of the scene graph) for restart to throw later.
  LavaParticle(const Location& location, ParticleWorld& world, Unthrown);
  bool update(ParticleWorld& world) override;

  // A spent drop (out of the scene graph) thrown anew from the location, with the draws of a new one.
  void restart(const Location& location);

private:
  void throwUp();
};

// (-164 + 6) + (-164 + 12) + ... + (-164 + 6 * n) = n * (3 * (n + 1) - 164) is back at 0 or below it first at n = 54
static_assert(LavaParticle::LongestFlightTicks == 54);
} // namespace engine
