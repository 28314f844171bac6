/*
 * Draws the HUD's air and health bars with the ui's box and line primitives. Each bar is a framed
 * area filled with fifteen one-pixel lines whose colour follows a five-stop vertical gradient.
 * draw scales air and health to the 300-pixel width and moves the drawn health towards the real
 * value by at most 33 per call. m_healthBarTimeout acts as a countdown: it is reset to
 * ShownTimeout on change, combat or death and drops by one per call. While it is negative the bar
 * fades, and at -ShownTimeout the bar is hidden unless the low-health pulse is on.
 */
#include "hudbars.h"

#include "ui/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/vec2.hpp>

namespace engine
{
namespace
{
constexpr int32_t BarWidth = 300;
constexpr int32_t BarLines = 15;
constexpr int32_t FullHealth = 1000;
constexpr int32_t FullAir = 1800;
constexpr int32_t LowHealth = 500;

using Gradient = std::array<ui::Color, 5>;

// Blends the four channels linearly: bias 0 gives a, 255 gives b, and values outside are clamped
// to those ends. Example: a channel going from 0 to 200 at bias 128 gives 200*128/255 + 127*0/255
// = 100.
ui::Color mix(const ui::Color& a, const ui::Color& b, int32_t bias)
{
  if(bias >= 255)
    return b;
  if(bias <= 0)
    return a;
  ui::Color result{};
  for(size_t i = 0; i < 4; ++i)
    result.channels[i] = static_cast<uint8_t>(b.channels[i] * bias / 255 + (255 - bias) * a.channels[i] / 255);
  return result;
}

// f*5 picks stop k, and its fraction blends towards stop k+1. For f = 0.5, scaled is 2.5, so k is
// 2 and stops 2 and 3 are mixed at bias 128. From f = 0.8 on (k = 4) the last stop is returned
// unblended.
ui::Color gradientAt(const Gradient& colors, float f)
{
  const auto scaled = f * 5;
  const auto k = static_cast<int32_t>(std::floor(scaled));
  if(k < 0)
    return colors[0];
  if(k >= 4)
    return colors[4];
  return mix(colors[k], colors[k + 1], static_cast<int32_t>((scaled - std::floor(scaled)) * 256));
}

void drawBar(ui::Ui& ui, const glm::ivec2& position, int32_t value, const ui::Color& box,
  const ui::Color& lowerRight, const ui::Color& upperLeft, const Gradient& gradient)
{
  const auto x = position.x;
  const auto y = position.y;
  ui.drawBox({x - 1, y - 1}, {BarWidth + 3, BarLines + 2}, box);
  ui.drawHLine({x - 2, y + 16}, BarWidth + 4, lowerRight);
  ui.drawVLine({x + 302, y - 2}, 18, lowerRight);
  ui.drawHLine({x - 2, y - 2}, BarWidth + 4, upperLeft);
  ui.drawVLine({x - 2, y - 2}, 18, upperLeft);
  // An empty bar shows only its frame.
  if(value <= 0)
    return;
  // The gradient position runs from 0 on the top line to 1 on the fifteenth (i / 14), so the
  // bottom line gets the last stop.
  for(int32_t i = 0; i < BarLines; ++i)
    ui.drawHLine({x, y + i}, value, gradientAt(gradient, static_cast<float>(i) / (BarLines - 1)));
}
} // namespace

void HudBars::draw(ui::Ui& ui, const ui::Palette& palette, const HudBarsSubject& vesk, bool pulse)
{
  // Air shows only in underwater states 1 and 2; air 900 fills 900*300/1800 = 150 pixels.
  if(vesk.underwaterState == 1 || vesk.underwaterState == 2)
  {
    const auto value = std::clamp(vesk.air * BarWidth / FullAir, 0, BarWidth);
    drawBar(ui, {ui.getSize().x - 310, 8}, value, palette[0], palette[17], palette[19],
      Gradient{palette[32], palette[41], palette[32], palette[19], palette[21]});
  }

  const auto health = vesk.health.get();
  // Combat stance or death resets the timeout on every call, so the bar stays fully shown.
  if(vesk.handStatus == objects::HandStatus::Combat || health < 1)
    m_healthBarTimeout = ShownTimeout;

  const auto target = std::max(health, 0);
  const auto old = m_drawnHealth;
  // Steps by at most 33: from 1000 towards 900 the drawn values are 967, 934, 901, then 900.
  if(target < old)
    m_drawnHealth = std::max(old - 33, target);
  else if(target > old)
    m_drawnHealth = std::min(old + 33, target);
  // Compares with the value from before this step, so the call that reaches the target still
  // refreshes the timeout.
  if(old != target)
    m_healthBarTimeout = ShownTimeout;
  --m_healthBarTimeout;

  const bool pulsing = pulse && m_drawnHealth <= LowHealth;
  // The timeout keeps decreasing while the bar is hidden; only the pulse or a new reset shows it
  // again.
  if(!pulsing && m_healthBarTimeout <= -ShownTimeout)
    return;

  int32_t alpha = 255;
  // Fades linearly over the negative half: -20 gives 255 - 20*255/40 = 128, and -40 gives 0.
  if(m_healthBarTimeout < 0)
    alpha = std::clamp(255 - std::abs(m_healthBarTimeout * 255 / ShownTimeout), 0, 255);

  if(pulsing)
  {
    // The pulse period shrinks with health: 500 gives 90 calls, 200 and below give 15, and at 350
    // t is 0.5 and the period is 52.
    const auto t = std::clamp(static_cast<float>(m_drawnHealth - 200) / 300.0f, 0.0f, 1.0f);
    const auto period = std::max(static_cast<int32_t>(t * 75 + 15), 1);
    m_healthPulseTime = (m_healthPulseTime + 1) % period;
    // v rises to half the period and falls back, so f goes from 0 towards 1 and back, and alpha
    // swings between its faded value and 128.
    const auto v = m_healthPulseTime <= period / 2 ? m_healthPulseTime : period - m_healthPulseTime;
    const auto f = static_cast<float>(v) / (static_cast<float>(period) * 0.5f);
    alpha = static_cast<int32_t>((1 - f) * static_cast<float>(alpha) + f * 128) & 0xFF;
  }

  const auto a = static_cast<uint8_t>(alpha);
  // Health 500 fills 500*300/1000 = 150 pixels.
  const auto value = std::clamp(m_drawnHealth * BarWidth / FullHealth, 0, BarWidth);
  drawBar(ui, {8, 8}, value, ui::withAlpha(palette[0], a), ui::withAlpha(palette[17], a),
    ui::withAlpha(palette[19], a),
    Gradient{ui::withAlpha(palette[8], a), ui::withAlpha(palette[11], a), ui::withAlpha(palette[8], a),
      ui::withAlpha(palette[6], a), ui::withAlpha(palette[24], a)});
}
} // namespace engine
