#include "sector.h"

#include "box.h"
#include "core/elementat.h"
#include "loader/file/datatypes.h"
#include "room.h"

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

[[nodiscard]] const Room* roomAt(const std::vector<Room>& rooms, const std::optional<std::size_t>& index)
{
  return index.has_value() ? &core::elementAt(rooms, *index) : nullptr;
}
} // namespace

Sector::Sector(const loader::file::Sector& record, const std::vector<Room>& rooms, const std::vector<Box>& boxes,
  const std::vector<floordata::FloorDataValue>& floorData)
    : box{record.boxIndex < 0 ? nullptr : &core::elementAt(boxes, static_cast<std::size_t>(record.boxIndex))},
      floorHeight{record.floorHeight}, ceilingHeight{record.ceilingHeight},
      roomIndexBelow{roomIndex(record.roomIndexBelow)}, roomIndexAbove{roomIndex(record.roomIndexAbove)}
{
  connect(rooms);

  // word 0 of the floor data is never a sector's: index 0 means none
  if(record.floorDataIndex == 0)
    return;
  this->floorData = &core::elementAt(floorData, record.floorDataIndex);
  checkFloorData(floorData, this->floorData);
  if(const auto boundary = floordata::getBoundaryRoom(this->floorData); boundary.has_value())
    boundaryRoom = &core::elementAt(rooms, *boundary);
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
