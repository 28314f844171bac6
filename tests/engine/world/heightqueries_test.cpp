/*
 * Checks computeFloorHeight and computeCeilingHeight on sectors whose floor data words are written
 * by hand: slants, the global ignoreSteepSlants switch, trigger and death entries, objects named
 * by trigger commands that adjust heights, and rooms stacked through portals. OneSector builds one
 * 3 x 3 room and gives the words to one sector. inMiddle gives a position by its offset inside the
 * middle sector, so each case reads as words plus an offset within 0..1023.
 */
#include "engine/world/heightqueries.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

using namespace engine::world;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
// On a chunk word 0x8000 ends the sector's list; on a trigger command word it ends the command
// list.
constexpr uint16_t Last = 0x8000;
constexpr uint16_t PortalChunk = 1;
constexpr uint16_t FloorSlant = 2;
constexpr uint16_t CeilingSlant = 3;
constexpr uint16_t Trigger = 4;
constexpr uint16_t Death = 5;
constexpr uint16_t SwitchCamera = 1 << 10;

// Packs the x tilt into the low byte and the z tilt into the high byte, each as a two's-complement
// byte: slant(-2, 0) is 0x00FE.
constexpr uint16_t slant(int x, int z)
{
  return static_cast<uint16_t>((static_cast<uint8_t>(z) << 8) | static_cast<uint8_t>(x));
}

// One 3 x 3 room at the origin, floor 0 and ceiling -2048, whose middle
// sector (1, 1) carries the words.
struct OneSector
{
  TestWorld world;
  uint16_t index = 0;

  explicit OneSector(const std::vector<uint16_t>& words, int32_t roomX = 0, int dx = 1)
  {
    auto record = roomRecord(roomX, 0, 3, 3);
    // With no words nothing is added and the sector's index stays 0.
    index = words.empty() ? 0 : world.addFloorData(words);
    // Column dx of row 1 receives the index; dx lets a room placed at negative x use another
    // column.
    sectorRecord(record, dx, 1).floorDataIndex = index;
    world.build({record});
  }

  [[nodiscard]] HeightResult floor(const Vec& position, const ObjectMap& objects = {}) const
  {
    return computeFloorHeight(world.rooms[0].getSectorByAbsolutePosition(position), position, objects);
  }
  [[nodiscard]] HeightResult ceiling(const Vec& position, const ObjectMap& objects = {}) const
  {
    return computeCeilingHeight(world.rooms[0].getSectorByAbsolutePosition(position), position, objects);
  }
  // Points at one word of this sector's data, so a returned trigger can be compared by address.
  [[nodiscard]] const uint16_t* word(std::size_t offset) const
  {
    return &world.floorData[index + offset];
  }
};

Vec inMiddle(int32_t lx, int32_t lz)
{
  // The middle sector spans 1024..2047 on both axes, so lx and lz are offsets within it.
  return {core::Length{1024 + lx}, 0_len, core::Length{1024 + lz}};
}

// Clears the flag however the test ends.
struct IgnoringSteepSlants
{
  // Sets the global flag that makes the queries skip steep slants; copying is deleted so one guard
  // clears it once.
  IgnoringSteepSlants()
  {
    ignoreSteepSlants = true;
  }
  ~IgnoringSteepSlants()
  {
    ignoreSteepSlants = false;
  }
  IgnoringSteepSlants(const IgnoringSteepSlants&) = delete;
  IgnoringSteepSlants& operator=(const IgnoringSteepSlants&) = delete;
};
} // namespace

TEST(HeightQueries, PlainSector)
{
  const OneSector plain{{}};
  const auto floor = plain.floor(inMiddle(100, 100));
  EXPECT_EQ(floor.height, 0_len);
  EXPECT_EQ(floor.slope, SlopeKind::Flat);
  EXPECT_EQ(floor.trigger, nullptr);
  const auto ceiling = plain.ceiling(inMiddle(100, 100));
  EXPECT_EQ(ceiling.height, -2048_len);
  EXPECT_EQ(ceiling.slope, SlopeKind::Flat);
}

TEST(HeightQueries, FloorSlants)
{
  struct Case
  {
    int sx;
    int sz;
    int32_t lx;
    int32_t lz;
    int32_t height;
    SlopeKind slope;
  };
  // Tilts of 2 are Gentle and 3 Steep, and even a zero tilt reports Gentle; a positive tilt is
  // highest at offset 0, a negative one at 1023: slant 1,1 at 100,200 gives 231 from x and 206
  // from z.
  const Case cases[] = {
    {2, 0, 0, 0, 512, SlopeKind::Gentle},
    {2, 0, 512, 0, 256, SlopeKind::Gentle},
    {-2, 0, 0, 0, 0, SlopeKind::Gentle},
    {-2, 0, 512, 0, 256, SlopeKind::Gentle},
    {0, 2, 0, 0, 512, SlopeKind::Gentle},
    // each term truncates on its own: 1023 * 2 * 256 / 1024 = 511.5
    {0, -2, 0, 1023, 511, SlopeKind::Gentle},
    {1, 1, 100, 200, 206 + 231, SlopeKind::Gentle},
    {0, 0, 300, 300, 0, SlopeKind::Gentle},
    {3, 0, 0, 0, 768, SlopeKind::Steep},
    {0, -3, 0, 1023, 767, SlopeKind::Steep},
  };
  for(const auto& c : cases)
  {
    const OneSector sector{{FloorSlant | Last, slant(c.sx, c.sz)}};
    const auto result = sector.floor(inMiddle(c.lx, c.lz));
    EXPECT_EQ(result.height, core::Length{c.height}) << c.sx << "," << c.sz << " at " << c.lx << "," << c.lz;
    EXPECT_EQ(result.slope, c.slope) << c.sx << "," << c.sz;
    EXPECT_EQ(result.trigger, nullptr);
    // a floor slant does not tilt the ceiling
    EXPECT_EQ(sector.ceiling(inMiddle(c.lx, c.lz)).height, -2048_len);
  }
}

