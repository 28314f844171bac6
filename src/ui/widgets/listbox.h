// Widgets stacked vertically in pages, with one selected entry (savegame list, list menus).
#pragma once

#include "widget.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ui::widgets
{
// Entries are 2 pixels apart. With a page size above 0 only the selected entry's page is drawn, with
// bars that mark more entries above or below it. A height limit scrolls the drawn entries within the page
// in the same way. Entries are not fitted by the list box.
class ListBox final : public RectWidget
{
public:
  // pageSize: entries per page; 0 for one page holding all entries.
  explicit ListBox(std::size_t pageSize) noexcept : m_pageSize{pageSize}
  {
  }

  // Appends an entry; returns its index.
  std::size_t addEntry(gsl_lite::not_null<std::shared_ptr<Widget>> widget);
  // Removes every entry; the selected index stays as it is.
  void clear() noexcept
  {
    m_widgets.clear();
  }
  [[nodiscard]] const std::vector<gsl_lite::not_null<std::shared_ptr<Widget>>>& getEntries() const noexcept
  {
    return m_widgets;
  }

  [[nodiscard]] std::size_t getSelected() const noexcept
  {
    return m_selected;
  }
  // Requires idx < the number of entries.
  void setSelected(std::size_t idx);
  // Selects the next entry and returns true, or returns false on the last one (no wrap-around).
  bool nextEntry() noexcept;
  // Selects the previous entry and returns true, or returns false on the first one.
  bool prevEntry() noexcept;

  // Draws at most height pixels of the selected entry's page (entries with the spacing between them): the
  // entries that fit, with the selected one among them, scrolled only as far as the selection needs; the
  // selected entry is drawn even when it alone is taller. NoHeightLimit (the default) draws the whole page.
  void setMaxHeight(int32_t height) noexcept
  {
    m_maxHeight = height;
  }
  static constexpr int32_t NoHeightLimit = std::numeric_limits<int32_t>::max();

  // Both require a page size above 0.
  [[nodiscard]] std::size_t getCurrentPage() const;
  [[nodiscard]] std::size_t getTotalPages() const;

  // Entry i gets focus && i == selected.
  void update(bool hasFocus) override;
  // Size = (widest entry, tallest page), the height limited to the tallest run of entries that fits the
  // height limit.
  void fitToContent() override;
  // Requires the selected entry's page to hold at least one entry (an empty list fails the contract).
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  // The entries [first, last) of the selected entry's page.
  [[nodiscard]] std::pair<std::size_t, std::size_t> getPageRange() const;
  // Height of the entries [first, last) with the spacing between them.
  [[nodiscard]] int32_t getRunHeight(std::size_t first, std::size_t last) const;

  std::size_t m_pageSize;
  std::size_t m_selected = 0;
  int32_t m_maxHeight = NoHeightLimit;
  // The first drawn entry of the last draw, from which the next draw scrolls.
  mutable std::size_t m_scrollTop = 0;
  std::vector<gsl_lite::not_null<std::shared_ptr<Widget>>> m_widgets;
};
} // namespace ui::widgets
