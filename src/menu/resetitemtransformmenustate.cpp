/*
 * Plays the escape sound when begun. On the following ticks it interpolates the selected object's
 * transform with a falling counter while the other objects ease to rest. Finally it hands over the
 * state given at construction.
 */
#include "resetitemtransformmenustate.h"

#include "applyitemtransformmenustate.h"
#include "menudisplay.h"
#include "menuworld.h"

namespace menu
{
ResetItemTransformMenuState::ResetItemTransformMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> next)
    : MenuState{std::move(ringTransform)}
    , m_next{std::move(next)}
{
  // tick moves m_next out at the end, so it must exist.
  gsl_Expects(m_next != nullptr);
}

void ResetItemTransformMenuState::begin(MenuWorld& world)
{
  world.playSoundEffect(engine::QX1SoundEffect::MenuOptionEscape);
}

void ResetItemTransformMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    interpolateItemTransform(object, m_counter);
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> ResetItemTransformMenuState::tick(MenuWorld& /*world*/, MenuDisplay& /*display*/)
{
  // Starting at 8, the counter gives eight waiting ticks (8 down to 1 before the decrement), and
  // the ninth tick returns m_next.
  if(m_counter > 0)
  {
    --m_counter;
    return nullptr;
  }
  return std::move(m_next);
}
} // namespace menu
