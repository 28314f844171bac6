/*
 * Plays the ring switch one tick at a time. begin fixes the radius step and the ±45° target tilt.
 * Each of the first 12 ticks shrinks the ring, spins it and tilts the camera a twelfth further.
 * The 13th tick makes the next ring current and hands over to an inflating state.
 */
#include "switchringmenustate.h"

#include "angles.h"
#include "inflateringmenustate.h"
#include "menudisplay.h"

namespace menu
{
SwitchRingMenuState::SwitchRingMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::size_t next, bool negativeTilt)
    : MenuState{std::move(ringTransform)}
    , m_next{next}
    , m_negativeTilt{negativeTilt}
{
}

void SwitchRingMenuState::begin(MenuWorld& /*world*/)
{
  m_radiusStep = transform().radius / 12;
  m_targetRotX = m_negativeTilt ? -Deg45 : Deg45;
}

void SwitchRingMenuState::handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    idleRotate(world, object, false);
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> SwitchRingMenuState::tick(MenuWorld& /*world*/, MenuDisplay& display)
{
  auto& t = transform();
  if(m_step == 12)
  {
    gsl_Expects(m_next < display.rings.size());
    display.currentRingIndex = m_next;
    t.cameraRotX = m_targetRotX;
    t.cameraPos.y = -t.cameraPos.y;
    return std::make_unique<InflateRingMenuState>(ringTransform(), false);
  }

  ++m_step;
  t.radius -= m_radiusStep;
  t.cameraPos.z = t.radius + core::Length{598};
  t.ringRotation = addAngles(t.ringRotation, core::Angle{0x0AAAAAAA});
  // The tilt grows linearly: at step 6 of 12 the camera stands at half the target, for example
  // 22.5° for a 45° target.
  t.cameraRotX = core::Angle{
    static_cast<std::int32_t>(static_cast<float>(m_step) / 12.0f * static_cast<float>(m_targetRotX.get()))};
  return nullptr;
}
} // namespace menu
