#include "label.h"

#include "decoration.h"
#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"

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
  detail::drawSelectionHighlight(ui, m_position + glm::ivec2{-2, -15}, m_size + glm::ivec2{4, 0}, m_selectionAlpha);

  int32_t offset = 0;
  switch(m_alignment)
  {
  case Alignment::Left:
    break;
  case Alignment::Center:
    offset = (m_size.x - m_text->getWidth()) / 2;
    break;
  case Alignment::Right:
    offset = m_size.x - m_text->getWidth();
    break;
  }
  m_text->draw(ui, presenter.getQxFont(), m_position + glm::ivec2{offset, 0}, 1.0f, 1.0f);
}
} // namespace ui::widgets
