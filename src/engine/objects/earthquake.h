// An invisible level object that, while triggered, now and then shakes the camera with a rumble.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Each triggered tick: a hard shake with the boulder's sound one time in 128, else a light jolt with a floor
// impact one time in 32.
class Earthquake final : public NullRenderModelObject
{
public:
  Earthquake(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Earthquake(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Earthquake() override;

  void update() override;
};
} // namespace engine::objects
