// The sprite particles: animated sprites with little behaviour of their own (blood, splashes, bubbles,
// sparkles, muzzle flashes, explosions, smoke and ricochets). They play no sounds; their creators play sounds
// on them.
#pragma once

#include "particle.h"

#include <memory>

namespace engine
{
// Drifts along its heading; each sprite shows for 4 ticks. Ends at once when its sprites are gone from the
// level.
class BloodSplatterParticle final : public Particle
{
public:
  BloodSplatterParticle(const Location& location, core::Length speed, core::Angle angle, ParticleWorld& world);
  // As new, made at the location with the speed and angle; the particle must be spent (out of the scene graph).
  void restart(const Location& location, core::Length speed, core::Angle angle);
  bool update(ParticleWorld& world) override;

private:
  void start(core::Length speed, core::Angle angle);
};

// One sprite per tick. A water-entry splash drifts at 0..127 in a random direction; a waterfall splash is
// spread by -512..511 in x and z and stays. Never scissored. Ends at once when its sprites are gone.
class SplashParticle final : public Particle
{
public:
  SplashParticle(const Location& location, ParticleWorld& world, bool waterfall);
  bool update(ParticleWorld& world) override;
};

// Rises by 10..15 per tick on a swaying path, on one of its first three sprites; gone at the ceiling or the
// water surface, and (waterOnly) out of water. An instanced bubble is detached and drawn by its room's
// instanced collection.
class BubbleParticle final : public Particle
{
public:
  BubbleParticle(const Location& location, ParticleWorld& world, bool waterOnly = true, bool instanced = false);
  bool update(ParticleWorld& world) override;

  core::Length wobbleRadius{11};
  bool waterOnly;
};

// Shows its first sprite; with n sprites it lives n - 1 updates.
class SparkleParticle final : public Particle
{
public:
  SparkleParticle(const Location& location, ParticleWorld& world);
  bool update(ParticleWorld& world) override;
};

// Fully bright, a random roll each tick; survives two updates.
class MuzzleFlashParticle final : public Particle
{
public:
  MuzzleFlashParticle(const Location& location, ParticleWorld& world, core::Angle angle);
  // As new, made at the location with the angle; the particle must be spent (out of the scene graph).
  void restart(const Location& location, core::Angle angle);
  bool update(ParticleWorld& world) override;

private:
  void start(core::Angle angle);
};

// Stays where it is; each sprite shows for 2 ticks.
class ExplosionParticle final : public Particle
{
public:
  ExplosionParticle(
    const Location& location, ParticleWorld& world, core::Length fallSpeed, const core::QXRotation& rotation);
  // As new, made at the location with the fall speed and rotation; the particle must be spent (out of the scene
  // graph).
  void restart(const Location& location, core::Length fallSpeed, const core::QXRotation& rotation);
  bool update(ParticleWorld& world) override;
};

// Each sprite shows for 3 ticks.
class SmokeParticle final : public Particle
{
public:
  SmokeParticle(const Location& location, ParticleWorld& world, const core::QXRotation& rotation);
  bool update(ParticleWorld& world) override;
};

// On one of its first three sprites; survives counter - 1 updates (3 by default).
class RicochetParticle final : public Particle
{
public:
  RicochetParticle(const Location& location, ParticleWorld& world);
  // As new, made at the location; the particle must be spent (out of the scene graph).
  void restart(const Location& location);
  bool update(ParticleWorld& world) override;

private:
  void start();
};

// The particles of shots and blasts, each a spent one of the kind that the world's particles keep restarted when
// there is one (ParticleCollection::reuse), else a new one: in neither the scene graph nor a collection yet.
[[nodiscard]] std::shared_ptr<BloodSplatterParticle> makeBloodSplatter(
  ParticleWorld& world, const Location& location, core::Length speed, core::Angle angle);
[[nodiscard]] std::shared_ptr<RicochetParticle> makeRicochet(ParticleWorld& world, const Location& location);
[[nodiscard]] std::shared_ptr<MuzzleFlashParticle> makeMuzzleFlash(
  ParticleWorld& world, const Location& location, core::Angle angle);
[[nodiscard]] std::shared_ptr<ExplosionParticle> makeExplosion(
  ParticleWorld& world, const Location& location, core::Length fallSpeed, const core::QXRotation& rotation);

// The number of sprites of the type's sequence; 0 when the level has none.
[[nodiscard]] std::size_t spriteCount(const ParticleWorld& world, core::TypeId type);
} // namespace engine
