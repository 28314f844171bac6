// Moving the selected object back to its ring place over 9 ticks, then the given state.
#pragma once

#include "menustate.h"

#include <cstdint>

namespace menu
{
class ResetItemTransformMenuState : public MenuState
{
public:
  ResetItemTransformMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> next);

  void begin(MenuWorld& world) override;
  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::int32_t m_counter = 8;
  std::unique_ptr<MenuState> m_next;
};
} // namespace menu
