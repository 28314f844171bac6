// The open ring waiting for the player: turning, selecting, switching rings or closing the menu.
#pragma once

#include "menustate.h"

namespace menu
{
class IdleRingMenuState : public MenuState
{
public:
  IdleRingMenuState(std::shared_ptr<MenuRingTransform> ringTransform, bool autoSelect);

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The current object's title and its count.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

private:
  bool m_autoSelect;
};
} // namespace menu
