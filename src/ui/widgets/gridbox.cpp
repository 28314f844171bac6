/*
 * Lays out a 2-D array of optional widgets, indexed [column][row], with column widths, column
 * alignment and row heights kept in vectors that must match the array's extents, which
 * checkInvariants verifies. fitToContent measures the cells into those vectors.
 * recalculateTotalSize turns them into m_size, counting only the rows of the current window. draw
 * walks the columns and the window's rows, placing each cell before drawing it. The selected cell
 * only decides which cell update gives focus.
 */
#include "gridbox.h"

#include "core/elementat.h"
#include "decoration.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <numeric>
#include <span>
#include <stdexcept>

namespace ui::widgets
{
namespace
{
constexpr int32_t BarHeight = 16;

// Sum of the sizes with the separation between neighbours; 0 without entries.
int32_t totalExtent(std::span<const int32_t> sizes, int32_t separation)
{
  if(sizes.empty())
    return 0;
  // sizes is non-empty here, so size() - 1 cannot wrap; e.g. sizes {10, 20, 30} with separation 4
  // give 60 + 2 * 4 = 68.
  const auto gaps = gsl_lite::narrow<int32_t>(sizes.size() - 1);
  return std::accumulate(sizes.begin(), sizes.end(), 0) + gaps * separation;
}
} // namespace

GridBox::GridBox(const glm::ivec2& separation) : m_separation{separation}
{
}

void GridBox::setExtents(std::size_t columns, std::size_t rows)
{
  // The three side vectors follow the same counts, so checkInvariants keeps holding; m_size is
  // refreshed because the counts changed.
  m_widgets.resize(boost::extents[gsl_lite::narrow<std::ptrdiff_t>(columns)][gsl_lite::narrow<std::ptrdiff_t>(rows)]);
  m_alignRight.resize(columns, false);
  m_columnSizes.resize(columns, 0);
  m_rowSizes.resize(rows, 0);
  recalculateTotalSize();
}

GridBox::Cell GridBox::getExtents() const noexcept
{
  return {m_widgets.shape()[0], m_widgets.shape()[1]};
}

void GridBox::set(std::size_t x, std::size_t y, std::shared_ptr<Widget> widget)
{
  if(x >= m_widgets.shape()[0] || y >= m_widgets.shape()[1])
    BOOST_THROW_EXCEPTION(std::out_of_range{"cell coordinates out of range"});
  m_widgets[x][y] = std::move(widget);
}

const std::shared_ptr<Widget>& GridBox::get(std::size_t x, std::size_t y) const
{
  const auto sx = m_widgets.shape()[0];
  const auto sy = m_widgets.shape()[1];
  // Unlike set, a cell outside the extents is a contract failure here; getSelectedWidget depends
  // on this check because setSelected does not validate.
  gsl_Expects(x < sx && y < sy);
  return m_widgets[x][y];
}

const std::shared_ptr<Widget>& GridBox::getSelectedWidget() const
{
  return get(m_selected.first, m_selected.second);
}

void GridBox::setAlignRight(std::size_t column)
{
  if(column >= m_alignRight.size())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector<bool> subscript"});
  m_alignRight[column] = true;
}

void GridBox::setColumnSize(std::size_t column, int32_t width)
{
  core::elementAt(m_columnSizes, column) = width;
  recalculateTotalSize();
}

void GridBox::setRowWindow(std::size_t firstRow, std::size_t rowCount) noexcept
{
  // Only stores the window; m_size follows it after the next recalculateTotalSize or fitToContent.
  m_firstRow = firstRow;
  m_rowCount = rowCount;
}

std::pair<std::size_t, std::size_t> GridBox::getWindowRows() const noexcept
{
  const auto rows = m_rowSizes.size();
  // Clamped so a window starting past the rows gives an empty range: with 5 rows, first 3 and the
  // default count give [3, 5), and first 9 gives [5, 5).
  const auto first = std::min(m_firstRow, rows);
  return {first, first + std::min(m_rowCount, rows - first)};
}

void GridBox::recalculateTotalSize()
{
  const auto [first, last] = getWindowRows();
  m_size = {totalExtent(m_columnSizes, m_separation.x),
    totalExtent(std::span{m_rowSizes}.subspan(first, last - first), m_separation.y)};
}

void GridBox::checkInvariants() const
{
  gsl_Expects(m_columnSizes.size() == m_widgets.shape()[0]);
  gsl_Expects(m_alignRight.size() == m_widgets.shape()[0]);
  gsl_Expects(m_rowSizes.size() == m_widgets.shape()[1]);
}

void GridBox::update(bool hasFocus)
{
  for(std::size_t x = 0; x < m_widgets.shape()[0]; ++x)
    for(std::size_t y = 0; y < m_widgets.shape()[1]; ++y)
      if(const auto& widget = m_widgets[x][y])
        widget->update(hasFocus && x == m_selected.first && y == m_selected.second);
}

void GridBox::fitToContent()
{
  checkInvariants();
  // Reset first so sizes can shrink, and columns or rows with no widgets end at 0.
  std::fill(m_columnSizes.begin(), m_columnSizes.end(), 0);
  std::fill(m_rowSizes.begin(), m_rowSizes.end(), 0);
  for(std::size_t x = 0; x < m_widgets.shape()[0]; ++x)
  {
    for(std::size_t y = 0; y < m_widgets.shape()[1]; ++y)
    {
      if(const auto& widget = m_widgets[x][y])
      {
        const auto size = widget->getSize();
        m_columnSizes[x] = std::max(m_columnSizes[x], size.x);
        m_rowSizes[y] = std::max(m_rowSizes[y], size.y);
      }
    }
  }
  recalculateTotalSize();
}

void GridBox::draw(Ui& ui, const FontSource& presenter) const
{
  checkInvariants();
  const auto [first, last] = getWindowRows();
  if(first > 0)
    detail::drawGradient(ui, m_position + glm::ivec2{0, -BarHeight}, {m_size.x, BarHeight}, detail::MoreAboveBar);
  if(last < m_rowSizes.size())
    detail::drawGradient(ui, m_position + glm::ivec2{0, m_size.y - 20}, {m_size.x, BarHeight}, detail::MoreBelowBar);

  int32_t cx = m_position.x;
  for(std::size_t x = 0; x < m_widgets.shape()[0]; ++x)
  {
    int32_t cy = m_position.y;
    for(std::size_t y = first; y < last; ++y)
    {
      if(const auto& widget = m_widgets[x][y])
      {
        // Right alignment shifts by the spare width: column 50 and widget 30 give dx 20.
        const int32_t dx = m_alignRight[x] ? m_columnSizes[x] - widget->getSize().x : 0;
        widget->setPosition({cx + dx, cy});
        widget->draw(ui, presenter);
      }
      // Advanced for empty cells too, so every column keeps the same row starts.
      cy += m_rowSizes[y] + m_separation.y;
    }
    cx += m_columnSizes[x] + m_separation.x;
  }
}
} // namespace ui::widgets
