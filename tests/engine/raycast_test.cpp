/*
 * Exercises the line-of-sight ray cast on a single room built by TestWorld. Per-axis passes step
 * from sector to sector and ask the objects named by each sector's floor data about floor heights,
 * the vertical clip cuts a line at the floor or ceiling, and traceLineOfSight combines these
 * steps. The same sector layout is used throughout: each sector spans 1024 units, the floor is at
 * 0 and the ceiling is at -2048.
 */
#include "engine/raycast.h"
#include "engine/world/worldtesting.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::world::testing;
using namespace core::literals;

namespace
{
constexpr uint16_t Last = 0x8000;
constexpr uint16_t TriggerChunk = 4;
// A sector whose floor and ceiling both lie at this height leaves no open space, so a line that
// enters it is blocked.
constexpr int32_t Wall = -32512;

// Turns raw integers into a Vec of core::Length components, which keeps the expected positions
// short.
Vec v(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// A room of countX x 3 sectors at the origin, floor 0 and ceiling -2048,
// with walls at the given columns of the middle row.
TestWorld corridor(uint16_t countX, std::initializer_list<int> walls = {})
{
  TestWorld world;
  auto record = roomRecord(0, 0, countX, 3);
  for(const int x : walls)
  {
    sectorRecord(record, x, 1).floorHeight = core::Length{Wall};
    sectorRecord(record, x, 1).ceilingHeight = core::Length{Wall};
  }
  world.build({record});
  return world;
}

// The floor positions that a stand-in object named by every sector's
// trigger is asked about.
struct RecordingObject
{
  // This is mutable because the height callbacks are const, yet each call must still be recorded.
  mutable std::vector<Vec> floors;
  void adjustFloorHeight(const Vec& position, world::HeightResult&) const
  {
    floors.push_back(position);
  }
  void adjustCeilingHeight(const Vec&, world::HeightResult&) const
  {
  }
};
} // namespace

TEST(RayCast, PassOrder)
{
  struct Case
  {
    int32_t dx;
    int32_t dz;
    bool xFirst;
  };
  // The cases show that x is stepped first only when |dz| is strictly larger than |dx|, and that a
  // zero vector steps z first.
  for(const auto& c : {Case{0, 0, false}, Case{100, 101, true}, Case{-100, 101, true}, Case{101, -100, false},
        // a tie steps z first
        Case{-300, 300, false}})
    EXPECT_EQ(detail::stepXFirst(v(c.dx, 0, c.dz)), c.xFirst) << c.dx << "/" << c.dz;
}

TEST(RayCast, AxisPassesStepSectorBoundaries)
{
  TestWorld world;
  auto record = roomRecord(0, 0, 8, 3);
  // Every sector shares this floor data, whose trigger names object 1, so the recording object is
  // asked about every sector that a pass touches.
  const auto trigger = world.addFloorData({TriggerChunk | Last, 0, Last | 1});
  for(auto& s : record.sectors)
    s.floorDataIndex = trigger;
  world.build({record});
  const auto object = std::make_shared<RecordingObject>();
  const std::map<uint16_t, std::shared_ptr<RecordingObject>> objects{{1, object}};

  const auto xs = [&]()
  {
    std::vector<int32_t> result;
    for(const auto& p : object->floors)
      result.push_back(p.x.get());
    object->floors.clear();
    return result;
  };

  const Location forward{&world.rooms[0], v(1500, -512, 1536)};
  const auto [outcome, reached] = detail::castAxis(forward, v(5000, -512, 1536), &Vec::x, &Vec::z, objects);
  EXPECT_EQ(outcome, CastOutcome::Reached);
  EXPECT_EQ(reached.position, v(5000, -512, 1536));
  // With sectors 1024 wide, each boundary crossed between 1500 and 5000 is queried on both sides:
  // the last unit of one sector and the first unit of the next.
  EXPECT_EQ(xs(), (std::vector<int32_t>{2047, 2048, 3071, 3072, 4095, 4096}));

  const Location backward{&world.rooms[0], v(5000, -512, 1536)};
  EXPECT_EQ(detail::castAxis(backward, v(1500, -512, 1536), &Vec::x, &Vec::z, objects).first, CastOutcome::Reached);
  // Stepping in the negative direction visits the same boundaries, but each pair is taken from the
  // far side first.
  EXPECT_EQ(xs(), (std::vector<int32_t>{4096, 4095, 3072, 3071, 2048, 2047}));

  // a line going down into the floor stops inside the sector where it is below it
  const auto [down, downAt] = detail::castAxis(forward, v(5000, 1000, 1536), &Vec::x, &Vec::z, objects);
  EXPECT_EQ(down, CastOutcome::BlockedInSector);
  // y runs from -512 to 1000 over dx 3500; at x 3071 that gives -512 + 1571*1512/3500 = 166, below
  // floor 0, while at 2047/2048 it is still -276.
  EXPECT_EQ(downAt.position, v(3071, 166, 1536));

  // the other axis and y are carried along the line
  object->floors.clear();
  const auto [diagonal, diagonalAt] = detail::castAxis(forward, v(5000, -512, 2536), &Vec::x, &Vec::z, objects);
  EXPECT_EQ(diagonal, CastOutcome::Reached);
  EXPECT_EQ(diagonalAt.position, v(5000, -512, 2536));
  const auto recorded = object->floors;
  ASSERT_FALSE(recorded.empty());
  // The expected value writes the z slope 1000/3500 in 1/1024ths, truncated to 292, so z at x 2047
  // is 1536 + 155.
  EXPECT_EQ(recorded[0], v(2047, -512, 1536 + 547 * 292 / 1024));
}

TEST(RayCast, LineOfSight)
{
  // With the wall at column 3, x from 3072 to 4095 is solid in the middle row, so the cast stops
  // at 3071.
  const auto open = corridor(8);
  const auto walled = corridor(8, {3});
  const std::map<uint16_t, std::shared_ptr<StubObject>> objects;

  struct Case
  {
    const char* name;
    const TestWorld* world;
    Vec start;
    Vec goal;
    bool visible;
    Vec reached;
  };
  const Case cases[] = {
    {"goal at the start", &open, v(1536, -512, 1536), v(1536, -512, 1536), true, v(1536, -512, 1536)},
    {"straight up below the ceiling", &open, v(1536, -512, 1536), v(1536, -2000, 1536), true, v(1536, -2000, 1536)},
    {"along the corridor", &open, v(1536, -512, 1536), v(6000, -1000, 1800), true, v(6000, -1000, 1800)},
    {"wall two sectors away", &walled, v(1536, -512, 1536), v(4608, -512, 1536), false, v(3071, -512, 1536)},
    // the passes reach the goal's sector; only the vertical clip sees the floor
    {"goal below the floor of its sector", &open, v(1536, -512, 1536), v(2560, 100, 1536), false, v(2560, 100, 1536)},
    {"goal above the ceiling of its sector", &open, v(1536, -512, 1536), v(2560, -2100, 1536), false,
      v(2560, -2100, 1536)},
  };
  for(const auto& c : cases)
  {
    const Location start{&c.world->rooms[0], c.start};
    const auto [visible, reached] = traceLineOfSight(start, c.goal, objects);
    EXPECT_EQ(visible, c.visible) << c.name;
    EXPECT_EQ(reached.position, c.reached) << c.name;
    // There is only one room, so every case must end in room 0, whether or not the goal is
    // visible.
    EXPECT_EQ(reached.room.get(), &c.world->rooms[0]) << c.name;
  }
}

TEST(RayCast, VerticalClip)
{
  const auto world = corridor(8);
  const std::map<uint16_t, std::shared_ptr<StubObject>> objects;
  const auto start = v(1536, -512, 1536);

  Location below{&world.rooms[0], v(2560, 100, 1536)};
  // A false result means the end point was moved onto the floor or ceiling plane where the line
  // meets it.
  EXPECT_FALSE(detail::clipVertically(start, below, objects));
  // t = 512 of dy = 612 along dx = 1024
  EXPECT_EQ(below.position, v(1536 + 512 * 1024 / 612, 0, 1536));

  Location above{&world.rooms[0], v(2560, -2560, 2560)};
  EXPECT_FALSE(detail::clipVertically(start, above, objects));
  // Reaching the ceiling at -2048 takes -1536 of dy = -2048, which is three quarters of the way,
  // so x and z each move 768 to 2304.
  EXPECT_EQ(above.position, v(1536 + (-1536) * 1024 / -2048, -2048, 1536 + (-1536) * 1024 / -2048));

  Location inside{&world.rooms[0], v(2560, -100, 1536)};
  EXPECT_TRUE(detail::clipVertically(start, inside, objects));
  // An end point between the floor and the ceiling is left as it was, and the result is true.
  EXPECT_EQ(inside.position, v(2560, -100, 1536));
}

TEST(RayCast, LongLinesAlmostAlongOneAxis)
{
  // 1 unit along x over 200 sectors along z: carrying z across the first x
  // boundary takes a product beyond 32 bits
  TestWorld world;
  // The room is 3 by 200 sectors, so the goal at z 1536 + 195*1024 = 201216 stays inside it.
  world.build({roomRecord(0, 0, 3, 200)});
  const std::map<uint16_t, std::shared_ptr<StubObject>> objects;
  const Location start{&world.rooms[0], v(1500, -512, 1536)};
  const auto goal = v(1501, -600, 1536 + 195 * 1024);
  const auto [outcome, reached] = detail::castAxis(start, goal, &Vec::x, &Vec::z, objects);
  EXPECT_EQ(outcome, CastOutcome::Reached);
  EXPECT_EQ(reached.position, goal);
  const auto [visible, at] = traceLineOfSight(start, goal, objects);
  EXPECT_TRUE(visible);
  EXPECT_EQ(at.position, goal);
}
