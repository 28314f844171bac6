/*
 * Checks CollisionInfo on hand-built inputs. classify picks a collision type and shift from the
 * mid, front and two side distances. shiftToSectorBoundary gives the step that keeps a probed
 * coordinate by a sector edge. probeHeights fills those distances from a room built through
 * ProbeWorld and applies the slope and lava policy flags. The static mesh and pushed-position
 * probes then push the player out or restore it. Every case starts from walking(), and the
 * expected shifts are worked out from its limits and initial position.
 */
#include "collisiontesting.h"
#include "engine/collisioninfo.h"
#include "engine/world/worldgeometry.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::world::testing;
using namespace engine::testing;
using namespace core::literals;
using CollisionType = CollisionInfo::CollisionType;
using PolicyFlags = CollisionInfo::PolicyFlags;

namespace
{
// Floor data words for the slope and lava cases below; Last is ORed into the final word of a list.
constexpr uint16_t Last = 0x8000;
constexpr uint16_t FloorSlant = 2;
constexpr uint16_t Death = 5;

// Only the floor and ceiling heights are set; every other field of VerticalDistances keeps its
// default.
VerticalDistances distances(int32_t floor, int32_t ceiling)
{
  VerticalDistances d;
  d.floor.height = core::Length{floor};
  d.ceiling.height = core::Length{ceiling};
  return d;
}

// The ground limits of walking: -384 / 384 / 0, facing +z with radius 100, having moved 10 along z this tick.
CollisionInfo walking()
{
  CollisionInfo info;
  info.collisionRadius = 100_len;
  info.badNegativeDistance = -384_len;
  info.badPositiveDistance = 384_len;
  info.badCeilingDistance = 0_len;
  // Ten units behind the (1500, 0, 1500) that the classification cases use, so restoring the
  // position gives a shift of (0, 0, -10).
  info.initialPosition = at(1500, 0, 1490);
  // Floor 0 and ceiling -1000 lie inside every limit above, so a probe collides only when a case
  // overrides it.
  info.mid = info.front = info.frontLeft = info.frontRight = distances(0, -1000);
  return info;
}
} // namespace

TEST(CollisionInfoTest, ClassificationTakesTheFirstMatchingRule)
{
  // The player at (1500, 0, 1500) facing +z; the front point is 100 ahead, in the same sector.
  const auto position = at(1500, 0, 1500);
  // The six lengths pair up as x, z offsets for the front, front-left and front-right points; the
  // +x offsets in the next test follow the same order.
  const CollisionInfo::ProbeOffsets offsets{0_len, 100_len, -100_len, 100_len, 100_len, 100_len};
  struct Case
  {
    const char* name;
    VerticalDistances mid, front, frontLeft, frontRight;
    CollisionType type;
    Vec shift;
  };
  const auto fine = distances(0, -1000);
  // Undoes this tick's move: initialPosition (1500, 0, 1490) minus position (1500, 0, 1500).
  const Vec restore = at(0, 0, -10);
  // Order matters: a bad mid (no floor, no headroom, ceiling at the head) is judged before the
  // front, and the front before the sides. In the combined case, Top sets shift.y to the mid
  // ceiling's 5 and the later Front keeps it. Limits are strict at the edge: a front floor of -384
  // passes and -385 fails. A front ceiling of 1 fails, 0 gives TopFront with a restore, and -1
  // passes.
  const Case cases[] = {
    {"nothing in the way", fine, fine, fine, fine, CollisionType::None, at(0, 0, 0)},
    {"no floor wins over a fine front", distances(-32512, -1000), fine, fine, fine, CollisionType::Front, restore},
    {"space exactly as tall as the player", distances(100, 100), fine, fine, fine, CollisionType::Clamp, restore},
    {"head touching the ceiling", distances(10, 0), fine, fine, fine, CollisionType::Top, at(0, 0, 0)},
    {"top then front keeps shift y", distances(10, 5), distances(-385, -1000), fine, fine, CollisionType::Front,
      at(0, 5, 0)},
    {"front floor one unit too high", fine, distances(-385, -1000), fine, fine, CollisionType::Front, at(0, 0, 0)},
    {"front floor at the limit", fine, distances(-384, -1000), fine, fine, CollisionType::None, at(0, 0, 0)},
    {"drop one unit too deep", fine, distances(385, -1000), fine, fine, CollisionType::Front, at(0, 0, 0)},
    {"front ceiling one unit too low", fine, distances(0, 1), fine, fine, CollisionType::Front, at(0, 0, 0)},
    {"front ceiling exactly at the limit", fine, distances(0, 0), fine, fine, CollisionType::TopFront, restore},
    {"front ceiling one unit higher", fine, distances(0, -1), fine, fine, CollisionType::None, at(0, 0, 0)},
    {"left side blocked", fine, fine, distances(-385, -1000), fine, CollisionType::Left, at(0, 0, 0)},
    {"right side blocked", fine, fine, fine, distances(385, -1000), CollisionType::Right, at(0, 0, 0)},
    {"side ceilings are not tested", fine, fine, distances(0, 500), distances(0, 500), CollisionType::None,
      at(0, 0, 0)},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A fresh walking() per case, so no distance or shift from an earlier case leaks in.
    auto info = walking();
    info.mid = c.mid;
    info.front = c.front;
    info.frontLeft = c.frontLeft;
    info.frontRight = c.frontRight;
    info.classify(position, offsets);
    EXPECT_EQ(info.collisionType, c.type);
    // Front and side collisions leave the shift at zero here, because z 1600 ahead lies in the
    // same sector as the player's 1500.
    EXPECT_EQ(info.shift, c.shift);
  }
}

