// Invisible level objects that feed the world particles: a ground flame kept burning while triggered, and lava
// drops thrown up on every tick.
#pragma once

#include "modelobject.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine
{
class FlameParticle;
class LavaParticle;
}

namespace engine::objects
{
// Lights one ground flame at its position while its trigger holds and puts it out when released. Never
// deactivates itself, so a later trigger lights the flame again. The flame is not saved.
class FlameEmitter final : public NullRenderModelObject
{
public:
  FlameEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  FlameEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  // The flame stays with the world particles until they go.
  ~FlameEmitter() override;

  void update() override;

private:
  void removeParticle();

  std::shared_ptr<FlameParticle> m_flame;
};

// Throws one lava drop with a sound on every tick while active. The drops it made are kept: one that has left the
// world particles (only the emitter holds it) is thrown again instead of a new one, so that a running emitter
// makes no more drops than fly at once. Its first throw makes as many as can fly at once over a floor no lower than
// its own (one a tick, each flying at most LavaParticle::LongestFlightTicks), so that throwing them allocates
// nothing, and an emitter that never throws makes none; over a lower floor drops fly longer, and it makes another
// when none is spent.
class LavaParticleEmitter final : public NullRenderModelObject
{
public:
  LavaParticleEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  LavaParticleEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~LavaParticleEmitter() override;

  void update() override;

private:
  void makeDrops();

  std::vector<std::shared_ptr<LavaParticle>> m_drops;
  // where the search for a spent drop starts: drops are spent about in the order they were thrown
  std::size_t m_nextDrop = 0;
};
} // namespace engine::objects
