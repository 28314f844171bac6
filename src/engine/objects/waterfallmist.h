// An invisible emitter filling the foot of a waterfall with splashes while the player is within twenty sectors.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// One splash a tick while fully activated (timer and inversion are not consulted) and the player is within 20480 on
// every axis.
class WaterfallMist final : public NullRenderModelObject
{
public:
  WaterfallMist(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  WaterfallMist(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~WaterfallMist() override;

  void update() override;
};
} // namespace engine::objects
