// A room's particles drawn by instancing: one draw per sprite frame instead of one scene node each.
#pragma once

#include "engine/lighting.h"
#include "particle.h"

#include <map>
#include <vector>

namespace render::scene
{
class RenderContext;
}

namespace engine
{
class ParticleWorld;

// Holds detached particles made in the InstancedBillboard mode (room bubbles). Particles on the same sprite
// frame share that sprite's instance-matrix buffer and are drawn together, lit by the room's lighting.
class InstancedParticleCollection final : public ParticleCollection
{
public:
  // Ambient from the room's ambient shade, lights from the room's buffer (which must exist). Once, when the
  // room's scene node is built.
  void initLighting(const world::Room& room);

  // Draws every particle that shows an instanced sprite at its tick pose: per sprite frame, in the order of
  // the buffers' addresses, one instanced draw (several of at most the buffer's capacity for larger groups).
  // Every particle's node is detached from any parent first. Called in both passes.
  void render(render::scene::RenderContext& context, const ParticleWorld& world);

  Lighting lighting;

private:
  struct Group
  {
    // the group's first particle this frame; null while the group is unused
    Particle* first = nullptr;
    std::vector<glm::mat4> matrices;
  };
  // kept from frame to frame to reuse the matrix lists; keyed by the sprite's buffer
  std::map<const void*, Group> m_groups;
};
} // namespace engine
