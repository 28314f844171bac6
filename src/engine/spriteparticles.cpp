/*
 * Implements the sprite particles. Each update steps a tick counter, advances or rewinds the
 * sprite frame, may move the particle, refreshes its transforms and returns false when the
 * particle should end. The frame limit comes either from the level's sprite sequence through
 * spriteCount (blood, splash) or from the particle's own renderables (sparkle, explosion, smoke).
 * The make functions hand the world's particle collection two lambdas: one builds a new particle
 * and the other restarts a spent one. The constructors and restart share a private start, so a
 * reused particle begins in the same state as a new one.
 */
#include "spriteparticles.h"

#include "engine/items_qx1.h"
#include "engine/particleworld.h"
#include "engine/world/worldgeometry.h"
#include "render/material/materialmanager.h"
#include "util/helpers.h"

namespace engine
{
namespace
{
using render::material::SpriteMaterialMode;

// a uniformly random heading in 32768 steps
core::Angle randomHeading()
{
  // Each step of the 15-bit random value is 0x20000 angle units, so 32768 steps span the full 2^32
  // range of the angle.
  return core::Angle{static_cast<int32_t>(util::rand15s()) * 0x20000};
}
} // namespace

std::shared_ptr<BloodSplatterParticle> makeBloodSplatter(
  ParticleWorld& world, const Location& location, const core::Length speed, const core::Angle angle)
{
  // Both lambdas take the same location, speed and angle, so the result starts the same whether it
  // is reused or built new.
  return world.getParticles().reuse<BloodSplatterParticle>(
    [&]() { return std::make_shared<BloodSplatterParticle>(location, speed, angle, world); },
    [&](BloodSplatterParticle& spent) { spent.restart(location, speed, angle); });
}

std::shared_ptr<RicochetParticle> makeRicochet(ParticleWorld& world, const Location& location)
{
  return world.getParticles().reuse<RicochetParticle>(
    [&]() { return std::make_shared<RicochetParticle>(location, world); },
    [&](RicochetParticle& spent) { spent.restart(location); });
}

std::shared_ptr<MuzzleFlashParticle> makeMuzzleFlash(
  ParticleWorld& world, const Location& location, const core::Angle angle)
{
  return world.getParticles().reuse<MuzzleFlashParticle>(
    [&]() { return std::make_shared<MuzzleFlashParticle>(location, world, angle); },
    [&](MuzzleFlashParticle& spent) { spent.restart(location, angle); });
}

std::shared_ptr<ExplosionParticle> makeExplosion(
  ParticleWorld& world, const Location& location, const core::Length fallSpeed, const core::QXRotation& rotation)
{
  return world.getParticles().reuse<ExplosionParticle>(
    [&]() { return std::make_shared<ExplosionParticle>(location, world, fallSpeed, rotation); },
    [&](ExplosionParticle& spent) { spent.restart(location, fallSpeed, rotation); });
}

std::size_t spriteCount(const ParticleWorld& world, const core::TypeId type)
{
  // The level may have no sequence for the type, and then the count is 0, so any frame test
  // against it fails at once.
  const auto& sequence = world.getWorldGeometry().findSpriteSequenceForType(type);
  return sequence == nullptr ? 0 : sequence->sprites.size();
}

BloodSplatterParticle::BloodSplatterParticle(
  const Location& location, const core::Length speed, const core::Angle angle, ParticleWorld& world)
    : Particle{"blood-splat", QX1ItemId::Blood, location, world, SpriteMaterialMode::Billboard, false}
{
  start(speed, angle);
}

void BloodSplatterParticle::restart(const Location& location, const core::Length speed, const core::Angle angle)
{
  Particle::restart(location);
  start(speed, angle);
}

void BloodSplatterParticle::start(const core::Length speed, const core::Angle angle)
{
  this->speed = speed;
  rotation.y = angle;
}

bool BloodSplatterParticle::update(ParticleWorld& world)
{
  // The move comes before the frame test on every tick, and the vertical part of the step is 0, so
  // the particle drifts only horizontally.
  location.position += util::yawVector(speed, rotation.y, core::Length{0});
  if(++counter == 4)
  {
    counter = 0;
    nextFrame();
    // The sprite count is checked only on the ticks that advance the frame, so a missing sequence
    // still lets the particle live until the 4th update.
    if(getFrameIndex() >= spriteCount(world, type))
      return false;
  }
  updateTransforms();
  return true;
}

SplashParticle::SplashParticle(const Location& location, ParticleWorld& world, const bool waterfall)
    : Particle{"splash", QX1ItemId::Splash, location, world, SpriteMaterialMode::YAxisBound, false}
{
  // A waterfall splash is only scattered in x and z and keeps a zero speed, so it stays in place;
  // a water-entry splash gets a random speed and heading instead.
  if(waterfall)
  {
    this->location.position.x += util::rand15s(core::Length{1024});
    this->location.position.z += util::rand15s(core::Length{1024});
  }
  else
  {
    speed = util::rand15(core::Length{128});
    rotation.y = randomHeading();
  }
  getRenderState().setScissorTest(false);
}

bool SplashParticle::update(ParticleWorld& world)
{
  // The frame is tested before the move, so the update that ends the splash does not move it.
  nextFrame();
  if(getFrameIndex() >= spriteCount(world, type))
    return false;
  location.position += util::yawVector(speed, rotation.y, core::Length{0});
  updateTransforms();
  return true;
}

BubbleParticle::BubbleParticle(
  const Location& location, ParticleWorld& world, const bool waterOnly, const bool instanced)
    : Particle{"bubble",
      QX1ItemId::Bubbles,
      location,
      world,
      instanced ? SpriteMaterialMode::InstancedBillboard : SpriteMaterialMode::Billboard,
      instanced}
    , waterOnly{waterOnly}
{
  // This gives a rise of 10 to 15 per tick, because 10 is added to rand15(6).
  speed = util::rand15(core::Length{6}) + core::Length{10};
  // rand15(3) gives 0 to 2 steps, so the bubble starts on its first, second or third sprite.
  for(auto steps = util::rand15(3); steps > 0; --steps)
    nextFrame();
}

bool BubbleParticle::update(ParticleWorld& world)
{
  rotation.x += core::Angle{0x93E0000};
  // The heading turns every tick, so the fixed wobbleRadius offset along it traces a sway around
  // the rising path.
  rotation.y += core::Angle{0x6660000};
  // Smaller y is higher, as the ceiling test below shows, so the vertical component -speed moves
  // the bubble up.
  location.position += util::yawVector(wobbleRadius, rotation.y, -speed);
  const auto sector = location.resolveSector();
  // The sector is resolved after the move and before the room is checked.
  if(waterOnly && !location.room->isWaterRoom)
    return false;
  const auto ceiling = world.computeCeilingHeight(sector, location.position);
  // The bubble ends once its y reaches the ceiling height or goes above it.
  if(ceiling == core::Length{-0x7F00} || location.position.y <= ceiling)
    return false;
  updateTransforms();
  return true;
}

SparkleParticle::SparkleParticle(const Location& location, ParticleWorld& world)
    : Particle{"sparkles", QX1ItemId::Sparkles, location, world, SpriteMaterialMode::Billboard, false}
{
}

bool SparkleParticle::update(ParticleWorld& /*world*/)
{
  updateTransforms();
  // counter is set back to 0 below, so on every update that starts at 0 the frame is stepped back
  // by one.
  if(++counter != 1)
    return true;
  counter = 0;
  --frame;
  return getFrameIndex() < renderables.size();
}

MuzzleFlashParticle::MuzzleFlashParticle(const Location& location, ParticleWorld& world, const core::Angle angle)
    : Particle{"muzzle-flash", QX1ItemId::MuzzleFlash, location, world, SpriteMaterialMode::YAxisBound, false}
{
  start(angle);
}

void MuzzleFlashParticle::restart(const Location& location, const core::Angle angle)
{
  Particle::restart(location);
  start(angle);
}

void MuzzleFlashParticle::start(const core::Angle angle)
{
  rotation.y = angle;
  // update decrements first: 3→2 and 2→1 return true, and 1→0 returns false, so the flash survives
  // two updates.
  counter = 3;
  shade = int16_t{4096};
}

bool MuzzleFlashParticle::update(ParticleWorld& /*world*/)
{
  if(--counter == 0)
    return false;
  // The roll is random on every tick, so the flash looks different on each frame it is shown.
  rotation.z = util::rand15s(core::Angle{std::numeric_limits<int32_t>::min()});
  updateTransforms();
  return true;
}

ExplosionParticle::ExplosionParticle(
  const Location& location, ParticleWorld& world, const core::Length fallSpeed, const core::QXRotation& rotation)
    : Particle{"explosion", QX1ItemId::Explosion, location, world, SpriteMaterialMode::Billboard, false}
{
  this->fallSpeed = fallSpeed;
  this->rotation = rotation;
}

void ExplosionParticle::restart(const Location& location, const core::Length fallSpeed, const core::QXRotation& rotation)
{
  Particle::restart(location);
  this->fallSpeed = fallSpeed;
  this->rotation = rotation;
}

bool ExplosionParticle::update(ParticleWorld& /*world*/)
{
  // Every second update advances the frame; the explosion ends on the update whose frame index
  // reaches renderables.size().
  if(++counter == 2)
  {
    counter = 0;
    nextFrame();
    if(getFrameIndex() >= renderables.size())
      return false;
  }
  updateTransforms();
  return true;
}

SmokeParticle::SmokeParticle(const Location& location, ParticleWorld& world, const core::QXRotation& rotation)
    : Particle{"smoke", QX1ItemId::Smoke, location, world, SpriteMaterialMode::YAxisBound, false}
{
  this->rotation = rotation;
}

bool SmokeParticle::update(ParticleWorld& /*world*/)
{
  // The transforms are refreshed before the counter test, so even the final update refreshes them;
  // the frame advances on every third update.
  updateTransforms();
  if(++counter < 3)
    return true;
  counter = 0;
  nextFrame();
  return getFrameIndex() < renderables.size();
}

RicochetParticle::RicochetParticle(const Location& location, ParticleWorld& world)
    : Particle{"ricochet", QX1ItemId::Ricochet, location, world, SpriteMaterialMode::YAxisBound, false}
{
  start();
}

void RicochetParticle::restart(const Location& location)
{
  Particle::restart(location);
  start();
}

void RicochetParticle::start()
{
  // With 4, the pre-decrement in update gives 3, 2 and 1, which return true, and then 0, which
  // returns false, so the particle survives three updates.
  counter = 4;
  for(auto steps = util::rand15(3); steps > 0; --steps)
    nextFrame();
}

bool RicochetParticle::update(ParticleWorld& /*world*/)
{
  // The transforms are refreshed before the counter is tested, so the last update refreshes them
  // as well.
  updateTransforms();
  return --counter != 0;
}
} // namespace engine
