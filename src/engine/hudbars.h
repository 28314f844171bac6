// The HUD's health bar (top left) and air bar (top right, in water). The health bar shows while health changes,
// while weapons are drawn or the player character is dead and then fades; with the pulse it stays at low health.
#pragma once

#include "core/units.h"
#include "engine/objects/handstatus.h"
#include "ui/color.h"

#include <cstdint>

namespace ui
{
class Ui;
}

namespace engine
{
// What the bars show of the player character.
struct HudBarsSubject
{
  core::Health health{1000};
  // 0 .. 1800
  int32_t air = 1800;
  objects::HandStatus handStatus = objects::HandStatus::None;
  // 0 on land, 1 or 2 in or on water
  int32_t underwaterState = 0;
};

// The bars' state lives as long as the presenter: the first bar after a level change moves from the last value.
class HudBars final
{
public:
  static constexpr int32_t ShownTimeout = 40;

  // Draws the bars for one call; palette is the level's.
  void draw(ui::Ui& ui, const ui::Palette& palette, const HudBarsSubject& vesk, bool pulse);
  void setHealthBarTimeout(int32_t timeout) noexcept
  {
    m_healthBarTimeout = timeout;
  }

  [[nodiscard]] int32_t getDrawnHealth() const noexcept
  {
    return m_drawnHealth;
  }
  [[nodiscard]] int32_t getHealthBarTimeout() const noexcept
  {
    return m_healthBarTimeout;
  }

private:
  int32_t m_drawnHealth = 1000;
  int32_t m_healthPulseTime = 0;
  int32_t m_healthBarTimeout = -ShownTimeout;
};
} // namespace engine
