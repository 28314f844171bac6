// The head of the hammer trap: made by its handle, it mirrors every animation of the handle and stays on the floor
// where it lands.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
class ThorHammerBlock final : public ModelObject
{
public:
  ThorHammerBlock(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  ThorHammerBlock(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ThorHammerBlock() override;

  void update() override;
  // Pushes the player out of its box, except while striking (state 2).
  void collide(CollisionInfo& collisionInfo) override;
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;
};

// What the hammer's handle and head do when the player walks into them: pushed out of the box, no hit reaction.
void pushVeskOutOfHammer(ModelObject& part, CollisionInfo& collisionInfo);
} // namespace engine::objects
