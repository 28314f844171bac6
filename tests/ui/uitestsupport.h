// Stand-ins for the UI tests: a synthetic bitmap font, a palette and a batch material that must not draw.
#pragma once

#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"
#include "zemgl/gl/renderstate.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <stdexcept>
#include <vector>

namespace uitest
{
// Glyph i: texture layer i, render corners (0, -12) to (glyph width, 0), texture corners (i, 0) to (i + 1, 1).
inline std::vector<engine::world::Sprite> makeFontSprites(std::size_t count = ui::GlyphCount)
{
  std::vector<engine::world::Sprite> sprites;
  for(std::size_t i = 0; i < count; ++i)
  {
    const auto glyph = static_cast<uint8_t>(i);
    sprites.emplace_back(engine::world::Sprite{glyph, {static_cast<float>(i), 0.0f}, {static_cast<float>(i + 1), 1.0f},
      {0, -12}, {i < ui::GlyphCount ? ui::glyphWidth(glyph) : 8, 0}});
  }
  return sprites;
}

// Entry i is (i, 2i, 3i, 255) modulo 256.
inline ui::Palette makePalette()
{
  ui::Palette palette{};
  for(std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = ui::rgba(static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 255);
  return palette;
}

// A material for batches that are inspected, never rendered.
class UnusedMaterial final : public ui::BatchMaterial
{
public:
  [[nodiscard]] const gl::Program& getProgram() const override
  {
    throw std::logic_error{"not rendered"};
  }
  [[nodiscard]] gl::RenderState getRenderState() const override
  {
    throw std::logic_error{"not rendered"};
  }
  void bindParameters(const glm::ivec2&) const override
  {
    throw std::logic_error{"not rendered"};
  }
};

inline ui::Ui makeUi(const glm::ivec2& size = {320, 200})
{
  return ui::Ui{gsl_lite::make_shared<UnusedMaterial>(), makePalette(), size};
}

class TestFontSource final : public ui::FontSource
{
public:
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return m_font;
  }

private:
  std::vector<engine::world::Sprite> m_sprites = makeFontSprites();
  ui::QXFont m_font{m_sprites};
};

// One quad of a batch: corners, texture coordinates and colours as the vertices hold them.
struct Quad
{
  glm::vec2 p0;
  glm::vec2 p1;
  float layer;
  glm::vec4 topLeft;
  glm::vec4 topRight;
  glm::vec4 bottomRight;
  glm::vec4 bottomLeft;
  glm::vec4 tint;
};

inline std::vector<Quad> quads(const ui::Ui& ui)
{
  const auto& v = ui.getVertices();
  std::vector<Quad> result;
  for(std::size_t i = 0; i + 3 < v.size(); i += 4)
    result.emplace_back(Quad{v[i].position, v[i + 2].position, v[i].texCoord.z, v[i].colorTopLeft, v[i].colorTopRight,
      v[i].colorBottomRight, v[i].colorBottomLeft, v[i].color});
  return result;
}
} // namespace uitest
