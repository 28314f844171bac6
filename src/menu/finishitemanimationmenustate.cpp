/*
 * Keeps the current object animating each tick until animate reports it is done, then returns the
 * state given at construction.
 */
#include "finishitemanimationmenustate.h"

#include "menudisplay.h"

namespace menu
{
FinishItemAnimationMenuState::FinishItemAnimationMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> next)
    : MenuState{std::move(ringTransform)}
    , m_next{std::move(next)}
{
  gsl_Expects(m_next != nullptr);
}

void FinishItemAnimationMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    object.turnToSelectedRotation();
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> FinishItemAnimationMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  auto& object = display.getCurrentRing().getCurrentObject();
  if(object.animate())
    return nullptr;

  // An opened passport that has finished becomes the closed passport at frame 0, and its model is
  // rebuilt for the new type before the next state runs.
  if(object.type == engine::QX1ItemId::PassportOpening)
  {
    object.type = engine::QX1ItemId::PassportClosed;
    object.currentFrame = 0;
    object.initModel(world, display.lightsBuffer);
  }
  return std::move(m_next);
}
} // namespace menu
