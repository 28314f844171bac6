// engine::Location: a room of the level and an absolute position in it; beside the rooms it names, so the
// world's own queries can take it.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "serialization/serialization.h"
#include "serialization/vec.h"
#include "serialization/vector_element.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <ostream>
#include <stdexcept>
#include <string>

namespace engine
{
// Where a thing is. The position may drift out of the room named (an object
// walks through a doorway, falls through an opening); resolveSector() puts
// the room right by following boundary portals and the rooms above and
// below. A plain value, valid while the world's room vector lives.
//
// Savegame context: an object with getRooms() returning the room vector.
struct Location
{
  // an element of the world's room vector
  gsl_lite::not_null<const world::Room*> room;
  // absolute; y grows downwards
  core::GenericVec<core::Length> position;

  Location(gsl_lite::not_null<const world::Room*> room, const core::GenericVec<core::Length>& position) noexcept
      : room{room}, position{position}
  {
  }

  // Moves room to the room that really holds position (position stays) and
  // returns the sector under it there:
  // 1. While the sector at the position carries a boundary room, move into
  //    that room. The sector is looked up clamped to the grid: beyond the
  //    first or last row along z on that row with the column kept off the
  //    corners, otherwise with the column clamped.
  // 2. At or below that sector's floor, descend through the rooms below
  //    (each looked up at the position, unclamped) until above a floor; otherwise, above its ceiling, climb through the
  //    rooms above until at or below a ceiling. Only one direction is taken.
  // Level data whose portals or stacked rooms form a cycle throw
  // std::runtime_error instead of looping for ever.
  gsl_lite::not_null<const world::Sector*> resolveSector()
  {
    const world::Sector* sector = nullptr;
    for(int hops = 0;; ++hops)
    {
      if(hops > MaxRoomHops)
        BOOST_THROW_EXCEPTION(std::runtime_error{"Boundary portals form a cycle through " + room->getName()});
      sector = clampedSector();
      if(sector->boundaryRoom == nullptr)
        break;
      room = sector->boundaryRoom;
    }

    const auto y = position.y;
    if(y >= sector->floorHeight)
    {
      for(int hops = 0; sector->roomBelow != nullptr; ++hops)
      {
        if(hops > MaxRoomHops)
          BOOST_THROW_EXCEPTION(std::runtime_error{"Rooms below form a cycle through " + room->getName()});
        room = sector->roomBelow;
        sector = room->getSectorByAbsolutePosition(position);
        gsl_Assert(sector != nullptr);
        if(y < sector->floorHeight)
          break;
      }
    }
    else if(y < sector->ceilingHeight)
    {
      for(int hops = 0; sector->roomAbove != nullptr; ++hops)
      {
        if(hops > MaxRoomHops)
          BOOST_THROW_EXCEPTION(std::runtime_error{"Rooms above form a cycle through " + room->getName()});
        room = sector->roomAbove;
        sector = room->getSectorByAbsolutePosition(position);
        gsl_Assert(sector != nullptr);
        if(y >= sector->ceilingHeight)
          break;
      }
    }
    return gsl_lite::not_null<const world::Sector*>{sector};
  }

  // The sector of room at the position, unclamped; null (with the room's
  // warning) outside the grid.
  [[nodiscard]] const world::Sector* getCurrentSector() const
  {
    const auto [sx, sz] = sectorCoordinates();
    return room->getSectorByIndex(sx, sz);
  }

  // Whether the position's sector is an inner sector of room, off the
  // outer ring of walls and portal rims.
  [[nodiscard]] bool isInsideRoom() const
  {
    const auto [sx, sz] = sectorCoordinates();
    return sx > 0 && sx < room->sectorCountX - 1 && sz > 0 && sz < room->sectorCountZ - 1;
  }

  // The same room with the position offset; resolve the copy when the room
  // matters.
  [[nodiscard]] Location moved(const core::Length& dx, const core::Length& dy, const core::Length& dz) const noexcept
  {
    return Location{room, position + core::GenericVec<core::Length>{dx, dy, dz}};
  }

  [[nodiscard]] Location moved(const core::GenericVec<core::Length>& d) const noexcept
  {
    return Location{room, position + d};
  }

  // serialization

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("room", serialization::SerializingNotNullVectorElement{ser.context->getRooms(), room}, "position", position);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("room", serialization::DeserializingNotNullVectorElement{ser.context->getRooms(), room}, "position", position);
  }

  // A new location from a saved map; a null room throws serialization::Exception at key "room".
  template <typename TContext> [[nodiscard]] static Location create(const serialization::Deserializer<TContext>& ser)
  {
    const world::Room* loadedRoom = nullptr;
    core::GenericVec<core::Length> loadedPosition;
    ser("room", serialization::VectorElement{ser.context->getRooms(), loadedRoom}, "position", loadedPosition);
    if(loadedRoom == nullptr)
    {
      serialization::Exception error{"expected a room, but got the null value"};
      error.addEnclosingKey("room");
      BOOST_THROW_EXCEPTION(error);
    }
    return Location{gsl_lite::not_null<const world::Room*>{loadedRoom}, loadedPosition};
  }

private:
  // More hops than rooms a level can address only happen in a cycle.
  static constexpr int MaxRoomHops = 256;

  [[nodiscard]] std::pair<int32_t, int32_t> sectorCoordinates() const
  {
    return {((position.x - room->position.x) / core::SectorSize), ((position.z - room->position.z) / core::SectorSize)};
  }

  // Into [1, count - 2]; rooms too narrow for that use their first column.
  [[nodiscard]] static int32_t clampOffCorners(int32_t sx, int32_t count) noexcept
  {
    const auto hi = std::max(count - 2, 0);
    return std::clamp(sx, std::min(1, hi), hi);
  }

  [[nodiscard]] const world::Sector* clampedSector() const
  {
    auto [sx, sz] = sectorCoordinates();
    const auto countX = room->sectorCountX;
    const auto countZ = room->sectorCountZ;
    if(sz <= 0)
    {
      sz = 0;
      sx = clampOffCorners(sx, countX);
    }
    else if(sz >= countZ - 1)
    {
      sz = countZ - 1;
      sx = clampOffCorners(sx, countX);
    }
    else
    {
      sx = std::clamp(sx, 0, countX - 1);
    }
    return gsl_lite::not_null<const world::Sector*>{room->getSectorByIndex(sx, sz)};
  }
};

// "[" room name " " position "]", for log lines.
inline std::ostream& operator<<(std::ostream& os, const Location& location)
{
  return os << "[" << location.room->getName() << " " << location.position << "]";
}
} // namespace engine
