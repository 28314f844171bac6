/*
 * Builds the world's rooms from level records and answers queries about them. buildRooms first
 * creates every Room. It then fills sectors, lights, portals and alternates with pointers into the
 * finished vector, connects the sectors and checks that every vertical link lands on sectors.
 * Sector lookups go through a column-major grid. Light collection walks portals breadth-first to a
 * given depth and uploads the lights into a GL buffer. The free functions find water surfaces
 * along sector columns, map const sectors and boxes back to their mutable elements, and adjust a
 * sector's floor when a block moves.
 */
#include "room.h"

#include "box.h"
#include "core/elementat.h"
#include "core/logging.h"
#include "engine/world/heightqueries.h"
#include "engine/world/levelrecords.h"
#include "engine/world/location.h"
#include "loader/file/datatypes.h"
#include "render/scene/node.h"

#include <boost/throw_exception.hpp>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace engine::world
{
using namespace core::literals;

namespace
{
// Sentinel floor height that patchHeightsForBlock compares against and writes.
constexpr core::Length InvalidHeight{-32512};

// Whether the room's grid holds every point of the column of the sector at (column, row) of another room: its
// first and last point on each axis (the grid lookup is monotonic along each axis).
[[nodiscard]] bool coversSector(const Room& room, const Room& other, int column, int row)
{
  // Done in int64_t so that a sector origin far from zero cannot overflow before the range check
  // below.
  const auto first = [](core::Length origin, int index)
  { return int64_t{origin.get()} + int64_t{index} * core::SectorSize.get(); };
  const auto x0 = first(other.position.x, column);
  const auto z0 = first(other.position.z, row);
  const auto x1 = x0 + core::SectorSize.get() - 1;
  const auto z1 = z0 + core::SectorSize.get() - 1;
  const auto representable = [](int64_t v)
  { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); };
  // A corner outside int32 cannot be looked up, so such a sector counts as not covered and
  // checkColumns reports it.
  if(!representable(x0) || !representable(x1) || !representable(z0) || !representable(z1))
    return false;
  const auto at = [](int64_t x, int64_t z)
  {
    return core::GenericVec<core::Length>{
      core::Length{static_cast<int32_t>(x)}, 0_len, core::Length{static_cast<int32_t>(z)}};
  };
  return room.getSectorByAbsolutePosition(at(x0, z0)) != nullptr
         && room.getSectorByAbsolutePosition(at(x1, z1)) != nullptr;
}

// The rooms above and below a sector, and their alternates that take their places when the rooms are swapped, hold
// its whole column: every walk up or down a column finds a sector in each room it enters.
void checkColumns(const std::vector<Room>& rooms)
{
  for(const auto& room : rooms)
  {
    for(int column = 0; column < room.sectorCountX; ++column)
    {
      for(int row = 0; row < room.sectorCountZ; ++row)
      {
        // Never null here: column and row stay inside the room's own grid.
        const auto* sector = room.getSectorByIndex(column, row);
        for(const auto& [next, direction] :
          {std::pair{sector->roomBelow, "down"}, std::pair{sector->roomAbove, "up"}})
        {
          if(next == nullptr)
            continue;
          // Both the linked room and its alternate are tested, because either may be in place when
          // a walk happens.
          for(const auto* target : {next, next->alternateRoom})
          {
            if(target == nullptr || coversSector(*target, room, column, row))
              continue;
            BOOST_THROW_EXCEPTION(std::runtime_error{
              "sector (" + std::to_string(column) + ", " + std::to_string(row) + ") of room "
              + std::to_string(room.physicalId) + " leads " + direction + " into room "
              + std::to_string(next->physicalId) + ", but room " + std::to_string(target->physicalId)
              + " has no sectors under the whole of it"});
          }
        }
      }
    }
  }
}

[[nodiscard]] const Sector& sectorAt(const Room& room, const core::GenericVec<core::Length>& position)
{
  // Used for column walks that buildRooms has already checked; a miss still logs
  // getSectorByIndex's warning, and then the assertion fails.
  const auto sector = room.getSectorByAbsolutePosition(position);
  gsl_Assert(sector != nullptr);
  return *sector;
}
} // namespace

// The water flag is bit 0 of the record's flags; sectors, lights, portals and the alternate room
// are filled in later by buildRooms.
Room::Room(std::size_t physicalId, const loader::file::Room& record)
    : physicalId{physicalId}, isWaterRoom{(record.flags & 1u) != 0}, position{record.position},
      sectorCountZ{record.sectorCountZ}, sectorCountX{record.sectorCountX}, ambientShade{record.ambientIntensity1}
{
}

std::string Room::getName() const
{
  return "Room:" + std::to_string(physicalId);
}

