/*
 * Checks that a Sector built from a level's sector record turns its box, room-below, room-above
 * and floor-data indices into pointers into the world's vectors, and finds a boundary room by
 * walking floor-data words. Each test starts from threeRooms, appends floor-data runs with
 * addFloorData, and uses the returned index as the record's floorDataIndex. Out-of-range indices,
 * portals to missing rooms and runs with no marked last word must throw with the exact messages
 * compared here. The savegame tests write sectors to YAML, read them back, and expect the pointers
 * to be rebuilt from the saved indices.
 */
#include "engine/world/sector.h"
#include "worldtesting.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace engine::world;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
// Bit set on the floor-data word that ends a run; the walk reads nothing after the entry it marks,
// so {2 | Last, 0, 1 | Last, 2} never reaches its portal.
constexpr uint16_t Last = 0x8000;

// Three rooms (boxes 0 and 1) to point at.
TestWorld threeRooms()
{
  TestWorld world;
  world.boxes.resize(2);
  world.build({roomRecord(0, 0, 3, 3), roomRecord(3072, 0, 3, 3), roomRecord(0, 3072, 3, 3)});
  return world;
}
} // namespace

TEST(Sector, BuiltFromItsRecord)
{
  auto world = threeRooms();
  // A portal entry is the marked word 1 followed by the room word, here room 2.
  const auto portal = world.addFloorData({1 | Last, 2});
  // The case expects the walk to step over each slant's one argument word to find the portal into
  // room 1.
  const auto slantsThenPortal = world.addFloorData({2, 0x0101, 3, 0x0202, 1 | Last, 1});
  const auto slantMarkedLast = world.addFloorData({2 | Last, 0, 1 | Last, 2});
  // The case expects no boundary room: the unmarked word 5 ahead of the portal keeps the walk from
  // reaching it.
  const auto portalAfterDeath = world.addFloorData({5, 1 | Last, 2});

  struct Case
  {
    const char* name;
    loader::file::Sector record;
    const Box* box;
    std::optional<std::size_t> below;
    std::optional<std::size_t> above;
    const Room* boundaryRoom;
  };
  // Every record carries the same heights so the loop can check they are copied unchanged; only
  // the four indices vary between cases.
  const auto record = [](uint16_t floorData, int16_t box, uint8_t below, uint8_t above)
  {
    loader::file::Sector s;
    s.floorDataIndex = floorData;
    s.boxIndex = box;
    s.roomIndexBelow = below;
    s.roomIndexAbove = above;
    s.floorHeight = 512_len;
    s.ceilingHeight = -1536_len;
    return s;
  };
  // The cases rely on box -1, room 255 and floor-data index 0 each meaning none, which gives a
  // null pointer or an empty optional.
  const Case cases[] = {
    {"nothing", record(0, -1, 255, 255), nullptr, std::nullopt, std::nullopt, nullptr},
    {"box, rooms below and above", record(0, 1, 2, 0), &world.boxes[1], 2, 0, nullptr},
    {"portal", record(portal, 0, 255, 255), &world.boxes[0], std::nullopt, std::nullopt, &world.rooms[2]},
    {"floor slant, ceiling slant, portal", record(slantsThenPortal, -1, 255, 1), nullptr, std::nullopt, 1,
      &world.rooms[1]},
    {"floor slant marked last", record(slantMarkedLast, -1, 255, 255), nullptr, std::nullopt, std::nullopt, nullptr},
    {"portal after death", record(portalAfterDeath, -1, 255, 255), nullptr, std::nullopt, std::nullopt, nullptr},
  };
  for(const auto& c : cases)
  {
    const Sector sector{c.record, world.rooms, world.boxes, world.floorData};
    EXPECT_EQ(sector.box, c.box) << c.name;
    EXPECT_EQ(sector.roomIndexBelow, c.below) << c.name;
    EXPECT_EQ(sector.roomIndexAbove, c.above) << c.name;
    // Each pointer must address the element its index names, e.g. roomIndexBelow 2 gives
    // &world.rooms[2], and be null when the index is empty.
    EXPECT_EQ(sector.roomBelow, c.below.has_value() ? &world.rooms[*c.below] : nullptr) << c.name;
    EXPECT_EQ(sector.roomAbove, c.above.has_value() ? &world.rooms[*c.above] : nullptr) << c.name;
    EXPECT_EQ(sector.boundaryRoom, c.boundaryRoom) << c.name;
    EXPECT_EQ(sector.floorData, c.record.floorDataIndex == 0 ? nullptr : &world.floorData[c.record.floorDataIndex])
      << c.name;
    EXPECT_EQ(sector.floorHeight, 512_len) << c.name;
    EXPECT_EQ(sector.ceilingHeight, -1536_len) << c.name;
  }
}

