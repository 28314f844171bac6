// A flat bridge: a walkable slab 256 units thick at the object's height.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Patches the floor and ceiling heights of its own sector column wherever the floor data names it. Has no update
// function; saves only the model-object keys.
class BridgeFlat final : public ModelObject
{
public:
  BridgeFlat(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  BridgeFlat(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~BridgeFlat() override;

  void update() override;
  // In its column, a point at or above the bridge stands on it.
  void adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  // In its column, a point below the bridge has the bridge's underside above it.
  void adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
};
} // namespace engine::objects
