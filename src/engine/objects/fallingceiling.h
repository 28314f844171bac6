// A piece of ceiling that falls once activated, hurts the player it touches on the way down and rests on the floor.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 0 hanging, 1 falling, 2 landed; an animation command's deactivation ends its updates.
class FallingCeiling final : public ModelObject
{
public:
  FallingCeiling(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  FallingCeiling(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~FallingCeiling() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
