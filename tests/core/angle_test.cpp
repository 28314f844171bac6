/*
 * Tests core::Angle, a signed 32-bit fraction of a turn in which 2^32 steps make a full circle and
 * half a turn is −2^31. It covers mapping angles to the four horizontal axes with and without a
 * margin, the contract check on that margin and the fatal log it leaves, conversions to and from
 * radians and other units, direction angles of game-space vectors, and rotation matrices built
 * from angles or from packed bytes.
 */
#include "core/angle.h"
#include "support/logcapture.h"

#include <array>
#include <glm/gtc/matrix_access.hpp>
#include <gtest/gtest.h>
#include <optional>

using namespace core::literals;
using core::Axis;

namespace
{
// Builds an angle from whole degrees: d × 65536 / 360 is computed in 64 bits and then scaled by
// 65536, and the uint32 cast wraps whole turns, so deg(360) = 2^32 wraps to 0 and deg(30) = 5461 ×
// 65536 = 357892096, slightly under an exact 30°.
constexpr core::Angle deg(int d)
{
  return core::Angle{static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d) * 65536 / 360 * 65536))};
}

// Compares all sixteen entries with an absolute tolerance of 1e-6, naming the failing column and
// row.
void expectNear(const glm::mat4& actual, const glm::mat4& expected)
{
  for(int c = 0; c < 4; ++c)
    for(int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-6f) << "[" << c << "][" << r << "]";
}
} // namespace

TEST(Angle, AxisWithinAMargin)
{
  struct Case
  {
    core::Angle angle;
    core::Angle margin;
    std::optional<Axis> expected;
  };
  // Each axis accepts angles within the margin of its direction, lower bound included and upper
  // bound excluded, except −z, which includes both; with a 45° margin, 45° itself falls to +x.
  const Case cases[] = {
    {0_deg, 35_deg, Axis::PosZ},
    {35_deg, 35_deg, std::nullopt}, // upper edge excluded
    {-35_deg, 35_deg, Axis::PosZ},  // lower edge included
    {34_deg, 35_deg, Axis::PosZ},
    {55_deg, 35_deg, std::nullopt}, // 90_deg - 35_deg is one 65536th of a turn above 55_deg
    {56_deg, 35_deg, Axis::PosX},
    {90_deg, 35_deg, Axis::PosX},
    {90_deg + 35_deg, 35_deg, std::nullopt},
    {90_deg + 36_deg, 35_deg, std::nullopt},
    {-90_deg, 35_deg, Axis::NegX},
    {-90_deg - 35_deg, 35_deg, Axis::NegX},
    {-90_deg + 35_deg, 35_deg, std::nullopt},
    {180_deg, 35_deg, Axis::NegZ},
    {180_deg - 35_deg, 35_deg, Axis::NegZ}, // both edges included
    {35_deg - 180_deg, 35_deg, Axis::NegZ},
    {180_deg - 36_deg, 35_deg, std::nullopt},
    {1_deg, 1_deg, std::nullopt},
    {1_deg - core::Angle{1}, 1_deg, Axis::PosZ},
    {90_deg, 45_deg, Axis::PosX},
    {45_deg, 45_deg, Axis::PosX},
    // A margin of 0 leaves the three half-open intervals empty, and the -z
    // bound becomes -2^31, which every angle reaches.
    {0_deg, 0_deg, Axis::NegZ},
    {90_deg, 0_deg, Axis::NegZ},
    {-90_deg, 0_deg, Axis::NegZ},
    {core::Angle{12345}, 0_deg, Axis::NegZ},
  };
  for(const auto& c : cases)
    EXPECT_EQ(core::axisFromAngle(c.angle, c.margin), c.expected) << c.angle << " within " << c.margin;
}

