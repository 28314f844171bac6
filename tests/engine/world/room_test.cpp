/*
 * Tests Room: grid lookups by index and by absolute position with their out-of-bounds warnings,
 * and rooms built from loader records with the water flag, lights, portals, the alternate room and
 * sector count checks. Further tests read a sample level written to a temp dir back through the
 * level loader, and find the water surface height by walking the rooms linked above and below.
 * They also apply the floor patch for a block through a LevelRecords implementation over the test
 * world, and round-trip a room through the savegame. Most worlds come from TestWorld built from
 * room records, often through stack, which links rooms vertically.
 */
#include "engine/world/levelrecords.h"
#include "engine/world/location.h"
#include "engine/world/room.h"
#include "loader/file/level/level.h"
#include "support/levelfile/level.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "worldtesting.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine::world;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
// Room flag bit that build turns into isWaterRoom.
constexpr uint16_t Water = 1;

// Rooms 0..n-1 stacked at one place, room 0 at the bottom, each 1024 high:
// room i spans floor -1024 * i to ceiling -1024 * (i + 1).
TestWorld stack(const std::vector<uint16_t>& flags)
{
  std::vector<loader::file::Room> records;
  for(std::size_t i = 0; i < flags.size(); ++i)
  {
    const auto floor = -1024 * static_cast<int32_t>(i);
    auto r = roomRecord(0, 0, 3, 3, floor, floor - 1024, flags[i]);
    for(auto& s : r.sectors)
    {
      // 255 is written at the bottom and top, where the stack has no neighbour.
      s.roomIndexBelow = i == 0 ? 255 : static_cast<uint8_t>(i - 1);
      s.roomIndexAbove = i + 1 == flags.size() ? 255 : static_cast<uint8_t>(i + 1);
    }
    records.push_back(r);
  }
  TestWorld world;
  world.build(records);
  return world;
}

// x and z 1536 is the middle of column and row 1, so every lookup uses sector (1, 1).
engine::Location at(const TestWorld& world, std::size_t room, int32_t y)
{
  return engine::Location{&world.rooms[room], {1536_len, core::Length{y}, 1536_len}};
}
} // namespace

TEST(Room, SectorLookupsStayOnTheGrid)
{
  // Room 7 at x -3072, z 2048 with 3 x 4 sectors; the sectors are resized to 12 so the index
  // lookups have storage.
  Room room{7, roomRecord(-3072, 2048, 3, 4)};
  room.sectors.resize(12);
  EXPECT_EQ(room.getName(), "Room:7");

  struct Case
  {
    int dx;
    int dz;
    std::optional<std::size_t> sector;
    const char* warning;
  };
  const Case cases[] = {
    {0, 0, 0, nullptr},
    {2, 3, 11, nullptr},
    {1, 2, 6, nullptr},
    {3, 0, std::nullopt, "Sector coordinates 3/0 out of bounds 3/4 for room Room:7"},
    {0, -1, std::nullopt, "Sector coordinates 0/-1 out of bounds 3/4 for room Room:7"},
    {-1, 2, std::nullopt, "Sector coordinates -1/2 out of bounds 3/4 for room Room:7"},
    {2, 4, std::nullopt, "Sector coordinates 2/4 out of bounds 3/4 for room Room:7"},
  };
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    // The index is dx * 4 + dz: (2, 3) gives 11 and (1, 2) gives 6, while anything off the 3 x 4
    // grid gives null and exactly one warning.
    EXPECT_EQ(room.getSectorByIndex(c.dx, c.dz), c.sector.has_value() ? &room.sectors[*c.sector] : nullptr)
      << c.dx << "/" << c.dz;
    const auto warnings = log.messages(boost::log::trivial::warning);
    if(c.warning == nullptr)
      EXPECT_TRUE(warnings.empty());
    else
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
  }

  // divisions truncate toward zero: up to 1023 units before the origin is column 0
  EXPECT_EQ(room.getSectorByAbsolutePosition({-3072_len - 500_len, 0_len, 2048_len}), &room.sectors[0]);
  // Relative (2047, 3072) truncates to column 1 and row 3, index 1 * 4 + 3 = 7.
  EXPECT_EQ(room.getSectorByAbsolutePosition({-3072_len + 2047_len, 0_len, 2048_len + 3072_len}), &room.sectors[7]);
  testsupport::LogCapture log;
  // Relative x -1024 divides to -1, so the lookup returns null; the capture takes its warning.
  EXPECT_EQ(room.getSectorByAbsolutePosition({-3072_len - 1024_len, 0_len, 2048_len}), nullptr);
}

