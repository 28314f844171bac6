// The height patches of the bridges: where they apply and the surface they give.
#include "engine/objects/bridgeflat.h"
#include "engine/objects/slopedbridge.h"
#include "modeltesting.h"

#include <gtest/gtest.h>

namespace engine::objects::testing
{
namespace
{
using core::Length;
using namespace core::literals;

constexpr int32_t Untouched = 7777;

struct Patch
{
  int32_t floor;
  int32_t ceiling;
};

Patch patchAt(Object& object, const Vec& position)
{
  Length floor{Untouched};
  Length ceiling{Untouched};
  object.adjustFloorHeight(position, floor);
  object.adjustCeilingHeight(position, ceiling);
  return {floor.get(), ceiling.get()};
}

using BridgeTest = ModelClassTest;

TEST_F(BridgeTest, AFlatBridgePatchesItsOwnColumnAtItsHeight)
{
  const auto bridge = make<BridgeFlat>(v(1536, 2048, 1536));
  EXPECT_FALSE(bridge->hasUpdateFunction);
  struct Case
  {
    Vec position;
    Patch expected;
  };
  for(const auto& [position, expected] : {
        Case{v(1100, 2048, 1100), {2048, Untouched}},      // at its height: on it
        Case{v(2047, 1000, 1024), {2048, Untouched}},      // above it
        Case{v(1100, 2049, 1100), {Untouched, 2304}},      // below it: its underside is the ceiling
        Case{v(2124, 2048, 1536), {Untouched, Untouched}}, // one sector along x
        Case{v(1536, 2048, 2560), {Untouched, Untouched}}, // one sector along z
      })
  {
    const auto patch = patchAt(*bridge, position);
    EXPECT_EQ(patch.floor, expected.floor) << position.x.get() << " " << position.y.get() << " " << position.z.get();
    EXPECT_EQ(patch.ceiling, expected.ceiling)
      << position.x.get() << " " << position.y.get() << " " << position.z.get();
  }
}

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
    std::shared_ptr<SlopedBridge> bridge;
    if(steep)
      bridge = make<BridgeSlope2>(v(1536, 1000, 1536), rotation);
    else
      bridge = make<BridgeSlope1>(v(1536, 1000, 1536), rotation);
    const auto patch = patchAt(*bridge, position);
    EXPECT_EQ(patch.floor, floor) << steep << " " << rotation.get() << " " << position.x.get() << " "
                                  << position.z.get();
    EXPECT_EQ(patch.ceiling, Untouched);
  }

  const auto bridge = make<BridgeSlope1>(v(1536, 1000, 1536));
  EXPECT_EQ(patchAt(*bridge, v(1024, 1256, 1500)).ceiling, 1255 + 256) << "below the surface";
  EXPECT_EQ(patchAt(*bridge, v(1024, 1256, 1500)).floor, Untouched);
  EXPECT_EQ(patchAt(*bridge, v(3072, 900, 1500)).floor, Untouched) << "another sector";
}

TEST_F(BridgeTest, ASlopedBridgeOffAnAxisFailsItsContract)
{
  const auto aligned = make<BridgeSlope1>(v(1536, 1000, 1536), core::Angle{0x00B50000});
  EXPECT_EQ(patchAt(*aligned, v(2047, 900, 1500)).floor, 1000) << "within a degree";
  const auto skewed = make<BridgeSlope1>(v(1536, 1000, 1536), core::Angle{0x00B60000});
  Length floor{0};
  EXPECT_THROW(skewed->adjustFloorHeight(v(2047, 900, 1500), floor), gsl_lite::fail_fast);
}
} // namespace
} // namespace engine::objects::testing
