/*
 * A bridge slab whose surface height inside its own sector column depends on where the position
 * lies along the slope. The slope direction comes from the yaw, snapped to one of four axes within
 * one degree. The offset along the slope, 0 to 1023, is divided by the flatness and added to the
 * object's height; floor and ceiling queries in other columns are left alone. Flatness is saved
 * and must not be 0 since it is the divisor; the two subclasses fix it at 4 and 2.
 */
#include "slopedbridge.h"

#include "sectorcolumn.h"
#include "serialization/exception.h"
#include "serialization/scalars.h"

#include <boost/throw_exception.hpp>

namespace engine::objects
{
namespace
{
// The ceiling reported under the bridge lies this far from its surface.
constexpr core::Length Thickness{256};
// one degree
constexpr core::Angle AxisMargin{0x00B60000};

// The position within its sector: 0..1023 for non-negative coordinates; a negative one counts from the
// sector's far side, so an exact negative multiple of 1024 gives 1024.
int32_t sectorLocal(core::Length v) noexcept
{
  const auto value = v.get();
  // 1500 gives 476; -1 gives 1023; -1500 gives 1024 - 476 = 548.
  return value >= 0 ? value % 1024 : 1024 - (-value) % 1024;
}
} // namespace

SlopedBridge::SlopedBridge(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model, int32_t flatness)
    : ModelObject{name, world, room, item, false, model, false}, m_flatness{flatness}
{
  gsl_Expects(flatness != 0);
}

SlopedBridge::SlopedBridge(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}, m_flatness{0}
{
}

SlopedBridge::~SlopedBridge() = default;

core::Length SlopedBridge::getSurfaceHeight(const core::GenericVec<core::Length>& position) const
{
  // Within one degree of an axis the slope runs along it; farther off, the assertion below fails.
  const auto axis = core::axisFromAngle(m_state.rotation.y, AxisMargin);
  gsl_Assert(axis.has_value());
  int32_t offset = 0;
  switch(*axis)
  {
  case core::Axis::PosZ:
    // Facing +Z: local x 0 gives offset 1023, local x 1023 gives 0.
    offset = 1023 - sectorLocal(position.x);
    break;
  case core::Axis::PosX:
    offset = sectorLocal(position.z);
    break;
  case core::Axis::NegZ:
    offset = sectorLocal(position.x);
    break;
  case core::Axis::NegX:
    offset = 1023 - sectorLocal(position.z);
    break;
  }
  gsl_Assert(m_flatness != 0);
  // Integer division truncates: offset 1023 with flatness 4 gives 255, with 2 gives 511.
  return m_state.location.position.y + core::Length{offset / m_flatness};
}

void SlopedBridge::adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  // Only positions in the bridge's own sector column are affected.
  if(SectorColumn::of(position) != SectorColumn::of(m_state.location.position))
    return;
  // A position whose y is at most the surface gets the surface as its floor; one past it keeps the
  // given floor.
  if(const auto surface = getSurfaceHeight(position); position.y <= surface)
    height = surface;
}

void SlopedBridge::adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  if(SectorColumn::of(position) != SectorColumn::of(m_state.location.position))
    return;
  // A position past the surface sees a ceiling Thickness beyond the surface.
  if(const auto surface = getSurfaceHeight(position); position.y > surface)
    height = surface + Thickness;
}

void SlopedBridge::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  ser("flatness", m_flatness);
}

void SlopedBridge::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  ser("flatness", m_flatness);
  // Zero is refused because getSurfaceHeight divides by it.
  if(m_flatness == 0)
    BOOST_THROW_EXCEPTION(serialization::Exception{"flatness of a sloped bridge must not be 0"});
}

// Only the level-item constructor fixes the flatness; the location constructor waits for
// deserialize to read it.
BridgeSlope1::BridgeSlope1(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : SlopedBridge{name, world, room, item, model, Flatness}
{
}

BridgeSlope1::BridgeSlope1(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : SlopedBridge{world, location}
{
}

BridgeSlope1::~BridgeSlope1() = default;

// The slope logic needs no ticking; only the animation advances.
void BridgeSlope1::update()
{
  stepAnimation();
}

BridgeSlope2::BridgeSlope2(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : SlopedBridge{name, world, room, item, model, Flatness}
{
}

BridgeSlope2::BridgeSlope2(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : SlopedBridge{world, location}
{
}

BridgeSlope2::~BridgeSlope2() = default;

void BridgeSlope2::update()
{
  stepAnimation();
}
} // namespace engine::objects
