// The probing world of the collision and player-state tests: rooms built from records, the player's location.
#pragma once

#include "engine/collisioninfo.h"
#include "world/worldtesting.h"

namespace engine::testing
{
using world::testing::ObjectMap;
using world::testing::Vec;

// The player stands in room 0 at veskPosition; heights come from the rooms with no object adjustments.
struct ProbeWorld final : CollisionWorld
{
  world::testing::TestWorld world;
  Vec veskPosition{};

  [[nodiscard]] Location getVeskLocation() const override
  {
    return Location{&world.rooms.at(0), veskPosition};
  }
  [[nodiscard]] world::HeightResult getFloorHeight(
    gsl_lite::not_null<const world::Sector*> sector, const Vec& position) const override
  {
    return world::computeFloorHeight(sector, position, ObjectMap{});
  }
  [[nodiscard]] world::HeightResult getCeilingHeight(
    gsl_lite::not_null<const world::Sector*> sector, const Vec& position) const override
  {
    return world::computeCeilingHeight(sector, position, ObjectMap{});
  }
};

inline Vec at(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}
} // namespace engine::testing
