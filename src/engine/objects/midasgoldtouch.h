// The invisible object on the golden hand.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// A player standing still on the hand (within 512 on x and z) turns to gold and dies. From outside that square,
// within its limits, a new press of the action input turns one lead bar of the inventory into a gold bar. Has no
// update function; saves the keys of a model object without a drawn model.
class MidasGoldTouch final : public NullRenderModelObject
{
public:
  MidasGoldTouch(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  MidasGoldTouch(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~MidasGoldTouch() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
