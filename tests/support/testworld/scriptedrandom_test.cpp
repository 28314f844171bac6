/*
 * Checks that queued draws come back in order through rand15, rand15s and their bounded forms, and
 * that bounded queueing finds the smallest raw draw. Also checks that an empty script either fails
 * or falls back to the C library, and that ending a script or a ConstantRandom restores the C
 * library's draws.
 */
#include "core/units.h"
#include "support/testworld/scriptedrandom.h"
#include "util/helpers.h"

#include <cstdlib>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
using testsupport::testworld::ConstantRandom;
using testsupport::testworld::ScriptedRandom;
using namespace core::literals;

TEST(ScriptedRandomTest, EveryFormTakesTheQueuedDrawsInOrder)
{
  ScriptedRandom random;
  random.queue({5, 32767}).queueSigned({-16384, 100}).queue({16384, 16384});
  EXPECT_EQ(random.remaining(), 6u);
  EXPECT_EQ(util::rand15(), 5);
  EXPECT_EQ(util::rand15(), 32767);
  EXPECT_EQ(util::rand15s(), -16384);
  EXPECT_EQ(util::rand15s(), 100);
  // Raw 16384 scaled by 1000/32768 gives 500.
  EXPECT_EQ(util::rand15(1000), 500);
  // rand15s sees 16384 - 16384 = 0, and zero gives 0 degrees whatever the bound.
  EXPECT_EQ(util::rand15s(90_deg), 0_deg);
  EXPECT_EQ(random.remaining(), 0u);
  EXPECT_EQ(random.drawCount(), 6u);
  EXPECT_THROW(random.queue({32768}), std::invalid_argument);
  // 16384 is one past the top of the signed range.
  EXPECT_THROW(random.queueSigned({16384}), std::invalid_argument);
}

TEST(ScriptedRandomTest, BoundedDrawsAreTheSmallestThatGiveTheResult)
{
  ScriptedRandom random;
  random.queueBounded(1000, 5).queueBounded(-1000, -5).queueBounded(100_len, 99_len).queueBoundedSigned(1024, -512);
  // 1000 * r / 32768 reaches 5 at r = 164 (5.004...), not at 163 (4.97...)
  EXPECT_EQ(util::rand15(), 164);
  EXPECT_EQ(util::rand15(-1000), -5);
  EXPECT_EQ(util::rand15(100_len), 99_len);
  EXPECT_EQ(util::rand15s(1024), -512);
  // The largest result is 10 * 32767 / 32768, just under 10.
  EXPECT_THROW(random.queueBounded(10, 10), std::invalid_argument) << "the bound itself is never drawn";
}

TEST(ScriptedRandomTest, DrawingPastTheScriptFailsOrFallsBack)
{
  {
    ScriptedRandom random;
    int value = -1;
    EXPECT_NONFATAL_FAILURE(value = util::rand15(), "random draw 1 with nothing queued");
    EXPECT_EQ(value, 0);
  }
  // Reseeding makes the fallback draw equal the first C library value computed here.
  std::srand(7);
  const int first = std::rand() % 32768;
  std::srand(7);
  ScriptedRandom random{true};
  random.queue({3});
  EXPECT_EQ(util::rand15(), 3);
  EXPECT_EQ(util::rand15(), first);
  // The fallback draw is counted as well.
  EXPECT_EQ(random.drawCount(), 2u);
  EXPECT_THROW(ScriptedRandom{}, std::logic_error) << "one script at a time";
}

TEST(ScriptedRandomTest, TheCLibraryDrawsAgainOnceTheScriptEnds)
{
  {
    ScriptedRandom random;
    random.queue({1});
    (void)util::rand15();
  }
  std::srand(11);
  const int first = std::rand() % 32768;
  const int second = std::rand() % 32768;
  std::srand(11);
  // The source restored by the destructor draws from the C library again.
  EXPECT_EQ(util::rand15(), first);
  EXPECT_EQ(util::rand15(), second);
}

TEST(ScriptedRandomTest, AConstantRandomGivesItsValueEveryTimeUntilItEnds)
{
  {
    const ConstantRandom random{32767};
    EXPECT_EQ(util::rand15(), 32767);
    // 32767 shifted by -16384 is 16383.
    EXPECT_EQ(util::rand15s(), 16383);
  }
  std::srand(5);
  const int first = std::rand() % 32768;
  std::srand(5);
  EXPECT_EQ(util::rand15(), first);
  EXPECT_THROW(ConstantRandom{32768}, std::invalid_argument);
}
} // namespace