const Sector* Room::getSectorByIndex(int dx, int dz) const
{
  if(dx < 0 || dx >= sectorCountX || dz < 0 || dz >= sectorCountZ)
  {
    BOOST_LOG_TRIVIAL(warning) << "Sector coordinates " << dx << "/" << dz << " out of bounds " << sectorCountX << "/"
                               << sectorCountZ << " for room " << getName();
    return nullptr;
  }
  // Column-major: every sector of column dx comes before those of column dx + 1. With sectorCountZ
  // 4, (dx 2, dz 1) is element 1 + 2 * 4 = 9.
  return &sectors[static_cast<std::size_t>(dz + dx * sectorCountZ)];
}

const Sector* Room::getSectorByAbsolutePosition(const core::GenericVec<core::Length>& worldPosition) const
{
  return getSectorByIndex(
    (worldPosition.x - position.x) / core::SectorSize, (worldPosition.z - position.z) / core::SectorSize);
}

std::vector<const Room*> Room::collectLightRooms(std::size_t depth) const
{
  // A room without lights of its own returns nothing, even when rooms seen through its portals
  // have lights.
  if(lights.empty())
    return {};

  // rooms live in one vector, so their addresses order them as the vector does
  std::set<const Room*> rooms{this};
  // Each pass adds every room one portal further out, so depth 0 gives only this room and depth 2
  // reaches rooms two portals away; the set drops rooms reached twice.
  for(std::size_t i = 0; i < depth; ++i)
  {
    std::set<const Room*> next;
    for(const Room* room : rooms)
    {
      next.emplace(room);
      for(const auto& portal : room->portals)
        next.emplace(portal.adjoiningRoom.get());
    }
    rooms = std::move(next);
  }
  return {rooms.begin(), rooms.end()};
}

void Room::collectShaderLights(std::size_t depth)
{
  bufferLights.clear();
  if(lights.empty())
  {
    // A room without lights still gets a buffer, an empty one; an existing empty buffer is kept
    // rather than recreated.
    if(lightsBuffer == nullptr || lightsBuffer->size() != 0)
      lightsBuffer = std::make_shared<LightsBuffer>("lights-buffer", gl::api::BufferUsage::StaticDraw, 0);
    return;
  }

  for(const Room* room : collectLightRooms(depth))
  {
    for(const auto& light : room->lights)
    {
      // Lights with zero or negative intensity are skipped. Intensity is scaled by 1/4096, so 2048
      // gives 0.5 in every colour channel.
      if(light.intensity <= 0)
        continue;
      const auto intensity = static_cast<float>(light.intensity) / 4096.0f;
      ShaderLight& shaderLight = bufferLights.emplace_back();
      shaderLight.position = glm::vec4{light.position.toRenderSystem(), 0.0f};
      shaderLight.color = glm::vec4{intensity};
      shaderLight.fadeDistance = light.fadeDistance.get<float>();
    }
  }
  lightsBuffer = std::make_shared<LightsBuffer>(
    "lights-buffer", gl::api::BufferUsage::StaticDraw, std::span<const ShaderLight>{bufferLights});
}

void Room::resetScenery()
{
  gsl_Expects(node != nullptr);
  render::scene::removeAllChildren(gsl_lite::make_not_null(node));
  for(const auto& child : sceneryNodes)
    render::scene::setParent(gsl_lite::make_not_null(child), node);
}

