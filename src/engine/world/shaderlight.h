// Light as the shaders read it: a point light in a storage block, and a level shade as a brightness.
#pragma once

#include "core/units.h"
#include "zemgl/gl/buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>

namespace engine
{
// A level shade as a brightness: 2 - shade / 4096, so 0 is 2.0 and 8191 about 0.
[[nodiscard]] constexpr core::Brightness toBrightness(int16_t shade) noexcept
{
  return core::Brightness{2.0f - static_cast<float>(shade) / 4096.0f};
}

// One point light as the shaders read it from the storage blocks "b_lights" and "b_dynLights".
struct ShaderLight
{
  // render coordinates (x, -y, -z), then 0
  glm::vec4 position{0.0f};
  // red, green, blue and a fourth channel, each a strength (1 is a full-intensity room light)
  glm::vec4 color{0.0f};
  // render units over which the light fades out
  float fadeDistance = 0.0f;
  std::array<float, 3> reserved{};
};
static_assert(sizeof(ShaderLight) == 48);
static_assert(offsetof(ShaderLight, color) == 16 && offsetof(ShaderLight, fadeDistance) == 32);

using LightsBuffer = gl::Buffer<ShaderLight, gl::api::BufferTarget::ShaderStorageBuffer>;
} // namespace engine
