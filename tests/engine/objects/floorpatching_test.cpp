// The height patches of the bridges and trapdoors: where they apply and the surface they give.
#include "engine/objects/bridgeflat.h"
#include "engine/objects/slopedbridge.h"
#include "engine/objects/trapdoor.h"
#include "modeltesting.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace engine::objects::testing
{
namespace
{
using core::Length;
using namespace core::literals;

// Sentinel start for both heights; an expected value of Untouched means the adjust call left that
// height as it was, and 7777 lies far from every height the cases place objects at.
constexpr int32_t Untouched = 7777;

// One object's floor and ceiling at a point, as plain ints so the cases can compare them with
// literals.
struct Patch
{
  int32_t floor;
  int32_t ceiling;
};

// Starts floor and ceiling apart at Untouched and runs the object's two adjustments at the
// position, so each field shows on its own whether that adjustment changed its height.
Patch patchAt(Object& object, const Vec& position)
{
  Length floor{Untouched};
  Length ceiling{Untouched};
  object.adjustFloorHeight(position, floor);
  object.adjustCeilingHeight(position, ceiling);
  return {floor.get(), ceiling.get()};
}

using BridgeTest = ModelClassTest;

// The bridge stands at y 2048 in column (1, 1), x and z 1024..2047; points at or above it get
// floor 2048, points below get ceiling 2304 = 2048 + 256, and points in the next column get
// nothing.
TEST_F(BridgeTest, AFlatBridgePatchesItsOwnColumnAtItsHeight)
{
  const auto bridge = make<BridgeFlat>(v(1536, 2048, 1536));
  // No update function, so the patch depends only on where the bridge was placed.
  EXPECT_FALSE(bridge->hasUpdateFunction);
  struct Case
  {
    Vec position;
    Patch expected;
  };
  // The second case, x 2047 and z 1024, touches the column's last x and first z and is still
  // patched, while x 2124 in the fourth case is past 2047 and so lies in column 2.
  for(const auto& [position, expected] : {
        Case{v(1100, 2048, 1100), {2048, Untouched}},      // at its height: on it
        Case{v(2047, 1000, 1024), {2048, Untouched}},      // above it
        Case{v(1100, 2049, 1100), {Untouched, 2304}},      // below it: its underside is the ceiling
        Case{v(2124, 2048, 1536), {Untouched, Untouched}}, // one sector along x
        Case{v(1536, 2048, 2560), {Untouched, Untouched}}, // one sector along z
      })
  {
    const auto patch = patchAt(*bridge, position);
    // Streaming the position names the failing case.
    EXPECT_EQ(patch.floor, expected.floor) << position.x.get() << " " << position.y.get() << " " << position.z.get();
    EXPECT_EQ(patch.ceiling, expected.ceiling)
      << position.x.get() << " " << position.y.get() << " " << position.z.get();
  }
}

// Along its facing the floor drops from 1000 at one edge of the column to 1000 plus the rise at
// the other; the rise is 1023 / 4 = 255 for BridgeSlope1 and 511 for BridgeSlope2, and the cases
// show the edge with the extra height turning with the rotation: x 1024 at 0, z 2047 at 90, x 2047
// at 180, z 1024 at -90.
TEST_F(BridgeTest, ASlopedBridgeDropsAcrossItsSectorAlongItsFacing)
{
  struct Case
  {
    bool steep;
    core::Angle rotation;
    Vec position;
    int32_t floor;
  };
  // the bridges stand at y 1000 in sector (1, 1): x and z 1024..2047
  for(const auto& [steep, rotation, position, floor] : {
        Case{false, 0_deg, v(1024, 900, 1500), 1000 + 1023 / 4}, Case{false, 0_deg, v(2047, 900, 1500), 1000},
        Case{true, 0_deg, v(1024, 900, 1500), 1000 + 511}, Case{true, 0_deg, v(2047, 900, 1500), 1000},
        Case{true, 90_deg, v(1500, 900, 1024), 1000}, Case{true, 90_deg, v(1500, 900, 2047), 1000 + 511},
        Case{true, 180_deg, v(1024, 900, 1500), 1000}, Case{true, 180_deg, v(2047, 900, 1500), 1000 + 511},
        Case{true, -90_deg, v(1500, 900, 1024), 1000 + 511}, Case{true, -90_deg, v(1500, 900, 2047), 1000},
        Case{false, 0_deg, v(1024, 1255, 1500), 1255}, // exactly on the surface
      })
  {
    // One pointer for both kinds, so the same checks run on either slope.
    std::shared_ptr<SlopedBridge> bridge;
    if(steep)
      bridge = make<BridgeSlope2>(v(1536, 1000, 1536), rotation);
    else
      bridge = make<BridgeSlope1>(v(1536, 1000, 1536), rotation);
    const auto patch = patchAt(*bridge, position);
    EXPECT_EQ(patch.floor, floor) << steep << " " << rotation.get() << " " << position.x.get() << " "
                                  << position.z.get();
    // Every point in the table is at or above the surface, so none of them gets a ceiling.
    EXPECT_EQ(patch.ceiling, Untouched);
  }

  // At x 1024 the surface is at 1255, so y 1256 is one unit below it: the floor is left alone and
  // the ceiling becomes 1255 + 256.
  const auto bridge = make<BridgeSlope1>(v(1536, 1000, 1536));
  EXPECT_EQ(patchAt(*bridge, v(1024, 1256, 1500)).ceiling, 1255 + 256) << "below the surface";
  EXPECT_EQ(patchAt(*bridge, v(1024, 1256, 1500)).floor, Untouched);
  // x 3072 lies in column 3, outside the bridge's column.
  EXPECT_EQ(patchAt(*bridge, v(3072, 900, 1500)).floor, Untouched) << "another sector";
}

// A rotation of 0x00B50000 still behaves like 0, giving floor 1000 at x 2047, but 0x00B60000 makes
// adjustFloorHeight fail its contract with gsl_lite::fail_fast instead of picking a facing.
TEST_F(BridgeTest, ASlopedBridgeOffAnAxisFailsItsContract)
{
  const auto aligned = make<BridgeSlope1>(v(1536, 1000, 1536), core::Angle{0x00B50000});
  EXPECT_EQ(patchAt(*aligned, v(2047, 900, 1500)).floor, 1000) << "within a degree";
  const auto skewed = make<BridgeSlope1>(v(1536, 1000, 1536), core::Angle{0x00B60000});
  Length floor{0};
  EXPECT_THROW(skewed->adjustFloorHeight(v(2047, 900, 1500), floor), gsl_lite::fail_fast);
}
// Each case scans the 5 x 5 columns around the door at column centres and expects floor 1000 in
// exactly the listed columns and Untouched everywhere else; facing 0 points to +z, 90 to +x, 180
// to -z and -90 to -x.
TEST_F(BridgeTest, TrapdoorsPatchTheSectorsOfTheirFootprintByFacing)
{
  struct Case
  {
    bool lifting;
    core::Angle rotation;
    // sector column offsets from the trapdoor's, which stands in column (2, 2)
    std::vector<std::pair<int32_t, int32_t>> patched;
  };
  // a shut trapdoor: its own column and the one it faces; a lifting door that is up: the two behind it
  for(const auto& [lifting, rotation, patched] : {
        Case{false, 0_deg, {{0, 0}, {0, 1}}},
        Case{false, 90_deg, {{0, 0}, {1, 0}}},
        Case{false, 180_deg, {{0, 0}, {0, -1}}},
        Case{false, -90_deg, {{0, 0}, {-1, 0}}},
        Case{true, 0_deg, {{0, -1}, {0, -2}}},
        Case{true, 90_deg, {{-1, 0}, {-2, 0}}},
        Case{true, 180_deg, {{0, 1}, {0, 2}}},
        Case{true, -90_deg, {{1, 0}, {2, 0}}},
      })
  {
    std::shared_ptr<ModelObject> trapdoor;
    if(lifting)
      trapdoor = make<TrapDoorUp>(v(2560, 1000, 2560), rotation);
    else
      trapdoor = make<TrapDoorDown>(v(2560, 1000, 2560), rotation);
    // State 0 for a TrapDoorDown and 1 for a TrapDoorUp are the states in which each one patches,
    // as the next test shows.
    trapdoor->m_state.currentAnimState = core::AnimStateId{static_cast<uint16_t>(lifting ? 1 : 0)};
    for(int32_t dx = -2; dx <= 2; ++dx)
    {
      for(int32_t dz = -2; dz <= 2; ++dz)
      {
        const bool expected = std::find(patched.begin(), patched.end(), std::pair{dx, dz}) != patched.end();
        // y 900 is above the door's 1000, so a patched column gets floor 1000.
        const auto at = v(2560 + dx * 1024, 900, 2560 + dz * 1024);
        EXPECT_EQ(patchAt(*trapdoor, at).floor, expected ? 1000 : Untouched)
          << lifting << " " << rotation.get() << " " << dx << " " << dz;
      }
    }
  }
}

// In these coordinates a smaller y is higher, so the door at 1000 raises a floor at 1200, keeps a
// floor at 800 that is already above it, and pulls a ceiling at 900 down to its underside at 1256
// = 1000 + 256.
TEST_F(BridgeTest, TrapdoorsPatchOnlyInTheirWalkableState)
{
  const auto trapdoor = make<TrapDoorDown>(v(2560, 1000, 2560));
  trapdoor->m_state.currentAnimState = core::AnimStateId{uint16_t{0}};
  Length floor{1200};
  trapdoor->adjustFloorHeight(v(2560, 900, 2560), floor);
  EXPECT_EQ(floor.get(), 1000) << "it raises the floor";
  floor = Length{800};
  trapdoor->adjustFloorHeight(v(2560, 700, 2560), floor);
  EXPECT_EQ(floor.get(), 800) << "but never lowers it";
  Length ceiling{900};
  trapdoor->adjustCeilingHeight(v(2560, 1100, 2560), ceiling);
  EXPECT_EQ(ceiling.get(), 1256) << "it lowers the ceiling";
  trapdoor->m_state.currentAnimState = core::AnimStateId{uint16_t{1}};
  // State 1 opens a TrapDoorDown, and then no column is patched.
  EXPECT_EQ(patchAt(*trapdoor, v(2560, 900, 2560)).floor, Untouched) << "open";

  const auto lifting = make<TrapDoorUp>(v(2560, 1000, 2560));
  lifting->m_state.currentAnimState = core::AnimStateId{uint16_t{0}};
  // z 1536 is column (2, 1), the first column behind a lifting door with facing 0; in state 0 it
  // is not patched, and in state 1 a point below it gets the 1256 ceiling.
  EXPECT_EQ(patchAt(*lifting, v(2560, 900, 1536)).floor, Untouched) << "down";
  lifting->m_state.currentAnimState = core::AnimStateId{uint16_t{1}};
  EXPECT_EQ(patchAt(*lifting, v(2560, 1100, 1536)).ceiling, 1256);
}
} // namespace
} // namespace engine::objects::testing
