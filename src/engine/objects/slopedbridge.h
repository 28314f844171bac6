// Sloped bridges: a walkable slab dropping across its sector along the bridge's facing.
#pragma once

#include "modelobject.h"

#include <cstdint>

namespace engine::objects
{
// Patches the floor and ceiling heights of its own sector column wherever the floor data names it. The surface
// lies at the object's height plus the offset along the slope (0..1023) divided by the flatness. Has no update
// function; saves the model-object keys and "flatness".
class SlopedBridge : public ModelObject
{
public:
  // flatness: the divisor of the offset along the slope, not 0.
  SlopedBridge(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model, int32_t flatness);
  // The flatness is 0 until deserialize reads it.
  SlopedBridge(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~SlopedBridge() override;

  // A bridge turned more than one degree off an axis fails the contract "axis.has_value()".
  void adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;
  void adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height) override;

  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] int32_t getFlatness() const noexcept
  {
    return m_flatness;
  }

private:
  // The surface height in the bridge's column at the position's place in the sector.
  [[nodiscard]] core::Length getSurfaceHeight(const core::GenericVec<core::Length>& position) const;

  int32_t m_flatness;
};

// Drops by up to 255 across its sector.
class BridgeSlope1 final : public SlopedBridge
{
public:
  static constexpr int32_t Flatness = 4;

  BridgeSlope1(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  BridgeSlope1(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~BridgeSlope1() override;

  void update() override;
};

// Drops by up to 511 across its sector.
class BridgeSlope2 final : public SlopedBridge
{
public:
  static constexpr int32_t Flatness = 2;

  BridgeSlope2(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  BridgeSlope2(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~BridgeSlope2() override;

  void update() override;
};
} // namespace engine::objects
