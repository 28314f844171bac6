/*
 * Binds the lighting of lit scene nodes: an empty lights buffer shared by whoever holds it, a
 * binder for the player's dynamic lights, and a per-tick ambient brightness that eases towards its
 * target. update() chooses between the room's lights and the empty buffer and moves ambient.
 * bind() installs closures that read ambient and buffer only when the node is drawn, so later
 * updates show without binding again.
 */
#include "lighting.h"

#include "render/scene/node.h"
#include "world/room.h"
#include "zemgl/gl/uniform.h"

#include <span>

namespace engine
{
namespace
{
// At 30 ticks per second a change of brightness is 63 % done after 50 ticks.
constexpr float AmbientEasing = 50.0f;
} // namespace

gsl_lite::not_null<std::shared_ptr<LightsBuffer>> getEmptyLightsBuffer()
{
  // The weak pointer alone keeps no buffer alive: lock() finds the buffer while any Lighting or
  // binder still holds it, and a new one is made only after the last holder let it go.
  static std::weak_ptr<LightsBuffer> cache;
  if(auto buffer = cache.lock())
    return buffer;

  auto buffer = std::make_shared<LightsBuffer>(
    "empty-lights-buffer", gl::api::BufferUsage::StaticDraw, std::span<const ShaderLight>{});
  cache = buffer;
  return buffer;
}

render::material::BufferParameter::Binder makeDynamicLightsBinder(const DynamicLightsSource& world)
{
  return [world = &world, emptyBuffer = getEmptyLightsBuffer()](const render::material::DrawnNode*,
           const render::material::MaterialParameterOverrider&, const gl::ShaderStorageBlock& block)
  {
    // A null buffer or a count of zero falls back to the empty buffer, so bindRange is never
    // called with a range of zero lights.
    if(const auto lights = world->getPlayerDynamicLights(); lights.buffer != nullptr && lights.count > 0)
      block.bindRange(*lights.buffer, 0, lights.count);
    else
      block.bind(*emptyBuffer);
  };
}

void Lighting::update(int16_t shade, const world::Room& room)
{
  core::Brightness target{0.0f};
  if(shade < 0)
  {
    buffer = room.lightsBuffer;
    target = toBrightness(room.ambientShade);
  }
  else
  {
    target = toBrightness(shade);
    buffer = getEmptyLightsBuffer();
  }

  // The -1 start value makes the first update jump straight to its target instead of easing up
  // from below zero.
  if(ambient.get() < 0)
    ambient = target;
  else
    ambient += (target - ambient) / AmbientEasing;
}

void Lighting::bind(render::scene::Node& node, const DynamicLightsSource& world) const
{
  node.bind("u_lightAmbient",
    render::material::UniformParameter::Setter{
      [this](
        const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        uniform.set(ambient.get());
      }});

  node.bind("b_dynLights", makeDynamicLightsBinder(world));

  // buffer is dereferenced at each draw, so a buffer that update() swapped is bound without
  // installing the binder again.
  node.bind("b_lights", render::material::BufferParameter::Binder{[this](const render::material::DrawnNode*,
                                                                    const render::material::MaterialParameterOverrider&,
                                                                    const gl::ShaderStorageBlock& block)
                          {
                            block.bind(*buffer);
                          }});
}
} // namespace engine
