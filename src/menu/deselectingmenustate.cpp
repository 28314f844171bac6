/*
 * Lasts one tick. The current object turns to its selected rotation and the others settle to rest,
 * then a new idle state takes over with autoSelect off, so nothing is selected again.
 */
#include "deselectingmenustate.h"

#include "idleringmenustate.h"
#include "menudisplay.h"

namespace menu
{
void DeselectingMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    object.turnToSelectedRotation();
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> DeselectingMenuState::tick(MenuWorld& /*world*/, MenuDisplay& /*display*/)
{
  return std::make_unique<IdleRingMenuState>(ringTransform(), false);
}
} // namespace menu
