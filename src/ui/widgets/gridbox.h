// Widgets laid out in columns and rows (statistics tables, option screens, the body of a selection box).
#pragma once

#include "widget.h"

#include <boost/multi_array.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ui::widgets
{
// Cells are indexed [column][row] and may be empty. Column widths and row heights come from fitToContent
// (or setColumnSize); the grid draws no background and never changes its cells' sizes. Owners fit the
// cell widgets before fitting the grid.
class GridBox final : public RectWidget
{
public:
  using Cell = std::pair<std::size_t, std::size_t>;

  // separation: pixels between neighbouring columns (x) and rows (y).
  explicit GridBox(const glm::ivec2& separation);

  // Resizes the grid; cells inside both the old and the new extents keep their widgets, new cells are
  // empty, new columns are left-aligned and new sizes 0. Counts beyond the signed range throw
  // gsl_lite::narrowing_error.
  void setExtents(std::size_t columns, std::size_t rows);
  [[nodiscard]] Cell getExtents() const noexcept;

  // Stores widget (may be null for an empty cell); std::out_of_range "cell coordinates out of range" for a
  // cell outside the extents.
  void set(std::size_t x, std::size_t y, std::shared_ptr<Widget> widget);
  // Requires the cell inside the extents; null for an empty cell.
  [[nodiscard]] const std::shared_ptr<Widget>& get(std::size_t x, std::size_t y) const;

  [[nodiscard]] const Cell& getSelected() const noexcept
  {
    return m_selected;
  }
  void setSelected(const Cell& selected) noexcept
  {
    m_selected = selected;
  }
  [[nodiscard]] const std::shared_ptr<Widget>& getSelectedWidget() const;

  // Right-aligns the column's widgets; std::out_of_range "invalid vector<bool> subscript" for a bad column.
  void setAlignRight(std::size_t column);
  // Sets one column width (std::out_of_range "invalid vector subscript" for a bad column), then the size.
  void setColumnSize(std::size_t column, int32_t width);
  [[nodiscard]] const std::vector<int32_t>& getColumnSizes() const noexcept
  {
    return m_columnSizes;
  }
  [[nodiscard]] const std::vector<int32_t>& getRowSizes() const noexcept
  {
    return m_rowSizes;
  }
  // Draws only the rows [firstRow, firstRow + rowCount) (as far as there are rows), the first of them at the
  // grid's position, with bars that mark rows above or below them; the columns keep the widths of all rows.
  // The default window holds every row.
  void setRowWindow(std::size_t firstRow, std::size_t rowCount) noexcept;
  // Size = the column widths and the heights of the window's rows with the separations between them, 0 along an
  // empty axis.
  void recalculateTotalSize();

  // Every non-empty cell gets focus && cell == selected.
  void update(bool hasFocus) override;
  // Column widths and row heights from the cells' current sizes, then the total size.
  void fitToContent() override;
  // Places every cell at its column and row start (right-aligned columns at their right edge) and draws it.
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  void checkInvariants() const;
  // The rows [first, last) of the window.
  [[nodiscard]] std::pair<std::size_t, std::size_t> getWindowRows() const noexcept;

  boost::multi_array<std::shared_ptr<Widget>, 2> m_widgets{boost::extents[0][0]};
  Cell m_selected{0, 0};
  glm::ivec2 m_separation;
  std::vector<bool> m_alignRight;
  std::vector<int32_t> m_columnSizes;
  std::vector<int32_t> m_rowSizes;
  std::size_t m_firstRow = 0;
  std::size_t m_rowCount = std::numeric_limits<std::size_t>::max();
};
} // namespace ui::widgets
