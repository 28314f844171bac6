// The title menu's new-game screen: start the game, pick the level to start from, or set the gameplay rules first.
#pragma once

#include "listdisplaymenustate.h"

namespace menu
{
class NewGameMenuState final : public ListDisplayMenuState
{
public:
  NewGameMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous);

private:
  [[nodiscard]] std::unique_ptr<MenuState> onSelected(std::size_t index, MenuWorld& world, MenuDisplay& display) override;
  // Hands back the passport.
  [[nodiscard]] std::unique_ptr<MenuState> onAborted() override;

  std::unique_ptr<MenuState> m_previous;
};
} // namespace menu
