/*
 * Builds a one-column grid holding centred message labels followed by centred option labels, and
 * draws it on a translucent outlined frame. The grid owns the layout: setPosition passes the
 * position on, and fitToContent fits every label before the grid, then widens each label to the
 * column. update focuses only the selected option, and the owner moves the selection by stepping
 * it.
 */
#include "selectionbox.h"

#include "decoration.h"
#include "ui/ui.h"

namespace ui::widgets
{
SelectionBox::SelectionBox(std::string_view message, const std::vector<std::string>& options)
    : SelectionBox{splitLines(message), options}
{
}

SelectionBox::SelectionBox(const std::vector<std::string>& messageLines, const std::vector<std::string>& options)
    : m_grid{gsl_lite::make_shared<GridBox>(glm::ivec2{2, 2})},
      m_messageLines{makeLabels(messageLines, Label::Alignment::Center)}, m_options{makeLabels(options, Label::Alignment::Center)}
{
  // A single column with one row per message line and per option; the options' rows follow the
  // message's, so row continues from the first loop.
  m_grid->setExtents(1, m_messageLines.size() + m_options.size());
  std::size_t row = 0;
  for(const auto& line : m_messageLines)
    m_grid->set(0, row++, line.get());
  for(const auto& option : m_options)
    m_grid->set(0, row++, option.get());
}

void SelectionBox::nextEntry() noexcept
{
  // Written as selected + 1 < count so that a box with no options keeps selection 0 and cannot
  // step.
  if(m_selected + 1 < m_options.size())
    ++m_selected;
}

void SelectionBox::prevEntry() noexcept
{
  if(m_selected > 0)
    --m_selected;
}

void SelectionBox::setPosition(const glm::ivec2& position)
{
  m_position = position;
  m_grid->setPosition(position);
}

void SelectionBox::update(bool hasFocus)
{
  // Message lines are never updated; only options get a focus flag.
  for(std::size_t i = 0; i < m_options.size(); ++i)
    m_options[i]->update(hasFocus && i == m_selected);
}

void SelectionBox::fitToContent()
{
  for(const auto& line : m_messageLines)
    line->fitToContent();
  for(const auto& option : m_options)
    option->fitToContent();
  m_grid->fitToContent();

  // The column width is only known after the grid has fitted to the widest label; the labels are
  // widened afterwards so that each one centres across the whole column.
  const int32_t columnWidth = m_grid->getColumnSizes().at(0);
  for(const auto& line : m_messageLines)
    line->setSize({columnWidth, line->getSize().y});
  for(const auto& option : m_options)
    option->setSize({columnWidth, option->getSize().y});
  m_size = m_grid->getSize();
}

void SelectionBox::draw(Ui& ui, const FontSource& presenter) const
{
  // The frame starts 16 pixels left of and 32 above the anchor, and grows by 32 so that it reaches
  // 16 pixels beyond the grid on the right.
  const glm::ivec2 framePosition = m_position + glm::ivec2{-16, -32};
  const glm::ivec2 frameSize = m_size + glm::ivec2{32, 32};
  // The translucent fill goes first so that the outline and then the grid's text land on top of
  // it.
  ui.drawBox(framePosition, frameSize, detail::TranslucentBlack);
  ui.drawOutlineBox(framePosition, frameSize, 255);
  m_grid->draw(ui, presenter);
}
} // namespace ui::widgets