TEST(CollisionInfoTest, SideAndFrontShiftsStepBackAcrossTheSectorBoundary)
{
  // Facing +z at z 1000, the front point 100 ahead crossed into the next sector at 1100: back to 1023.
  auto info = walking();
  // The shift's x of -10 is 1490 - 1500: the axis across the facing direction goes back to
  // initialPosition, while z steps from 1100 back to 1023, which is -77.
  info.initialPosition = at(1490, 0, 990);
  info.front = distances(-385, -1000);
  info.classify(at(1500, 0, 1000), {0_len, 100_len, -100_len, 100_len, 100_len, 100_len});
  EXPECT_EQ(info.collisionType, CollisionType::Front);
  EXPECT_EQ(info.shift, at(-10, 0, -77));

  // Facing +x at z 1030: the right point's z 930 lies a sector before the front point's 1030, so it moves on to
  // 1025.
  info = walking();
  info.facingAxis = core::Axis::PosX;
  info.frontRight = distances(385, -1000);
  // With these +x offsets the right point sits at z 1030 - 100 = 930, and 1025 - 930 gives the
  // expected 95.
  info.classify(at(1000, 0, 1030), {100_len, 0_len, 100_len, 100_len, 100_len, -100_len});
  EXPECT_EQ(info.collisionType, CollisionType::Right);
  EXPECT_EQ(info.shift, at(0, 0, 95));
}

TEST(CollisionInfoTest, ShiftToSectorBoundary)
{
  struct Case
  {
    // c is the probed coordinate, ref the one it is measured from, and expected the length added
    // to c, as in 1030 - 7 = 1023.
    int32_t c, ref, expected;
  };
  const Case cases[] = {
    {1030, 1000, -7},  // crossed upwards: back to 1023
    {1000, 1030, 25},  // crossed downwards: on to 1025
    {1000, 1010, 0},   // same sector
    {2048, 2047, -1},  // the first unit of a sector
    {-10, 10, 0},      // sectors are counted toward zero: both in sector 0
    {-1030, -1000, 7}, // on to -1023
  };
  for(const auto& c : cases)
    EXPECT_EQ(shiftToSectorBoundary(core::Length{c.c}, core::Length{c.ref}), core::Length{c.expected})
      << c.c << " from " << c.ref;
}

namespace
{
// A 5 x 5 room at the origin, floor 0 and ceiling -2048; the player at (1536, 0, 1990) faces +z, so the front
// point lies in sector (1, 2), whose floor and floor data the case gives.
struct SectorAhead
{
  ProbeWorld probe;

