/*
 * A one-line text widget whose size comes from its laid-out Text, plus helpers that cut a
 * multi-line string and make one label per line. Focus changes only the highlight alpha, which
 * update steps and draw uses.
 */
#include "label.h"

#include "decoration.h"
#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace ui::widgets
{
Label::Label(std::string_view text, Alignment alignment)
    : RectWidget{{0, 16}}, m_text{std::make_unique<Text>(text)}, m_alignment{alignment}
{
  fitToContent();
}

Label::~Label() = default;

void Label::setText(std::string_view text)
{
  m_text = std::make_unique<Text>(text);
}

void Label::update(bool hasFocus)
{
  m_selectionAlpha = detail::stepSelectionAlpha(m_selectionAlpha, hasFocus);
}

void Label::fitToContent()
{
  m_size = {m_text->getWidth(), LineHeight};
}

void Label::draw(Ui& ui, const FontSource& presenter) const
{
  // The highlight reaches 15 pixels above the text position and 2 pixels past each side.
  detail::drawSelectionHighlight(ui, m_position + glm::ivec2{-2, -15}, m_size + glm::ivec2{4, 0}, m_selectionAlpha);

  int32_t offset = 0;
  switch(m_alignment)
  {
  case Alignment::Left:
    break;
  case Alignment::Center:
    // Alignment matters only when the label is wider than its text, e.g. after a list box
    // stretches it: width 100 with text 40 gives offset 30 when centred and 60 when right-aligned.
    offset = (m_size.x - m_text->getWidth()) / 2;
    break;
  case Alignment::Right:
    offset = m_size.x - m_text->getWidth();
    break;
  }
  m_text->draw(ui, presenter.getQxFont(), m_position + glm::ivec2{offset, 0}, 1.0f, 1.0f);
}

std::vector<std::string> splitLines(std::string_view text)
{
  std::vector<std::string> lines;
  boost::algorithm::split(lines, text, boost::algorithm::is_any_of("\n"), boost::algorithm::token_compress_off);
  return lines;
}

std::vector<gsl_lite::not_null<std::shared_ptr<Label>>> makeLabels(
  const std::vector<std::string>& lines, Label::Alignment alignment)
{
  std::vector<gsl_lite::not_null<std::shared_ptr<Label>>> labels;
  labels.reserve(lines.size());
  for(const auto& line : lines)
    labels.emplace_back(gsl_lite::make_shared<Label>(line, alignment));
  return labels;
}
} // namespace ui::widgets
