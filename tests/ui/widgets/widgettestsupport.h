// Helpers for widget tests: a batch with a synthetic font and readable views of what widgets drew.
#pragma once

#include "ui/uitestsupport.h"
#include "ui/widgets/widget.h"

#include <vector>

namespace widgettest
{
using uitest::Quad;

// Colour of a straight RGBA as the batch stores it.
inline glm::vec4 stored(const ui::Color& color)
{
  return ui::premultiplied(color);
}

// Quads of the batch that are glyphs or sprites (textured).
inline std::vector<Quad> texturedQuads(const ui::Ui& ui)
{
  std::vector<Quad> result;
  for(const auto& quad : uitest::quads(ui))
    if(quad.layer >= 0)
      result.emplace_back(quad);
  return result;
}

// Untextured quads (boxes, lines, gradients).
inline std::vector<Quad> boxQuads(const ui::Ui& ui)
{
  std::vector<Quad> result;
  for(const auto& quad : uitest::quads(ui))
    if(quad.layer < 0)
      result.emplace_back(quad);
  return result;
}

// Top-left corner of the first glyph's anchor: glyph sprites of the test font start 12 rows above it.
inline glm::ivec2 firstGlyphAnchor(const ui::Ui& ui)
{
  const auto glyphs = texturedQuads(ui);
  if(glyphs.empty())
    return {-9999, -9999};
  return {static_cast<int>(glyphs[0].p0.x), static_cast<int>(glyphs[0].p0.y) + 12};
}
// A widget of a given size that records what its container did to it.
class ProbeWidget final : public ui::widgets::Widget
{
public:
  explicit ProbeWidget(const glm::ivec2& size = {0, 0}, const glm::ivec2& fittedSize = {0, 0})
      : size{size}, fittedSize{fittedSize}
  {
  }

  [[nodiscard]] glm::ivec2 getPosition() const override
  {
    return position;
  }
  [[nodiscard]] glm::ivec2 getSize() const override
  {
    return size;
  }
  void setPosition(const glm::ivec2& p) override
  {
    position = p;
  }
  void setSize(const glm::ivec2& s) override
  {
    size = s;
  }
  void update(bool hasFocus) override
  {
    focus = hasFocus;
    ++updates;
  }
  void fitToContent() override
  {
    size = fittedSize;
  }
  // Draws one 1 x 1 box at its position so the order and place of draws can be read from the batch.
  void draw(ui::Ui& ui, const ui::FontSource&) const override
  {
    ui.drawBox(position, {1, 1}, ui::rgba(1, 2, 3, 255));
    ++draws;
  }

  glm::ivec2 position{0, 0};
  glm::ivec2 size;
  glm::ivec2 fittedSize;
  bool focus = false;
  int updates = 0;
  mutable int draws = 0;
};
} // namespace widgettest