TEST(HeightQueries, CeilingSlants)
{
  struct Case
  {
    std::vector<uint16_t> words;
    int32_t lx;
    int32_t lz;
    int32_t height;
  };
  // Ceiling slants lower the ceiling, and its slope stays Flat in every case here.
  const Case cases[] = {
    {{CeilingSlant | Last, slant(0, 2)}, 0, 0, -2048 - 512},
    {{CeilingSlant | Last, slant(0, -2)}, 0, 512, -2048 - 256},
    // the x terms use the offset the other way round than the floor's
    {{CeilingSlant | Last, slant(2, 0)}, 512, 0, -2048 - 256},
    {{CeilingSlant | Last, slant(2, 0)}, 0, 0, -2048},
    {{CeilingSlant | Last, slant(-2, 0)}, 0, 0, -2048 - 512},
    {{FloorSlant, slant(2, 0), CeilingSlant | Last, slant(0, 2)}, 0, 0, -2048 - 512},
    // a floor slant marked last ends the sector's data, whatever follows
    {{FloorSlant | Last, slant(2, 0), CeilingSlant | Last, slant(0, 2)}, 0, 0, -2048},
    // only the first two chunks are looked at
    {{PortalChunk, 0, CeilingSlant | Last, slant(0, 2)}, 0, 0, -2048},
  };
  for(const auto& c : cases)
  {
    const OneSector sector{c.words};
    const auto result = sector.ceiling(inMiddle(c.lx, c.lz));
    EXPECT_EQ(result.height, core::Length{c.height}) << c.words[1] << " at " << c.lx << "," << c.lz;
    EXPECT_EQ(result.slope, SlopeKind::Flat);
  }
}

TEST(HeightQueries, SteepSlantsIgnoredForTheCamera)
{
  // Steep tilts of 3 on floor and ceiling; the gentle floor's 2 in x gives 512 at offset 0 and its
  // -2 in z adds nothing there.
  const OneSector steep{{FloorSlant, slant(3, 0), CeilingSlant | Last, slant(0, 3)}};
  const OneSector gentle{{FloorSlant | Last, slant(2, -2)}};
  {
    const IgnoringSteepSlants camera;
    const auto floor = steep.floor(inMiddle(0, 0));
    EXPECT_EQ(floor.height, 0_len);
    EXPECT_EQ(floor.slope, SlopeKind::Flat);
    EXPECT_EQ(steep.ceiling(inMiddle(0, 0)).height, -2048_len);
    EXPECT_EQ(gentle.floor(inMiddle(0, 0)).height, 512_len);
    EXPECT_EQ(gentle.floor(inMiddle(0, 0)).slope, SlopeKind::Gentle);
  }
  // Once the guard is gone both steep slants apply: 3 at offset 0 gives 768 each way.
  EXPECT_EQ(steep.floor(inMiddle(0, 0)).height, 768_len);
  EXPECT_EQ(steep.ceiling(inMiddle(0, 0)).height, -2048_len - 768_len);
}

TEST(HeightQueries, OffsetsOfNegativeCoordinates)
{
  // room from x = -3072 to 0; x = -1024 and x = -1 both lie in column 2
  const OneSector sector{{FloorSlant | Last, slant(2, 0)}, -3072, 2};
  // x -1024 is offset 0 in the column, so the full 512 rise applies; x -1 is offset 1023, and x
  // -512 is offset 512, halfway.
  EXPECT_EQ(sector.floor({-1024_len, 0_len, 1024_len}).height, 512_len);
  EXPECT_EQ(sector.floor({-1_len, 0_len, 1024_len}).height, 0_len);
  EXPECT_EQ(sector.floor({-512_len, 0_len, 1024_len}).height, 256_len);
}

