// The flying pieces of a shattered model.
#pragma once

#include "particle.h"

namespace engine
{
// One mesh part of a shattered model: tumbles, falls, bounces off the ceiling, and explodes when it lands or
// flies into the player character (within 2 x damage), whom it hurts by damage and sends stumbling. A piece
// with damage <= 0 vanishes instead of exploding.
class MeshShrapnelParticle final : public Particle
{
public:
  // torsoBoss: the torso boss's pieces fly twice as fast as any other model's.
  MeshShrapnelParticle(const Location& location,
    ParticleWorld& world,
    const gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>& mesh,
    bool torsoBoss,
    int32_t damage);
  bool update(ParticleWorld& world) override;

  int32_t damage;
};

// Makes an explosion at the location with the fall speed and rotation, in the location's room node unless
// detached, appends it to the world particles and plays the shrapnel explosion on it.
ParticlePtr explodeAt(ParticleWorld& world,
  const Location& location,
  core::Length fallSpeed,
  const core::QXRotation& rotation,
  bool detached);
} // namespace engine
