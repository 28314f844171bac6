/*
 * Closes the current ring over 16 ticks, then hands control to the state it was given. begin
 * records the ring's radius and camera pitch and splits the way to the target height into 16 equal
 * steps. Each tick then spins the ring, shrinks the radius, steps the camera's height and moves
 * its distance and pitch towards the direction's target. The call after the 16th tick returns the
 * next state.
 */
#include "deflateringmenustate.h"

#include "angles.h"
#include "menudisplay.h"

namespace menu
{
namespace
{
struct DeflateTarget
{
  core::Length height;
  core::Length distance;
  core::Angle pitch;
};

[[nodiscard]] DeflateTarget getTarget(DeflateRingMenuState::Direction direction) noexcept
{
  switch(direction)
  {
  case DeflateRingMenuState::Direction::Down:
    return {core::Length{1536}, core::Length{0}, core::Angle{0}};
  case DeflateRingMenuState::Direction::Up:
    return {core::Length{-1536}, core::Length{0}, core::Angle{0}};
  case DeflateRingMenuState::Direction::Close:
    return {core::Length{0}, core::Length{3000}, Deg90};
  }
  // Reached only for a value outside the enum, which is then handled like Close.
  return {core::Length{0}, core::Length{3000}, Deg90};
}
} // namespace

DeflateRingMenuState::DeflateRingMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, Direction direction, std::unique_ptr<MenuState> next)
    : MenuState{std::move(ringTransform)}
    , m_next{std::move(next)}
    , m_targetHeight{getTarget(direction).height}
    , m_targetDistance{getTarget(direction).distance}
    , m_targetPitch{getTarget(direction).pitch}
{
  gsl_Expects(m_next != nullptr);
}

void DeflateRingMenuState::begin(MenuWorld& /*world*/)
{
  const auto& t = transform();
  m_savedRadius = t.radius;
  m_savedPitch = t.cameraRotX;
  // Integer division, so 16 steps reach the target up to the remainder: from a height of 0 towards
  // 1536 the step is 96.
  m_heightStep = (m_targetHeight - t.cameraPos.y) / 16;
}

void DeflateRingMenuState::handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    object.returnToRest(core::Angle{0x01000000});
  else
    idleRotate(world, object, false);
}

std::unique_ptr<MenuState> DeflateRingMenuState::tick(MenuWorld& /*world*/, MenuDisplay& /*display*/)
{
  // The counter starts at 16 and drops once per tick, so 16 calls move the camera and the 17th
  // returns the next state.
  if(m_counter == 0)
    return std::move(m_next);

  auto& t = transform();
  --m_counter;
  t.ringRotation = addAngles(t.ringRotation, core::Angle{0x08000000});
  t.radius = core::Length{interp(m_counter, 16, m_savedRadius.get())};
  t.cameraPos.y += m_heightStep;
  t.cameraPos.z = core::Length{interp(16 - m_counter, 16, m_targetDistance.get())} + t.radius + core::Length{598};
  const auto pitchDelta = static_cast<std::int32_t>(subAngles(m_targetPitch, m_savedPitch).get());
  t.cameraRotX = addAngles(core::Angle{interp(15 - m_counter, 16, pitchDelta)}, m_savedPitch);
  return nullptr;
}
} // namespace menu
