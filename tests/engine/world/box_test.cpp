/*
 * Checks buildBoxes, which turns box records, an overlap word list and two zone tables into Box
 * objects, and the saving and loading of the boxes' blocked and blockable flags. boxRecord makes a
 * box 2048 units wide in x from a given start, with fixed z range and floor. zones fills each zone
 * list from a base plus 0, 10 or 20 and the box index, so every box's entry can be told apart.
 */
#include "engine/world/box.h"
#include "loader/file/datatypes.h"
#include "worldtesting.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace engine::world;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
loader::file::Box boxRecord(int32_t x, uint16_t overlapIndex, bool blocked = false, bool blockable = false)
{
  loader::file::Box b;
  b.xmin = core::Length{x};
  // x + 2047 keeps both bounds inclusive, giving 2048 units.
  b.xmax = core::Length{x + 2047};
  b.zmin = 1024_len;
  b.zmax = 3071_len;
  b.floor = -256_len;
  b.overlapIndex = overlapIndex;
  b.blocked = blocked;
  b.blockable = blockable;
  return b;
}

loader::file::Zones zones(std::size_t count, uint16_t base)
{
  loader::file::Zones z;
  for(std::size_t i = 0; i < count; ++i)
  {
    z.groundZone1.push_back(static_cast<uint16_t>(base + i));
    z.groundZone2.push_back(static_cast<uint16_t>(base + 10 + i));
    z.flyZone.push_back(static_cast<uint16_t>(base + 20 + i));
  }
  return z;
}
} // namespace

TEST(Box, BuiltFromRecordsOverlapsAndZones)
{
  // box 0: run of two; box 1: one word with the end mark; box 2: index past the words
  const std::vector<uint16_t> overlaps{1, 0x8000 | 2, 0x8000 | 0};
  const std::vector records{boxRecord(0, 0, false, true), boxRecord(2048, 2, true, false), boxRecord(4096, 3)};
  // Each zone pair joins the first and second table, so box 2 gets 102 and 202 in groundZone1.
  const auto boxes = buildBoxes(records, overlaps, zones(3, 100), zones(3, 200));
  ASSERT_EQ(boxes.size(), 3u);

  EXPECT_EQ(boxes[1].xInterval, (core::Interval{2048_len, 4095_len}));
  EXPECT_EQ(boxes[1].zInterval, (core::Interval{1024_len, 3071_len}));
  EXPECT_EQ(boxes[1].floor, -256_len);
  EXPECT_FALSE(boxes[0].blocked);
  EXPECT_TRUE(boxes[0].blockable);
  EXPECT_TRUE(boxes[1].blocked);
  EXPECT_FALSE(boxes[1].blockable);

  ASSERT_EQ(boxes[0].overlaps.size(), 2u);
  EXPECT_EQ(boxes[0].overlaps[0].get(), &boxes[1]);
  EXPECT_EQ(boxes[0].overlaps[1].get(), &boxes[2]);
  ASSERT_EQ(boxes[1].overlaps.size(), 1u);
  EXPECT_EQ(boxes[1].overlaps[0].get(), &boxes[0]);
  // Overlap index 3 lies past the three words, giving no overlaps and no error.
  EXPECT_TRUE(boxes[2].overlaps.empty());

  EXPECT_EQ(boxes[2].groundZone1, (std::pair<uint32_t, uint32_t>{102, 202}));
  EXPECT_EQ(boxes[2].groundZone2, (std::pair<uint32_t, uint32_t>{112, 212}));
  EXPECT_EQ(boxes[2].flyZone, (std::pair<uint32_t, uint32_t>{122, 222}));

  // bounds included
  EXPECT_TRUE(boxes[1].contains({2048_len, 0_len, 3071_len}));
  EXPECT_TRUE(boxes[1].contains({4095_len, 0_len, 1024_len}));
  // x 4096 is one past xmax 4095, and z 1023 is one below zmin 1024.
  EXPECT_FALSE(boxes[1].contains({4096_len, 0_len, 2048_len}));
  EXPECT_FALSE(boxes[1].contains({3000_len, 0_len, 1023_len}));
}

TEST(Box, BadOverlapsAndZoneTables)
{
  const std::vector records{boxRecord(0, 0), boxRecord(2048, 1)};
  // failureOf returns the thrown message; index 2 names a box past the two.
  EXPECT_EQ(failureOf([&] { (void)buildBoxes(records, {0x8000 | 2}, zones(2, 0), zones(2, 0)); }),
    "box 0 overlaps box 2, past the 2 boxes");

  auto shortZones = zones(2, 0);
  shortZones.flyZone.pop_back();
  // A fly zone list one shorter than the box count fails a precondition.
  EXPECT_THROW((void)buildBoxes(records, {0x8000}, zones(2, 0), shortZones), gsl_lite::fail_fast);
}

TEST(Box, SavegameKeepsTheFlags)
{
  TestWorld world;
  const std::vector records{boxRecord(0, 0, true, true), boxRecord(2048, 0)};
  auto boxes = buildBoxes(records, {0x8000}, zones(2, 0), zones(2, 0));
  // Only the two flags are written, as 0 or 1 per box.
  const auto yaml = saveYaml(world, serialization::SerializingFrozenVector{boxes});
  EXPECT_EQ(yaml, "doc:\n  - blocked: 1\n    blockable: 1\n  - blocked: 0\n    blockable: 0\n");

  // a door closed at saving time stays closed in the freshly built level
  auto fresh = buildBoxes(records, {0x8000}, zones(2, 0), zones(2, 0));
  fresh[0].blocked = false;
  // Loading writes the flags into boxes built anew from the records.
  loadYaml(world, yaml, serialization::DeserializingFrozenVector{fresh});
  EXPECT_TRUE(fresh[0].blocked);
  EXPECT_TRUE(fresh[0].blockable);
  EXPECT_FALSE(fresh[1].blocked);

  // An entry missing blockable is refused.
  EXPECT_THROW(loadYaml(world, "doc:\n  - blocked: 1\n  - blocked: 0\n    blockable: 0\n",
                 serialization::DeserializingFrozenVector{fresh}),
    serialization::Exception);
  // Fewer entries than boxes are refused.
  EXPECT_THROW(
    loadYaml(world, "doc:\n  - blocked: 1\n    blockable: 1\n", serialization::DeserializingFrozenVector{fresh}),
    serialization::Exception);
}
