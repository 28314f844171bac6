/*
 * Swaps the current ring object's item type and model and passes straight on to the given state.
 */
#include "setitemtypemenustate.h"

#include "menudisplay.h"

namespace menu
{
SetItemTypeMenuState::SetItemTypeMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, engine::QX1ItemId type, std::unique_ptr<MenuState> next)
    : MenuState{std::move(ringTransform)}
    , m_type{type}
    , m_next{std::move(next)}
{
  gsl_Expects(m_next != nullptr);
}

void SetItemTypeMenuState::handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object)
{
  // Only the current object changes; the others keep their type and model.
  if(!display.isCurrentObject(object))
    return;
  object.type = m_type;
  object.initModel(world, display.lightsBuffer);
}

std::unique_ptr<MenuState> SetItemTypeMenuState::tick(MenuWorld& /*world*/, MenuDisplay& /*display*/)
{
  // The next state is returned on the first tick, leaving m_next null.
  return std::move(m_next);
}
} // namespace menu
