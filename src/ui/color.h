// Colours of the interface: straight (not premultiplied) RGBA with 8-bit channels.
#pragma once

#include "zemgl/gl/pixel.h"

#include <array>
#include <cstdint>

namespace ui
{
using Color = gl::SRGBA8;
// A level palette: the interface's frames use entries 15 and 31.
using Palette = std::array<Color, 256>;

[[nodiscard]] constexpr Color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) noexcept
{
  return Color{{r, g, b, a}};
}

// color with its alpha channel replaced.
[[nodiscard]] constexpr Color withAlpha(Color color, uint8_t alpha) noexcept
{
  color.channels[3] = alpha;
  return color;
}
} // namespace ui
