// Trapdoors: walkable doors in the floor, and lifting doors that are walkable while up.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// The lifting door: in state 1 (up) it is the floor, 256 thick, of the two sectors behind it, as long as the
// floor data there names it; in state 0 it patches nothing. Follows its trigger every tick. Saves only the
// model-object keys.
class TrapDoorUp final : public ModelObject
{
public:
  TrapDoorUp(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  TrapDoorUp(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~TrapDoorUp() override;

  void update() override;
  void adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  [[nodiscard]] bool patches(const core::GenericVec<core::Length>& position) const;
};

// The trapdoor in the floor: shut (state 0) it raises the floor, and lowers the ceiling, of its own sector and the
// next one it faces to its height, as long as the floor data there names it; open (state 1) it patches nothing.
// It opens when triggered and shuts when released. Saves only the model-object keys.
class TrapDoorDown final : public ModelObject
{
public:
  TrapDoorDown(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  TrapDoorDown(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~TrapDoorDown() override;

  void update() override;
  void adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  [[nodiscard]] bool patches(const core::GenericVec<core::Length>& position) const;
};
} // namespace engine::objects
