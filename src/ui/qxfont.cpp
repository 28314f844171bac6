/*
 * Draws one glyph by passing its sprite to the Ui, after checking the index.
 */
#include "qxfont.h"

#include "ui.h"

#include <gsl/gsl-lite.hpp>

namespace ui
{
void QXFont::draw(Ui& ui, uint32_t glyph, const glm::ivec2& position, float scale, float alpha) const
{
  gsl_Expects(glyph < m_sprites.size());
  ui.draw(m_sprites[glyph], position, scale, alpha);
}
} // namespace ui
