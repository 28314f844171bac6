/*
 * Frames one child widget under a title tab. The group box keeps its own position and size: the
 * constructor places the child once, and each draw places the child again and resizes it to the
 * frame size minus Border before drawing it.
 */
#include "groupbox.h"

#include "decoration.h"
#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"

#include <utility>

namespace ui::widgets
{
namespace
{
const glm::ivec2 ChildOffset{10, 20};
const glm::ivec2 Border{20, 34};
} // namespace

GroupBox::GroupBox(std::string_view title, gsl_lite::not_null<std::shared_ptr<Widget>> widget)
    : m_title{std::make_unique<Text>(title)}, m_widget{std::move(widget)}
{
  m_widget->setPosition(m_position + ChildOffset);
}

GroupBox::~GroupBox() = default;

void GroupBox::setTitle(std::string_view title)
{
  m_title = std::make_unique<Text>(title);
}

void GroupBox::update(bool hasFocus)
{
  m_widget->update(hasFocus);
}

void GroupBox::fitToContent()
{
  m_size = m_widget->getSize() + Border;
}

void GroupBox::draw(Ui& ui, const FontSource& presenter) const
{
  const glm::ivec2 backgroundPosition = m_position + glm::ivec2{-2, -7};
  // The background starts 7 pixels above the position and is 12 shorter, so it ends at y + h - 19.
  const glm::ivec2 backgroundSize = m_size + glm::ivec2{4, -12};
  detail::drawGradient(ui, backgroundPosition, backgroundSize, detail::FrameBackground);

  m_widget->setPosition(m_position + ChildOffset);
  m_widget->setSize(m_size - Border);
  m_widget->draw(ui, presenter);

  ui.drawOutlineBox(backgroundPosition, backgroundSize, 255);

  const glm::ivec2 titlePosition = m_position + glm::ivec2{8, -15};
  const glm::ivec2 titleSize{m_title->getWidth() + 4, LineHeight};
  ui.drawBox(titlePosition, titleSize, detail::OpaqueBlack);
  ui.drawOutlineBox(titlePosition, titleSize, 255);
  // Drawn last, over the tab box and outline, so the title stays visible.
  m_title->draw(ui, presenter.getQxFont(), m_position + glm::ivec2{10, 0}, 1.0f, 1.0f);
}
} // namespace ui::widgets
