// A blade that swings while triggered and cuts the player it touches.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 0 resting, 2 swinging; 100 damage and a blood splat on every swinging tick after a touch.
class SwingingBlade final : public ModelObject
{
public:
  SwingingBlade(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  SwingingBlade(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~SwingingBlade() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;
};
} // namespace engine::objects
