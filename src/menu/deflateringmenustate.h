// Closing a ring over 16 ticks: towards the ring above or below, or closing the menu.
#pragma once

#include "core/units.h"
#include "menustate.h"

#include <cstdint>

namespace menu
{
class DeflateRingMenuState : public MenuState
{
public:
  enum class Direction : std::uint8_t
  {
    Down = 0,
    Up = 1,
    Close = 2
  };

  DeflateRingMenuState(std::shared_ptr<MenuRingTransform> ringTransform, Direction direction,
    std::unique_ptr<MenuState> next);

  void begin(MenuWorld& world) override;
  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::int32_t m_counter = 16;
  std::unique_ptr<MenuState> m_next;
  core::Length m_savedRadius{0};
  core::Angle m_savedPitch{0};
  core::Length m_heightStep{0};
  core::Length m_targetHeight;
  core::Length m_targetDistance;
  core::Angle m_targetPitch;
};
} // namespace menu
