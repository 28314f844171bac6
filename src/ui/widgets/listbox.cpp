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
  return (m_widgets.size() + m_pageSize - 1) / m_pageSize;
}

void ListBox::update(bool hasFocus)
{
  for(std::size_t i = 0; i < m_widgets.size(); ++i)
    m_widgets[i]->update(hasFocus && i == m_selected);
}

void ListBox::fitToContent()
{
  int32_t width = 0;
  int32_t height = 0;
  int32_t y0 = 0;
  for(std::size_t i = 0; i < m_widgets.size(); ++i)
  {
    if(m_pageSize > 0 && i % m_pageSize == 0)
      y0 = 0;
    const auto size = m_widgets[i]->getSize();
    height = std::max(height, y0 + size.y);
    y0 += size.y + EntrySpacing;
    width = std::max(width, size.x);
  }
  m_size = {width, height};
}

void ListBox::draw(Ui& ui, const FontSource& presenter) const
{
  std::size_t first = 0;
  std::size_t last = m_widgets.size();
  if(m_pageSize > 0)
  {
    first = getCurrentPage() * m_pageSize;
    last = std::min(last, first + m_pageSize);
  }
  gsl_Expects(first < last);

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
