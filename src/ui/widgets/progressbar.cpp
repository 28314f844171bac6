/*
 * Draws a framed horizontal bar whose inner box is filled by the value clamped to 0 ... 1, with a
 * NaN drawn as 0.
 */
#include "progressbar.h"

#include "decoration.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>

namespace ui::widgets
{
void ProgressBar::draw(Ui& ui, const FontSource& /*presenter*/) const
{
  const float value = std::isnan(m_value) ? 0.0f : std::clamp(m_value, 0.0f, 1.0f);
  ui.drawOutlineBox(m_position + glm::ivec2{0, -15}, m_size, 255);
  // The fill spans the frame's width less 6 pixels; for width 106 and value 0.5 that is 50, and
  // the +1 below still leaves a 1-pixel sliver at 0.
  const auto filled = static_cast<int32_t>(static_cast<float>(m_size.x - 6) * value);
  ui.drawBox(m_position + glm::ivec2{3, -12}, {filled + 1, m_size.y - 5}, ui.getPalette()[detail::MarkPaletteIndex]);
}
} // namespace ui::widgets
