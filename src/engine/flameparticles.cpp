/*
 * Runs two burning particle kinds once per tick against ParticleWorld, and update returns false
 * when a particle ends. A flame's counter picks its mode: a negative counter pins it to one of
 * Vesk's bone matrices, a positive one is a pause that counts down, and zero makes it test Vesk's
 * distance. A flame that sets Vesk alight spawns a second flame with counter OnBone0, but only
 * when none already exists in world.getParticles(). Lava drops move by the velocity that throwUp
 * draws.
 */
#include "flameparticles.h"

#include "core/elementat.h"
#include "engine/items_qx1.h"
#include "engine/particleworld.h"
#include "engine/world/room.h"
#include "render/material/materialmanager.h"
#include "spriteparticles.h"
#include "util/helpers.h"

#include <algorithm>

namespace engine
{
namespace
{
using render::material::SpriteMaterialMode;

constexpr core::Health FlameDamage{3};
constexpr core::Health LavaDamage{10};
// The number of ticks a flame waits after setting Vesk alight. During that time update only counts
// down, so it neither hurts nor ignites.
constexpr int16_t IgnitionCooldown = 100;
// the flame on bone 0 is the one a ground flame sets on the player
constexpr int16_t OnBone0 = -1;
} // namespace

FlameParticle::FlameParticle(const Location& location, ParticleWorld& world, const bool randomBone)
    : Particle{"flame", QX1ItemId::Flame, location, world, SpriteMaterialMode::YAxisBound, false}
{
  shade = int16_t{4096};
  if(!randomBone)
    return;
  // Encodes bone r as counter -1 - r, which update decodes back to r. For example, a draw of 4
  // gives counter -5, so the flame rides bone 4.
  counter = static_cast<int16_t>(-1 - util::rand15(static_cast<int16_t>(world.getVeskMeshPartCount())));
  // Steps the animation forward a random number of frames so the flame starts on a random sprite.
  for(auto steps = util::rand15(renderables.size()); steps > 0; --steps)
    nextFrame();
}

bool FlameParticle::update(ParticleWorld& world)
{
  nextFrame();
  const auto sprites = spriteCount(world, type);
  if(sprites == 0)
    return false;
  // Wraps back to the first sprite once the index passes the level's flame sprite count.
  if(getFrameIndex() >= sprites)
    frame = 0;

  if(counter < 0)
  {
    const auto bones = world.getVeskBoneSphereMatrices();
    const auto bone = static_cast<std::size_t>(-1 - counter);
    // Only the OnBone0 flame sits 100 units along the bone's local y; every other flame sits at
    // the bone's origin.
    const glm::vec4 offset{0.0f, counter == OnBone0 ? 100.0f : 0.0f, 0.0f, 1.0f};
    const auto p = core::elementAt(bones, bone) * offset;
    // Truncates each component to an integer Length and negates y and z.
    location.position = core::GenericVec<core::Length>{core::Length{static_cast<int32_t>(p.x)},
      -core::Length{static_cast<int32_t>(p.y)},
      -core::Length{static_cast<int32_t>(p.z)}};

    // the bone may have carried the flame into another room
    location.resolveSector();
    const auto surface = world::getWaterSurfaceHeight(location);
    // y grows downward, since LavaParticle::update treats larger y as the floor. A surface height
    // below the flame's y therefore means the flame is under water.
    if(surface.has_value() && *surface < location.position.y)
    {
      counter = 0;
      world.stopSoundEffect(QX1SoundEffect::Burning, this);
      return false;
    }
    world.playSoundEffect(QX1SoundEffect::Burning, this);
    world.hitVesk(FlameDamage);
    updateTransforms();
    return true;
  }

  world.playSoundEffect(QX1SoundEffect::Burning, this);
  if(counter > 0)
  {
    --counter;
    updateTransforms();
    return true;
  }

  // Vesk is hurt on every tick it is within 600 units, but ignition needs a horizontal distance
  // under 300 and ignores height.
  if(world.isVeskNear(location.position, core::Length{600}))
  {
    world.hitVesk(FlameDamage);
    const auto d = world.getVeskPosition() - location.position;
    // Widened to 64 bits because the squares can exceed int32. A 50000-unit difference alone
    // squares to 2.5e9.
    const auto dx = static_cast<int64_t>(d.x.get());
    const auto dz = static_cast<int64_t>(d.z.get());
    if(dx * dx + dz * dz < 300 * 300)
    {
      counter = IgnitionCooldown;
      auto& particles = world.getParticles();
      // Keeps Vesk carrying at most one OnBone0 flame, however many ground flames reach it.
      const bool burning = std::any_of(particles.begin(),
        particles.end(),
        [](const ParticlePtr& particle)
        { return particle->type == QX1ItemId::Flame && particle->counter == OnBone0; });
      if(!burning)
      {
        // Built with randomBone false, so the counter is set here instead of being drawn.
        const auto flame = gsl_lite::make_shared<FlameParticle>(location, world);
        flame->counter = OnBone0;
        spawnParticle(world, flame, detached);
      }
    }
  }
  updateTransforms();
  return true;
}

LavaParticle::LavaParticle(const Location& location, ParticleWorld& world)
    : LavaParticle{location, world, Unthrown{}}
{
  // Throws only after delegating, so the plain constructor gets the same draws as restart.
  throwUp();
}

LavaParticle::LavaParticle(const Location& location, ParticleWorld& world, Unthrown /*unused*/)
    : Particle{"lava", QX1ItemId::LavaParticles, location, world, SpriteMaterialMode::Billboard, false}
{
}

void LavaParticle::restart(const Location& location)
{
  Particle::restart(location);
  throwUp();
}

void LavaParticle::throwUp()
{
  // -rand15() * 0x20000, wrapping: a random heading in 32768 steps
  rotation.y = core::Angle{static_cast<int32_t>(static_cast<uint32_t>(-util::rand15()) * 0x20000u)};
  speed = util::rand15(core::Length{32});
  // A negative fall speed moves the drop up, and Gravity then adds 6 per tick until it falls.
  fallSpeed = -util::rand15(core::Length{UpwardSpeedRange});
}

bool LavaParticle::update(ParticleWorld& world)
{
  fallSpeed += core::Length{Gravity};
  location.position += util::yawVector(speed, rotation.y, fallSpeed);
  const auto sector = location.resolveSector();
  // Both height checks use the sector resolved after the move, so a drop that crossed into another
  // sector is tested there.
  if(location.position.y >= world.computeFloorHeight(sector, location.position))
    return false;
  if(location.position.y < world.computeCeilingHeight(sector, location.position))
    return false;
  if(world.isVeskNear(location.position, core::Length{200}))
  {
    world.hitVesk(LavaDamage);
    return false;
  }
  updateTransforms();
  return true;
}
} // namespace engine
