#include "screenfit.h"

#include <algorithm>

namespace ui::widgets
{
VerticalFit fitVertically(
  int32_t viewportHeight, int32_t fixedHeight, int32_t listHeight, int32_t preferredBottomGap) noexcept
{
  const int32_t room = std::max(viewportHeight - 2 * ScreenMargin - fixedHeight, 0);
  const int32_t list = std::min(listHeight, room);
  const int32_t height = fixedHeight + list;
  int32_t bottom = viewportHeight - preferredBottomGap;
  if(bottom - height < ScreenMargin)
    bottom = std::min(viewportHeight - ScreenMargin, ScreenMargin + height);
  return {bottom - height, list};
}

int32_t fitWidth(int32_t viewportWidth, int32_t width) noexcept
{
  return std::min(width, viewportWidth - 2 * ScreenMargin);
}
} // namespace ui::widgets
