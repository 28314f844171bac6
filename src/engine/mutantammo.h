// The mutants' bullets and grenades: particles that aim themselves at the player character when made and fly
// straight until they meet the level or come near the player.
#pragma once

#include "particle.h"

namespace engine
{
// rotation.x is the pitch (positive points up), rotation.y the heading. The player object must exist.
class MutantAmmoParticle : public Particle
{
public:
  MutantAmmoParticle(const Location& location, ParticleWorld& world, core::TypeId type);

  // Points at three quarters of the way up the player's bounding box, each angle off by up to +-0.7 degrees.
  void aimAtVesk(ParticleWorld& world);

protected:
  enum class Flight
  {
    Free,      // flies on
    NearVesk,  // in free space within 200 of the player
    Obstructed // in a wall, the floor or the ceiling
  };
  // One tick of straight flight; the pose is closed when the ammunition flies on.
  [[nodiscard]] Flight fly(ParticleWorld& world);
};

// 250 per tick, fully bright: 30 damage and blood that moves with the player, or a ricochet in the level.
class MutantBulletParticle final : public MutantAmmoParticle
{
public:
  MutantBulletParticle(const Location& location, ParticleWorld& world, core::Angle angle);
  // As new, made at the location with the angle; the particle must be spent (out of the scene graph).
  void restart(const Location& location, ParticleWorld& world, core::Angle angle);
  bool update(ParticleWorld& world) override;

private:
  void start(ParticleWorld& world, core::Angle angle);
};

// 220 per tick: explodes on the player for 100, or in the level with blast damage falling off to 0 at 1024.
class MutantGrenadeParticle final : public MutantAmmoParticle
{
public:
  MutantGrenadeParticle(const Location& location, ParticleWorld& world, core::Angle angle);
  // As new, made at the location with the angle; the particle must be spent (out of the scene graph).
  void restart(const Location& location, ParticleWorld& world, core::Angle angle);
  bool update(ParticleWorld& world) override;

private:
  void start(ParticleWorld& world, core::Angle angle);
};
} // namespace engine
