// A pushable block: a one-sector cube the player grabs, then pushes or pulls one sector at a time; it falls where
// there is no floor and fires the heavy triggers of the sector it comes to rest in.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "modelobject.h"

namespace engine::objects
{
// While it rests, the floor of its sector lies on its top.
class Block final : public ModelObject
{
public:
  Block(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Block(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Block() override;

  void update() override;
  // Grabbing (the player standing with the action held), then starting a push or pull from the grab.
  void collide(CollisionInfo& collisionInfo) override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // Nothing stands on the block: the floor above it is its top, or the sector is solid.
  [[nodiscard]] bool isTopClear(core::Length height) const;
  // Whether the block may move one sector along the axis (push) or towards the player facing along it (pull).
  [[nodiscard]] bool canPushBlock(core::Length height, core::Axis axis) const;
  [[nodiscard]] bool canPullBlock(core::Length height, core::Axis axis) const;

private:
  // Raises (-1024) or lowers (+1024) the floor of the block's sector, and shows the next pose unblended.
  void patchSector(core::Length height);
};
} // namespace engine::objects
