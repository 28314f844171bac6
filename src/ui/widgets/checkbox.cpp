/*
 * Places a content widget 20 pixels right of the checkbox's own position and forwards update and
 * fitting to it. Drawing gives the content the checkbox's width minus those 20 pixels, then draws
 * a 12 × 12 frame left of it and, when checked, a 7 × 7 mark inside that frame.
 */
#include "checkbox.h"

#include "decoration.h"
#include "ui/ui.h"

#include <utility>

namespace ui::widgets
{
namespace
{
const glm::ivec2 LabelOffset{20, 0};
}

Checkbox::Checkbox(std::string_view text) : Checkbox{gsl_lite::make_shared<Label>(text, Label::Alignment::Left)}
{
}

Checkbox::Checkbox(gsl_lite::not_null<std::shared_ptr<Widget>> content) : m_content{std::move(content)}
{
}

glm::ivec2 Checkbox::getPosition() const
{
  return m_content->getPosition() - LabelOffset;
}

void Checkbox::setPosition(const glm::ivec2& position)
{
  m_content->setPosition(position + LabelOffset);
}

void Checkbox::update(bool hasFocus)
{
  m_content->update(hasFocus);
}

void Checkbox::fitToContent()
{
  m_content->fitToContent();
  m_size = m_content->getSize() + LabelOffset;
}

void Checkbox::draw(Ui& ui, const FontSource& presenter) const
{
  // setSize only stores the checkbox's own size, so the content's width is brought in line here on
  // every draw.
  m_content->setSize({m_size.x - LabelOffset.x, m_size.y});
  m_content->draw(ui, presenter);

  const auto contentPosition = m_content->getPosition();
  // The frame spans content x - 18 to x - 6; the mark at (-15, -10) sits three pixels inside it.
  ui.drawOutlineBox(contentPosition + glm::ivec2{-18, -13}, {12, 12}, 255);
  if(m_checkState)
    ui.drawBox(contentPosition + glm::ivec2{-15, -10}, {7, 7}, ui.getPalette()[detail::MarkPaletteIndex]);
}
} // namespace ui::widgets