TEST(Room, BuiltFromRecords)
{
  auto water = roomRecord(0, 0, 3, 3, 0, -2048, Water);
  // Read into ambientShade, as the checks below expect.
  water.ambientIntensity1 = 4096;
  water.alternateRoom = 1;
  loader::file::Light light;
  light.position = {100_len, -200_len, 300_len};
  light.intensity1 = 4096;
  light.fade1 = 8192;
  water.lights = {light};
  loader::file::Portal portal;
  portal.adjoiningRoom = 1;
  // A nonzero normal keeps the portal; one without a normal would be left out.
  portal.normal = {1, 0, 0};
  water.portals = {portal};
  const auto dry = roomRecord(3072, 0, 4, 2);

  TestWorld world;
  world.build({water, dry});
  ASSERT_EQ(world.rooms.size(), 2u);
  const auto& r0 = world.rooms[0];
  const auto& r1 = world.rooms[1];
  EXPECT_EQ(r0.physicalId, 0u);
  EXPECT_EQ(r1.physicalId, 1u);
  EXPECT_TRUE(r0.isWaterRoom);
  EXPECT_FALSE(r1.isWaterRoom);
  EXPECT_EQ(r1.position, (Vec{3072_len, 0_len, 0_len}));
  EXPECT_EQ(r1.sectorCountX, 4);
  EXPECT_EQ(r1.sectorCountZ, 2);
  EXPECT_EQ(r1.sectors.size(), 8u);
  EXPECT_EQ(r0.ambientShade, 4096);
  ASSERT_EQ(r0.lights.size(), 1u);
  EXPECT_EQ(r0.lights[0].position, light.position);
  EXPECT_EQ(r0.lights[0].intensity, 4096);
  EXPECT_EQ(r0.lights[0].fadeDistance, 8192_len);
  ASSERT_EQ(r0.portals.size(), 1u);
  EXPECT_EQ(r0.portals[0].adjoiningRoom.get(), &r1);
  EXPECT_EQ(r0.alternateRoom, &r1);
  EXPECT_EQ(r1.alternateRoom, nullptr);
  // The records have no vertices, so the bounding box keeps its start values, minimum FLT_MAX and
  // maximum -FLT_MAX.
  EXPECT_EQ(r0.verticesBBox.first, glm::vec3{FLT_MAX});
  EXPECT_EQ(r0.verticesBBox.second, glm::vec3{-FLT_MAX});

  auto badAlternate = water;
  badAlternate.alternateRoom = 2;
  // build checks the alternate index against the room count and names both.
  EXPECT_EQ(failureOf([&] { world.build({badAlternate, dry}); }), "room 0 has the alternate room 2, past the 2 rooms");
  auto badSectors = dry;
  badSectors.sectors.pop_back();
  // The sector count must equal 4 x 2 = 8; one missing fails build.
  EXPECT_EQ(failureOf([&] { world.build({water, badSectors}); }), "room 1 has 7 sectors for a grid of 4 x 2");
}