TEST(Sector, IndicesOutsideTheirVectorsAreRejected)
{
  auto world = threeRooms();
  const auto portalToNowhere = world.addFloorData({1 | Last, 3});
  const auto unterminated = world.addFloorData({2, 0x0101});

  const auto failure = [&](int16_t box, uint8_t below, uint8_t above, uint16_t floorData)
  {
    loader::file::Sector s;
    s.boxIndex = box;
    s.roomIndexBelow = below;
    s.roomIndexAbove = above;
    s.floorDataIndex = floorData;
    return failureOf([&] { const Sector sector{s, world.rooms, world.boxes, world.floorData}; });
  };
  // Taken after both addFloorData calls, because each grows floorData and the message quotes the
  // final size.
  const auto words = std::to_string(world.floorData.size());
  EXPECT_EQ(failure(2, 255, 255, 0), "a sector names box 2, past the 2 boxes");
  EXPECT_EQ(failure(-1, 3, 255, 0), "a sector names the room 3, past the 3 rooms");
  // 255 is the none value, but 254 is still checked against the room count.
  EXPECT_EQ(failure(-1, 255, 254, 0), "a sector names the room 254, past the 3 rooms");
  EXPECT_EQ(
    failure(-1, 255, 255, 100), "a sector names floor data word 100, past the " + words + " words of floor data");
  // The portal's room word is range-checked as well, not only the record's own indices.
  EXPECT_EQ(failure(-1, 255, 255, portalToNowhere), "a sector names a portal into room 3, past the 3 rooms");
  // {2, 0x0101} has no word with the Last bit, so the walk reaches the end of floorData and throws
  // instead of reading past it.
  EXPECT_EQ(failure(-1, 255, 255, unterminated), "Floor data starting at word " + std::to_string(unterminated) +
                                                   " runs past the end of the floor data (" +
                                                   std::to_string(world.floorData.size()) + " words)");
}

TEST(Sector, SavegameRoundTrip)
{
  auto world = threeRooms();
  const auto portal = world.addFloorData({1 | Last, 2});
  loader::file::Sector record;
  record.floorDataIndex = portal;
  record.boxIndex = 1;
  record.roomIndexBelow = 2;
  record.floorHeight = 512_len;
  record.ceilingHeight = -1536_len;
  // The second sector is default-constructed, which gives the all-null entry in the expected YAML
  // apart from the floor height set next.
  std::vector<Sector> sectors{Sector{record, world.rooms, world.boxes, world.floorData}, Sector{}};
  sectors[1].floorHeight = -32512_len;

  // Pointers are written as element indices into the world's vectors, while the room indices are
  // written as plain numbers beside them.
  const auto yaml = saveYaml(world, serialization::SerializingFrozenVector{sectors});
  EXPECT_EQ(yaml, "doc:\n"
                  "  - box: !<element> 1\n"
                  "    floorHeight: !<u> 512\n"
                  "    ceilingHeight: !<u> -1536\n"
                  "    roomIndexBelow: 2\n"
                  "    roomIndexAbove: !!null ~\n"
                  "    boundaryRoom: !<element> 2\n"
                  "    floorData: !<element> " +
                    std::to_string(portal) +
                    "\n"
                    "  - box: !!null ~\n"
                    "    floorHeight: !<u> -32512\n"
                    "    ceilingHeight: !<u> 0\n"
                    "    roomIndexBelow: !!null ~\n"
                    "    roomIndexAbove: !!null ~\n"
                    "    boundaryRoom: !!null ~\n"
                    "    floorData: !!null ~\n");

  std::vector<Sector> loaded(2);
  loadYaml(world, yaml, serialization::DeserializingFrozenVector{loaded});
  // Every pointer must come back equal, so loading has to rebuild box, boundaryRoom, floorData and
  // the room pointers from the saved indices.
  for(std::size_t i = 0; i < 2; ++i)
  {
    EXPECT_EQ(loaded[i].floorData, sectors[i].floorData) << i;
    EXPECT_EQ(loaded[i].boundaryRoom, sectors[i].boundaryRoom) << i;
    EXPECT_EQ(loaded[i].box, sectors[i].box) << i;
    EXPECT_EQ(loaded[i].roomBelow, sectors[i].roomBelow) << i;
    EXPECT_EQ(loaded[i].roomAbove, sectors[i].roomAbove) << i;
    EXPECT_EQ(loaded[i].floorHeight, sectors[i].floorHeight) << i;
    EXPECT_EQ(loaded[i].ceilingHeight, sectors[i].ceilingHeight) << i;
    EXPECT_EQ(loaded[i].roomIndexBelow, sectors[i].roomIndexBelow) << i;
    EXPECT_EQ(loaded[i].roomIndexAbove, sectors[i].roomIndexAbove) << i;
  }
}

