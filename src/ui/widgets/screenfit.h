// Fitting an option screen into the UI viewport: its block stands above the bottom where there is room, and its
// list and help texts give way where there is not.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

namespace ui::widgets
{
class GroupBox;
class ListBox;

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
[[nodiscard]] VerticalFit fitVertically(
  int32_t viewportHeight, int32_t fixedHeight, int32_t listHeight, int32_t preferredBottomGap) noexcept;

// width, narrowed to the viewport width less the two side margins.
[[nodiscard]] int32_t fitWidth(int32_t viewportWidth, int32_t width) noexcept;

// Places frame, a group box whose only content is list, centred across a UI of the viewport's size, its frame's
// bottom 109 pixels above the UI's bottom where there is room, leaving spaceBelow pixels under the frame for a caption;
// where there is not, the frame moves down and the list gets a height limit that keeps the frame on screen.
void placeListFrame(GroupBox& frame, ListBox& list, const glm::ivec2& viewport, int32_t spaceBelow);
} // namespace ui::widgets
