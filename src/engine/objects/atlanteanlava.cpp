/*
 * Moves a lava wall 25 a tick along the axis nearest its yaw while the floor 2048 ahead stays at
 * its own height, then leaves it deactivated where it stands. Touch is handled twice: collide
 * pushes the player out of the bone spheres, and update, on any touch bit, burns the player and
 * fixes the camera on the lava.
 */
#include "atlanteanlava.h"

#include "engine/cameracontroller.h"
#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/vesk/veskupdate.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "render/scene/node.h"
#include "veskobject.h"

#include <array>

namespace engine::objects
{
using namespace core::literals;

namespace
{
constexpr core::Length FlowPerTick{25};
constexpr core::Length ProbeDistance{2048};

// The x and z signs of each axis's direction.
constexpr std::array<std::array<int32_t, 2>, 4> AxisSteps{{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};

// Scales the axis's signs from AxisSteps; e.g. the entry {-1, 0} with distance 25 gives {-25, 0,
// 0}.
core::GenericVec<core::Length> alongAxis(core::Axis axis, core::Length distance)
{
  const auto& step = AxisSteps[static_cast<std::size_t>(axis)];
  return {distance * step[0], 0_len, distance * step[1]};
}
} // namespace

AtlanteanLava::AtlanteanLava(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

AtlanteanLava::AtlanteanLava(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

AtlanteanLava::~AtlanteanLava() = default;

void AtlanteanLava::update()
{
  auto& level = getLevel(getWorld());
  (void)m_state.location.resolveSector();
  // Reparented every tick so the scene node stays under the node of the room the location holds.
  render::scene::setParent(gsl_lite::make_not_null(getNode()), m_state.location.room->node);

  if(m_state.triggerState != TriggerState::Deactivated)
  {
    const auto axis = core::axisFromAngle(m_state.rotation.y);
    // The probe is taken before this tick's step, so the floor is tested 2048 ahead of where the
    // lava stood.
    const auto probe = m_state.location.moved(alongAxis(axis, ProbeDistance));
    m_state.location.position += alongAxis(axis, FlowPerTick);
    snapTransform();
    if(computeFloorAt(level, probe) != m_state.location.position.y)
      m_state.triggerState = TriggerState::Deactivated;
  }

  if(m_state.touchBits.any())
  {
    burnIfAlive(getVeskObject(level));
    auto& camera = level.getCameraController();
    // Only retargeted when the object manager knows this object; the other camera settings apply
    // either way.
    if(const auto self = level.getObjectManager().find(this); self != nullptr)
      camera.setTargetObject(gsl_lite::make_not_null(self));
    camera.setMode(CameraMode::Fixed);
    camera.setModifier(CameraModifier::ChaseObject);
    camera.setDistance(3072_len);
    camera.setRotationAroundVeskY(180_deg);
  }
}

void AtlanteanLava::collide(CollisionInfo& collisionInfo)
{
  auto& vesk = getVeskObject(getLevel(getWorld()));
  if(!isNear(vesk, collisionInfo.collisionRadius) || !collideBoneSpheres(vesk))
    return;
  if(!collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    return;
  // A hit reaction is asked for only while the lava has health left.
  const bool hitReaction = m_state.health > core::Health{0}
                           && collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableHitReaction);
  pushVeskOut(collisionInfo, hitReaction, false);
}
} // namespace engine::objects
