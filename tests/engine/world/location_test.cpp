/*
 * Tests how a Location, a room pointer plus a position, resolves the sector under it. Resolution
 * follows floor-data portals between neighbouring rooms and the room links above and below a
 * sector, and clamps a position that lies off the grid. Each case builds a TestWorld from room
 * records whose sectors are edited before build, then checks the resolved room and sector and that
 * the position is unchanged. Further tests cover unclamped lookups with their warning, the
 * inner-sector check, moving and printing, a portal cycle that throws, and saving and loading
 * through YAML.
 */
#include "engine/world/location.h"
#include "engine/world/worldtesting.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace engine;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
constexpr uint16_t Last = 0x8000;
// Kind of the only chunk in each floor-data entry built here; the word after it is the room index
// that resolveSector continues in.
constexpr uint16_t PortalChunk = 1;

// Room 0 from x 0 to 4096 (4 x 3 sectors) and room 1 east of it from x 2048
// (4 x 3): each room's doorway sector lies in the other's inner column. Room 2 lies under
// room 0's middle (floor 0 there is open), room 3 under room 2.
TestWorld doorwayAndShafts()
{
  TestWorld world;
  // Arguments are x, z, sector counts in x and z, then floor and ceiling heights; y grows
  // downward, so room 0 spans floor 0 up to ceiling -2048 and room 4 (floor -2048, ceiling -4096)
  // sits directly above it.
  auto r0 = roomRecord(0, 0, 4, 3, 0, -2048);
  auto r1 = roomRecord(2048, 0, 4, 3, 0, -2048);
  auto r2 = roomRecord(0, 0, 4, 3, 2048, 0);
  auto r3 = roomRecord(0, 0, 4, 3, 4096, 2048);
  auto r4 = roomRecord(0, 0, 4, 3, -2048, -4096);
  // Sector (3, 1) is room 0's last column at world x 3072..4096, which is also room 1's column
  // (3072 - 2048) / 1024 = 1.
  sectorRecord(r0, 3, 1).floorDataIndex = world.addFloorData({PortalChunk | Last, 1});
  sectorRecord(r1, 0, 1).floorDataIndex = world.addFloorData({PortalChunk | Last, 0});
  // Shaft links are set on both sides of each pair and only in sector (1, 1); room 0's sector (2,
  // 1) has no link, which the last case relies on.
  sectorRecord(r0, 1, 1).roomIndexBelow = 2;
  sectorRecord(r0, 1, 1).roomIndexAbove = 4;
  sectorRecord(r2, 1, 1).roomIndexAbove = 0;
  sectorRecord(r2, 1, 1).roomIndexBelow = 3;
  sectorRecord(r3, 1, 1).roomIndexAbove = 2;
  sectorRecord(r4, 1, 1).roomIndexBelow = 0;
  world.build({r0, r1, r2, r3, r4});
  return world;
}

Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}
} // namespace

TEST(Location, ResolvesThroughPortalsAndColumns)
{
  const auto world = doorwayAndShafts();
  // Each case starts in room at position and expects resolveSector to move the location into
  // expectedRoom and return that room's sector (dx, dz).
  struct Case
  {
    const char* name;
    std::size_t room;
    Vec position;
    std::size_t expectedRoom;
    int dx;
    int dz;
  };
  // Off the grid the expected sectors avoid corners: with z outside, x is pulled into the inner
  // columns (x 100 with z -5000 gives column 1), while x alone outside takes the outer column, so
  // x 4096 hits room 0's column 3 doorway and ends in room 1's column (4096 - 2048) / 1024 = 2. In
  // y, 0 on the floor already counts as room 2, -2048 on the ceiling stays in room 0, -2049 moves
  // up to room 4, and 9000 stops at room 3, which has nothing below.
  const Case cases[] = {
    {"inside, no portal", 0, v(2560, -512, 1536), 0, 2, 1},
    {"onto the doorway sector", 0, v(3584, -512, 1536), 1, 1, 1},
    {"one unit past the room across the doorway", 0, v(4096, -512, 1536), 1, 2, 1},
    {"back again", 1, v(2560, -512, 1536), 0, 2, 1},
    // beyond the far z and x edges: last row, column count - 2, no corner
    {"beyond both edges", 0, v(9000, -512, 9000), 0, 2, 2},
    {"beyond the x edge only", 0, v(-2000, -512, 1536), 0, 0, 1},
    {"before the z edge", 0, v(100, -512, -5000), 0, 1, 0},
    {"exactly on the floor with a room below", 0, v(1536, 0, 1536), 2, 1, 1},
    {"through two rooms below", 0, v(1536, 3000, 1536), 3, 1, 1},
    {"below the lowest room", 0, v(1536, 9000, 1536), 3, 1, 1},
    {"exactly on the ceiling", 0, v(1536, -2048, 1536), 0, 1, 1},
    {"above the ceiling", 0, v(1536, -2049, 1536), 4, 1, 1},
    {"up again from the lowest room", 3, v(1536, -100, 1536), 0, 1, 1},
    {"on the floor without a room below", 0, v(2560, 0, 1536), 0, 2, 1},
  };
  for(const auto& c : cases)
  {
    // A fresh Location per case, because resolveSector rewrites location.room.
    Location location{&world.rooms[c.room], c.position};
    const auto sector = location.resolveSector();
    EXPECT_EQ(location.room.get(), &world.rooms[c.expectedRoom]) << c.name;
    EXPECT_EQ(sector.get(), &world.sector(c.expectedRoom, c.dx, c.dz)) << c.name;
    // The position must come back unchanged in every case, even when it lies beyond every room.
    EXPECT_EQ(location.position, c.position) << c.name;
  }
}

