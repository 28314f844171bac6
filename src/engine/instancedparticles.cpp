/*
 * Collects a room's instanced-billboard particles each frame into groups keyed by the buffer of
 * the sprite they show, then draws each group with one instanced render call lit by the room
 * lighting that initLighting sets up. The group map is reused between frames: render empties every
 * group, refills the groups from the particles, and draws only the groups that received matrices.
 */
#include "instancedparticles.h"

#include "engine/particleworld.h"
#include "engine/world/room.h"
#include "render/scene/mesh.h"

namespace engine
{
void InstancedParticleCollection::initLighting(const world::Room& room)
{
  lighting.ambient = toBrightness(room.ambientShade);
  lighting.update(-1, room);
}

void InstancedParticleCollection::render(render::scene::RenderContext& context, const ParticleWorld& world)
{
  if(empty())
    return;

  // Groups from earlier frames stay in the map; clearing them keeps their vectors' capacity, and a
  // group that gets no particle this frame is skipped below.
  for(auto& [buffer, group] : m_groups)
  {
    group.first = nullptr;
    group.matrices.clear();
  }

  for(const auto& particle : *this)
  {
    render::scene::setParent(particle, nullptr);
    const auto renderable = particle->getCurrentRenderable();
    if(!renderable.has_value() || renderable->first == nullptr)
      continue;
    particle->updateTransforms();
    auto& group = m_groups[renderable->first.get()];
    if(group.first == nullptr)
      group.first = particle.get().get();
    group.matrices.emplace_back(particle->getModelMatrix());
  }

  for(const auto& [buffer, group] : m_groups)
  {
    if(group.matrices.empty())
      continue;
    // The group's first particle stands in for the whole group, both for lighting and for the
    // render call.
    lighting.bind(*group.first, world.getDynamicLights());
    const auto renderable = group.first->getCurrentRenderable();
    gsl_Assert(renderable.has_value() && renderable->first != nullptr);
    render::scene::renderInstances(*renderable->second, *renderable->first, group.matrices, group.first, context);
  }
}
} // namespace engine
