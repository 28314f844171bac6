// The title menu's level selection: every level of the game flow, titled in the player's language; picking one
// closes the passport and asks the title loop to start the game flow at that level.
#pragma once

#include "listdisplaymenustate.h"

#include <vector>

namespace menu
{
class SelectLevelMenuState final : public ListDisplayMenuState
{
public:
  // A level without a title in the locale's language falls back to its "en_GB" title; a level without either is a
  // broken game flow (std::runtime_error). A title is shown with what the font draws as accent marks escaped
  // (ui::escapeAccentMarks): it may be made from a file's name.
  SelectLevelMenuState(std::shared_ptr<MenuRingTransform> ringTransform,
    std::unique_ptr<MenuState> previous,
    const MenuWorld& world);

  // For each row, the index in the game flow's level sequence of its level.
  [[nodiscard]] const std::vector<std::size_t>& getLevelSequenceIndices() const noexcept
  {
    return m_levelSequenceIndices;
  }

private:
  [[nodiscard]] std::unique_ptr<MenuState> onSelected(std::size_t index, MenuWorld& world, MenuDisplay& display) override;
  // Hands back the new-game screen.
  [[nodiscard]] std::unique_ptr<MenuState> onAborted() override;

  std::unique_ptr<MenuState> m_previous;
  std::vector<std::size_t> m_levelSequenceIndices;
};
} // namespace menu
