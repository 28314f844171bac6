// Helpers for widget tests: a batch with a synthetic font and readable views of what widgets drew.
#pragma once

#include "ui/uitestsupport.h"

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
} // namespace widgettest
