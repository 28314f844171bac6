/*
 * Pins down the fixed-point unit types. Compile-time checks show that units mix neither with each
 * other nor with plain numbers, and that products and quotients of units come out in the right
 * unit. Runtime checks then cover literal rounding, wrap-around and truncating arithmetic,
 * contract failures on division by zero and on a negative square root, and the suffix each unit
 * prints with. A full turn of angle spans the whole 32-bit range, 2^32, so angle arithmetic wraps
 * around it.
 */
#include "core/units.h"
#include "support/logcapture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace core::literals;

namespace
{
// Renders a value through its stream operator, as any caller would see it.
template <typename T> std::string printed(const T& value)
{
  std::ostringstream os;
  os << value;
  return os.str();
}

// Each concept holds only when its expression compiles, which lets static_assert prove that an
// operator is absent.
template <typename A, typename B>
concept Addable = requires(A a, B b)
{
  a + b;
};
template <typename A, typename B>
concept Multipliable = requires(A a, B b)
{
  a* b;
};
} // namespace

// Units never mix with each other or with plain numbers, and combine only
// where the result has a unit of its own.
static_assert(!Addable<core::Length, core::Angle>);
static_assert(!Addable<core::Length, int32_t>);
static_assert(!std::is_convertible_v<int32_t, core::Length>);
static_assert(!std::is_convertible_v<core::Length, int32_t>);
static_assert(!Multipliable<core::Length, float>, "a float must not truncate silently into a length");
// Brightness holds a float, so scaling it by a float loses nothing.
static_assert(Multipliable<core::Brightness, float>);
static_assert(std::is_same_v<decltype(core::Speed{} * core::Frame{}), core::Length>);
static_assert(std::is_same_v<decltype(core::Length{} / core::Frame{}), core::Speed>);
static_assert(std::is_same_v<decltype(core::Angle{} / core::Frame{}), core::RotationSpeed>);
static_assert(std::is_same_v<decltype(core::Length{} / core::Speed{}), core::Frame>);
// Dividing two lengths cancels the unit and gives a plain ratio.
static_assert(std::is_same_v<decltype(core::Length{} / core::Length{}), int32_t>);

TEST(Units, LiteralsMatchTheGamesRounding)
{
  struct Case
  {
    core::Angle angle;
    int64_t expected;
  };
  const Case cases[] = {
    {0_deg, 0},
    {1_deg, 11'927'552}, // 182 * 65536, not 2^32 / 360
    {35_deg, 6371 * 65536},
    {45_deg, 1 << 29},
    {90_deg, 1 << 30},
    {180_deg, INT32_MIN}, // half a turn reads as -2^31
    {270_deg, -(1 << 30)},
    {360_deg, 0},
    {720_deg, 0},
  };
  // Exact quarter and eighth turns do not follow the per-degree product: 45 * 11'927'552 is
  // 536'739'840, short of 2^29.
  for(const auto& c : cases)
    EXPECT_EQ(c.angle.get(), c.expected) << c.angle;

  // 3_sectors is 3072 units, 1024 units per sector.
  EXPECT_EQ((3_sectors).get(), 3072);
  EXPECT_EQ((256_len).get(), core::QuarterSectorSize.get());
  EXPECT_EQ((30_frame).get(), 30);
}

