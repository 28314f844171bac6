/*
 * A yes/no prompt whose layout is worked out again on every draw from the line labels: lines
 * centred below a 24-pixel top margin, and the two answer labels under them around the box centre.
 * The answer flag becomes focus for one answer label in update.
 */
#include "messagebox.h"

#include "core/i18n.h"
#include "decoration.h"
#include "ui/text.h"
#include "ui/ui.h"

#include <algorithm>

namespace ui::widgets
{
MessageBox::MessageBox(std::string_view message) : MessageBox{splitLines(message)}
{
}

MessageBox::MessageBox(const std::vector<std::string>& lines)
    : m_lines{makeLabels(lines, Label::Alignment::Left)}, m_yes{gsl_lite::make_shared<Label>(core::gettext("Yes"), Label::Alignment::Left)},
      m_no{gsl_lite::make_shared<Label>(core::gettext("No"), Label::Alignment::Left)}
{
}

glm::ivec2 MessageBox::getSize() const
{
  int32_t width = 0;
  for(const auto& line : m_lines)
    width = std::max(width, line->getSize().x);
  // E.g. three lines with the widest at 100 pixels give (132, 96).
  return {width + 32, LineHeight * static_cast<int32_t>(m_lines.size()) + 48};
}

void MessageBox::update(bool hasFocus)
{
  m_yes->update(hasFocus && m_confirmed);
  m_no->update(hasFocus && !m_confirmed);
}

void MessageBox::draw(Ui& ui, const FontSource& presenter) const
{
  const auto size = getSize();
  const int32_t centerX = m_position.x + size.x / 2;

  int32_t y = m_position.y + 24;
  for(const auto& line : m_lines)
  {
    line->setPosition({m_position.x + (size.x - line->getSize().x) / 2, y});
    y += LineHeight;
  }

  const int32_t answerY = m_position.y + 40 + LineHeight * static_cast<int32_t>(m_lines.size());
  const int32_t yesWidth = m_yes->getSize().x;
  const int32_t noWidth = m_no->getSize().x;
  // The pair, 16 pixels apart, is centred and then moved 8 left: box x 0, width 132, answers 30
  // and 20 give Yes at 66 - 33 - 8 = 25 and No at 71.
  const int32_t yesX = centerX - (yesWidth + noWidth + 16) / 2 - 8;
  m_yes->setPosition({yesX, answerY});
  m_no->setPosition({yesX + yesWidth + 16, answerY});

  ui.drawBox(m_position, size, detail::TranslucentBlack);
  ui.drawOutlineBox(m_position, size, 255);

  for(const auto& line : m_lines)
    line->draw(ui, presenter);
  m_yes->draw(ui, presenter);
  m_no->draw(ui, presenter);
}
} // namespace ui::widgets
