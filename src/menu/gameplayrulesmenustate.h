// The new-game screen's "Gameplay Rules": a check list of the optional challenge rules with the selected rule's
// description above it. The edited rules are handed to the engine on every update, so they are in force for the game
// started next.
#pragma once

#include "engine/gameplayrules.h"
#include "selectedmenustate.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui::widgets
{
class CheckListBox;
class GroupBox;
class TextBox;
} // namespace ui::widgets

namespace menu
{
class GameplayRulesMenuState final : public SelectedMenuState
{
public:
  GameplayRulesMenuState(std::shared_ptr<MenuRingTransform> ringTransform,
    std::unique_ptr<MenuState> previous,
    const engine::GameplayRules& rules);
  ~GameplayRulesMenuState() override;

  // Up and down move the selection once per change of the axis and wrap; the primary interaction flips the selected
  // rule; Return hands back the state given to the constructor.
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The framed list above the bottom of the UI and the selected rule's description 48 pixels above the list. Where the
  // UI is too small for that, the descriptions narrow to the UI and the list scrolls to keep the selected rule in it.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  [[nodiscard]] const ui::widgets::CheckListBox& getListBox() const noexcept
  {
    return *m_listBox;
  }

private:
  gsl_lite::not_null<std::shared_ptr<ui::widgets::CheckListBox>> m_listBox;
  std::vector<std::shared_ptr<ui::widgets::TextBox>> m_descriptions;
  std::unique_ptr<MenuState> m_previous;
  std::unique_ptr<ui::widgets::GroupBox> m_container;
  engine::GameplayRules m_rules;
  // The width the descriptions are wrapped to: 500 pixels, or less in a narrower UI.
  int32_t m_descriptionWidth;
};
} // namespace menu
