// The game's bitmap font: a view of the level's glyph sprites.
#pragma once

#include "render/texture/sprite.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <span>

namespace ui
{
class Ui;

// Glyph index i is sprite i of the level's font sprite sequence. The font does not own the sprites: they
// belong to the world that made the font, which must outlive every draw through it.
class QXFont final
{
public:
  explicit QXFont(std::span<const engine::world::Sprite> sprites) noexcept : m_sprites{sprites}
  {
  }

  // Appends glyph's sprite at position; requires glyph < getGlyphCount().
  void draw(Ui& ui, uint32_t glyph, const glm::ivec2& position, float scale, float alpha) const;

  [[nodiscard]] std::size_t getGlyphCount() const noexcept
  {
    return m_sprites.size();
  }

private:
  std::span<const engine::world::Sprite> m_sprites;
};

// Where drawing code finds the bitmap font of the level now loaded (the engine's presenter provides it).
// Requires a font to be set; implementations fail a contract check otherwise.
class FontSource
{
public:
  virtual ~FontSource() = default;
  [[nodiscard]] virtual const QXFont& getQxFont() const = 0;
};
} // namespace ui
