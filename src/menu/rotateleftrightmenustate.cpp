/*
 * Turns the ring towards the neighbouring object in fixed steps, one per tick, with every object
 * easing back to rest. It then makes that neighbour current and resumes the given state.
 */
#include "rotateleftrightmenustate.h"

#include "angles.h"
#include "menudisplay.h"

namespace menu
{
RotateLeftRightMenuState::RotateLeftRightMenuState(std::shared_ptr<MenuRingTransform> ringTransform,
  bool towardsPrevious, const MenuRing& ring, std::unique_ptr<MenuState> resume)
    : MenuState{std::move(ringTransform)}
    , m_target{towardsPrevious ? (ring.currentObject == 0 ? ring.list.size() - 1 : ring.currentObject - 1)
                               : (ring.currentObject + 1 >= ring.list.size() ? 0 : ring.currentObject + 1)}
    , m_step{wrapAngle(towardsPrevious ? -static_cast<std::int64_t>(ring.getAnglePerItem().get() / 12)
                                       : ring.getAnglePerItem().get() / 12)}
    , m_resume{std::move(resume)}
{
  gsl_Expects(m_resume != nullptr);
}

void RotateLeftRightMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& /*display*/, MenuObject& object)
{
  object.returnToRest(core::Angle{0x02000000});
}

std::unique_ptr<MenuState> RotateLeftRightMenuState::tick(MenuWorld& /*world*/, MenuDisplay& display)
{
  auto& t = transform();
  t.ringRotation = addAngles(t.ringRotation, m_step);
  // The counter starts at 12, so the twelfth tick ends the turn.
  --m_counter;
  if(m_counter > 0)
    return nullptr;

  auto& ring = display.getCurrentRing();
  ring.currentObject = m_target;
  // The rotation is set to the target's exact angle, since dividing by 12 can drop a remainder.
  // Example: a per-item angle of 100 units gives steps of 8, and 12 × 8 = 96.
  t.ringRotation = ring.getCurrentObjectAngle();
  return std::move(m_resume);
}
} // namespace menu
