// Invisible level objects that feed the world particles: a ground flame kept burning while triggered, and lava
// drops thrown up on every tick.
#pragma once

#include "modelobject.h"

#include <memory>

namespace engine
{
class FlameParticle;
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

// Throws one lava drop with a sound on every tick while active.
class LavaParticleEmitter final : public NullRenderModelObject
{
public:
  LavaParticleEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  LavaParticleEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~LavaParticleEmitter() override;

  void update() override;
};
} // namespace engine::objects
