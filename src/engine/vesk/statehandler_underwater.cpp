/*
 * Handles swimming under water. Every state here shares StateHandler_Underwater's collision: a
 * probeSwimmer probe along the facing, a response by collision type that pitches, turns or stops
 * the swimmer, and a lift off any floor it sank into. Input handlers use steer and slowDown and
 * treat fallspeed as swimming speed. WaterDeath kills on each collision tick and moves the body
 * toward the surface before the shared collision runs.
 */
#include "statehandler_underwater.h"

#include <algorithm>
#include <cstdlib>

namespace engine::vesk
{
namespace
{
using namespace core::literals;
using CollisionType = CollisionInfo::CollisionType;

} // namespace

void probeSwimmer(
  CollisionInfo& collisionInfo, const core::GenericVec<core::Length>& position, const CollisionWorld& world)
{
  constexpr core::Length Below{200};
  constexpr core::Length Height{400};
  collisionInfo.initialPosition.y += Below;
  collisionInfo.probeHeights({position.x, position.y + Below, position.z}, world, Height);
  collisionInfo.initialPosition.y -= Below;
}

void StateHandler_Underwater::handleCollision(CollisionInfo& collisionInfo)
{
  auto& s = state();
  auto& rotation = s.rotation;
  // upside down the swimmer moves backwards along its heading
  collisionInfo.facingAngle =
    std::abs(static_cast<int64_t>(rotation.x.get())) > (90_deg).get() ? rotation.y - 180_deg : rotation.y;
  const auto& position = s.location.position;
  probeSwimmer(collisionInfo, position, m_vesk.getCollisionWorld());
  setMovementAngle(collisionInfo.facingAngle);
  applyShift(collisionInfo);

  switch(collisionInfo.collisionType)
  {
  case CollisionType::Front:
    // Against a wall, a pitch steeper than 35 degrees up or down is steepened by a further 2 per
    // tick, and a flatter one stops the swimmer.
    if(rotation.x > 35_deg)
      rotation.x += 2_deg;
    else if(rotation.x < -35_deg)
      rotation.x -= 2_deg;
    else
      s.fallspeed = core::Speed{0};
    break;
  case CollisionType::Left:
    rotation.y += 5_deg;
    break;
  case CollisionType::Right:
    rotation.y -= 5_deg;
    break;
  case CollisionType::Top:
    // A ceiling pitches the swimmer down by 2 per tick while above -45, so from -44 it goes once
    // to -46 and then stays.
    if(rotation.x > -45_deg)
      rotation.x -= 2_deg;
    break;
  case CollisionType::TopFront:
    s.fallspeed = core::Speed{0};
    break;
  case CollisionType::Clamp:
    s.fallspeed = core::Speed{0};
    // Returns before the floor test, so a clamped swimmer is not lifted.
    return;
  case CollisionType::None:
    break;
  }

  // A probe without floor (the swimmer reached into a wall and was put back) has no floor to rise onto.
  const auto floor = collisionInfo.mid.floor.height;
  if(floor < core::Length{0} && floor != NoHeight)
  {
    placeOnFloor(collisionInfo);
    // On top of being placed on the floor, the swimmer pitches up by 2 for each tick it is in the
    // floor.
    rotation.x += 2_deg;
  }
}

void StateHandler_Underwater::steer()
{
  auto& rotation = state().rotation;
  switch(input().zMovement.current)
  {
  case hid::AxisMovement::Positive:
    rotation.x -= 2_deg;
    break;
  case hid::AxisMovement::Negative:
    rotation.x += 2_deg;
    break;
  case hid::AxisMovement::Null:
    break;
  }
  switch(input().xMovement.current)
  {
  case hid::AxisMovement::Positive:
    rotation.y += 6_deg;
    rotation.z += 3_deg;
    break;
  case hid::AxisMovement::Negative:
    rotation.y -= 6_deg;
    rotation.z -= 3_deg;
    break;
  case hid::AxisMovement::Null:
    break;
  }
}

void StateHandler_Underwater::slowDown()
{
  state().fallspeed = std::max(state().fallspeed - core::Speed{6}, core::Speed{0});
}

void StateHandler_13::handleInput(CollisionInfo& /*collisionInfo*/)
{
  if(isDrowning())
    return;
  steer();
  if(hasAction(hid::Action::Jump))
    setGoalAnimState(VeskStateId::UnderwaterForward);
  slowDown();
}

void StateHandler_17::handleInput(CollisionInfo& /*collisionInfo*/)
{
  if(isDrowning())
    return;
  steer();
  if(!hasAction(hid::Action::Jump))
    setGoalAnimState(VeskStateId::UnderwaterInertia);
  // Speed 196 becomes 200 and stays there while Jump is held.
  state().fallspeed = std::min(state().fallspeed + core::Speed{8}, core::Speed{200});
}

void StateHandler_18::handleInput(CollisionInfo& /*collisionInfo*/)
{
  if(isDrowning())
    return;
  steer();
  if(hasAction(hid::Action::Jump))
    setGoalAnimState(VeskStateId::UnderwaterForward);
  // Stop is set after Forward, so once speed is 133 or less it overrides a held Jump; from 139,
  // one tick gives 133 and Stop.
  slowDown();
  if(state().fallspeed <= core::Speed{133})
    setGoalAnimState(VeskStateId::UnderwaterStop);
}

void StateHandler_35::handleInput(CollisionInfo& /*collisionInfo*/)
{
  // Only Forward acts here: it pitches down by 1 per tick, with no turning or speed change.
  if(input().zMovement.current == hid::AxisMovement::Positive)
    state().rotation.x -= 1_deg;
}

void StateHandler_44::handleInput(CollisionInfo& /*collisionInfo*/)
{
  auto& s = state();
  s.fallspeed = std::max(s.fallspeed - core::Speed{8}, core::Speed{0});
  auto& pitch = s.rotation.x;
  // Pitch eases toward level by 2 per tick and snaps to 0 when within 2 degrees, so 1 degree
  // becomes 0 rather than -1.
  if(pitch > 2_deg)
    pitch -= 2_deg;
  else if(pitch < -2_deg)
    pitch += 2_deg;
  else
    pitch = core::Angle{0};
}

void StateHandler_44::handleCollision(CollisionInfo& collisionInfo)
{
  auto& s = state();
  s.health = objects::ObjectState::InstantDeath;
  setAir(core::Frame{-1});
  setHandStatus(objects::HandStatus::Grabbing);
  const auto surface = m_vesk.findWaterSurfaceHeight();
  // Repeated each tick, so the body rises 5 per tick while the surface is more than 100 away, then
  // stops short of it.
  if(surface.has_value() && *surface < s.location.position.y - core::Length{100})
    s.location.position.y -= core::Length{5};
  StateHandler_Underwater::handleCollision(collisionInfo);
}
} // namespace engine::vesk
