// Fitting an option screen into the UI viewport: its block stands above the bottom where there is room, and its
// list and help texts give way where there is not.
#pragma once

#include <cstdint>

namespace ui::widgets
{
// Pixels kept free along each edge of the UI when a screen has to give way.
inline constexpr int32_t ScreenMargin = 4;

// A screen block's top edge and the height its list may take, in UI pixels.
struct VerticalFit
{
  int32_t top;
  int32_t listHeight;
};

// Places a block of fixedHeight pixels plus a list of listHeight pixels, top to bottom: its bottom edge stands
// preferredBottomGap pixels above the UI's bottom; when the block would then reach into the top margin, it moves
// down as far as the bottom margin, and when it is still too tall, the list gets the height that remains (0 when
// nothing remains). A block that fits stays where it prefers to be.
[[nodiscard]] VerticalFit fitVertically(int32_t viewportHeight, int32_t fixedHeight, int32_t listHeight,
  int32_t preferredBottomGap) noexcept;

// width, narrowed to the viewport width less the two side margins.
[[nodiscard]] int32_t fitWidth(int32_t viewportWidth, int32_t width) noexcept;
} // namespace ui::widgets
