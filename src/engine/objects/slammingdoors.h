// A pair of doors that slam shut while triggered and crush the player caught between them.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 0 open, 1 shut. While shut and triggered: 400 damage and six blood splats along the closing
// edges on every tick after a touch. A model with fewer than two bones crushes without the missing edge's blood.
class SlammingDoors final : public ModelObject
{
public:
  SlammingDoors(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  SlammingDoors(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~SlammingDoors() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;

private:
  void sprayBlood();
};
} // namespace engine::objects
