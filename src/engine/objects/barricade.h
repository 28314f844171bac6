// A barricade: scenery following its trigger like an animating object, but solid for the player.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
class Barricade final : public ModelObject
{
public:
  Barricade(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Barricade(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Barricade() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