TEST(Room, SampleLevelRecords)
{
  using namespace testsupport::levelfile;
  const auto dir = testsupport::freshTempDir("qe-world-sample");
  const auto path = saveLevel(dir, "SAMPLE.PHD", makeSampleLevel(Generation::Qx1), Generation::Qx1);
  const auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::Unknown);
  ASSERT_NE(level, nullptr);
  level->loadFileData();

  TestWorld world;
  // Set before build, because the sectors' boundaryRoom and box end up pointing into them.
  world.floorData = level->m_floorData;
  world.boxes = buildBoxes(level->m_boxes, level->m_overlaps, level->m_baseZones, level->m_alternateZones);
  world.build(level->m_rooms);
  ASSERT_EQ(world.rooms.size(), 3u);
  ASSERT_EQ(world.boxes.size(), 3u);

  // the rooms share their outermost columns, whose middle sectors lead across
  EXPECT_EQ(world.sector(0, 3, 1).boundaryRoom, &world.rooms[1]);
  EXPECT_EQ(world.sector(1, 0, 1).boundaryRoom, &world.rooms[0]);
  EXPECT_EQ(world.sector(1, 3, 1).boundaryRoom, &world.rooms[2]);
  EXPECT_EQ(world.sector(2, 0, 1).boundaryRoom, &world.rooms[1]);
  EXPECT_EQ(world.sector(1, 1, 1).boundaryRoom, nullptr);
  EXPECT_EQ(world.sector(1, 1, 1).box, &world.boxes[1]);
  // Room 1's corner sector has no box.
  EXPECT_EQ(world.sector(1, 0, 0).box, nullptr);
  EXPECT_EQ(world.sector(1, 1, 1).ceilingHeight, -2048_len);
  EXPECT_TRUE(world.rooms[2].isWaterRoom);
  ASSERT_EQ(world.rooms[1].portals.size(), 2u);
  EXPECT_EQ(world.rooms[1].portals[0].adjoiningRoom.get(), &world.rooms[0]);
  EXPECT_EQ(world.rooms[1].portals[1].adjoiningRoom.get(), &world.rooms[2]);

  ASSERT_EQ(world.boxes[1].overlaps.size(), 2u);
  EXPECT_EQ(world.boxes[1].overlaps[0].get(), &world.boxes[0]);
  EXPECT_EQ(world.boxes[1].overlaps[1].get(), &world.boxes[2]);
  EXPECT_TRUE(world.boxes[1].contains({4096_len, 0_len, 1536_len}));
}

TEST(Room, WaterSurface)
{
  // water, water, dry from the bottom up: the surface is the upper water room's ceiling
  const auto wet = stack({Water, Water, 0});
  // Rooms 0 and 1 are water, room 2 dry: from each of the three rooms the result is room 1's
  // ceiling at -2048.
  EXPECT_EQ(getWaterSurfaceHeight(at(wet, 0, -512)), -2048_len);
  EXPECT_EQ(getWaterSurfaceHeight(at(wet, 1, -1536)), -2048_len);
  EXPECT_EQ(getWaterSurfaceHeight(at(wet, 2, -2560)), -2048_len);

  // water below two dry rooms: the floor of the dry room right above the water
  const auto dry = stack({Water, 0, 0});
  // From dry room 2 the walk passes dry room 1 and reaches water room 0; the surface is room 1's
  // floor at -1024.
  EXPECT_EQ(getWaterSurfaceHeight(at(dry, 2, -2560)), -1024_len);
  const auto noWater = stack({0, 0});
  // No water room anywhere gives no height.
  EXPECT_EQ(getWaterSurfaceHeight(at(noWater, 1, -1536)), std::nullopt);

  testsupport::LogCapture log;
  // x 4096 is off the 3 x 3 grid, so the sector lookup fails and getWaterSurfaceHeight throws
  // gsl_lite::fail_fast; the capture takes the warning.
  EXPECT_THROW(
    (void)getWaterSurfaceHeight(engine::Location{&dry.rooms[0], {4096_len, 0_len, 0_len}}), gsl_lite::fail_fast);
}

namespace
{
// The test world's rooms and boxes as the records a block patch changes.
class TestRecords final : public LevelRecords
{
public:
  explicit TestRecords(TestWorld& world) noexcept : m_world{world}
  {
  }
  // Finds the world's own copy of the sector among the rooms and returns it as mutable; a sector
  // the world does not hold throws out_of_range.
  [[nodiscard]] Sector& getMutableSector(const Sector& sector) override
  {
    return findOwnSector(m_world.rooms, sector);
  }
  [[nodiscard]] Box& getMutableBox(const Box& box) override
  {
    return findOwnBox(m_world.boxes, box);
  }

private:
  TestWorld& m_world;
};
} // namespace

