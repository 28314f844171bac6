/*
 * Sizes and places an option screen's block inside the UI. fitVertically works out the block's top
 * edge and what height its list may have. fitWidth narrows a width to the space between the side
 * margins. placeListFrame sizes the list and its group box in two passes (natural size, then
 * limited size) and places the frame from that result.
 */
#include "screenfit.h"

#include "groupbox.h"
#include "listbox.h"

#include <algorithm>

namespace ui::widgets
{
namespace
{
// A group box's title reaches this far above its anchor, its frame this far below its content.
constexpr int32_t GroupTitleAbove = 15;
constexpr int32_t GroupFrameBelowContent = 15;
constexpr int32_t PreferredListFrameBottomGap = 109;
} // namespace

VerticalFit fitVertically(
  int32_t viewportHeight, int32_t fixedHeight, int32_t listHeight, int32_t preferredBottomGap) noexcept
{
  // The list gets whatever height the block leaves between the two margins, and 0 when the fixed
  // part alone is too tall.
  const int32_t room = std::max(viewportHeight - 2 * ScreenMargin - fixedHeight, 0);
  const int32_t list = std::min(listHeight, room);
  const int32_t height = fixedHeight + list;
  int32_t bottom = viewportHeight - preferredBottomGap;
  // Example: viewport 240, fixed 60, list 200, gap 109 gives room 172, height 232 and bottom 131;
  // 131 - 232 reaches the top margin, so bottom becomes min(236, 236) and the top is 4.
  if(bottom - height < ScreenMargin)
    bottom = std::min(viewportHeight - ScreenMargin, ScreenMargin + height);
  return {bottom - height, list};
}

int32_t fitWidth(int32_t viewportWidth, int32_t width) noexcept
{
  return std::min(width, viewportWidth - 2 * ScreenMargin);
}

void placeListFrame(GroupBox& frame, ListBox& list, const glm::ivec2& viewport, int32_t spaceBelow)
{
  // The first fit, with no limit, measures the list's natural height; only then can the limit be
  // chosen.
  list.setMaxHeight(ListBox::NoHeightLimit);
  list.fitToContent();
  // spaceBelow counts in the block and comes off the preferred gap, so the frame's own bottom
  // still prefers 109 pixels above the UI's bottom.
  const auto fit = fitVertically(viewport.y, GroupTitleAbove + GroupFrameBelowContent + spaceBelow, list.getSize().y,
    PreferredListFrameBottomGap - spaceBelow);
  list.setMaxHeight(fit.listHeight);
  list.fitToContent();
  // The frame is fitted after the list's second fit so that it wraps the limited list.
  frame.fitToContent();
  frame.setPosition({(viewport.x - frame.getSize().x) / 2, fit.top + GroupTitleAbove});
}
} // namespace ui::widgets
