/*
 * A trap that starts its fall on its first update, hurts the player it touches during the fall,
 * and lands on the floor beneath it. Collision with the player is handled by the shared trap
 * routine.
 */
#include "fallingceiling.h"

#include "engine/world.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Hanging{uint16_t{0}};
constexpr core::AnimStateId Falling{uint16_t{1}};
constexpr core::AnimStateId Landed{uint16_t{2}};
// damage for each falling tick in which any touch bit is set
constexpr core::Health TouchDamage{300};
} // namespace

FallingCeiling::FallingCeiling(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
}

FallingCeiling::FallingCeiling(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

FallingCeiling::~FallingCeiling() = default;

void FallingCeiling::update()
{
  auto& level = getLevel(getWorld());
  if(m_state.currentAnimState == Hanging)
  {
    // a hanging ceiling falls at once on its first update, since updates only run once it is
    // activated
    m_state.goalAnimState = Falling;
    m_state.falling = true;
  }
  else if(m_state.currentAnimState == Falling && m_state.touchBits.any())
  {
    level.hitVesk(TouchDamage);
  }

  // the animation is stepped before the deactivation check, so an animation command can end the
  // updates on this very tick
  stepAnimation();
  if(m_state.triggerState == TriggerState::Deactivated)
  {
    deactivate();
    return;
  }

  (void)m_state.location.resolveSector();
  // the step may carry it into another room, whose floor is then the one used
  setCurrentRoom(m_state.location.room);
  m_state.floor = computeFloorAt(level, m_state.location);
  // larger heights are deeper; reaching or passing the floor counts as landing, and the height is
  // clamped to the floor
  if(m_state.currentAnimState == Falling && m_state.location.position.y >= m_state.floor)
  {
    m_state.goalAnimState = Landed;
    m_state.location.position.y = m_state.floor;
    m_state.fallspeed = core::Speed{0};
    m_state.falling = false;
  }
}

void FallingCeiling::collide(CollisionInfo& collisionInfo)
{
  trapCollideWithVesk(collisionInfo);
}
} // namespace engine::objects