  // The room is built only after sector (1, 2) is edited, since build takes the records; a case
  // without words keeps the sector's default floor data index.
  SectorAhead(int32_t floorAhead, const std::vector<uint16_t>& wordsAhead)
  {
    auto record = roomRecord(0, 0, 5, 5);
    auto& ahead = sectorRecord(record, 1, 2);
    ahead.floorHeight = core::Length{floorAhead};
    if(!wordsAhead.empty())
      ahead.floorDataIndex = probe.world.addFloorData(wordsAhead);
    probe.world.build({record});
    probe.veskPosition = at(1536, 0, 1990);
  }

  // Flags are set before probeHeights because it applies them while probing; it also sets
  // collisionType, which the test reads without calling classify.
  CollisionInfo run(uint8_t flags)
  {
    auto info = walking();
    info.initialPosition = probe.veskPosition;
    info.policyFlags = flags;
    // The mid ceiling reads -2048 + 762, the room's ceiling offset by this height.
    info.probeHeights(probe.veskPosition, probe, 762_len);
    return info;
  }
};
} // namespace

TEST(CollisionInfoTest, ProbesMeasureFromThePlayerAndApplyTheSlopeAndLavaPolicies)
{
  constexpr auto Walls = static_cast<uint8_t>(PolicyFlags::SlopesAreWalls);
  constexpr auto Pits = static_cast<uint8_t>(PolicyFlags::SlopesArePits);
  constexpr auto Lava = static_cast<uint8_t>(PolicyFlags::LavaIsPit);
  // a steep slant of x step 3 raises the floor by 384 at the sector's middle column
  const std::vector<uint16_t> steep{FloorSlant | Last, 3};
  const std::vector<uint16_t> death{Death | Last};
  struct Case
  {
    const char* name;
    int32_t floorAhead;
    std::vector<uint16_t> words;
    uint8_t flags;
    int32_t frontFloor;
    CollisionType type;
  };
  // Worked values: the slant turns a -500 floor into -116 and a 200 floor into 584. SlopesAreWalls
  // replaces the steep rise with -32767, and SlopesArePits or LavaIsPit replace a floor below the
  // feet with 512. Without the matching flag each floor stays as measured, as the flat -116 rise
  // and the -100 lava floor show.
  const Case cases[] = {
    {"step up at the limit", -384, {}, 0, -384, CollisionType::None},
    {"step up one unit too high", -385, {}, 0, -385, CollisionType::Front},
    {"steep rise is a wall", -500, steep, Walls, -32767, CollisionType::Front},
    {"steep rise without the policy", -500, steep, Pits | Lava, -116, CollisionType::None},
    {"flat rise at the same height", -116, {}, Walls, -116, CollisionType::None},
    {"steep drop is a pit", 200, steep, Pits, 512, CollisionType::Front},
    {"steep drop without the policy", 200, steep, Walls, 584, CollisionType::Front},
    {"lava below the feet is a pit", 100, death, Lava, 512, CollisionType::Front},
    {"lava below the feet without the policy", 100, death, Walls | Pits, 100, CollisionType::None},
    {"lava above the feet keeps its height", -100, death, Lava, -100, CollisionType::None},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new room per case, since the floor data words differ between cases.
    SectorAhead level{c.floorAhead, c.words};
    const auto info = level.run(c.flags);
    EXPECT_EQ(info.mid.floor.height, 0_len);
    EXPECT_EQ(info.mid.ceiling.height, core::Length{-2048 + 762});
    EXPECT_EQ(info.front.floor.height, core::Length{c.frontFloor});
    EXPECT_EQ(info.collisionType, c.type);
  }
}

