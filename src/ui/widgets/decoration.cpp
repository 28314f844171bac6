/*
 * Stateless drawing helpers that widgets call from their own draw: an alpha step per tick and a
 * highlight box for selection, and a gradient fill that splits a rectangle into four boxes
 * coloured from a 3×3 grid. The three grids are built from the short colour constants below.
 */
#include "decoration.h"

#include "ui/ui.h"

#include <algorithm>
#include <utility>

namespace ui::widgets::detail
{
namespace
{
constexpr uint8_t SelectionStep = 30;

constexpr Color B = TranslucentBlack;
constexpr Color G = rgba(0, 128, 0, 240);
constexpr Color T = rgba(0, 0, 0, 0);
constexpr Color R = rgba(128, 64, 64, 240);
constexpr Color O = rgba(128, 64, 0, 240);
constexpr Color W = rgba(255, 255, 255, 255);
} // namespace

const GradientGrid FrameBackground{{{B, B, B}, {B, G, B}, {B, B, B}}};
const GradientGrid MoreAboveBar{{{O, W, O}, {T, R, T}, {T, T, T}}};
const GradientGrid MoreBelowBar{{{T, T, T}, {T, R, T}, {O, W, O}}};

uint8_t stepSelectionAlpha(uint8_t alpha, bool hasFocus) noexcept
{
  // Computed in int so the step may leave 0 ... 255 before clamping; e.g. 240 + 30 = 270 becomes
  // 255 and 20 - 30 = -10 becomes 0.
  const int next = hasFocus ? alpha + SelectionStep : alpha - SelectionStep;
  return static_cast<uint8_t>(std::clamp(next, 0, 255));
}

void drawSelectionHighlight(Ui& ui, const glm::ivec2& position, const glm::ivec2& size, uint8_t alpha)
{
  if(alpha == 0)
    return;
  // The fill alpha is scaled to at most 240 with integer division: alpha 255 gives 240, alpha 128
  // gives 120.
  ui.drawBox(position, size, rgba(0, 0, 0, static_cast<uint8_t>(alpha * 240 / 255)));
  ui.drawOutlineBox(position, size, alpha);
}

void drawGradient(Ui& ui, const glm::ivec2& position, const glm::ivec2& size, const GradientGrid& grid)
{
  const auto half = size / 2;
  // Upper left, upper right, lower left, lower right; each takes the grid colours at its own corners.
  for(const auto& [col, row] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
  {
    const glm::ivec2 offset{col * half.x, row * half.y};
    // The right and lower quarters take the remainder so odd sizes are fully covered: width 7
    // gives quarters 3 and 4 wide.
    const glm::ivec2 extent{col == 0 ? half.x : size.x - half.x, row == 0 ? half.y : size.y - half.y};
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(col);
    ui.drawBox(position + offset, extent, grid[r][c], grid[r][c + 1], grid[r + 1][c + 1], grid[r + 1][c]);
  }
}
} // namespace ui::widgets::detail
