/*
 * Draws one level sprite over a selection highlight that fades in and out with the focus flag
 * passed to update each tick.
 */
#include "sprite.h"

#include "decoration.h"
#include "ui/ui.h"

#include <algorithm>

namespace ui::widgets
{
void Sprite::update(bool hasFocus)
{
  m_selectionAlpha = detail::stepSelectionAlpha(m_selectionAlpha, hasFocus);
}

void Sprite::fitToContent()
{
  // The 16 extra rows make room for the band between the anchor and the row 16 above it, where the
  // highlight begins.
  m_size = {std::max(m_sprite.render0.x, m_sprite.render1.x), std::max(m_sprite.render0.y, m_sprite.render1.y) + 16};
}

void Sprite::draw(Ui& ui, const FontSource& /*presenter*/) const
{
  // The highlight is drawn first so that the sprite lies over it.
  detail::drawSelectionHighlight(ui, m_position + glm::ivec2{-3, -16}, m_size + glm::ivec2{4, 0}, m_selectionAlpha);
  ui.draw(m_sprite, m_position, 1.0f, 1.0f);
}
} // namespace ui::widgets