TEST(Angle, MarginOutsideItsRangeIsAContractFailure)
{
  // 1 << 29 is an eighth of a turn, 45°, so (1 << 29) + 1 is one step past the largest allowed
  // margin, and −1 is one step below zero.
  for(const auto margin : {core::Angle{-1}, 46_deg, core::Angle{(1 << 29) + 1}})
  {
    testsupport::LogCapture log;
    try
    {
      (void)core::axisFromAngle(0_deg, margin);
      FAIL() << "no failure for margin " << margin;
    }
    catch(const gsl_lite::fail_fast& e)
    {
      EXPECT_STREQ(e.what(), "gsl-lite: Precondition failure");
    }
    const auto fatal = log.messages(boost::log::trivial::fatal);
    // A contract failure logs three fatal lines: the location, the expression and the message.
    ASSERT_EQ(fatal.size(), 3u);
    EXPECT_EQ(fatal[0].rfind("Expectation failed at ", 0), 0u);
    EXPECT_NE(fatal[0].find("core/angle.h:"), std::string::npos) << fatal[0];
    EXPECT_EQ(fatal[1], "  - expression margin >= 0_deg && margin <= 45_deg");
    EXPECT_EQ(fatal[2], "  - message gsl-lite: Precondition failure");
  }
}

TEST(Angle, NearestAxis)
{
  // Without a margin each axis owns the quarter turn from 45° before its direction up to, but not
  // including, 45° after it: (1 << 29) − 1 is one step short of 45° and stays +z, while one step
  // below −135° falls to −z.
  const std::pair<core::Angle, Axis> cases[] = {
    {0_deg, Axis::PosZ},
    {-45_deg, Axis::PosZ},
    {core::Angle{(1 << 29) - 1}, Axis::PosZ},
    {45_deg, Axis::PosX},
    {90_deg, Axis::PosX},
    {core::Angle{(3 << 29) - 1}, Axis::PosX},
    {135_deg, Axis::NegZ},
    {180_deg, Axis::NegZ},
    {-135_deg, Axis::NegX},
    {core::Angle{-(3 << 29) - 1}, Axis::NegZ},
    {-90_deg, Axis::NegX},
    {core::Angle{-(1 << 29) - 1}, Axis::NegX},
  };
  for(const auto& [angle, expected] : cases)
  {
    EXPECT_EQ(core::axisFromAngle(angle), expected) << angle;
    // Converting each axis to its angle and back returns the same axis.
    EXPECT_EQ(core::axisFromAngle(core::axisToAngle(expected)), expected);
  }
}

