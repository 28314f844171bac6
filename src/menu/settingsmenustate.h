// The settings screen of the ring menu: three pages ("Effects", "Quality", "Other") of check-mark rows, some with a
// value selector beside the mark, and a help box over the page that explains the selected row. Every row works
// directly on the engine's shared configuration; most changes are pushed to the engine at once. The screen writes
// no file: the engine saves the configuration when it is destroyed.
#pragma once

#include "selectedmenustate.h"
#include "settingstarget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace ui::widgets
{
class CheckListBox;
class TabBox;
class TextBox;
template<typename T>
class ValueSelector;
} // namespace ui::widgets

namespace menu
{
class SettingsMenuState final : public SelectedMenuState
{
public:
  // Builds every page and row from the configuration now stored. Each selector shows the stored value, or the first
  // value of its list when the stored one is not offered, and stores what it shows; rows that push their changes
  // therefore push the settings once each while the screen is built.
  SettingsMenuState(std::shared_ptr<MenuRingTransform> ringTransform,
    std::unique_ptr<MenuState> previous,
    SettingsTarget target);
  ~SettingsMenuState() override;

  // Up and down move the row once per change of the axis and wrap; the previous and next screen actions switch the
  // page without wrap; the primary interaction flips the selected row's check mark; left and right step the
  // selected row's value; Return hands back the state given to the constructor.
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The page centred above the bottom of the UI, the selected row's help box above the page. Where the UI is too
  // small for that, the help boxes narrow to the UI and the pages scroll to keep the selected row in it. A UI scale
  // row whose value is larger than the window fits tells the largest that does, as the window is now, in a shorter
  // form where the longer one would make the pages wider than the UI.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  [[nodiscard]] const std::vector<std::shared_ptr<ui::widgets::CheckListBox>>& getPages() const noexcept
  {
    return m_listBoxes;
  }
  [[nodiscard]] std::size_t getCurrentPage() const noexcept;
  // The help box of a row; std::out_of_range for a page or row that is not there.
  [[nodiscard]] const ui::widgets::TextBox& getHelpBox(std::size_t page, std::size_t row) const;

private:
  class PageBuilder;

  std::vector<std::shared_ptr<ui::widgets::CheckListBox>> m_listBoxes;
  std::vector<std::vector<std::shared_ptr<ui::widgets::TextBox>>> m_descriptions;
  std::unique_ptr<MenuState> m_previous;
  gsl_lite::not_null<std::unique_ptr<ui::widgets::TabBox>> m_tabBox;
  // The width the help boxes are wrapped to: 500 pixels, or less in a narrower UI.
  int32_t m_helpWidth;
  // The UI scale row, whose text depends on the window's size, and the window's size and UI width its text was made
  // for; the form of its hint, shared with its text: the longest whose page fits into the UI.
  std::shared_ptr<ui::widgets::ValueSelector<uint8_t>> m_uiScaleSelector;
  std::function<glm::ivec2()> m_displaySize;
  std::optional<glm::ivec2> m_uiScaleTextDisplay;
  std::optional<int32_t> m_uiScaleTextWidth;
  std::shared_ptr<std::size_t> m_uiScaleHint = std::make_shared<std::size_t>(0);
};
} // namespace menu
