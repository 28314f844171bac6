// Opening a ring: 12 ticks that bring the camera in and turn the ring to its current object.
#pragma once

#include "core/units.h"
#include "menustate.h"

namespace menu
{
class InflateRingMenuState : public MenuState
{
public:
  InflateRingMenuState(std::shared_ptr<MenuRingTransform> ringTransform, bool fromClosed);

  void begin(MenuWorld& world) override;
  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::int32_t m_counter = 12;
  core::Angle m_savedPitch{0};
  core::Length m_radiusStep{0};
  core::Length m_heightStep{0};
  core::Length m_extraDistance;
};
} // namespace menu
