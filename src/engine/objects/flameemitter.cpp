/*
 * Two invisible emitters feed the world's particle list. FlameEmitter keeps at most one flame
 * particle alive while its activation timer holds, and removes it from the particle list when the
 * timer lapses. LavaParticleEmitter throws one drop per tick from a pool it owns. It reuses a drop
 * once the particle world has let go of it, and grows the pool only when every drop is still in
 * flight.
 */
#include "flameemitter.h"

#include "engine/flameparticles.h"
#include "engine/particle.h"
#include "engine/particleworld.h"
#include "engine/soundeffects_qx1.h"

namespace engine::objects
{
FlameEmitter::FlameEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : NullRenderModelObject{name, world, room, item, true, model}
{
}

FlameEmitter::FlameEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : NullRenderModelObject{world, location}
{
}

FlameEmitter::~FlameEmitter() = default;

void FlameEmitter::update()
{
  auto& particles = getWorld().getParticleWorld();
  if(m_state.updateActivationTimer())
  {
    // only one flame at a time: a flame that already exists is left burning
    if(m_flame == nullptr)
    {
      m_flame = std::make_shared<FlameParticle>(m_state.location, particles);
      spawnParticle(particles, gsl_lite::make_not_null(m_flame), false);
    }
  }
  else if(m_flame != nullptr)
  {
    // the burning sound belongs to the flame particle, so it is stopped before the flame goes
    particles.stopSoundEffect(QX1SoundEffect::Burning, m_flame.get());
    removeParticle();
  }
}

void FlameEmitter::removeParticle()
{
  if(m_flame == nullptr)
    return;
  // removes the flame from the world's particles; resetting the member then gives up the emitter's
  // hold, and the next trigger makes a new flame
  getWorld().getParticleWorld().getParticles().erase(m_flame);
  m_flame.reset();
}

LavaParticleEmitter::LavaParticleEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : NullRenderModelObject{name, world, room, item, true, model}
{
}

LavaParticleEmitter::LavaParticleEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : NullRenderModelObject{world, location}
{
}

void LavaParticleEmitter::makeDrops()
{
  auto& particles = getWorld().getParticleWorld();
  // one drop for each tick of the longest flight, since one is thrown per tick
  m_drops.reserve(LavaParticle::LongestFlightTicks);
  for(int i = 0; i < LavaParticle::LongestFlightTicks; ++i)
    m_drops.emplace_back(std::make_shared<LavaParticle>(m_state.location, particles, LavaParticle::Unthrown{}));
}

LavaParticleEmitter::~LavaParticleEmitter() = default;

void LavaParticleEmitter::update()
{
  auto& particles = getWorld().getParticleWorld();
  // the pool is made on the first throw, so an emitter that never updates allocates no drops
  if(m_drops.empty())
    makeDrops();
  std::shared_ptr<LavaParticle> drop;
  for(std::size_t i = 0; i < m_drops.size(); ++i)
  {
    // Round-robin from m_nextDrop. Example: with 3 drops and m_nextDrop 2, indices 2, 0 and 1 are
    // tried. An m_nextDrop equal to the size wraps to 0.
    const auto index = (m_nextDrop + i) % m_drops.size();
    // a use count of 1 means only this pool holds the drop, so the particle world is done with it
    if(m_drops[index].use_count() == 1)
    {
      drop = m_drops[index];
      drop->restart(m_state.location);
      m_nextDrop = index + 1;
      break;
    }
  }
  // every drop is still flying, so the pool grows by one
  if(drop == nullptr)
  {
    drop = std::make_shared<LavaParticle>(m_state.location, particles);
    m_drops.emplace_back(drop);
    m_nextDrop = 0;
  }
  // the local pointer is moved out, so once the particle world drops its copy, the pool is again
  // the drop's only holder and the drop can be reused
  spawnParticle(particles, gsl_lite::make_not_null(std::shared_ptr<Particle>{std::move(drop)}), false);
  playSoundEffect(QX1SoundEffect::ChoppyWater);
}
} // namespace engine::objects
