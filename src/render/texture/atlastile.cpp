/*
 * Turns the level's object textures into atlas tiles and moves them onto atlas pages, rescaling
 * their used corners from their own box to the new region.
 */
#include "render/texture/atlastile.h"

#include "loader/file/texture.h"

#include <cfloat>
#include <cmath>
#include <glm/common.hpp>
#include <gsl/gsl-lite.hpp>

namespace engine::world
{
namespace
{
bool isEmptyCorner(const glm::vec2& c) noexcept
{
  return c.x == 0.0f && c.y == 0.0f;
}
} // namespace

UvBox UvBox::of(const std::array<glm::vec2, 4>& corners) noexcept
{
  UvBox box{glm::vec2{FLT_MAX}, glm::vec2{FLT_MIN}};
  bool any = false;
  for(const auto& c : corners)
  {
    if(isEmptyCorner(c))
      continue;
    any = true;
    box.min = glm::min(box.min, c);
    box.max = glm::max(box.max, c);
  }
  if(!any)
    return {};
  return box;
}

float UvBox::area() const noexcept
{
  return std::abs(max.x - min.x) * std::abs(max.y - min.y);
}

AtlasTile AtlasTile::fromLevel(const loader::file::ObjectTexture& texture) noexcept
{
  AtlasTile tile;
  tile.textureKey = {texture.attribute, texture.tileAndFlag, texture.flags, texture.keySlot};
  for(std::size_t i = 0; i < tile.uv.size(); ++i)
    tile.uv[i] = glm::vec2{texture.uvCoordinates[i].x, texture.uvCoordinates[i].y} / 65536.0f;
  return tile;
}

void AtlasTile::remap(std::uint16_t page, const glm::vec2& newMin, const glm::vec2& newMax)
{
  gsl_Expects(page <= TextureKey::PageMask);
  // Keeps the top four flag bits and swaps in the page: 0x8003 with page 5 becomes 0x8005.
  textureKey.tileAndFlag = static_cast<std::uint16_t>((textureKey.tileAndFlag & ~TextureKey::PageMask) | page);
  const auto box = UvBox::of(uv);
  const auto extent = box.max - box.min;
  if(extent.x == 0.0f || extent.y == 0.0f)
    return;
  for(auto& c : uv)
  {
    if(isEmptyCorner(c))
      continue;
    // Linear map from box to new range. With a box of 0.25..0.5 and newMin..newMax of 0..0.125, a
    // corner at 0.5 lands on 0.125 and one at 0.25 lands on 0. Empty corners stay at (0, 0).
    c = (c - box.min) / extent * (newMax - newMin) + newMin;
  }
}
} // namespace engine::world
