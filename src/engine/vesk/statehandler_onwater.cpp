/*
 * Drives the swimmer at the surface. The five surface states' collision goes through collideAlong,
 * which sets the movement angle from the heading plus an offset and runs commonOnWaterHandling.
 * That probe reacts to walls, then calls tryClimbOutOfWater while afloat, or dive once the surface
 * is left. Input handlers turn the heading, pick the goal state and treat fallspeed as swimming
 * speed; StateHandler_33 counts held Jump ticks in swimToDiveKeypressDuration, and the moving
 * states reset that counter to 0.
 */
#include "statehandler_onwater.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::vesk
{
namespace
{
using namespace core::literals;
using CollisionType = CollisionInfo::CollisionType;

constexpr core::Angle MaxHeadYaw = 50_deg;
constexpr core::Angle MaxHeadPitch = 40_deg;
constexpr core::Speed MaxSurfaceSpeed{60};
// Jump must be held for this many consecutive ticks in OnWaterStop before the dive starts.
constexpr core::Frame DiveKeypressTicks{10};

// Turns the heading by the step to the right or left as xMovement says.
void turn(core::Angle& heading, hid::AxisMovement movement, core::Angle step)
{
  switch(movement)
  {
  case hid::AxisMovement::Positive:
    heading += step;
    break;
  case hid::AxisMovement::Negative:
    heading -= step;
    break;
  case hid::AxisMovement::Null:
    break;
  }
}

// Moves the angle by the step in the movement's direction (Positive adds when positiveAdds), within +/- limit.
void look(core::Angle& angle, hid::AxisMovement movement, bool positiveAdds, core::Angle limit)
{
  if(movement == hid::AxisMovement::Null)
    return;
  // With positiveAdds false, a Positive movement subtracts instead; for example, angle 49 degrees,
  // Positive, positiveAdds true and a 50-degree limit: 51 is clamped to 50.
  const bool adds = (movement == hid::AxisMovement::Positive) == positiveAdds;
  angle = std::clamp(adds ? angle + 2_deg : angle - 2_deg, -limit, limit);
}

// The start of the sector that holds the coordinate, truncating toward zero.
[[nodiscard]] core::Length sectorStart(core::Length c) noexcept
{
  // Integer division drops the fraction, so a coordinate 2.5 sectors in gives the start of sector
  // 2.
  return c / core::SectorSize.get() * core::SectorSize.get();
}

// Onto the edge of the sector ahead along the axis, 100 past its border.
void snapOntoEdge(core::GenericVec<core::Length>& position, core::Axis axis)
{
  constexpr core::Length Ahead{1124};
  constexpr core::Length Behind{100};
  switch(axis)
  {
  case core::Axis::PosZ:
    position.z = sectorStart(position.z) + Ahead;
    return;
  case core::Axis::PosX:
    position.x = sectorStart(position.x) + Ahead;
    return;
  case core::Axis::NegZ:
    position.z = sectorStart(position.z) - Behind;
    return;
  case core::Axis::NegX:
    position.x = sectorStart(position.x) - Behind;
    return;
  }
  BOOST_THROW_EXCEPTION(std::runtime_error("Unexpected angle value"));
}
} // namespace

void StateHandler_OnWater::commonOnWaterHandling(CollisionInfo& collisionInfo)
{
  auto& s = state();
  collisionInfo.facingAngle = getMovementAngle();
  const auto& position = s.location.position;
  collisionInfo.probeHeights(
    {position.x, position.y + core::Length{700}, position.z}, m_vesk.getCollisionWorld(), core::Length{700});
  applyShift(collisionInfo);

  const auto stop = [&]()
  {
    s.location.position = collisionInfo.initialPosition;
    s.fallspeed = core::Speed{0};
  };
  // A negative mid floor height puts the swimmer back where the tick started and stops it,
  // whatever the collision type.
  if(collisionInfo.mid.floor.height < core::Length{0})
  {
    stop();
  }
  else
  {
    // Side hits turn the heading 5 degrees away, while front and ceiling hits put the swimmer back
    // as a negative floor does.
    switch(collisionInfo.collisionType)
    {
    case CollisionType::Left:
      s.rotation.y += 5_deg;
      break;
    case CollisionType::Right:
      s.rotation.y -= 5_deg;
      break;
    case CollisionType::Front:
    case CollisionType::Top:
    case CollisionType::TopFront:
    case CollisionType::Clamp:
      stop();
      break;
    case CollisionType::None:
      break;
    }
  }

  // the surface less than 100 above the swimmer, or below: still afloat
  if(const auto surface = m_vesk.findWaterSurfaceHeight();
     surface.has_value() && *surface > s.location.position.y - core::Length{100})
  {
    tryClimbOutOfWater(collisionInfo);
    return;
  }
  // Also taken when no surface is found at all.
  dive();
}

void StateHandler_OnWater::tryClimbOutOfWater(CollisionInfo& collisionInfo)
{
  auto& s = state();
  // Only a forward approach counts: the movement angle must equal the heading, which holds for
  // offset 0 (OnWaterStop and OnWaterForward); a front collision and Action are also required.
  if(getMovementAngle() != s.rotation.y || collisionInfo.collisionType != CollisionType::Front ||
     !hasAction(hid::Action::Action))
    return;
  // The two front corners must lie within 60 of each other, and both ceilings must clear the
  // listed heights.
  if(qs::abs(collisionInfo.frontLeft.floor.height - collisionInfo.frontRight.floor.height) >= core::Length{60} ||
     collisionInfo.front.ceiling.height > core::Length{0} || collisionInfo.mid.ceiling.height > core::Length{-384})
    return;
  const auto edge = collisionInfo.front.floor.height + core::Length{700};
  // The accepted range is above -512 up to 100; a front floor of -900 gives an edge of -200, which
  // passes, and the swimmer then moves by -900 + 695 = -205 in y.
  if(edge <= core::Length{-512} || edge > core::Length{100})
    return;
  // A heading that is too far from every axis for the 35-degree margin yields no axis, and so no
  // climb.
  const auto axis = core::axisFromAngle(s.rotation.y, 35_deg);
  if(!axis.has_value())
    return;

  auto& position = s.location.position;
  position.y += collisionInfo.front.floor.height + core::Length{695};
  m_vesk.updateFloorHeight(core::Length{-381});
  snapOntoEdge(position, *axis);

  setAnimation(AnimationId::CLIMB_OUT_OF_WATER);
  setGoalAnimState(VeskStateId::Stop);
  setCurrentAnimState(VeskStateId::OnWaterExit);
  s.speed = core::Speed{0};
  s.fallspeed = core::Speed{0};
  s.falling = false;
  // Pitch and roll are cleared and the heading is set exactly to the chosen axis.
  s.rotation = {core::Angle{0}, core::axisToAngle(*axis), core::Angle{0}};
  setHandStatus(objects::HandStatus::Grabbing);
  setUnderwaterState(objects::UnderwaterState::OnLand);
}

void StateHandler_OnWater::dive()
{
  setAnimation(AnimationId::FREE_FALL_TO_UNDERWATER_ALTERNATE);
  setGoalAnimState(VeskStateId::UnderwaterForward);
  setCurrentAnimState(VeskStateId::UnderwaterDiving);
  state().rotation.x = -45_deg;
  state().fallspeed = core::Speed{80};
  setUnderwaterState(objects::UnderwaterState::Diving);
}

void StateHandler_OnWater::swimAlong(bool ownDirectionHeld)
{
  // A drowning swimmer neither turns nor speeds up.
  if(isDrowning())
    return;
  // Reset so that Jump ticks counted earlier do not carry over into a later OnWaterStop.
  members().swimToDiveKeypressDuration = core::Frame{0};
  turn(state().rotation.y, input().xMovement.current, 2_deg);
  if(!ownDirectionHeld)
    setGoalAnimState(VeskStateId::OnWaterStop);
  // Speed 56 becomes 60 and then stays at 60.
  state().fallspeed = std::min(state().fallspeed + core::Speed{8}, MaxSurfaceSpeed);
}

void StateHandler_OnWater::collideAlong(CollisionInfo& collisionInfo, core::Angle fromHeading)
{
  setMovementAngle(state().rotation.y + fromHeading);
  commonOnWaterHandling(collisionInfo);
}

void StateHandler_33::handleInput(CollisionInfo& /*collisionInfo*/)
{
  auto& s = state();
  // Applied before the drowning check, so a drowning swimmer still drifts to a stop by 4 per tick.
  s.fallspeed = std::max(s.fallspeed - core::Speed{4}, core::Speed{0});
  if(isDrowning())
    return;

  const auto& in = input();
  if(hasAction(hid::Action::FreeLook))
  {
    m_vesk.setCameraMode(CameraMode::FreeLook);
    auto& head = members().headRotation;
    look(head.y, in.xMovement.current, true, MaxHeadYaw);
    look(head.x, in.zMovement.current, false, MaxHeadPitch);
    auto& torso = members().torsoRotation;
    torso.x = core::Angle{0};
    // The torso turns half as far as the head, so a head yaw of 40 degrees gives a torso yaw of
    // 20. The return skips turning, state choice and the Jump counter, which keeps its value.
    torso.y = head.y / 2;
    return;
  }
  if(m_vesk.getCameraMode() == CameraMode::FreeLook)
    m_vesk.setCameraMode(CameraMode::Chase);

  turn(s.rotation.y, in.xMovement.current, 4_deg);
  if(in.zMovement.current == hid::AxisMovement::Positive)
    setGoalAnimState(VeskStateId::OnWaterForward);
  else if(in.zMovement.current == hid::AxisMovement::Negative)
    setGoalAnimState(VeskStateId::OnWaterBackward);
  // Checked after forward and back, so a step input wins when both are held.
  if(in.stepMovement.current == hid::AxisMovement::Positive)
    setGoalAnimState(VeskStateId::OnWaterRight);
  else if(in.stepMovement.current == hid::AxisMovement::Negative)
    setGoalAnimState(VeskStateId::OnWaterLeft);

  auto& held = members().swimToDiveKeypressDuration;
  if(!hasAction(hid::Action::Jump))
  {
    held = core::Frame{0};
    return;
  }
  held += core::Frame{1};
  // Equality fires the dive once, on the 10th tick; holding longer keeps counting without diving
  // again.
  if(held == DiveKeypressTicks)
    dive();
}

void StateHandler_33::handleCollision(CollisionInfo& collisionInfo)
{
  collideAlong(collisionInfo, core::Angle{0});
}

void StateHandler_34::handleInput(CollisionInfo& /*collisionInfo*/)
{
  if(isDrowning())
    return;
  members().swimToDiveKeypressDuration = core::Frame{0};
  turn(state().rotation.y, input().xMovement.current, 4_deg);
  // Jump also ends forward swimming, and OnWaterStop then counts it from 0.
  if(input().zMovement.current != hid::AxisMovement::Positive || hasAction(hid::Action::Jump))
    setGoalAnimState(VeskStateId::OnWaterStop);
  state().fallspeed = std::min(state().fallspeed + core::Speed{8}, MaxSurfaceSpeed);
}

void StateHandler_34::handleCollision(CollisionInfo& collisionInfo)
{
  collideAlong(collisionInfo, core::Angle{0});
}

void StateHandler_47::handleInput(CollisionInfo& /*collisionInfo*/)
{
  swimAlong(input().zMovement.current == hid::AxisMovement::Negative);
}

void StateHandler_47::handleCollision(CollisionInfo& collisionInfo)
{
  // 180 degrees either way
  collideAlong(collisionInfo, 180_deg);
}

void StateHandler_48::handleInput(CollisionInfo& /*collisionInfo*/)
{
  swimAlong(input().stepMovement.current == hid::AxisMovement::Negative);
}

void StateHandler_48::handleCollision(CollisionInfo& collisionInfo)
{
  collideAlong(collisionInfo, -90_deg);
}

void StateHandler_49::handleInput(CollisionInfo& /*collisionInfo*/)
{
  swimAlong(input().stepMovement.current == hid::AxisMovement::Positive);
}

void StateHandler_49::handleCollision(CollisionInfo& collisionInfo)
{
  collideAlong(collisionInfo, 90_deg);
}
} // namespace engine::vesk