TEST(CollisionInfoTest, StaticMeshesPushThePlayerOut)
{
  world::StaticMesh block;
  // Relative to the mesh position: x and z from -50 to 50, y from -500 to 0.
  block.collisionBox = {{-50_len, 50_len}, {-500_len, 0_len}, {-50_len, 50_len}};
  world::StaticMesh ghost = block;
  ghost.doNotCollide = true;

  struct Case
  {
    const char* name;
    const world::StaticMesh* mesh;
    int32_t meshX;
    CollisionType type;
    Vec shift;
    bool hit;
  };
  // The player at (1536, 0, 1536) facing +z, radius 100, having come from (1500, 0, 1536).
  const Case cases[] = {
    {"10 units into the right side", &block, 1676, CollisionType::Right, at(-10, 0, 0), true},
    {"10 units into the left side", &block, 1396, CollisionType::Left, at(10, 0, 0), true},
    {"right in front", &block, 1536, CollisionType::Front, at(-36, 0, 150), true},
    {"do-not-collide", &ghost, 1536, CollisionType::None, at(0, 0, 0), false},
  };
  // The player spans x 1436..1636. The box at 1676 starts at 1626 and the one at 1396 ends at
  // 1446, so each overlaps by 10 and is pushed 10 away. Right in front, x goes back to
  // initialPosition's 1500 (-36) and z moves 150, the box's half depth 50 plus the radius.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ProbeWorld probe;
    probe.world.build({roomRecord(0, 0, 5, 5)});
    probe.world.rooms[0].staticMeshes.push_back({at(c.meshX, 0, 1536), 0_deg, 0, c.mesh});
    probe.veskPosition = at(1536, 0, 1536);

    auto info = walking();
    info.initialPosition = at(1500, 0, 1536);
    // The return value and hasStaticMeshCollision both report the hit; a doNotCollide mesh leaves
    // type and shift untouched.
    EXPECT_EQ(info.checkStaticMeshCollisions(probe.veskPosition, 762_len, probe), c.hit);
    EXPECT_EQ(info.hasStaticMeshCollision, c.hit);
    EXPECT_EQ(info.collisionType, c.type);
    EXPECT_EQ(info.shift, c.shift);
  }
}

TEST(CollisionInfoTest, StaticMeshBoxesTurnToTheNearestAxis)
{
  world::StaticMesh mesh;
  mesh.collisionBox = {{-10_len, 20_len}, {-30_len, 0_len}, {-40_len, 50_len}};
  const auto box = [&](core::Angle rotation)
  {
    // The rotation turns to the nearest quarter and the box is then offset by the mesh position.
    // At 10 degrees the box stays unrotated. At 90 degrees x takes z's -40..50 and z takes x's
    // range negated, -20..10, giving 960..1050 and 1980..2010. y always stays 70..100.
    return getStaticMeshCollisionBox({at(1000, 100, 2000), rotation, 0, &mesh});
  };
  using I = core::Interval<core::Length>;
  EXPECT_EQ(box(10_deg), (core::BoundingBox{I{990_len, 1020_len}, I{70_len, 100_len}, I{1960_len, 2050_len}}));
  EXPECT_EQ(box(90_deg), (core::BoundingBox{I{960_len, 1050_len}, I{70_len, 100_len}, I{1980_len, 2010_len}}));
  EXPECT_EQ(box(180_deg), (core::BoundingBox{I{980_len, 1010_len}, I{70_len, 100_len}, I{1950_len, 2040_len}}));
  EXPECT_EQ(box(-90_deg), (core::BoundingBox{I{950_len, 1040_len}, I{70_len, 100_len}, I{1990_len, 2020_len}}));
}

TEST(CollisionInfoTest, APushIntoAWallIsUndone)
{
  // The player pushed 90 along +z (or 30 back) from (1536, 0, 1900); sector (1, 2) ahead is a wall 1024 high.
  auto record = roomRecord(0, 0, 5, 5);
  sectorRecord(record, 1, 2).floorHeight = -1024_len;
  ProbeWorld probe;
  probe.world.build({record});

  for(const auto& [pushedZ, undone] : {std::pair{1990, true}, {1900 - 30, false}})
  {
    SCOPED_TRACE(pushedZ);
    probe.veskPosition = at(1536, 0, pushedZ);
    auto info = walking();
    info.initialPosition = at(1536, 0, 1900);
    info.facingAngle = 33_deg;
    EXPECT_EQ(info.probePushedPosition(probe.veskPosition, probe), undone);
    // facingAngle survives the probe; badNegativeDistance stays -384 and badPositiveDistance
    // becomes AnyDrop in both runs.
    EXPECT_EQ(info.facingAngle, 33_deg);
    EXPECT_EQ(info.badNegativeDistance, -384_len);
    EXPECT_EQ(info.badPositiveDistance, AnyDrop);
    // An undone push leaves initialPosition at 1900; an accepted one moves it to the pushed z.
    EXPECT_EQ(info.initialPosition, at(1536, 0, undone ? 1900 : pushedZ));
  }
}
