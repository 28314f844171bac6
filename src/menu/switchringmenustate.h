// Moving from one ring to the one above or below: 12 ticks of tilting and spinning, then the new ring opens.
#pragma once

#include "core/units.h"
#include "menustate.h"

#include <cstddef>
#include <cstdint>

namespace menu
{
class SwitchRingMenuState : public MenuState
{
public:
  SwitchRingMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::size_t next, bool negativeTilt);

  void begin(MenuWorld& world) override;
  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::int32_t m_step = 0;
  core::Length m_radiusStep{0};
  core::Angle m_targetRotX{0};
  std::size_t m_next;
  bool m_negativeTilt;
};
} // namespace menu
