#include "statehandler_underwater.h"

#include <algorithm>
#include <cstdlib>

namespace engine::vesk
{
namespace
{
using CollisionType = CollisionInfo::CollisionType;

constexpr core::Angle Deg1{0xB60000};
constexpr core::Angle Deg2{0x16C0000};
constexpr core::Angle Deg3{0x2220000};
constexpr core::Angle Deg5{0x38E0000};
constexpr core::Angle Deg6{0x4440000};
constexpr core::Angle Deg35{0x18E30000};
constexpr core::Angle Deg45{0x20000000};
constexpr core::Angle Deg90{0x40000000};
constexpr core::Angle Deg180{static_cast<int32_t>(0x80000000u)};
} // namespace

void StateHandler_Underwater::handleCollision(CollisionInfo& collisionInfo)
{
  auto& s = state();
  auto& rotation = s.rotation;
  // upside down the swimmer moves backwards along its heading
  collisionInfo.facingAngle =
    std::abs(static_cast<int64_t>(rotation.x.get())) > Deg90.get() ? rotation.y - Deg180 : rotation.y;
  const auto& position = s.location.position;
  collisionInfo.probeHeights(
    {position.x, position.y + core::Length{200}, position.z}, m_vesk.getCollisionWorld(), core::Length{400});
  setMovementAngle(collisionInfo.facingAngle);
  applyShift(collisionInfo);

  switch(collisionInfo.collisionType)
  {
  case CollisionType::Front:
    if(rotation.x > Deg35)
      rotation.x += Deg2;
    else if(rotation.x < -Deg35)
      rotation.x -= Deg2;
    else
      s.fallspeed = core::Speed{0};
    break;
  case CollisionType::Left:
    rotation.y += Deg5;
    break;
  case CollisionType::Right:
    rotation.y -= Deg5;
    break;
  case CollisionType::Top:
    if(rotation.x > -Deg45)
      rotation.x -= Deg2;
    break;
  case CollisionType::TopFront:
    s.fallspeed = core::Speed{0};
    break;
  case CollisionType::Clamp:
    s.fallspeed = core::Speed{0};
    return;
  case CollisionType::None:
    break;
  }

  // A probe without floor (the swimmer reached into a wall and was put back) has no floor to rise onto.
  const auto floor = collisionInfo.mid.floor.height;
  if(floor < core::Length{0} && floor != NoHeight)
  {
    placeOnFloor(collisionInfo);
    rotation.x += Deg2;
  }
}

void StateHandler_Underwater::steer()
{
  auto& rotation = state().rotation;
  switch(input().zMovement.current)
  {
  case hid::AxisMovement::Positive:
    rotation.x -= Deg2;
    break;
  case hid::AxisMovement::Negative:
    rotation.x += Deg2;
    break;
  case hid::AxisMovement::Null:
    break;
  }
  switch(input().xMovement.current)
  {
  case hid::AxisMovement::Positive:
    rotation.y += Deg6;
    rotation.z += Deg3;
    break;
  case hid::AxisMovement::Negative:
    rotation.y -= Deg6;
    rotation.z -= Deg3;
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
  state().fallspeed = std::min(state().fallspeed + core::Speed{8}, core::Speed{200});
}

void StateHandler_18::handleInput(CollisionInfo& /*collisionInfo*/)
{
  if(isDrowning())
    return;
  steer();
  if(hasAction(hid::Action::Jump))
    setGoalAnimState(VeskStateId::UnderwaterForward);
  slowDown();
  if(state().fallspeed <= core::Speed{133})
    setGoalAnimState(VeskStateId::UnderwaterStop);
}

void StateHandler_35::handleInput(CollisionInfo& /*collisionInfo*/)
{
  if(input().zMovement.current == hid::AxisMovement::Positive)
    state().rotation.x -= Deg1;
}

void StateHandler_44::handleInput(CollisionInfo& /*collisionInfo*/)
{
  auto& s = state();
  s.fallspeed = std::max(s.fallspeed - core::Speed{8}, core::Speed{0});
  auto& pitch = s.rotation.x;
  if(pitch > Deg2)
    pitch -= Deg2;
  else if(pitch < -Deg2)
    pitch += Deg2;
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
  if(surface.has_value() && *surface < s.location.position.y - core::Length{100})
    s.location.position.y -= core::Length{5};
  StateHandler_Underwater::handleCollision(collisionInfo);
}
} // namespace engine::vesk
