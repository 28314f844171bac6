/*
 * Moves a hanging shack down one animation stage each time its activation set is complete. When it
 * reaches the fallen state (4), it sets map flip 3's activation set in full, swaps all of the
 * level's rooms and kills itself. The constructor and deserialize both disable the scissor test.
 * Collision is passed to collideWithVesk with true as its second argument.
 */
#include "suspendedshack.h"

#include "engine/world.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Fallen{uint16_t{4}};
constexpr std::size_t ShackMapFlip = 3;
} // namespace

SuspendedShack::SuspendedShack(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  disableScissorTest(*this);
}

SuspendedShack::SuspendedShack(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

SuspendedShack::~SuspendedShack() = default;

void SuspendedShack::update()
{
  auto& activation = m_state.activationState;
  // The set is cleared after each stage, so every stage needs a full activation again. Stage 0
  // sets goal 1 and stage 2 sets goal 3; from stage 3 on no new goal is set.
  if(activation.isFullyActivated())
  {
    const auto stage = m_state.currentAnimState.get();
    if(stage <= 2)
      m_state.goalAnimState = core::AnimStateId{static_cast<uint16_t>(stage + 1)};
    activation.activationSet.reset();
  }

  if(m_state.currentAnimState == Fallen)
  {
    auto& level = getLevel(getWorld());
    level.getMapFlipActivationStates()[ShackMapFlip].activationSet.set();
    level.swapAllRooms();
    kill();
  }

  stepAnimation();
}

void SuspendedShack::collide(CollisionInfo& collisionInfo)
{
  collideWithVesk(collisionInfo, true);
}

void SuspendedShack::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
}

void SuspendedShack::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  disableScissorTest(*this);
}
} // namespace engine::objects
