// Waiting until the selected object's animation has reached its goal frame, then the given state.
#pragma once

#include "menustate.h"

namespace menu
{
class FinishItemAnimationMenuState : public MenuState
{
public:
  FinishItemAnimationMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> next);

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::unique_ptr<MenuState> m_next;
};
} // namespace menu
