/*
 * Runs the collapsing floor tile as a small animation-state machine. update moves it from resting
 * to shaking to falling and lands it on the floor below. adjustFloorHeight and adjustCeilingHeight
 * make it floor only while isWhole holds: its top lies TopHeight above the origin and its
 * underside 256 below that top. Scissor testing is switched off both at construction and after
 * loading.
 */
#include "collapsiblefloor.h"

#include "engine/objectmanager.h"
#include "engine/particleworld.h"
#include "engine/skeletalmodelnode.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Resting{uint16_t{0}};
constexpr core::AnimStateId Shaking{uint16_t{1}};
constexpr core::AnimStateId Falling{uint16_t{2}};
constexpr core::AnimStateId Settled{uint16_t{3}};
// from the origin up to the top surface
constexpr core::Length TopHeight{512};
} // namespace

CollapsibleFloor::CollapsibleFloor(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  disableScissorTest(*this);
}

CollapsibleFloor::CollapsibleFloor(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

CollapsibleFloor::~CollapsibleFloor() = default;

bool CollapsibleFloor::isWhole() const noexcept
{
  return m_state.currentAnimState == Resting || m_state.currentAnimState == Shaking;
}

void CollapsibleFloor::update()
{
  const auto top = m_state.location.position.y - TopHeight;
  if(m_state.currentAnimState == Resting)
  {
    // Only a player whose feet are exactly at the top starts it shaking; any other height sends it
    // straight back to Inactive.
    if(top != getWorld().getObjectManager().getVesk().m_state.location.position.y)
    {
      // triggered while nobody stands on it
      m_state.triggerState = TriggerState::Inactive;
      deactivate();
      return;
    }
    m_state.goalAnimState = Shaking;
  }
  else if(m_state.currentAnimState == Shaking)
  {
    m_state.goalAnimState = Falling;
  }
  else if(m_state.currentAnimState == Falling && m_state.goalAnimState != Settled)
  {
    // Set on each falling tick until the landing below clears it.
    m_state.falling = true;
  }

  stepAnimation();
  // Deactivated after the animation step ends the update before any floor is computed.
  if(m_state.triggerState == TriggerState::Deactivated)
  {
    deactivate();
    return;
  }

  const auto sector = m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);
  m_state.floor = getWorld().getParticleWorld().computeFloorHeight(sector, m_state.location.position);

  // Landing: on the first tick the origin reaches the floor it snaps onto it, stops, and aims for
  // Settled.
  if(m_state.currentAnimState == Falling && m_state.location.position.y >= m_state.floor)
  {
    m_state.goalAnimState = Settled;
    m_state.location.position.y = m_state.floor;
    m_state.fallspeed = core::Speed{0};
    m_state.falling = false;
  }
}

void CollapsibleFloor::adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  const auto top = m_state.location.position.y - TopHeight;
  if(top >= position.y && isWhole())
    height = top;
}

void CollapsibleFloor::adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  const auto top = m_state.location.position.y - TopHeight;
  if(top < position.y && isWhole())
    height = m_state.location.position.y - core::Length{256};
}

void CollapsibleFloor::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // The loading constructor does not disable the scissor test, so it is done again here.
  disableScissorTest(*this);
}
} // namespace engine::objects
