/*
 * Resolves floor and ceiling heights at a position from sector floor data. Column walks follow
 * each sector's room below or above into that room's sector at the same position, and a hop count
 * turns a room cycle into an exception. Slant words tilt a height by the position's offset inside
 * its 1024-unit sector; while ignoreSteepSlants is set, steep slants leave it unchanged.
 */
#include "heightqueries.h"

#include "room.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::world
{
// Starts false, so slants are applied unless a caller sets it.
bool ignoreSteepSlants = false;

namespace detail
{
namespace
{
// More steps than rooms a level can address only happen in a cycle.
constexpr int MaxColumnHops = 256;
} // namespace

void checkColumnHops(int hops, const Room& room)
{
  if(hops > MaxColumnHops)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Rooms above or below form a cycle through " + room.getName()});
}

namespace
{
// The offset inside the sector, 0..1023, also for negative coordinates.
[[nodiscard]] constexpr int32_t offsetInSector(const core::Length& c) noexcept
{
  return c.get() & 1023;
}

static_assert(offsetInSector(core::Length{-1}) == 1023);
static_assert(offsetInSector(core::Length{-1024}) == 0);
static_assert(offsetInSector(core::Length{1500}) == 476);

// Each term is formed in 32 bits including the factor 256 and truncated on
// its own.
[[nodiscard]] constexpr int32_t term(int32_t a, int32_t b) noexcept
{
  // Example: lz 476 and step 2 give (1024 - 476) * 2 * 256 / 1024 = 274; with step -2 the other
  // term is 476 * -2 * 256 / 1024 = -238, truncated toward zero.
  return a * b * 256 / 1024;
}

[[nodiscard]] bool skipped(const floordata::Slant& slant) noexcept
{
  return ignoreSteepSlants && slant.isSteep();
}

template <typename FNext>
gsl_lite::not_null<const Sector*> followColumn(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position, FNext next)
{
  // Stops at the first sector without a next room; a room with no sector at the position fails the
  // not_null construction.
  for(int hops = 0; next(*sector) != nullptr; ++hops)
  {
    const Room& room = *next(*sector);
    checkColumnHops(hops, room);
    sector = gsl_lite::not_null<const Sector*>{room.getSectorByAbsolutePosition(position)};
  }
  return sector;
}
} // namespace

gsl_lite::not_null<const Sector*> bottomSector(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position)
{
  return followColumn(sector, position, [](const Sector& s) { return s.roomBelow; });
}

gsl_lite::not_null<const Sector*> topSector(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position)
{
  return followColumn(sector, position, [](const Sector& s) { return s.roomAbove; });
}

void applyFloorSlant(
  floordata::FloorDataValue slantWord, const core::GenericVec<core::Length>& position, HeightResult& result) noexcept
{
  const floordata::Slant slant{slantWord};
  if(skipped(slant))
    return;
  result.slope = slant.isSteep() ? SlopeKind::Steep : SlopeKind::Gentle;

  const auto lx = offsetInSector(position.x);
  const auto lz = offsetInSector(position.z);
  int32_t h = result.height.get();
  // Both signs add a non-negative amount, measured from the low edge for a positive step and from
  // the offset for a negative one: lz 476 adds 274 for step 2 and 238 for step -2.
  if(slant.z > 0)
    h += term(1024 - lz, slant.z);
  else if(slant.z < 0)
    h -= term(lz, slant.z);
  if(slant.x > 0)
    h += term(1024 - lx, slant.x);
  else if(slant.x < 0)
    h -= term(slant.x, lx);
  result.height = core::Length{h};
}

void applyCeilingSlant(
  floordata::FloorDataValue slantWord, const core::GenericVec<core::Length>& position, HeightResult& result) noexcept
{
  const floordata::Slant slant{slantWord};
  if(skipped(slant))
    return;

  const auto lx = offsetInSector(position.x);
  const auto lz = offsetInSector(position.z);
  int32_t h = result.height.get();
  // Mirrors the floor: every term here lowers the y value by a non-negative amount.
  if(slant.z > 0)
    h -= term(1024 - lz, slant.z);
  else if(slant.z < 0)
    h += term(lz, slant.z);
  if(slant.x > 0)
    h -= term(slant.x, lx);
  else if(slant.x < 0)
    h += term(1024 - lx, slant.x);
  result.height = core::Length{h};
}

const floordata::FloorDataValue* findCeilingSlant(const floordata::FloorDataValue* floorData) noexcept
{
  if(floorData == nullptr)
    return nullptr;
  floordata::FloorDataChunk chunk{*floorData};
  if(chunk.is(floordata::FloorDataChunkType::FloorSlant) && !chunk.isLast)
  {
    // Skips the floor slant header and its one slant word to reach the next chunk header.
    floorData += 2;
    chunk = floordata::FloorDataChunk{*floorData};
  }
  return chunk.is(floordata::FloorDataChunkType::CeilingSlant) ? floorData + 1 : nullptr;
}
} // namespace detail
} // namespace engine::world