TEST(Angle, RadiansRoundTripAndDirectionAngles)
{
  EXPECT_EQ(core::toRad(90_deg), core::Pi / 2);
  // Half a turn as an int32 is −2^31, so 180° converts to −π, and both +π and −π come back as
  // 180°.
  EXPECT_EQ(core::toRad(180_deg), -core::Pi);
  EXPECT_EQ(core::angleFromRad(core::Pi / 2), 90_deg);
  EXPECT_EQ(core::angleFromRad(core::Pi), 180_deg) << "+pi wraps to half a turn";
  EXPECT_EQ(core::angleFromRad(-core::Pi), 180_deg);
  // auToAngle scales by 65536, so 16384 becomes a quarter turn and −1 becomes −65536.
  EXPECT_EQ(core::auToAngle(16384), 90_deg);
  EXPECT_EQ(core::auToAngle(-32768), 180_deg);
  EXPECT_EQ(core::auToAngle(-1), core::Angle{-65536});

  struct Case
  {
    core::GenericVec<core::Length> d;
    core::Angle pitch;
    core::Angle yaw;
  };
  // Negative y is up in game space, so (0, −1, 0) pitches to 90°, and yaw is measured from +z
  // towards +x; results may differ by up to 256 steps.
  const Case cases[] = {
    {{0_len, -1_len, 0_len}, 90_deg, 0_deg}, // straight up
    {{0_len, 1_len, 0_len}, -90_deg, 0_deg},
    {{1_len, 0_len, 0_len}, 0_deg, 90_deg},
    {{0_len, 0_len, 1_len}, 0_deg, 0_deg},
    {{-1_len, 0_len, 0_len}, 0_deg, -90_deg},
    {{0_len, 0_len, -1_len}, 0_deg, 180_deg},
    {{1024_len, -1024_len, 0_len}, 45_deg, 90_deg},
    // Far targets: the horizontal distance does not wrap.
    {{100'000_len, 0_len, 0_len}, 0_deg, 90_deg},
    {{0_len, -100'000_len, 100'000_len}, 45_deg, 0_deg},
  };
  for(const auto& c : cases)
  {
    const auto r = core::getVectorAngles(c.d);
    EXPECT_NEAR(r.x.get(), c.pitch.get(), 256) << c.d;
    EXPECT_NEAR(r.y.get(), c.yaw.get(), 256) << c.d;
  }
  EXPECT_EQ(core::getVectorAngles(0_len, -1_len, 0_len), (core::QXRotationXY{90_deg, 0_deg}));
  EXPECT_EQ(core::angleFromAtan(1_len, 0_len), 90_deg);
}

TEST(Angle, RotationMatrices)
{
  // Yaw turns +z towards +x in game space, which is -z towards -x in render
  // space; a positive pitch looks up (render +y).
  const glm::vec4 renderForward{0, 0, -1, 0};
  expectNear(core::QXRotation{}.toMatrix(), glm::mat4{1.0f});
  const glm::vec4 yawed = core::QXRotation{0_deg, 90_deg, 0_deg}.toMatrix() * renderForward;
  EXPECT_NEAR(yawed.x, 1.0f, 1e-6f);
  EXPECT_NEAR(yawed.z, 0.0f, 1e-6f);
  const glm::vec4 pitched = core::QXRotationXY{90_deg, 0_deg}.toMatrix() * renderForward;
  EXPECT_NEAR(pitched.y, 1.0f, 1e-6f);
  // With zero roll, the two-angle rotation builds the same matrix as the three-angle one.
  expectNear(core::QXRotationXY{deg(30), deg(-60)}.toMatrix(), core::QXRotation{deg(30), deg(-60), 0_deg}.toMatrix());

  struct Packed
  {
    std::array<uint8_t, 4> bytes;
    core::QXRotation rotation;
  };
  const Packed packed[] = {
    {{0x00, 0x00, 0x00, 0x00}, {}},
    {{0x00, 0x00, 0x00, 0x20}, {180_deg, 0_deg, 0_deg}},                 // only bit 29: x field 512
    {{0x00, 0x00, 0x10, 0x00}, {core::Angle{1 << 22}, 0_deg, 0_deg}},    // x field 1
    {{0x00, 0x00, 0x08, 0x00}, {0_deg, 180_deg, 0_deg}},                 // y field 512
    {{0x00, 0x04, 0x00, 0x00}, {0_deg, core::Angle{1 << 22}, 0_deg}},    // y field 1
    {{0x00, 0x01, 0x00, 0x00}, {0_deg, 0_deg, 90_deg}},                  // z field 256
    {{0xFF, 0x03, 0x00, 0x00}, {0_deg, 0_deg, core::Angle{-(1 << 22)}}}, // z field 1023: a step short of a turn
    {{0x01, 0x04, 0x10, 0x00}, {core::Angle{1 << 22}, core::Angle{1 << 22}, core::Angle{1 << 22}}},
  };
  for(const auto& p : packed)
    expectNear(core::fromPackedAngles(p.bytes.data()), p.rotation.toMatrix());
  expectNear(core::fromPackedAngles(packed[0].bytes.data()), glm::mat4{1.0f});

  // Index 2 reads the field at bit 20 and index 1 the field at bit 10; each field step is 2^22, so
  // 1023 lands one step short of a full turn and 512 lands at half a turn.
  EXPECT_EQ(core::unpackAngle(0x3FFu << 20u, 2), core::Angle{-(1 << 22)});
  EXPECT_EQ(core::unpackAngle(512u << 10u, 1), 180_deg);

  testsupport::LogCapture log;
  // A null pointer fails the contract in the memory-access helper and is logged the same way as
  // the margin failure.
  EXPECT_THROW((void)core::fromPackedAngles(nullptr), gsl_lite::fail_fast);
  const auto fatal = log.messages(boost::log::trivial::fatal);
  ASSERT_EQ(fatal.size(), 3u);
  EXPECT_EQ(fatal[1], "  - expression data != nullptr");
  EXPECT_NE(fatal[0].find("core/memaccess.h:"), std::string::npos);
}
