// The placeholder for item types that have an animated model but no behaviour of their own.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Plays its animations and nothing else; has no update function and casts no shadow.
class StubObject final : public ModelObject
{
public:
  StubObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model)
      : ModelObject{name, world, room, item, false, model, false}
  {
  }
  StubObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
      : ModelObject{world, location}
  {
  }

  void update() override
  {
    stepAnimation();
  }
};
} // namespace engine::objects
