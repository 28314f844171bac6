// The base of the option screens that show a titled, paged list: the ring stays visible behind it with the
// selected object facing the camera; menu up and down move the selection by one entry, left and right by one page,
// the primary interaction picks the selected entry and Return leaves the screen.
#pragma once

#include "selectedmenustate.h"

#include <cstddef>
#include <memory>
#include <string>

namespace ui::widgets
{
class GroupBox;
class ListBox;
class Widget;
} // namespace ui::widgets

namespace menu
{
class ListDisplayMenuState : public SelectedMenuState
{
public:
  // pageSize is above 0.
  ListDisplayMenuState(std::shared_ptr<MenuRingTransform> ringTransform, const std::string& title, std::size_t pageSize);
  ~ListDisplayMenuState() override;

  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The list in its titled frame above the bottom of the UI and, for more than one page, the page caption under it.
  // Where the UI is too low for a whole page, the page scrolls to keep the selected entry on screen.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  std::size_t addEntry(const std::shared_ptr<ui::widgets::Widget>& widget);
  void clearEntries();
  void setSelectedEntry(std::size_t index);
  [[nodiscard]] ui::widgets::ListBox& getListBox() const noexcept
  {
    return *m_listBox;
  }

protected:
  // The state after the entry was picked, or null to stay.
  [[nodiscard]] virtual std::unique_ptr<MenuState> onSelected(std::size_t index, MenuWorld& world, MenuDisplay& display)
    = 0;
  // The state after the screen was left, or null to stay.
  [[nodiscard]] virtual std::unique_ptr<MenuState> onAborted() = 0;

private:
  std::shared_ptr<ui::widgets::ListBox> m_listBox;
  std::unique_ptr<ui::widgets::GroupBox> m_groupBox;
  std::size_t m_pageSize;
};
} // namespace menu