TEST(Location, CurrentSectorAndInnerSectors)
{
  TestWorld world;
  world.build({roomRecord(1024, 1024, 3, 3)});
  const auto at = [&](int32_t x, int32_t z)
  {
    return Location{&world.rooms[0], v(x, 0, z)};
  };

  // -500 relative to the room is column 0 (truncation), unclamped lookups fail outside
  EXPECT_EQ(at(524, 1024).getCurrentSector(), &world.sector(0, 0, 0));
  {
    testsupport::LogCapture log;
    // -100 is 1124 before the room's x origin; -1124 / 1024 truncates to -1, so the unclamped
    // lookup returns null and logs a single warning with the coordinates and the 3/3 grid size.
    EXPECT_EQ(at(-100, 1024).getCurrentSector(), nullptr);
    EXPECT_EQ(log.messages(boost::log::trivial::warning),
      std::vector<std::string>{"Sector coordinates -1/0 out of bounds 3/3 for room Room:0"});
  }

  // Probes each sector's centre, e.g. dx 1, dz 1 at (2560, 2560); only the middle sector of the 3
  // x 3 grid counts as inside.
  for(int dx = 0; dx < 3; ++dx)
    for(int dz = 0; dz < 3; ++dz)
      EXPECT_EQ(at(1024 + dx * 1024 + 512, 1024 + dz * 1024 + 512).isInsideRoom(), dx == 1 && dz == 1)
        << dx << "/" << dz;

  // moved adds the three offsets to the position and keeps the room as it is.
  const auto moved = at(1536, 1536).moved(100_len, -200_len, 300_len);
  EXPECT_EQ(moved.position, v(1636, -200, 1836));
  EXPECT_EQ(moved.room.get(), &world.rooms[0]);

  // Printed as the room name followed by the coordinates, each with the u suffix.
  std::ostringstream text;
  text << at(1536, 2048);
  EXPECT_EQ(text.str(), "[Room:0 (1536u, 0u, 2048u)]");
}

TEST(Location, PortalCyclesAreReported)
{
  TestWorld world;
  auto r0 = roomRecord(0, 0, 3, 3);
  auto r1 = roomRecord(0, 0, 3, 3);
  // Both rooms occupy the same place and their sectors (1, 1) lead into each other, so the portal
  // walk never ends; resolveSector is expected to throw runtime_error.
  sectorRecord(r0, 1, 1).floorDataIndex = world.addFloorData({PortalChunk | Last, 1});
  sectorRecord(r1, 1, 1).floorDataIndex = world.addFloorData({PortalChunk | Last, 0});
  world.build({r0, r1});
  Location location{&world.rooms[0], v(1536, -512, 1536)};
  EXPECT_THROW((void)location.resolveSector(), std::runtime_error);
}

TEST(Location, Savegame)
{
  const auto world = doorwayAndShafts();
  // z -1536 lies outside room 2's grid; the round trip still has to keep it.
  const Location location{&world.rooms[2], v(1536, 1000, -1536)};
  const auto yaml = saveYaml(world, location);
  EXPECT_EQ(yaml, "doc:\n  room: !<element> 2\n  position:\n    x: !<u> 1536\n    y: !<u> 1000\n    z: !<u> -1536\n");

  // Starts in room 0 at the default position, so the checks show that loadYaml overwrote both.
  Location loaded{&world.rooms[0], {}};
  loadYaml(world, yaml, loaded);
  EXPECT_EQ(loaded.room.get(), &world.rooms[2]);
  EXPECT_EQ(loaded.position, location.position);

  // create builds a new Location from a deserializer over the doc node, with the world as context
  // for the room index.
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  const serialization::Deserializer<const TestWorld> ser{doc.root().find_child("doc"), &world};
  const auto created = Location::create(ser);
  EXPECT_EQ(created.room.get(), &world.rooms[2]);
  EXPECT_EQ(created.position, location.position);

  auto badIndex = yaml;
  // Index 5 is past the five rooms, so loading fails in the room vector lookup.
  badIndex.replace(badIndex.find("element> 2"), 10, "element> 5");
  EXPECT_EQ(failureOf([&] { loadYaml(world, badIndex, loaded); }), "invalid vector subscript");
  auto nullRoom = yaml;
  // Replaces the tagged index with a null; loadYaml throws, and create throws a
  // serialization::Exception whose key path is room.
  nullRoom.replace(nullRoom.find("!<element> 2"), 12, "!!null ~");
  testsupport::LogCapture log;
  EXPECT_ANY_THROW(loadYaml(world, nullRoom, loaded));
  const auto nullDoc = serialization::YAMLDocument<true>::fromText(nullRoom);
  try
  {
    (void)Location::create(serialization::Deserializer<const TestWorld>{nullDoc.root().find_child("doc"), &world});
    ADD_FAILURE() << "created";
  }
  catch(const serialization::Exception& e)
  {
    EXPECT_STREQ(e.what(), "expected a room, but got the null value");
    EXPECT_EQ(e.keyPath(), "room");
  }
  // Cutting the text before the position key leaves only the room, which loading reports as a
  // missing node.
  auto noPosition = yaml.substr(0, yaml.find("  position"));
  EXPECT_EQ(failureOf([&] { loadYaml(world, noPosition, loaded); }), "Node position not defined");
}
