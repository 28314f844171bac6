// Floor spikes: harmful to a player running onto them, deadly to one landing on them.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
class TeethSpikes final : public ModelObject
{
public:
  TeethSpikes(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  TeethSpikes(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~TeethSpikes() override;

  void update() override;
  // A touching living player loses 15 when it moves at 30 or more or falls, and dies impaled when it lands
  // (falling downwards) on them; blood splats on about every other hit, 20 on a landing.
  void collide(CollisionInfo& collisionInfo) override;
};
} // namespace engine::objects