TEST(HeightQueries, TriggerAndDeathEntries)
{
  struct Case
  {
    const char* name;
    std::vector<uint16_t> words;
    std::optional<std::size_t> trigger;
  };
  // The result points at a death entry wherever it stands, otherwise at the first trigger entry;
  // the ceiling query reports none in these cases.
  const Case cases[] = {
    {"trigger then death", {Trigger, 0, 0x8001, Death | Last}, 3},
    {"death then trigger", {Death, Trigger | Last, 0, 0x8001}, 0},
    {"two triggers", {Trigger, 0, 0x8001, Trigger | Last, 0, 0x8002}, 0},
    {"slant then trigger", {FloorSlant, 0, Trigger | Last, 0, 0x8001}, 2},
    // the camera's parameter word ends the list; the death after it counts
    {"camera parameter ends the list", {Trigger, 0, SwitchCamera, 0x8000, Death | Last}, 4},
    {"portal only", {PortalChunk | Last, 0}, std::nullopt},
  };
  for(const auto& c : cases)
  {
    const OneSector sector{c.words};
    EXPECT_EQ(sector.floor(inMiddle(0, 0)).trigger, c.trigger.has_value() ? sector.word(*c.trigger) : nullptr)
      << c.name;
    EXPECT_EQ(sector.ceiling(inMiddle(0, 0)).trigger, nullptr) << c.name;
  }
}

TEST(HeightQueries, ObjectsNamedByTriggersAdjust)
{
  ObjectMap objects;
  objects[1] = std::make_shared<StubObject>(StubObject{-300_len, -1000_len});
  objects[0] = std::make_shared<StubObject>();
  objects[5] = std::make_shared<StubObject>();

  // activate 1, a camera command whose word (not its parameter) is marked
  // last, activate 9 (no such object), activate 5 marked last
  const OneSector sector{{Trigger | Last, 0, 0x0001, SwitchCamera | Last, 0x0000, 0x0009, 0x8005}};
  const auto floor = sector.floor(inMiddle(0, 0), objects);
  // Object 1 is the stub given heights, so both results come from it.
  EXPECT_EQ(floor.height, -300_len);
  EXPECT_EQ(floor.trigger, sector.word(0));
  EXPECT_EQ(sector.ceiling(inMiddle(0, 0), objects).height, -1000_len);
  // Each object named by a command is asked once per query.
  EXPECT_EQ(objects[1]->floorCalls, 1);
  EXPECT_EQ(objects[1]->ceilingCalls, 1);
  EXPECT_EQ(objects[5]->floorCalls, 1);
  EXPECT_EQ(objects[5]->ceilingCalls, 1);
  // the camera parameter word 0 is no command of its own
  EXPECT_EQ(objects[0]->floorCalls, 0);
  EXPECT_EQ(objects[0]->ceilingCalls, 0);
}

TEST(HeightQueries, ColumnsOfRooms)
{
  // bottom (0), middle (1) and top (2) rooms at one place
  TestWorld world;
  // Bottom room: a rising floor slant and a trigger naming object 1.
  const auto bottomData = world.addFloorData({FloorSlant, slant(2, 0), Trigger | Last, 0, 0x8001});
  const auto middleData = world.addFloorData({FloorSlant, slant(-2, 0), CeilingSlant | Last, slant(0, -2)});
  // Top room: a ceiling slant and a trigger naming object 2.
  const auto topData =
    world.addFloorData({FloorSlant, slant(-1, 0), CeilingSlant, slant(0, 2), Trigger | Last, 0, 0x8002});
  std::vector<loader::file::Room> records;
  const uint16_t data[] = {bottomData, middleData, topData};
  for(int i = 0; i < 3; ++i)
  {
    // Room i has its floor at -2048 * i and its ceiling 2048 higher, stacking rooms 0, 1 and 2
    // upward.
    auto r = roomRecord(0, 0, 3, 3, -2048 * i, -2048 * (i + 1));
    auto& s = sectorRecord(r, 1, 1);
    s.floorDataIndex = data[i];
    // 255 marks no room below or above.
    s.roomIndexBelow = i == 0 ? 255 : static_cast<uint8_t>(i - 1);
    s.roomIndexAbove = i == 2 ? 255 : static_cast<uint8_t>(i + 1);
    records.push_back(r);
  }
  world.build(records);

  ObjectMap objects;
  objects[1] = std::make_shared<StubObject>();
  objects[2] = std::make_shared<StubObject>();
  const auto position = inMiddle(0, 0);
  const auto middle = gsl_lite::not_null<const Sector*>{&world.sector(1, 1, 1)};

  // From the middle sector the floor query reaches the bottom room: its slant 2 at offset 0 gives
  // 512 and its trigger is returned, while the middle room's own slants do not count.
  const auto floor = computeFloorHeight(middle, position, objects);
  EXPECT_EQ(floor.height, 512_len);
  EXPECT_EQ(floor.trigger, &world.floorData[bottomData + 2]);
  const auto ceiling = computeCeilingHeight(middle, position, objects);
  // The ceiling comes from the top room's slant 0,2 at offset 0: -6144 - 512.
  EXPECT_EQ(ceiling.height, -6144_len - 512_len);
  // Only the bottom room's trigger objects are asked, for both floor and ceiling.
  EXPECT_EQ(objects[1]->floorCalls, 1);
  EXPECT_EQ(objects[1]->ceilingCalls, 1);
  EXPECT_EQ(objects[2]->floorCalls, 0);
  EXPECT_EQ(objects[2]->ceilingCalls, 0);
}
