/*
 * Moves one piece of a shattered model each tick and turns it into an explosion when it lands or
 * reaches the player character. The constructor gives it a random heading and random horizontal
 * and fall speeds; update adds gravity, keeps it under the ceiling, then tests the floor and the
 * player; explodeAt builds the explosion and hands it to spawnParticle.
 */
#include "meshshrapnel.h"

#include "engine/items_qx1.h"
#include "engine/particleworld.h"
#include "render/material/materialmanager.h"
#include "spriteparticles.h"
#include "util/helpers.h"

namespace engine
{
MeshShrapnelParticle::MeshShrapnelParticle(const Location& location,
  ParticleWorld& world,
  const gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>& mesh,
  const bool torsoBoss,
  const int32_t damage)
    : Particle{"meshShrapnel",
      QX1ItemId::MeshShrapnel,
      location,
      world,
      render::material::SpriteMaterialMode::YAxisBound,
      false,
      mesh.get()}
    , damage{damage}
{
  rotation.y = core::Angle{static_cast<int32_t>(util::rand15s()) * 0x20000};
  speed = util::rand15(core::Length{256});
  fallSpeed = util::rand15(core::Length{-256});
  if(!torsoBoss)
  {
    // Every piece but the torso boss's flies at half speed.
    speed /= 2;
    fallSpeed /= 2;
  }
}

bool MeshShrapnelParticle::update(ParticleWorld& world)
{
  rotation.x += core::Angle{0x38E0000};
  rotation.z += core::Angle{0x71C0000};
  // Gravity: the fall speed grows by 6 every tick before the move.
  fallSpeed += core::Length{6};
  location.position += util::yawVector(speed, rotation.y, fallSpeed);
  const auto sector = location.resolveSector();

  // A piece that rises past the ceiling is clamped to it and its vertical speed reversed, so it
  // bounces back down.
  if(const auto ceiling = world.computeCeilingHeight(sector, location.position); ceiling > location.position.y)
  {
    location.position.y = ceiling;
    fallSpeed = -fallSpeed;
  }

  bool explode = false;
  if(location.position.y < world.computeFloorHeight(sector, location.position))
  {
    // The reach grows with damage: damage 10 hits within 20.
    if(world.isVeskNear(location.position, core::Length{2 * damage}))
    {
      world.setVeskHit();
      // A harmless piece still registers the hit but vanishes without hurting or exploding.
      if(damage <= 0)
        return false;
      world.hitVesk(core::Health{damage});
      world.startVeskStumbling(location.position);
      explode = true;
    }
  }
  else
  {
    if(damage <= 0)
      return false;
    explode = true;
  }

  // Transforms are updated even on the exploding tick, so the last pose matches the explosion
  // point.
  updateTransforms();
  if(!explode)
    return true;
  explodeAt(world, location, fallSpeed, rotation, detached);
  return false;
}

ParticlePtr explodeAt(ParticleWorld& world,
  const Location& location,
  const core::Length fallSpeed,
  const core::QXRotation& rotation,
  const bool detached)
{
  const auto explosion = gsl_lite::make_not_null(makeExplosion(world, location, fallSpeed, rotation));
  spawnParticle(world, explosion, detached, QX1SoundEffect::ShrapnelExplosion);
  return explosion;
}
} // namespace engine
