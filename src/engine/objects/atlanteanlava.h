// A wall of lava that flows along its facing while the floor two sectors ahead stays level, and burns the
// player it touches.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Flows (trigger state Active) 25 a tick until the floor two sectors ahead differs from its own height, then stops
// for good (Deactivated); still burns on touch after that.
class AtlanteanLava final : public ModelObject
{
public:
  AtlanteanLava(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  AtlanteanLava(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~AtlanteanLava() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