TEST(Room, BlockFloorPatch)
{
  TestWorld world;
  TestRecords records{world};
  world.boxes.resize(2);
  world.boxes[0].blockable = true;
  auto record = roomRecord(0, 0, 3, 3, -1024, -2048);
  sectorRecord(record, 1, 1).boxIndex = 0;
  sectorRecord(record, 2, 1).boxIndex = 1;
  world.build({record});
  const auto& sector = world.sector(0, 1, 1);
  const engine::Location block{&world.rooms[0], {1536_len, -1024_len, 1536_len}};

  // raised to the ceiling of the sector a block higher: a wall
  patchHeightsForBlock(records, block, -1024_len);
  // Raising by 1024 from -1024 reaches the ceiling of the sector above, and the blockable box 0 is
  // marked blocked.
  EXPECT_EQ(sector.floorHeight, -32512_len);
  EXPECT_TRUE(world.boxes[0].blocked);
  // lowered again from the wall height: that ceiling plus the height
  patchHeightsForBlock(records, block, 1024_len);
  EXPECT_EQ(sector.floorHeight, -1024_len);
  EXPECT_FALSE(world.boxes[0].blocked);
  // The patch adds the height to the current floor: -1024 + -256 = -1280.
  patchHeightsForBlock(records, block, -256_len);
  EXPECT_EQ(sector.floorHeight, -1280_len);

  // a box that cannot be closed keeps its flag
  patchHeightsForBlock(records, engine::Location{&world.rooms[0], {2560_len, -1024_len, 1536_len}}, -1024_len);
  EXPECT_FALSE(world.boxes[1].blocked);

  // the records change only what the world holds
  EXPECT_EQ(&records.getMutableSector(sector), &sector);
  EXPECT_EQ(&records.getMutableBox(world.boxes[1]), &world.boxes[1]);
  // Default objects that are not in the world, so both lookups must throw.
  const Sector stray;
  const Box strayBox;
  for(const auto& thrown : {std::function<void()>{[&] { std::ignore = records.getMutableSector(stray); }},
        std::function<void()>{[&] { std::ignore = records.getMutableBox(strayBox); }}})
  {
    try
    {
      thrown();
      ADD_FAILURE() << "no error for a record the world does not hold";
    }
    catch(const std::out_of_range& e)
    {
      EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
  }
}

TEST(Room, SavegameRoundTrip)
{
  auto world = stack({0, 0, 0});
  auto& room = world.rooms[1];
  // Set after build, so the saved pointer differs from what the records hold.
  room.alternateRoom = &world.rooms[2];
  room.sectors[4].floorHeight = -1536_len;

  const auto yaml = saveYaml(world, room);
  // A room saves only its sectors and its alternate room.
  EXPECT_EQ(docKeys(yaml), (std::vector<std::string>{"sectors", "alternateRoom"}));

  auto fresh = stack({0, 0, 0});
  loadYaml(fresh, yaml, fresh.rooms[1]);
  EXPECT_EQ(fresh.rooms[1].alternateRoom, &fresh.rooms[2]);
  EXPECT_EQ(fresh.rooms[1].sectors[4].floorHeight, -1536_len);
  // After loading, roomBelow points into the fresh world, not the saved one.
  EXPECT_EQ(fresh.rooms[1].sectors[4].roomBelow, &fresh.rooms[0]);

  // one sector too few
  auto shorter = yaml;
  // Removes the last sector entry, which starts with its box key, up to the alternateRoom key,
  // leaving 8 of the 9 sectors.
  const auto lastSector = shorter.rfind("    - box:");
  shorter.erase(lastSector, shorter.find("  alternateRoom:") - lastSector);
  testsupport::LogCapture log;
  EXPECT_EQ(failureOf([&] { loadYaml(fresh, shorter, fresh.rooms[1]); }), "expected a sequence of 9 elements, but got 8");

  auto badAlternate = yaml;
  // Index 3 is past the three rooms, so loading fails in the room vector lookup.
  badAlternate.replace(badAlternate.find("alternateRoom: !<element> 2"), 27, "alternateRoom: !<element> 3");
  EXPECT_EQ(failureOf([&] { loadYaml(fresh, badAlternate, fresh.rooms[1]); }), "invalid vector subscript");
}
