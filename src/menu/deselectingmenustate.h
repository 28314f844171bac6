// Hands the ring back to the idle state (without selecting again).
#pragma once

#include "menustate.h"

namespace menu
{
class DeselectingMenuState : public MenuState
{
public:
  explicit DeselectingMenuState(std::shared_ptr<MenuRingTransform> ringTransform)
      : MenuState{std::move(ringTransform)}
  {
  }

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }
};
} // namespace menu
