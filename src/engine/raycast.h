// Line of sight: how far a straight line gets through the level's sector
// grid, and whether it reaches its goal.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "engine/world/heightqueries.h"
#include "engine/world/location.h"

#include <cstdint>
#include <cstdlib>
#include <gsl/gsl-lite.hpp>
#include <utility>

namespace engine
{
// The result of one pass along an axis.
enum class CastOutcome : uint8_t
{
  // the point at a sector boundary lies below the floor or above the
  // ceiling of its own sector
  BlockedInSector = 0,
  // the point is free, but one unit further along the axis, inside the next
  // sector, is not: a wall or a step
  BlockedAtBoundary = 1,
  // the axis got to the goal's coordinate
  Reached = 2,
};

namespace detail
{
using Vec = core::GenericVec<core::Length>;
using Axis = core::Length Vec::*;

// a * b / c in 64 bits, so that long lines do not overflow; the result is
// back in the 32-bit range for every line inside a level.
[[nodiscard]] inline int32_t mulDiv(int64_t a, int64_t b, int64_t c)
{
  gsl_Expects(c != 0);
  return gsl_lite::narrow_cast<int32_t>(a * b / c);
}

struct HeightBounds
{
  core::Length floor;
  core::Length ceiling;
};

// Floor and ceiling at the location after resolving it.
template <typename TObjects> HeightBounds resolveHeights(Location& location, const TObjects& objects)
{
  const auto sector = location.resolveSector();
  return {world::computeFloorHeight(sector, location.position, objects).height,
    world::computeCeilingHeight(sector, location.position, objects).height};
}

// One pass from start towards goal, stepping sector boundaries along a with
// the other horizontal axis b and y carried along the line.
template <typename TObjects>
std::pair<CastOutcome, Location> castAxis(
  const Location& start, const Vec& goal, Axis a, Axis b, const TObjects& objects)
{
  const auto d = goal - start.position;
  const int32_t da = (d.*a).get();
  if(da == 0)
    return {CastOutcome::Reached, Location{start.room, goal}};

  const int32_t s = da < 0 ? -1 : 1;
  const int32_t stepA = s * 1024;
  const int32_t stepB = mulDiv(stepA, (d.*b).get(), da);
  const int32_t stepY = mulDiv(d.y.get(), stepA, da);

  // the last unit of the start's sector going forward, its first going back
  Location c = start;
  c.position.*a = (c.position.*a / core::SectorSize) * core::SectorSize;
  if(s > 0)
    c.position.*a += core::Length{1023};
  const int32_t o = (c.position.*a - start.position.*a).get();
  c.position.*b += core::Length{mulDiv(o, stepB, stepA)};
  c.position.y += core::Length{mulDiv(o, stepY, stepA)};

  while(true)
  {
    if(s > 0 ? c.position.*a >= goal.*a : c.position.*a <= goal.*a)
      return {CastOutcome::Reached, Location{c.room, goal}};

    const auto here = resolveHeights(c, objects);
    if(c.position.y > here.floor || c.position.y < here.ceiling)
      return {CastOutcome::BlockedInSector, c};

    Location n = c;
    n.position.*a += core::Length{s};
    const auto next = resolveHeights(n, objects);
    if(n.position.y > next.floor || n.position.y < next.ceiling)
      return {CastOutcome::BlockedAtBoundary, c};

    c.position.*a += core::Length{stepA};
    c.position.*b += core::Length{stepB};
    c.position.y += core::Length{stepY};
    c.room = n.room;
  }
}

struct PairOutcome
{
  CastOutcome first;
  CastOutcome second;
  Location reached;
};

// The pass order for a line along d: the axis of the smaller horizontal
// distance first, z on a tie.
[[nodiscard]] inline bool stepXFirst(const Vec& d) noexcept
{
  return std::abs(static_cast<int64_t>(d.z.get())) > std::abs(static_cast<int64_t>(d.x.get()));
}

// A pass along the first axis, then one along the other axis towards where
// the first pass ended.
template <typename TObjects>
PairOutcome castPair(const Location& start, const Vec& goal, bool xFirst, const TObjects& objects)
{
  const Axis p = xFirst ? &Vec::x : &Vec::z;
  const Axis q = xFirst ? &Vec::z : &Vec::x;
  const auto [first, firstEnd] = castAxis(start, goal, p, q, objects);
  auto [second, secondEnd] = castAxis(start, firstEnd.position, q, p, objects);
  return {first, second, std::move(secondEnd)};
}

// Moves target back along the line from start to where the line passes
// through the floor or ceiling of the target's sector; true when the
// target stays as it is.
template <typename TObjects> bool clipVertically(const Vec& start, Location& target, const TObjects& objects)
{
  const auto sector = target.resolveSector();
  const auto d = target.position - start;
  const auto moveTo = [&](const core::Length& y)
  {
    const auto t = (y - start.y).get();
    target.position.y = y;
    target.position.x = start.x + core::Length{mulDiv(t, d.x.get(), d.y.get())};
    target.position.z = start.z + core::Length{mulDiv(t, d.z.get(), d.y.get())};
    (void)target.resolveSector();
  };

  const auto floor = world::computeFloorHeight(sector, target.position, objects).height;
  if(floor < target.position.y && floor > start.y)
  {
    moveTo(floor);
    return false;
  }
  const auto ceiling = world::computeCeilingHeight(sector, target.position, objects).height;
  if(ceiling > target.position.y && ceiling < start.y)
  {
    moveTo(ceiling);
    return false;
  }
  return true;
}
} // namespace detail

// Casts a line from start to goal through the sector grid, stopping at
// floors, ceilings and walls (slants and object floor patches included).
// Returns whether the goal is visible, and the goal with the room the cast
// ended in when it is, else the last point the line reached with its room.
//
// objects: the object manager's map from object id to object, as for the
// height queries. Allocates nothing; up to four passes per call.
template <typename TObjects>
[[nodiscard]] std::pair<bool, Location> traceLineOfSight(
  const Location& start, const core::GenericVec<core::Length>& goal, const TObjects& objects)
{
  auto [k1, k2, reached] = detail::castPair(start, goal, detail::stepXFirst(goal - start.position), objects);
  if(k2 == CastOutcome::BlockedAtBoundary)
    return {false, reached};

  const bool unclipped = detail::clipVertically(start.position, reached, objects);
  const bool visible = unclipped && k1 == CastOutcome::Reached && k2 == CastOutcome::Reached;

  // the clipped point only chooses the pass order of the repeated trace
  auto result = detail::castPair(start, goal, detail::stepXFirst(reached.position - start.position), objects).reached;
  gsl_Ensures(result.room->getSectorByAbsolutePosition(result.position) != nullptr);
  return {visible, result};
}
} // namespace engine
