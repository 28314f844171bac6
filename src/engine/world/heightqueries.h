// The floor and ceiling height at an exact position: rooms above and below,
// slants and the object patches of bridges and trapdoors.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "engine/floordata/floordata.h"
#include "sector.h"

#include <cstdint>
#include <gsl/gsl-lite.hpp>

namespace engine::world
{
enum class SlopeKind : uint8_t
{
  Flat = 0,
  Gentle = 1,
  Steep = 2,
};

// What both queries return. Objects that change the walkable surface may
// change any member in their adjustments.
struct HeightResult
{
  // y grows downwards
  core::Length height{0};
  // set by the floor query's slant
  SlopeKind slope = SlopeKind::Flat;
  // floor query only: the header of the bottom sector's death chunk, else of
  // its first command sequence, else null; the trigger runner starts there
  const floordata::FloorDataValue* trigger = nullptr;
};

// While set, a slant with a step outside -2..2 is ignored by both queries.
// Only the camera sets it, and clears it before its tick ends, so that its
// own heights ignore steep slants. Main thread only.
extern bool ignoreSteepSlants;

namespace detail
{
// Walking a column of rooms above or below: past as many steps as rooms a level can address, the rooms form a cycle,
// and this throws std::runtime_error naming the room reached after hops steps.
void checkColumnHops(int hops, const Room& room);

// The sector at the bottom (top) of the column through the position,
// following the rooms below (above); each room must have a sector there.
// A cycle of rooms throws std::runtime_error.
[[nodiscard]] gsl_lite::not_null<const Sector*> bottomSector(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position);
[[nodiscard]] gsl_lite::not_null<const Sector*> topSector(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position);

// Tilts the height by a floor or ceiling slant word at the position, unless
// ignoreSteepSlants skips it; the floor version also sets the slope kind.
void applyFloorSlant(
  floordata::FloorDataValue slantWord, const core::GenericVec<core::Length>& position, HeightResult& result) noexcept;
void applyCeilingSlant(
  floordata::FloorDataValue slantWord, const core::GenericVec<core::Length>& position, HeightResult& result) noexcept;

// The slant of the top sector's ceiling: its first chunk, or the chunk after
// a leading floor slant that is not the last; null when that is no ceiling
// slant.
[[nodiscard]] const floordata::FloorDataValue* findCeilingSlant(const floordata::FloorDataValue* floorData) noexcept;

// Calls adjust(object) for every object that an Activate command of the
// sector's command sequences names and that objects holds.
template <typename TObjects, typename F>
void forEachTriggeredObject(const floordata::FloorDataValue* floorData, const TObjects& objects, F&& adjust)
{
  if(floorData == nullptr)
    return;
  floordata::forEachChunk(
    floorData, [](const floordata::FloorDataChunk&, const floordata::FloorDataValue*) {},
    [&](const floordata::Command& command)
    {
      if(command.opcode != floordata::CommandOpcode::Activate)
        return;
      if(const auto it = objects.find(command.parameter); it != objects.end())
        adjust(*it->second);
    });
}
} // namespace detail

// Height of the floor under the position (y unused), starting from the
// sector of the caller's room there: the bottom sector of the column, its
// floor slant, its death or first trigger chunk, and the adjustments of the
// objects its triggers name.
//
// objects: the object manager's map from 16-bit object id to object pointer
// (find/end); each named object that exists is asked through
// adjustFloorHeight(position, result). Ids that name no object are skipped.
template <typename TObjects>
[[nodiscard]] HeightResult computeFloorHeight(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position, const TObjects& objects)
{
  HeightResult result;
  const auto bottom = detail::bottomSector(sector, position);
  result.height = bottom->floorHeight;
  if(bottom->floorData == nullptr)
    return result;

  floordata::forEachChunk(
    bottom->floorData,
    [&](const floordata::FloorDataChunk& chunk, const floordata::FloorDataValue* header)
    {
      if(chunk.is(floordata::FloorDataChunkType::FloorSlant))
        detail::applyFloorSlant(header[1], position, result);
      else if(chunk.is(floordata::FloorDataChunkType::CommandSequence) && result.trigger == nullptr)
        result.trigger = header;
      else if(chunk.is(floordata::FloorDataChunkType::Death))
        result.trigger = header;
    },
    [&](const floordata::Command& command)
    {
      if(command.opcode != floordata::CommandOpcode::Activate)
        return;
      if(const auto it = objects.find(command.parameter); it != objects.end())
        it->second->adjustFloorHeight(position, result);
    });
  return result;
}

// Height of the ceiling over the position (y unused): the top sector of the
// column with its ceiling slant, then the adjustments of the objects that
// the triggers of the column's bottom sector name, through
// adjustCeilingHeight(position, result).
template <typename TObjects>
[[nodiscard]] HeightResult computeCeilingHeight(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position, const TObjects& objects)
{
  HeightResult result;
  const auto top = detail::topSector(sector, position);
  result.height = top->ceilingHeight;
  if(const auto slant = detail::findCeilingSlant(top->floorData); slant != nullptr)
    detail::applyCeilingSlant(*slant, position, result);

  const auto bottom = detail::bottomSector(top, position);
  detail::forEachTriggeredObject(
    bottom->floorData, objects, [&](auto& object) { object.adjustCeilingHeight(position, result); });
  return result;
}
} // namespace engine::world
