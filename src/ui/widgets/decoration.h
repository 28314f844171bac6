// Drawing pieces shared by the widgets: the fading selection highlight, gradient fills and fixed colours.
#pragma once

#include "ui/color.h"

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>

namespace ui
{
class Ui;
}

namespace ui::widgets::detail
{
inline constexpr Color TranslucentBlack = rgba(0, 0, 0, 240);
inline constexpr Color OpaqueBlack = rgba(0, 0, 0, 255);
// Palette entry of check marks, progress fills and the active-tab mark.
inline constexpr uint8_t MarkPaletteIndex = 15;

// The selection alpha after one tick: +30 with focus, -30 without, kept within 0 ... 255.
[[nodiscard]] uint8_t stepSelectionAlpha(uint8_t alpha, bool hasFocus) noexcept;

// While alpha > 0: a box of (0, 0, 0, alpha * 240 / 255) with an outline box of alpha over it.
void drawSelectionHighlight(Ui& ui, const glm::ivec2& position, const glm::ivec2& size, uint8_t alpha);

// Colours at the nine points of a rectangle (corners, edge midpoints, centre), by row from the top.
using GradientGrid = std::array<std::array<Color, 3>, 3>;

// Fills the rectangle as four gradient boxes meeting at (x + w / 2, y + h / 2).
void drawGradient(Ui& ui, const glm::ivec2& position, const glm::ivec2& size, const GradientGrid& grid);

// The grids in use: frame backgrounds, and the bars that mark more list entries above or below the page.
extern const GradientGrid FrameBackground;
extern const GradientGrid MoreAboveBar;
extern const GradientGrid MoreBelowBar;
} // namespace ui::widgets::detail
