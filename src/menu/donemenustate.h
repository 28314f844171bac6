// The last state of a menu: writes the result and uses the item chosen to be used.
#pragma once

#include "menudisplay.h"
#include "menustate.h"

namespace menu
{
class DoneMenuState : public MenuState
{
public:
  DoneMenuState(std::shared_ptr<MenuRingTransform> ringTransform, MenuResult result)
      : MenuState{std::move(ringTransform)}
      , m_result{result}
  {
  }

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  // Writes the result each tick; uses the item once.
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  MenuResult m_result;
  bool m_itemUsed = false;
};
} // namespace menu
