/*
 * Makes the object a bridge slab for the sector column its origin lies in: points at or above its
 * height stand on it, and points below meet its underside 256 units lower. The patches hold only
 * when the asked-about position is in the object's own column.
 */
#include "bridgeflat.h"

#include "sectorcolumn.h"

namespace engine::objects
{
namespace
{
constexpr core::Length Thickness{256};
}

BridgeFlat::BridgeFlat(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, false, model, false}
{
}

BridgeFlat::BridgeFlat(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

BridgeFlat::~BridgeFlat() = default;

void BridgeFlat::update()
{
  stepAnimation();
}

void BridgeFlat::adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  const auto& here = m_state.location.position;
  // Equal y counts as on the bridge, so a point exactly at its height keeps it as floor.
  if(SectorColumn::of(position) == SectorColumn::of(here) && position.y <= here.y)
    height = here.y;
}

void BridgeFlat::adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  const auto& here = m_state.location.position;
  if(SectorColumn::of(position) == SectorColumn::of(here) && position.y > here.y)
    height = here.y + Thickness;
}
} // namespace engine::objects
