/*
 * Checks a three-component vector of lengths: component-wise arithmetic, stream output, conversion
 * for the renderer, and its integer length and distance against expected values.
 */
#include "core/vec.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace core::literals;
using Vec = core::GenericVec<core::Length>;

TEST(GenericVec, ArithmeticAndOutput)
{
  const Vec a{1024_len, -256_len, 0_len};
  const Vec b{1_len, 2_len, 3_len};
  EXPECT_EQ(Vec{}, (Vec{0_len, 0_len, 0_len}));
  EXPECT_EQ(a + b, (Vec{1025_len, -254_len, 3_len}));
  EXPECT_EQ(a - b, (Vec{1023_len, -258_len, -3_len}));
  EXPECT_EQ(-b, (Vec{-1_len, -2_len, -3_len}));
  EXPECT_EQ(b * 2, (Vec{2_len, 4_len, 6_len}));
  // Division truncates toward zero: -3 / 2 gives -1 and 5 / 2 gives 2.
  EXPECT_EQ(Vec(-3_len, 3_len, 5_len) / 2, Vec(-1_len, 1_len, 2_len));

  std::ostringstream os;
  os << a;
  EXPECT_EQ(os.str(), "(1024u, -256u, 0u)");
  // The expected vector has y and z negated: -256 becomes 256 and 0 becomes -0.0f.
  EXPECT_EQ(a.toRenderSystem(), glm::vec3(1024.0f, 256.0f, -0.0f));
}

TEST(GenericVec, LengthAndDistance)
{
  struct Case
  {
    Vec v;
    int32_t length;
    int32_t distanceFromOrigin;
  };
  // In the last case 16,777,217 is 2^24 + 1, which a float cannot hold, so only the distance
  // rounds down to 16,777,216.
  const Case cases[] = {
    {{}, 0, 0},
    {{3_len, 4_len, 0_len}, 5, 5},
    {{1_len, 1_len, 1_len}, 1, 1}, // sqrt(3) truncated
    {{-1024_len, 0_len, 1024_len}, 1448, 1448},
    {{46341_len, 0_len, 0_len}, 46341, 46341}, // the squares pass 2^31 without wrapping
    {{100'000_len, 100'000_len, 100'000_len}, 173205, 173205},
    // Exact integer length against the single-precision distance.
    {{16'777'217_len, 0_len, 0_len}, 16'777'217, 16'777'216},
  };
  for(const auto& c : cases)
  {
    EXPECT_EQ(c.v.length().get(), c.length) << c.v;
    EXPECT_EQ(Vec{}.distanceTo(c.v).get(), c.distanceFromOrigin) << c.v;
    EXPECT_EQ(c.v.distanceTo(Vec{}).get(), c.distanceFromOrigin) << c.v;
  }
}