TEST(Units, IntegerArithmeticWrapsAndTruncates)
{
  // Four quarter turns add to 2^32, which wraps to 0.
  EXPECT_EQ(90_deg + 90_deg + 90_deg + 90_deg, 0_deg);
  EXPECT_EQ(90_deg + 90_deg, 180_deg);
  EXPECT_EQ(-180_deg, 180_deg);
  // 180_deg is INT32_MIN, and subtracting 11'927'552 wraps to INT32_MAX + 1 - 11'927'552.
  EXPECT_EQ(180_deg - 1_deg, core::Angle{INT32_MAX - 11'927'552 + 1});

  const auto max = std::numeric_limits<core::Length>::max();
  EXPECT_EQ(max.get(), INT32_MAX);
  EXPECT_EQ(max + 1_len, core::Length{INT32_MIN});
  // INT32_MAX * 2 is 2^32 - 2, which wraps to -2.
  EXPECT_EQ(max * 2, core::Length{-2});

  struct Division
  {
    int32_t numerator;
    int32_t denominator;
    int32_t quotient;
    int32_t remainder;
  };
  const Division divisions[] = {
    {7, 2, 3, 1}, {-7, 2, -3, -1},                                  // toward zero, not floor
    {7, -2, -3, 1}, {-7, -2, 3, -1}, {INT32_MIN, -1, INT32_MIN, 0}, // wraps instead of trapping
  };
  // The remainder takes the numerator's sign, so quotient * denominator + remainder gives the
  // numerator back: -7 = -3 * 2 + -1.
  for(const auto& d : divisions)
  {
    EXPECT_EQ(core::Length{d.numerator} / d.denominator, core::Length{d.quotient})
      << d.numerator << "/" << d.denominator;
    EXPECT_EQ(core::Length{d.numerator} % d.denominator, core::Length{d.remainder})
      << d.numerator << "%" << d.denominator;
  }

  core::Length l = 10_len;
  l += 5_len;
  l -= 1_len;
  l *= 3;
  l /= 4;
  // (10 + 5 - 1) * 3 is 42, and 42 / 4 truncates to 10.
  EXPECT_EQ(l, 10_len);
  EXPECT_EQ(core::Speed{5} * 3_frame, 15_len);
  // 15 / 2 is 7.5, truncated to a speed of 7.
  EXPECT_EQ(15_len / 2_frame, core::Speed{7});
}

TEST(Units, DivisionByZeroIsAContractFailure)
{
  testsupport::LogCapture log;
  EXPECT_THROW((void)(1_len / 0), gsl_lite::fail_fast);
  EXPECT_THROW((void)(1_len % 0), gsl_lite::fail_fast);
  EXPECT_THROW((void)(1_len / 0_len), gsl_lite::fail_fast);
}

TEST(Units, AbsSqrtAndFloatConversion)
{
  EXPECT_EQ(qs::abs(-5_len), 5_len);
  EXPECT_EQ(qs::abs(5_len), 5_len);
  // The magnitude of INT32_MIN does not fit in 32 bits, so the result stops at INT32_MAX.
  EXPECT_EQ(qs::abs(180_deg), core::Angle{INT32_MAX}) << "the most negative value yields the largest";
  EXPECT_EQ(qs::abs(core::Brightness{-0.5f}), core::Brightness{0.5f});

  EXPECT_EQ(qs::sqrt(0_len), 0_len);
  EXPECT_EQ(qs::sqrt(1_len), 1_len);
  EXPECT_EQ(qs::sqrt(1'048'576_len), 1024_len);
  EXPECT_EQ(qs::sqrt(1'048'575_len), 1023_len) << "truncated toward zero";
  // 46340² is 2'147'395'600, which fits, while 46341² is 2'147'488'281, which exceeds INT32_MAX.
  EXPECT_EQ(qs::sqrt(core::Length{INT32_MAX}), 46340_len);
  {
    testsupport::LogCapture log;
    EXPECT_THROW((void)qs::sqrt(-1_len), gsl_lite::fail_fast);
  }

  // A float's significand holds 24 bits, so 2^24 + 1 cannot be stored exactly, while 2^24 - 1 can.
  EXPECT_EQ((16'777'217_len).get<float>(), 16'777'216.0f) << "rounded to nearest beyond 2^24";
  EXPECT_EQ((16'777'215_len).get<float>(), 16'777'215.0f);
  // cast<int32_t> truncates 2.75 to 2.
  EXPECT_EQ(core::Brightness{2.75f}.cast<int32_t>().get(), 2);
}

TEST(Units, StreamOutputCarriesTheSuffix)
{
  const std::pair<std::string, std::string> cases[] = {
    {printed(1024_len), "1024u"},
    {printed(-256_len), "-256u"},
    {printed(90_deg), "1073741824au"},
    {printed(30_frame), "30frame"},
    {printed(core::Health{1000}), "1000hp"},
    {printed(core::Brightness{0.5f}), "0.5brightness"},
    {printed(core::Speed{5}), "5(u)/(frame)"},
    {printed(core::RotationSpeed{-3}), "-3(au)/(frame)"},
  };
  for(const auto& [actual, expected] : cases)
    EXPECT_EQ(actual, expected);
  // Compound units print each part in parentheses, joined by a slash.
  EXPECT_EQ(core::Speed::suffix(), "(u)/(frame)");
  EXPECT_EQ(core::Brightness::suffix(), "brightness");
}
