// Turning the ring by one object over 12 ticks, then resuming the idle state.
#pragma once

#include "core/units.h"
#include "menustate.h"

#include <cstddef>

namespace menu
{
struct MenuRing;

class RotateLeftRightMenuState : public MenuState
{
public:
  RotateLeftRightMenuState(std::shared_ptr<MenuRingTransform> ringTransform, bool towardsPrevious,
    const MenuRing& ring, std::unique_ptr<MenuState> resume);

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::size_t m_target;
  std::int32_t m_counter = 12;
  core::Angle m_step;
  std::unique_ptr<MenuState> m_resume;
};
} // namespace menu