TEST(Sector, SavedRoomIndicesWinOverTheLevel)
{
  auto world = threeRooms();
  Sector sector;
  sector.roomIndexBelow = 0;
  // connect points roomBelow at room 0; the load must then replace both indices and pointers, so
  // the saved 1 and 2 win.
  sector.connect(world.rooms);
  loadYaml(world,
    "doc:\n  box: !!null ~\n  floorHeight: !<u> 0\n  ceilingHeight: !<u> 0\n  roomIndexBelow: 1\n"
    "  roomIndexAbove: 2\n  boundaryRoom: !!null ~\n  floorData: !!null ~\n",
    sector);
  EXPECT_EQ(sector.roomBelow, &world.rooms[1]);
  EXPECT_EQ(sector.roomAbove, &world.rooms[2]);
}

TEST(Sector, BadSavegamesAreRejected)
{
  auto world = threeRooms();
  const auto portal = world.addFloorData({1 | Last, 2});
  const std::string valid = "doc:\n  box: !!null ~\n  floorHeight: !<u> 0\n  ceilingHeight: !<u> 0\n"
                            "  roomIndexBelow: !!null ~\n  roomIndexAbove: !!null ~\n  boundaryRoom: !!null ~\n"
                            "  floorData: !<element> " +
                            std::to_string(portal) + "\n";
  Sector sector;
  // The unedited text must load, so each failure below comes from its one replacement alone.
  EXPECT_EQ(failureOf([&] { loadYaml(world, valid, sector); }), "<no error>");

  // Each call edits a fresh copy of valid; in the last case portal + 1 lands on the room word 2,
  // the final word of floorData, which has no Last bit, so the run from there has no end.
  const auto replaced = [&](const std::string& from, const std::string& to)
  {
    auto text = valid;
    text.replace(text.find(from), from.size(), to);
    return failureOf([&] { loadYaml(world, text, sector); });
  };
  EXPECT_EQ(replaced("  box: !!null ~\n", ""), "Node box not defined");
  // An element index past its vector fails in the lookup itself, with this message rather than a
  // sector message.
  EXPECT_EQ(replaced("box: !!null ~", "box: !<element> 2"), "invalid vector subscript");
  // The saved room index is checked in the same words as the constructor uses.
  EXPECT_EQ(replaced("roomIndexBelow: !!null ~", "roomIndexBelow: 3"), "a sector names the room 3, past the 3 rooms");
  EXPECT_EQ(replaced("boundaryRoom: !!null ~", "boundaryRoom: !<element> 3"), "invalid vector subscript");
  // a floor-data index whose words run past the end would be walked blindly later
  EXPECT_EQ(
    replaced("floorData: !<element> " + std::to_string(portal), "floorData: !<element> " + std::to_string(portal + 1)),
    "Floor data starting at word " + std::to_string(portal + 1) + " runs past the end of the floor data (" +
      std::to_string(world.floorData.size()) + " words)");
}
