// What the interface draws of one level sprite: its texture layer, texture corners and render corners.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

namespace ui
{
// The drawing data of a sprite of the level (a glyph of the bitmap font, a controller button icon, ...).
// The render corners are pixels relative to the drawing position; for glyphs and icons the top row is
// negative, above the anchor row. The world's sprite records carry one of these.
struct SpriteImage
{
  // Layer of the level's texture array.
  uint16_t textureLayer = 0;
  // Texture coordinates of the top-left and bottom-right corner.
  glm::vec2 uv0{0.0f};
  glm::vec2 uv1{0.0f};
  // Render corners (x0, y0) top-left and (x1, y1) bottom-right, in pixels.
  glm::ivec2 render0{0};
  glm::ivec2 render1{0};

  [[nodiscard]] bool operator==(const SpriteImage&) const = default;
};
} // namespace ui
