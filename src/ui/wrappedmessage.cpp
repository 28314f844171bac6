#include "wrappedmessage.h"

#include "text.h"
#include "ui.h"

#include <algorithm>
#include <glm/vec2.hpp>
#include <iterator>

namespace ui
{
// Breaks each paragraph into lines fitted to the UI width less the margins, escaping accent marks
// first, and keeps all the lines as one list. draw centres each line on a dark box of its own, one
// line every LineHeight rows.
WrappedMessage::WrappedMessage(const std::vector<std::string>& paragraphs, int32_t uiWidth)
{
  // the boxes stay inside the UI: a margin of text and one of box on either side
  const auto width = std::max(uiWidth - 4 * Margin, 1);
  for(const auto& paragraph : paragraphs)
  {
    auto lines = breakLines(escapeAccentMarks(paragraph), width);
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  }
}

int32_t WrappedMessage::getHeight() const noexcept
{
  return static_cast<int32_t>(m_lines.size()) * LineHeight;
}

void WrappedMessage::draw(Ui& ui, const QXFont& font, int32_t y) const
{
  for(const auto& line : m_lines)
  {
    const Text text{line};
    // A line wider than the UI is not centred but starts at Margin, so its box begins at the left
    // edge.
    const glm::ivec2 anchor{std::max((ui.getSize().x - text.getWidth()) / 2, Margin), y};
    text.drawBackground(ui, anchor, Margin, rgba(0, 0, 0, 192), 1.0f);
    text.draw(ui, font, anchor, 1.0f, 1.0f);
    y += LineHeight;
  }
}
} // namespace ui
