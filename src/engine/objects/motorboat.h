// A boat that, once activated, plays through its animation states and then leaves the level.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 1 -> 2 -> 3; killed on its first update in state 3.
class Motorboat final : public ModelObject
{
public:
  Motorboat(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Motorboat(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Motorboat() override;

  void update() override;
};
} // namespace engine::objects
