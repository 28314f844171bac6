// Widgets stacked vertically in pages, with one selected entry (savegame list, list menus).
#pragma once

#include "widget.h"

#include <cstddef>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <vector>

namespace ui::widgets
{
// Entries are 2 pixels apart. With a page size above 0 only the selected entry's page is drawn, with
// bars that mark more entries above or below it. Entries are not fitted by the list box.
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

  // Both require a page size above 0.
  [[nodiscard]] std::size_t getCurrentPage() const;
  [[nodiscard]] std::size_t getTotalPages() const;

  // Entry i gets focus && i == selected.
  void update(bool hasFocus) override;
  // Size = (widest entry, tallest page).
  void fitToContent() override;
  // Requires the selected entry's page to hold at least one entry (an empty list fails the contract).
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  std::size_t m_pageSize;
  std::size_t m_selected = 0;
  std::vector<gsl_lite::not_null<std::shared_ptr<Widget>>> m_widgets;
};
} // namespace ui::widgets
