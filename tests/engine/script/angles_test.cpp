#include "engine/script/angles.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using engine::script::angleFromDegrees;

TEST(ScriptAngles, DegreesBecomeEngineAngles)
{
  struct Case
  {
    float degrees;
    int32_t angle;
  };
  const Case cases[] = {
    {0.0f, 0},
    {90.0f, 1073741824},
    {-90.0f, -1073741824},
    {45.0f, 536870912},
    {1.0f, 11930465},
    // d/360 is rounded to single precision before scaling.
    {30.0f, 357913952},
    // Exactly 5965232.5: halves round away from zero.
    {0.5f, 5965233},
    {-0.5f, -5965233},
    {0.1f, 1193047},
    // Half a turn is the half turn of the level files; whole turns wrap.
    {180.0f, std::numeric_limits<int32_t>::min()},
    {-180.0f, std::numeric_limits<int32_t>::min()},
    {270.0f, -1073741824},
    {360.0f, 0},
    {450.0f, 1073741824},
    {-270.0f, 1073741824},
    {1e30f, 0},
  };
  for(const auto& c : cases)
    EXPECT_EQ(angleFromDegrees(c.degrees).get(), c.angle) << c.degrees;
}

TEST(ScriptAngles, NonFiniteDegreesAreRefused)
{
  for(const float degrees : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()})
    EXPECT_THROW(std::ignore = angleFromDegrees(degrees), std::invalid_argument) << degrees;
}
