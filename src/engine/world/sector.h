// One cell of a room's floor grid.
#pragma once

#include "core/units.h"
#include "engine/floordata/floordata.h"
#include "serialization/optional.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/vector_element.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace loader::file
{
struct Sector;
}

namespace engine::world
{
struct Box;
struct Room;

// A 1024 x 1024 column of a room: its floor and ceiling heights, the rooms
// that continue it below and above, the room a portal in its floor data
// leads to, the AI box that covers it and its first floor-data word. Its
// position follows from its index in the room's sector vector.
//
// A sector owns nothing: its pointers point into the world's room, box and
// floor-data vectors, which keep their size for the level run. The room
// indices below and above are the source of truth; connect() restores the
// two room pointers from them (after building, room swaps and loading).
//
// Savegame context: an object with getRooms(), getBoxes() and getFloorData()
// returning the world's vectors.
struct Sector
{
  // null when the sector has no floor data; its chunk sequence is known to
  // end inside the floor data (checked when set)
  const floordata::FloorDataValue* floorData = nullptr;
  // the room that a leading portal chunk leads to
  const Room* boundaryRoom = nullptr;
  const Box* box = nullptr;
  const Room* roomBelow = nullptr;
  // y grows downwards: a larger value is lower
  core::Length floorHeight{0};
  const Room* roomAbove = nullptr;
  core::Length ceilingHeight{0};
  std::optional<std::size_t> roomIndexBelow;
  std::optional<std::size_t> roomIndexAbove;

  Sector() = default;
  // The room vector must have its final size. Box, room and floor-data
  // indices outside their vectors throw std::out_of_range; a floor-data
  // sequence that runs past the end of the floor data throws
  // std::runtime_error.
  Sector(const loader::file::Sector& record, const std::vector<Room>& rooms, const std::vector<Box>& boxes,
    const std::vector<floordata::FloorDataValue>& floorData);

  // roomBelow and roomAbove from the two indices (range-checked).
  void connect(const std::vector<Room>& rooms);

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    const auto& world = *ser.context;
    ser("box", serialization::VectorElement{world.getBoxes(), box}, "floorHeight", floorHeight, "ceilingHeight",
      ceilingHeight, "roomIndexBelow", roomIndexBelow, "roomIndexAbove", roomIndexAbove, "boundaryRoom",
      serialization::VectorElement{world.getRooms(), boundaryRoom}, "floorData",
      serialization::VectorElement{world.getFloorData(), floorData});
  }

  // The room pointers are restored once the whole document has been read.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    const auto& world = *ser.context;
    ser("box", serialization::VectorElement{world.getBoxes(), box}, "floorHeight", floorHeight, "ceilingHeight",
      ceilingHeight, "roomIndexBelow", roomIndexBelow, "roomIndexAbove", roomIndexAbove, "boundaryRoom",
      serialization::VectorElement{world.getRooms(), boundaryRoom}, "floorData",
      serialization::VectorElement{world.getFloorData(), floorData});
    checkFloorData(world.getFloorData(), floorData);
    ser.lazy([this](const serialization::Deserializer<TContext>& lazySer) { connect(lazySer.context->getRooms()); });
  }

private:
  // Throws when the chunk sequence at floorData (not null) does not end
  // inside the vector.
  static void checkFloorData(
    const std::vector<floordata::FloorDataValue>& vector, const floordata::FloorDataValue* floorData);
};
} // namespace engine::world
