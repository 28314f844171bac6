/*
 * Opens a ring over twelve ticks. begin splits the way from the current ring radius and camera
 * height to a radius of 688 and a height of -240 into twelve equal steps. Each tick takes one
 * step, turns the ring towards its current object, and sets the pitch and the extra camera
 * distance by interp from the remaining count. The tick after the last step hands over to the idle
 * state.
 */
#include "inflateringmenustate.h"

#include "angles.h"
#include "idleringmenustate.h"
#include "menudisplay.h"

namespace menu
{
InflateRingMenuState::InflateRingMenuState(std::shared_ptr<MenuRingTransform> ringTransform, bool fromClosed)
    : MenuState{std::move(ringTransform)}
    , m_extraDistance{fromClosed ? 3000 : 0}
{
}

void InflateRingMenuState::begin(MenuWorld& /*world*/)
{
  auto& t = transform();
  m_savedPitch = t.cameraRotX;
  m_radiusStep = (core::Length{688} - t.radius) / 12;
  m_heightStep = (-t.cameraPos.y - core::Length{240}) / 12;
  t.cameraPos.z = m_extraDistance + t.radius + core::Length{598};
}

void InflateRingMenuState::handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    idleRotate(world, object, false);
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> InflateRingMenuState::tick(MenuWorld& /*world*/, MenuDisplay& display)
{
  if(m_counter == 0)
  {
    const bool autoSelect
      = display.rings.size() == 1 && !display.itemSelected && display.mode != MenuDisplayMode::Title;
    return std::make_unique<IdleRingMenuState>(ringTransform(), autoSelect);
  }

  auto& t = transform();
  --m_counter;
  t.ringRotation
    = subAngles(display.getCurrentRing().getCurrentObjectAngle(), core::Angle{interp(m_counter, 12, Deg90.get())});
  t.cameraRotX = core::Angle{interp(m_counter, 12, m_savedPitch.get())};
  t.radius += m_radiusStep;
  t.cameraPos.y += m_heightStep;
  t.cameraPos.z = core::Length{interp(m_counter, 12, m_extraDistance.get())} + t.radius + core::Length{598};
  return nullptr;
}
} // namespace menu
