// A floor tile that shakes under the player's feet and falls.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Its top is 512 above its origin. Resting (state 0) or shaking (1) it is the floor there, as long as the floor
// data names it; falling (2) and settled (3) it patches nothing. Triggered while the player stands exactly on its
// top it shakes, falls, and settles on the floor below; triggered otherwise it rests again and deactivates. Saves
// only the model-object keys.
class CollapsibleFloor final : public ModelObject
{
public:
  CollapsibleFloor(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  CollapsibleFloor(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~CollapsibleFloor() override;

  void update() override;
  void adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  [[nodiscard]] bool isWhole() const noexcept;
};
} // namespace engine::objects