std::vector<Room> buildRooms(const std::vector<loader::file::Room>& records, const std::vector<Box>& boxes,
  const std::vector<floordata::FloorDataValue>& floorData)
{
  // sectors and portals point into the finished vector
  std::vector<Room> rooms;
  // Reserving the full count before any emplace keeps the vector from reallocating, and the
  // pointers taken in the second loop rely on that.
  rooms.reserve(records.size());
  for(std::size_t i = 0; i < records.size(); ++i)
    rooms.emplace_back(i, records[i]);

  for(std::size_t i = 0; i < records.size(); ++i)
  {
    const auto& record = records[i];
    auto& room = rooms[i];
    // Both counts are widened to size_t before multiplying, so the product cannot overflow; a 3 x
    // 4 grid needs exactly 12 sectors.
    if(record.sectors.size() !=
       static_cast<std::size_t>(room.sectorCountX) * static_cast<std::size_t>(room.sectorCountZ))
      BOOST_THROW_EXCEPTION(std::runtime_error{
        "room " + std::to_string(i) + " has " + std::to_string(record.sectors.size()) + " sectors for a grid of " +
        std::to_string(room.sectorCountX) + " x " + std::to_string(room.sectorCountZ)});
    room.sectors.reserve(record.sectors.size());
    for(const auto& sector : record.sectors)
      room.sectors.emplace_back(sector, rooms, boxes, floorData);

    room.lights.reserve(record.lights.size());
    for(const auto& light : record.lights)
      room.lights.push_back({light.position, light.intensity1, core::Length{light.fade1}});

    room.portals.reserve(record.portals.size());
    for(std::size_t p = 0; p < record.portals.size(); ++p)
    {
      const auto& portal = record.portals[p];
      if(Portal::hasZeroNormal(portal))
      {
        // it has no side to face and no mesh to draw
        BOOST_LOG_TRIVIAL(warning) << "Portal " << p << " of " << room.getName() << " has no normal, left out";
        continue;
      }
      // Checked here so the error names the room and portal; the Portal constructor's own lookup
      // would only throw std::out_of_range.
      if(portal.adjoiningRoom >= rooms.size())
        BOOST_THROW_EXCEPTION(std::runtime_error{"portal " + std::to_string(p) + " of room " + std::to_string(i) +
                                                 " leads into room " + std::to_string(portal.adjoiningRoom) +
                                                 ", past the " + std::to_string(rooms.size()) + " rooms"});
      room.portals.emplace_back(portal, rooms);
    }

    // A negative alternate room index means there is none.
    if(record.alternateRoom >= 0)
    {
      if(static_cast<std::size_t>(record.alternateRoom) >= rooms.size())
        BOOST_THROW_EXCEPTION(std::runtime_error{"room " + std::to_string(i) + " has the alternate room " +
                                                 std::to_string(record.alternateRoom) + ", past the " +
                                                 std::to_string(rooms.size()) + " rooms"});
      room.alternateRoom = &rooms[static_cast<std::size_t>(record.alternateRoom)];
    }
  }

  for(auto& room : rooms)
    for(auto& sector : room.sectors)
      sector.connect(rooms);
  checkColumns(rooms);
  return rooms;
}

std::optional<core::Length> getWaterSurfaceHeight(const Location& location)
{
  const auto& position = location.position;
  const Sector* sector = location.room->getSectorByAbsolutePosition(position);
  gsl_Assert(sector != nullptr);

  // In water, the surface is the ceiling of the topmost water room stacked directly above. Out of
  // water, it is the floor of the first sector whose room below is water, found by walking down.
  if(location.room->isWaterRoom)
  {
    for(int hops = 0; sector->roomAbove != nullptr && sector->roomAbove->isWaterRoom; ++hops)
    {
      detail::checkColumnHops(hops, *sector->roomAbove);
      sector = &sectorAt(*sector->roomAbove, position);
    }
    return sector->ceilingHeight;
  }

  for(int hops = 0; sector->roomBelow != nullptr; ++hops)
  {
    detail::checkColumnHops(hops, *sector->roomBelow);
    if(sector->roomBelow->isWaterRoom)
      return sector->floorHeight;
    sector = &sectorAt(*sector->roomBelow, position);
  }
  // No water room below: there is no surface.
  return std::nullopt;
}

Sector& findOwnSector(std::vector<Room>& rooms, const Sector& sector)
{
  for(auto& room : rooms)
  {
    auto& sectors = room.sectors;
    // std::less orders pointers into unrelated arrays as well
    if(!sectors.empty() && !std::less<>{}(&sector, sectors.data())
       && std::less<>{}(&sector, sectors.data() + sectors.size()))
      return sectors[static_cast<std::size_t>(&sector - sectors.data())];
  }
  core::throwInvalidSubscript();
}

Box& findOwnBox(std::vector<Box>& boxes, const Box& box)
{
  if(boxes.empty() || std::less<>{}(&box, boxes.data()) || !std::less<>{}(&box, boxes.data() + boxes.size()))
    core::throwInvalidSubscript();
  // The pointer difference gives the index: a box two elements past data() returns boxes[2].
  return boxes[static_cast<std::size_t>(&box - boxes.data())];
}

void patchHeightsForBlock(LevelRecords& records, const Location& blockLocation, const core::Length& height)
{
  auto location = blockLocation;
  auto& sector = records.getMutableSector(*location.resolveSector());

  // Moving the location vertically by height minus one sector size names the sector whose ceiling
  // bounds this floor.
  auto above = location.moved(0_len, height - core::SectorSize, 0_len);
  const auto& aboveSector = *above.resolveSector();

  // A sector with the invalid height gets a floor measured from the ceiling above. Otherwise the
  // floor moves by height, and a floor that lands exactly on that ceiling is set back to the
  // invalid marker.
  if(sector.floorHeight == InvalidHeight)
  {
    sector.floorHeight = aboveSector.ceilingHeight + height;
  }
  else
  {
    sector.floorHeight += height;
    if(sector.floorHeight == aboveSector.ceilingHeight)
      sector.floorHeight = InvalidHeight;
  }

  // Only blockable boxes change: a negative height marks the box blocked, and zero or a positive
  // height clears it.
  if(sector.box != nullptr && sector.box->blockable)
    records.getMutableBox(*sector.box).blocked = height < 0_len;
}
} // namespace engine::world
