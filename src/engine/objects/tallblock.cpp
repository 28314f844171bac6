/*
 * Moves a tall block between two animation places and keeps the floor of its sector raised by 2048
 * while the block rests there. The constructor raises the floor at the starting position. Update
 * lowers it when the activation result asks for the other place. When the move ends with trigger
 * state Deactivated, update raises the floor at the new position and snaps the block to the
 * sector's centre. Saving and loading wrap the base call in lower and raise.
 */
#include "tallblock.h"

#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/room.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
namespace
{
constexpr core::Length BlockHeight{2048};
constexpr core::AnimStateId First{uint16_t{0}};
constexpr core::AnimStateId Second{uint16_t{1}};

// The centre of the coordinate's sector; the division truncates toward zero.
core::Length sectorCentre(core::Length v)
{
  // For example, 2100 / 1024 = 2, which gives 2048 + 512 = 2560.
  return core::Length{v.get() / 1024 * 1024 + 512};
}
} // namespace

TallBlock::TallBlock(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  raise();
  getSkeleton()->resetSmoothing();
  disableScissorTest(*this);
}

TallBlock::TallBlock(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

TallBlock::~TallBlock() = default;

void TallBlock::raise() const
{
  world::patchHeightsForBlock(getLevel(getWorld()), m_state.location, -BlockHeight);
}

void TallBlock::lower() const
{
  world::patchHeightsForBlock(getLevel(getWorld()), m_state.location, BlockHeight);
}

void TallBlock::update()
{
  const bool activated = m_state.updateActivationTimer();
  const auto state = m_state.currentAnimState;
  // A move starts only from a resting place: state 0 when activated, or state 1 when not.
  if((activated && state == First) || (!activated && state == Second))
  {
    // The old place is lowered before the move, so only one patch is ever applied at a time.
    lower();
    getSkeleton()->resetSmoothing();
    m_state.goalAnimState = activated ? Second : First;
  }

  stepAnimation();
  (void)m_state.location.resolveSector();
  setCurrentRoom(m_state.location.room);

  // Deactivated marks the end of a move. Switching to Active means this raise runs only once per
  // move.
  if(m_state.triggerState != TriggerState::Deactivated)
    return;
  m_state.triggerState = TriggerState::Active;
  raise();
  getSkeleton()->resetSmoothing();
  auto& position = m_state.location.position;
  position.x = sectorCentre(position.x);
  position.z = sectorCentre(position.z);
}

void TallBlock::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  // Although serialize is const, the level's heights change here and are restored before it
  // returns.
  lower();
  ModelObject::serialize(ser);
  raise();
}

void TallBlock::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  lower();
  ModelObject::deserialize(ser);
  raise();
  getSkeleton()->resetSmoothing();
  disableScissorTest(*this);
}
} // namespace engine::objects
