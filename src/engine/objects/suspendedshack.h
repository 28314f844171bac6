// A shack hanging on ropes that drops one stage further each time its trigger fires; after the last stage the
// level's alternate rooms are swapped in and the shack is gone.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 0 to 3 are the stages; reaching state 4 completes map flip 3, swaps the rooms and removes it.
class SuspendedShack final : public ModelObject
{
public:
  SuspendedShack(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  SuspendedShack(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~SuspendedShack() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;
};
} // namespace engine::objects
