// Lighting of everything lit in a level: an ambient brightness that eases towards its target every tick and
// the point lights of the owner's room, bound to the owner's scene node for the geometry shaders.
#pragma once

#include "core/units.h"
#include "engine/world/shaderlight.h"
#include "render/material/uniformparameter.h"
#include "zemgl/gl/buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace render::scene
{
class Node;
}

namespace engine::world
{
struct Room;
}

namespace engine
{
// The process-wide buffer without lights ("empty-lights-buffer"), shared while anything holds it and made
// anew after the last holder let it go. Needs the GL context; main thread only.
[[nodiscard]] gsl_lite::not_null<std::shared_ptr<LightsBuffer>> getEmptyLightsBuffer();

// What the dynamic-lights binder reads of the world: the player character's muzzle-flash lights. The world
// offers it for as long as its objects' nodes can be drawn.
class DynamicLightsSource
{
public:
  virtual ~DynamicLightsSource() = default;

  struct Lights
  {
    // the player object's dynamic-lights buffer; null when there is no player object
    const LightsBuffer* buffer = nullptr;
    // the number of lights in the player's list, at most the buffer's size
    std::size_t count = 0;
  };
  [[nodiscard]] virtual Lights getPlayerDynamicLights() const = 0;
};

// The one binder of the storage block "b_dynLights", for every node the player's muzzle flashes light (objects,
// particles, rooms and their scenery): the player's lit lights from world, else the empty buffer, so a draw never
// binds a range of no lights. world must outlive the drawing of every node the binder is installed on.
[[nodiscard]] render::material::BufferParameter::Binder makeDynamicLightsBinder(const DynamicLightsSource& world);

// The lighting of one lit owner (an object, a particle, a room's dust), a plain member of its owner. The
// binders that bind() installs on a node refer to the lighting by address: it must neither move nor end
// while that node can be drawn. Creating one needs the GL context. Main thread only.
struct Lighting
{
  // -1 until the first update, which takes its target at once
  core::Brightness ambient{-1.0f};
  // the empty buffer, or the room's lights
  gsl_lite::not_null<std::shared_ptr<LightsBuffer>> buffer{getEmptyLightsBuffer()};

  // Once per tick. A negative shade takes the room's lights and ambient shade (the room's lights buffer must
  // exist); any other shade is the owner's own, lit by nothing else. The ambient brightness then moves a
  // fiftieth of the way towards the target.
  void update(int16_t shade, const world::Room& room);

  // Installs on the node, replacing earlier ones of the same names: the uniform "u_lightAmbient" (ambient,
  // read at draw time), the storage block "b_lights" (this lighting's current buffer) and the storage block
  // "b_dynLights" (makeDynamicLightsBinder). world must outlive the node's drawing.
  void bind(render::scene::Node& node, const DynamicLightsSource& world) const;
};
} // namespace engine
