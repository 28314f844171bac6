// Bringing the selected object to the front over 9 ticks, then the selected-item state.
#pragma once

#include "menustate.h"

#include <cstdint>

namespace menu
{
// The selected object's pitch and distance at counter / 8 of the way to their selected values.
void interpolateItemTransform(MenuObject& object, std::int32_t counter);

class ApplyItemTransformMenuState : public MenuState
{
public:
  explicit ApplyItemTransformMenuState(std::shared_ptr<MenuRingTransform> ringTransform);

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::int32_t m_counter = 0;
};
} // namespace menu
