// A two-sector-high block moving between two places by its animation; the floor of the sector it occupies is raised
// by two sectors, so it is solid to everything that walks.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 0 and 1 are its two places; a change of the activation result lowers its sector and starts the
// move, the move's end raises the sector at the new place and puts the block on the sector's centre.
class TallBlock final : public ModelObject
{
public:
  TallBlock(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  TallBlock(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~TallBlock() override;

  void update() override;
  // The sector is saved as it is without the block; the block raises it again afterwards.
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  // The patch moves from the sector under the position before loading to the one under the loaded position.
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  void raise() const;
  void lower() const;
};
} // namespace engine::objects
