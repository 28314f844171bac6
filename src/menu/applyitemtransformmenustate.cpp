/*
 * Menu state that brings the current ring object from rest to its selected pose while every other
 * object returns to rest. On each pass the current object's pitch and distance move to counter/8
 * of their selected values. Its yaw steps down until it matches the selected yaw. tick counts 0 to
 * 8 and then hands the same ring transform to SelectedMenuState.
 */
#include "applyitemtransformmenustate.h"

#include "angles.h"
#include "menudisplay.h"
#include "selectedmenustate.h"

namespace menu
{
void interpolateItemTransform(MenuObject& object, std::int32_t counter)
{
  object.baseRotationX = core::Angle{interp(counter, 8, object.selectedBaseRotationX.get())};
  object.rotationX = core::Angle{interp(counter, 8, object.selectedRotationX.get())};
  object.positionZ = core::Length{interp(counter, 8, object.selectedPositionZ.get())};
}

ApplyItemTransformMenuState::ApplyItemTransformMenuState(std::shared_ptr<MenuRingTransform> ringTransform)
    : MenuState{std::move(ringTransform)}
{
}

void ApplyItemTransformMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& display, MenuObject& object)
{
  if(!display.isCurrentObject(object))
  {
    object.returnToRest(core::Angle{0x01000000});
    return;
  }

  interpolateItemTransform(object, m_counter);
  if(object.rotationY != object.selectedRotationY)
  {
    // always downwards, whatever side the selected yaw lies on
    constexpr std::int32_t Step = 0x04000000;
    const auto r = subAngles(object.rotationY, core::Angle{Step}).get();
    // Subtracts one step and then snaps to a multiple of the step. For example, 0x06000000 gives
    // 0x02000000, which snaps to 0.
    object.rotationY = core::Angle{r - r % Step};
  }
}

std::unique_ptr<MenuState> ApplyItemTransformMenuState::tick(MenuWorld& /*world*/, MenuDisplay& /*display*/)
{
  if(m_counter == 8)
    return std::make_unique<SelectedMenuState>(ringTransform());
  ++m_counter;
  return nullptr;
}
} // namespace menu
