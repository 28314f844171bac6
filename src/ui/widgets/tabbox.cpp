/*
 * Draws tab headers in a row over a gradient frame, with the active tab's content drawn below
 * them. Layout happens during draw: each tab is fitted and placed left to right, and the active
 * content is positioned, before anything is drawn. fitToContent fits every content so that the box
 * is as large as the largest of them. update passes each tab its active flag, and the contents are
 * left to the owner.
 */
#include "tabbox.h"

#include "decoration.h"
#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"

#include <algorithm>

namespace ui::widgets
{
Tab::Tab(std::string_view title) : m_title{std::make_unique<Text>(title)}
{
}

Tab::~Tab() = default;

void Tab::fitToContent()
{
  // The header box is the title width + 16, starting 8 pixels in, so the extra 26 leaves a
  // 10-pixel gap before the next tab's header.
  m_size.x = m_title->getWidth() + 26;
}

void Tab::draw(Ui& ui, const FontSource& presenter) const
{
  const glm::ivec2 headerPosition = m_position + glm::ivec2{8, -15};
  const glm::ivec2 headerSize{m_title->getWidth() + 16, LineHeight};
  ui.drawBox(headerPosition, headerSize, detail::OpaqueBlack);
  ui.drawOutlineBox(headerPosition, headerSize, 255);
  m_title->draw(ui, presenter.getQxFont(), m_position + glm::ivec2{22, 0}, 1.0f, 1.0f);
  // The mark sits in the 14-pixel lead between the header box's left edge and the title, which
  // starts at +22.
  if(m_active)
    ui.drawBox(m_position + glm::ivec2{13, -9}, {6, 6}, ui.getPalette()[detail::MarkPaletteIndex]);
}

void TabBox::addTab(gsl_lite::not_null<std::shared_ptr<Tab>> tab, gsl_lite::not_null<std::shared_ptr<Widget>> content)
{
  m_tabs.emplace_back(std::move(tab), std::move(content));
}

void TabBox::prevTab() noexcept
{
  if(m_activeTab > 0)
    --m_activeTab;
}

void TabBox::nextTab() noexcept
{
  // Compared as index + 1 < count so that a box without tabs keeps index 0.
  if(m_activeTab + 1 < m_tabs.size())
    ++m_activeTab;
}

void TabBox::update(bool /*hasFocus*/)
{
  for(std::size_t i = 0; i < m_tabs.size(); ++i)
    m_tabs[i].first->update(i == m_activeTab);
}

void TabBox::fitToContent()
{
  m_size = {0, 0};
  // Without tabs the size stays (0, 0) and the header row is not added.
  if(m_tabs.empty())
    return;
  for(const auto& [tab, content] : m_tabs)
  {
    content->fitToContent();
    const auto size = content->getSize();
    m_size = {std::max(m_size.x, size.x), std::max(m_size.y, size.y)};
  }
  // One extra line of height for the header row above the contents.
  m_size.y += LineHeight;
}

void TabBox::draw(Ui& ui, const FontSource& presenter) const
{
  // Indexing m_tabs below needs at least one tab.
  gsl_Expects(m_activeTab < m_tabs.size());

  int32_t x = 0;
  for(const auto& [tab, content] : m_tabs)
  {
    // Tabs are refitted and placed on every draw, so a title whose width changes moves the tabs
    // after it on the next frame.
    tab->fitToContent();
    tab->setPosition(m_position + glm::ivec2{x, 0});
    x += tab->getSize().x;
  }

  const glm::ivec2 backgroundPosition = m_position + glm::ivec2{-2, -7};
  const glm::ivec2 backgroundSize = m_size + FrameGrowth;
  // Gradient first, then outline, then the headers, so that the headers lie on top of the frame.
  detail::drawGradient(ui, backgroundPosition, backgroundSize, detail::FrameBackground);
  ui.drawOutlineBox(backgroundPosition, backgroundSize, 255);

  for(const auto& [tab, content] : m_tabs)
    tab->draw(ui, presenter);

  const auto& content = m_tabs[m_activeTab].second;
  // Every draw places the active content 34 pixels below the box's anchor, whatever position it
  // held before.
  content->setPosition(m_position + glm::ivec2{0, 34});
  content->draw(ui, presenter);
}
} // namespace ui::widgets
