// A dart flying from a dart gun: it wounds the player it touches and ends in a ricochet on the floor.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
class Dart final : public ModelObject
{
public:
  Dart(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Dart(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Dart() override;

  // 50 damage and a blood splat on every tick after a touch; flies by its animation; once at or below the floor
  // it is removed, leaving a ricochet where its path last had a line of sight.
  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
