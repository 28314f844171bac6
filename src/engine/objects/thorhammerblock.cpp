/*
 * The hammer trap's head. Its update only steps its animation, which the handle overwrites each
 * tick to match its own. Its collide pushes the player out of its box unless the head is in state
 * 2. The push helper is shared with the handle, so both parts react the same way.
 */
#include "thorhammerblock.h"

#include "engine/collisioninfo.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "veskobject.h"

namespace engine::objects
{
void pushVeskOutOfHammer(ModelObject& part, CollisionInfo& collisionInfo)
{
  // Pushing needs both the EnableObjectPush policy and the player within the collision radius.
  // Otherwise the player passes through without any reaction.
  if(!collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    return;
  if(part.isNear(getVeskObject(getLevel(part.getWorld())), collisionInfo.collisionRadius))
    part.pushVeskOut(collisionInfo, false, true);
}

ThorHammerBlock::ThorHammerBlock(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  disableScissorTest(*this);
}

ThorHammerBlock::ThorHammerBlock(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

ThorHammerBlock::~ThorHammerBlock() = default;

void ThorHammerBlock::update()
{
  stepAnimation();
}

void ThorHammerBlock::collide(CollisionInfo& collisionInfo)
{
  if(m_state.currentAnimState == core::AnimStateId{uint16_t{2}})
    return;
  pushVeskOutOfHammer(*this, collisionInfo);
}

void ThorHammerBlock::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
}

void ThorHammerBlock::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  disableScissorTest(*this);
}
} // namespace engine::objects
