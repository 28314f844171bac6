/*
 * Flies the mutants' bullets and grenades straight at the player character and resolves what they
 * hit. Both types share MutantAmmoParticle: start, called from the constructor or from restart,
 * sets the speed and aims through aimAtVesk. fly moves one step along that aim and reports whether
 * the shot left open space, came within 200 of the player or flies on. Each update turns that
 * report into damage and effects: a bullet draws blood or ricochets, while a grenade explodes,
 * hurting by distance when it hits a wall.
 */
#include "mutantammo.h"

#include "engine/items_qx1.h"
#include "engine/particleworld.h"
#include "meshshrapnel.h"
#include "render/material/materialmanager.h"
#include "spriteparticles.h"
#include "util/helpers.h"

#include <cmath>

namespace engine
{
namespace
{
constexpr core::Health BulletDamage{30};
constexpr core::Health GrenadeDamage{100};
constexpr int64_t BlastRadiusSquared = 0x100000;

int64_t sq(const core::Length& v)
{
  // Widened to 64 bits before multiplying, so squares and their sums of large lengths do not
  // overflow.
  return static_cast<int64_t>(v.get()) * v.get();
}

// the random part of an aimed angle: (rand15() - 16384) * 512
core::Angle aimError()
{
  return core::Angle{util::rand15s(0x1000000)};
}
} // namespace

MutantAmmoParticle::MutantAmmoParticle(const Location& location, ParticleWorld& world, const core::TypeId type)
    : Particle{"mutantAmmo", type, location, world, render::material::SpriteMaterialMode::YAxisBound, false}
{
}

void MutantAmmoParticle::aimAtVesk(ParticleWorld& world)
{
  const auto d = world.getVeskPosition() - location.position;
  const auto box = world.getVeskBoundingBox();
  // Aims at a height three quarters of the way from the box's max toward its min: min -760, max 0
  // gives -570 relative to the player's position.
  const auto aimY = d.y + box.y.max + (box.y.min - box.y.max) * 3 / 4;
  // The horizontal distance is truncated to a whole number before the angle is taken.
  const auto horizontal = static_cast<float>(static_cast<int32_t>(std::sqrt(static_cast<double>(sq(d.x) + sq(d.z)))));
  rotation.x = aimError() - core::angleFromRad(std::atan2(aimY.get<float>(), horizontal));
  // Heading is measured from the z axis, matching fly's z += cos and x += sin; each axis draws its
  // own error.
  rotation.y = aimError() + core::angleFromRad(std::atan2(d.x.get<float>(), d.z.get<float>()));
}

MutantAmmoParticle::Flight MutantAmmoParticle::fly(ParticleWorld& world)
{
  const auto horizontal = util::cos(speed, rotation.x);
  location.position.z += util::cos(horizontal, rotation.y);
  location.position.x += util::sin(horizontal, rotation.y);
  location.position.y -= util::sin(speed, rotation.x);
  const auto sector = location.resolveSector();

  // Touching the floor or the ceiling counts as obstructed, and obstruction is tested before
  // proximity, so a shot that hits a wall next to the player does not hit the player.
  const bool free = location.position.y < world.computeFloorHeight(sector, location.position)
                    && world.computeCeilingHeight(sector, location.position) < location.position.y;
  if(!free)
    return Flight::Obstructed;
  if(world.isVeskNear(location.position, core::Length{200}))
    return Flight::NearVesk;
  updateTransforms();
  return Flight::Free;
}

MutantBulletParticle::MutantBulletParticle(const Location& location, ParticleWorld& world, const core::Angle angle)
    : MutantAmmoParticle{location, world, QX1ItemId::MutantBullet}
{
  start(world, angle);
}

void MutantBulletParticle::restart(const Location& location, ParticleWorld& world, const core::Angle angle)
{
  Particle::restart(location);
  start(world, angle);
}

void MutantBulletParticle::start(ParticleWorld& world, const core::Angle angle)
{
  speed = core::Length{250};
  shade = int16_t{3584};
  rotation.y = angle;
  aimAtVesk(world);
}

bool MutantBulletParticle::update(ParticleWorld& world)
{
  switch(fly(world))
  {
  case Flight::Free:
    return true;
  case Flight::NearVesk:
  {
    world.hitVesk(BulletDamage);
    spawnParticle(world,
      gsl_lite::make_not_null(makeBloodSplatter(world, location, world.getVeskSpeed(), world.getVeskHeading())),
      detached, QX1SoundEffect::BulletHitsVesk);
    return false;
  }
  case Flight::Obstructed:
  {
    const auto ricochet = gsl_lite::make_not_null(makeRicochet(world, location));
    ricochet->counter = 6;
    spawnParticle(world, ricochet, detached, QX1SoundEffect::Ricochet);
    return false;
  }
  }
  // Reached only for a Flight value outside the three cases.
  return false;
}

MutantGrenadeParticle::MutantGrenadeParticle(const Location& location, ParticleWorld& world, const core::Angle angle)
    : MutantAmmoParticle{location, world, QX1ItemId::MutantGrenade}
{
  start(world, angle);
}

void MutantGrenadeParticle::restart(const Location& location, ParticleWorld& world, const core::Angle angle)
{
  Particle::restart(location);
  start(world, angle);
}

void MutantGrenadeParticle::start(ParticleWorld& world, const core::Angle angle)
{
  speed = core::Length{220};
  rotation.y = angle;
  aimAtVesk(world);
}

bool MutantGrenadeParticle::update(ParticleWorld& world)
{
  switch(fly(world))
  {
  case Flight::Free:
    return true;
  case Flight::NearVesk:
  {
    world.hitVesk(GrenadeDamage);
    const auto explosion = explodeAt(world, location, fallSpeed, rotation, detached);
    // The explosion takes the player's heading and speed, so it moves along with the hit player.
    explosion->rotation.y = world.getVeskHeading();
    explosion->speed = world.getVeskSpeed();
    // The hurt sound and stumble happen only if the hit left the player alive.
    if(world.getVeskHealth() > core::Health{0})
    {
      world.playVeskSoundEffect(QX1SoundEffect::VeskHurt);
      world.startVeskStumbling(explosion->location.position);
    }
    return false;
  }
  case Flight::Obstructed:
  {
    explodeAt(world, location, fallSpeed, rotation, detached);
    const auto d = world.getVeskPosition() - location.position;
    const auto distanceSquared = sq(d.x) + sq(d.y) + sq(d.z);
    if(distanceSquared < BlastRadiusSquared)
      world.hitVesk(core::Health{static_cast<int32_t>((BlastRadiusSquared - distanceSquared) * 100 / BlastRadiusSquared)});
    return false;
  }
  }
  return false;
}
} // namespace engine
