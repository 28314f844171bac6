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
  LavaParticle(const Location& location, ParticleWorld& world);
  bool update(ParticleWorld& world) override;

  // A spent drop (out of the scene graph) thrown anew from the location, with the draws of a new one.
  void restart(const Location& location);

private:
  void throwUp();
};
} // namespace engine
