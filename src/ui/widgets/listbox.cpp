/*
 * Stores entries in order with one selected index and derives the rest from them. getPageRange
 * finds the selected entry's page. fitToContent sizes the box for the tallest run of a page within
 * the height limit. draw narrows the page to a window around the selection, keeps its top in
 * m_scrollTop for the next draw, and stretches each drawn entry to the list width.
 */
#include "listbox.h"

#include "decoration.h"
#include "ui/ui.h"

#include <algorithm>
#include <utility>

namespace ui::widgets
{
namespace
{
constexpr int32_t EntrySpacing = 2;
constexpr int32_t BarHeight = 16;
} // namespace

std::size_t ListBox::addEntry(gsl_lite::not_null<std::shared_ptr<Widget>> widget)
{
  m_widgets.emplace_back(std::move(widget));
  return m_widgets.size() - 1;
}

void ListBox::setSelected(std::size_t idx)
{
  gsl_Expects(idx < m_widgets.size());
  m_selected = idx;
}

bool ListBox::nextEntry() noexcept
{
  // Written as selected + 1 >= size so an empty list also returns false.
  if(m_selected + 1 >= m_widgets.size())
    return false;
  ++m_selected;
  return true;
}

bool ListBox::prevEntry() noexcept
{
  if(m_selected == 0)
    return false;
  --m_selected;
  return true;
}

std::size_t ListBox::getCurrentPage() const
{
  gsl_Expects(m_pageSize > 0);
  return m_selected / m_pageSize;
}

std::size_t ListBox::getTotalPages() const
{
  gsl_Expects(m_pageSize > 0);
  // Rounds up: 7 entries with pages of 3 give 3 pages, and no entries give 0.
  return (m_widgets.size() + m_pageSize - 1) / m_pageSize;
}

void ListBox::update(bool hasFocus)
{
  for(std::size_t i = 0; i < m_widgets.size(); ++i)
    m_widgets[i]->update(hasFocus && i == m_selected);
}

std::pair<std::size_t, std::size_t> ListBox::getPageRange() const
{
  if(m_pageSize == 0)
    return {0, m_widgets.size()};
  const auto first = getCurrentPage() * m_pageSize;
  return {first, std::min(m_widgets.size(), first + m_pageSize)};
}

int32_t ListBox::getRunHeight(std::size_t first, std::size_t last) const
{
  int32_t height = 0;
  for(std::size_t i = first; i < last; ++i)
    height += (i > first ? EntrySpacing : 0) + m_widgets[i]->getSize().y;
  return height;
}

void ListBox::fitToContent()
{
  int32_t width = 0;
  for(const auto& widget : m_widgets)
    width = std::max(width, widget->getSize().x);

  // the tallest run of entries within one page that keeps to the height limit; one entry always counts
  int32_t height = 0;
  for(std::size_t first = 0; first < m_widgets.size(); ++first)
  {
    const auto pageEnd =
      m_pageSize > 0 ? std::min(m_widgets.size(), (first / m_pageSize + 1) * m_pageSize) : m_widgets.size();
    // Starts at minus the spacing so the first entry adds only its own height.
    int32_t run = -EntrySpacing;
    for(std::size_t last = first; last < pageEnd; ++last)
    {
      run += EntrySpacing + m_widgets[last]->getSize().y;
      if(last > first && run > m_maxHeight)
        break;
      height = std::max(height, run);
    }
  }
  m_size = {width, height};
}

void ListBox::draw(Ui& ui, const FontSource& presenter) const
{
  auto [first, last] = getPageRange();
  gsl_Expects(first < last);

  if(m_selected >= first && m_selected < last)
  {
    // scroll as little as the selection needs, then fill the height limit downwards and upwards
    auto top = std::clamp(m_scrollTop, first, m_selected);
    // E.g. limit 40 with 16-pixel entries: [0, 3) is 16 + 2 + 16 + 2 + 16 = 52 > 40, so selecting
    // entry 2 moves top from 0 to 1, leaving 34.
    while(top < m_selected && getRunHeight(top, m_selected + 1) > m_maxHeight)
      ++top;
    auto end = m_selected + 1;
    while(end < last && getRunHeight(top, end + 1) <= m_maxHeight)
      ++end;
    // Runs after the downward fill, so spare height near the page's end is filled with earlier
    // entries.
    while(top > first && getRunHeight(top - 1, end) <= m_maxHeight)
      --top;
    // mutable because draw is const; keeping the top makes the window move only when the selection
    // leaves it.
    m_scrollTop = top;
    first = top;
    last = end;
  }

  if(first > 0)
    detail::drawGradient(ui, m_position + glm::ivec2{0, -BarHeight}, {m_size.x, BarHeight}, detail::MoreAboveBar);
  if(last < m_widgets.size())
    detail::drawGradient(ui, m_position + glm::ivec2{0, m_size.y - 20}, {m_size.x, BarHeight}, detail::MoreBelowBar);

  int32_t y = m_position.y;
  for(std::size_t i = first; i < last; ++i)
  {
    const auto& widget = m_widgets[i];
    widget->setPosition({m_position.x, y});
    widget->setSize({m_size.x, widget->getSize().y});
    widget->draw(ui, presenter);
    y += widget->getSize().y + EntrySpacing;
  }
}
} // namespace ui::widgets
