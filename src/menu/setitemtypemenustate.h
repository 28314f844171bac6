// Gives the current object another item type and model for one tick, then the given state.
#pragma once

#include "engine/items_qx1.h"
#include "menustate.h"

namespace menu
{
class SetItemTypeMenuState : public MenuState
{
public:
  SetItemTypeMenuState(
    std::shared_ptr<MenuRingTransform> ringTransform, engine::QX1ItemId type, std::unique_ptr<MenuState> next);

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  engine::QX1ItemId m_type;
  std::unique_ptr<MenuState> m_next;
};
} // namespace menu
