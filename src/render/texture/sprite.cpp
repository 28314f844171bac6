#include "render/texture/sprite.h"

#include "loader/file/texture.h"

#include <cmath>

namespace engine::world
{
namespace
{
// The corner snapped to its level texel (1/256 of a page), halves away from zero.
glm::vec2 snapToTexel(const glm::vec2& c) noexcept
{
  return glm::vec2{std::round(c.x * 256.0f), std::round(c.y * 256.0f)} / 256.0f;
}
} // namespace

Sprite Sprite::fromLevel(const loader::file::SpriteTexture& texture) noexcept
{
  Sprite sprite;
  sprite.textureId = texture.atlasId;
  sprite.uv0 = glm::vec2{texture.uv0.x, texture.uv0.y} / 65536.0f;
  sprite.uv1 = glm::vec2{texture.uv1.x, texture.uv1.y} / 65536.0f;
  sprite.render0 = glm::ivec2{texture.x0, texture.y0};
  sprite.render1 = glm::ivec2{texture.x1, texture.y1};
  return sprite;
}

void Sprite::remap(std::uint16_t page, const glm::vec2& newMin, const glm::vec2& newMax) noexcept
{
  textureId = page;
  const auto oldMin = snapToTexel(uv0);
  const auto oldMax = snapToTexel(uv1);
  for(glm::length_t axis = 0; axis < 2; ++axis)
  {
    const float extent = oldMax[axis] - oldMin[axis];
    // a sprite without extent on this axis would divide by zero; it shrinks onto newMin instead
    if(extent == 0.0f)
    {
      uv0[axis] = newMin[axis];
      uv1[axis] = newMin[axis];
      continue;
    }
    const float scale = (newMax[axis] - newMin[axis]) / extent;
    uv0[axis] = (uv0[axis] - oldMin[axis]) * scale + newMin[axis];
    uv1[axis] = (uv1[axis] - oldMin[axis]) * scale + newMin[axis];
  }
}
} // namespace engine::world
