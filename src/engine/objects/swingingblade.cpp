/*
 * Runs a blade trap. Each tick the activation timer's result moves its goal between resting (0)
 * and swinging (2). While it swings, any set touch bit costs the player 100 health and sprays
 * blood at the player's heading. Before the animation step it re-resolves its sector, updates its
 * current room and recomputes its floor height. Collision uses the shared trap response.
 */
#include "swingingblade.h"

#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "veskobject.h"

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Resting{uint16_t{0}};
constexpr core::AnimStateId Swinging{uint16_t{2}};
constexpr core::Health CutDamage{100};
// about 22 degrees
constexpr core::Angle SplatSpread{0x0FA40000};
} // namespace

SwingingBlade::SwingingBlade(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  disableScissorTest(*this);
}

SwingingBlade::SwingingBlade(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

SwingingBlade::~SwingingBlade() = default;

void SwingingBlade::update()
{
  auto& level = getLevel(getWorld());
  const bool activated = m_state.updateActivationTimer();
  // A goal changes only from the matching current state, so the blade never turns back partway
  // through a transition.
  if(activated && m_state.currentAnimState == Resting)
    m_state.goalAnimState = Swinging;
  else if(!activated && m_state.currentAnimState == Swinging)
    m_state.goalAnimState = Resting;

  // This runs on every swinging tick with a touch, so a player who stays in contact loses 100
  // health per tick.
  if(m_state.currentAnimState == Swinging && m_state.touchBits.any())
  {
    level.hitVesk(CutDamage);
    const auto& vesk = getVeskObject(level).m_state;
    spawnBloodOnVesk(level, m_state.location.room, vesk, vesk.rotation.y, SplatSpread);
  }

  // The floor is read under the position from before the step, since stepAnimation runs last.
  const auto sector = m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
  m_state.floor = level.computeFloorHeight(sector, m_state.location.position);
  stepAnimation();
}

void SwingingBlade::collide(CollisionInfo& collisionInfo)
{
  trapCollideWithVesk(collisionInfo);
}

void SwingingBlade::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
}

void SwingingBlade::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  disableScissorTest(*this);
}
} // namespace engine::objects
