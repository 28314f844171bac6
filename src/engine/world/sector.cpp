/*
 * Builds a sector from its level record by turning each index into a pointer into the world's
 * room, box and floor-data vectors. An index past its vector throws std::runtime_error with a
 * message naming the list and its size. The sentinel index of each kind leaves the pointer null.
 */
#include "sector.h"

#include "box.h"
#include "core/elementat.h"
#include "loader/file/datatypes.h"
#include "room.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::world
{
namespace
{
constexpr uint8_t NoRoom = 255;

[[nodiscard]] std::optional<std::size_t> roomIndex(uint8_t index) noexcept
{
  if(index == NoRoom)
    return std::nullopt;
  return index;
}

// The message reads e.g. "a sector names the room 12, past the 10 rooms".
[[noreturn]] void throwPastTheList(const char* what, std::size_t index, std::size_t size, const char* list)
{
  BOOST_THROW_EXCEPTION(std::runtime_error{std::string{"a sector names "} + what + " " + std::to_string(index) +
                                           ", past the " + std::to_string(size) + " " + list});
}

[[nodiscard]] const Room* roomAt(const std::vector<Room>& rooms, const std::optional<std::size_t>& index)
{
  if(!index.has_value())
    return nullptr;
  if(*index >= rooms.size())
    throwPastTheList("the room", *index, rooms.size(), "rooms");
  return &rooms[*index];
}

// Any negative box index means the sector has no box.
[[nodiscard]] const Box* boxAt(const std::vector<Box>& boxes, int16_t index)
{
  if(index < 0)
    return nullptr;
  if(static_cast<std::size_t>(index) >= boxes.size())
    throwPastTheList("box", static_cast<std::size_t>(index), boxes.size(), "boxes");
  return &boxes[static_cast<std::size_t>(index)];
}
} // namespace

Sector::Sector(const loader::file::Sector& record, const std::vector<Room>& rooms, const std::vector<Box>& boxes,
  const std::vector<floordata::FloorDataValue>& floorData)
    : box{boxAt(boxes, record.boxIndex)}, floorHeight{record.floorHeight}, ceilingHeight{record.ceilingHeight},
      roomIndexBelow{roomIndex(record.roomIndexBelow)}, roomIndexAbove{roomIndex(record.roomIndexAbove)}
{
  // The room pointers come from the two indices the initialiser list has just set.
  connect(rooms);

  // word 0 of the floor data is never a sector's: index 0 means none
  if(record.floorDataIndex == 0)
    return;
  if(record.floorDataIndex >= floorData.size())
    throwPastTheList("floor data word", record.floorDataIndex, floorData.size(), "words of floor data");
  this->floorData = &floorData[record.floorDataIndex];
  // Walking the chunk sequence here makes one that runs past the floor data throw while loading,
  // not when it is later read.
  checkFloorData(floorData, this->floorData);
  // A portal chunk's room is range-checked like the room indices.
  if(const auto boundary = floordata::getBoundaryRoom(this->floorData); boundary.has_value())
  {
    if(*boundary >= rooms.size())
      throwPastTheList("a portal into room", *boundary, rooms.size(), "rooms");
    boundaryRoom = &rooms[*boundary];
  }
}

void Sector::connect(const std::vector<Room>& rooms)
{
  roomBelow = roomAt(rooms, roomIndexBelow);
  roomAbove = roomAt(rooms, roomIndexAbove);
}

void Sector::checkFloorData(
  const std::vector<floordata::FloorDataValue>& vector, const floordata::FloorDataValue* floorData)
{
  if(floorData != nullptr)
    (void)floordata::getSequenceLength(vector, static_cast<std::size_t>(floorData - vector.data()));
}
} // namespace engine::world
