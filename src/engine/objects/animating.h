// Scenery that plays one of two animation states by its trigger.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Goal state 1 while the activation test passes, else 0; then one animation step and the room the position lies
// in. Shared by the objects that only follow their trigger.
void followTriggerWithAnimation(ModelObject& object);

class Animating final : public ModelObject
{
public:
  Animating(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Animating(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Animating() override;

  void update() override;
};
} // namespace engine::objects
