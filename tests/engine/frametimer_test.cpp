/*
 * Checks FrameTimer against a clock that moves only when the test sets it. The timer starts on a
 * tick, and update ticks when the clock has reached the next deadline, one period per tick. It
 * reports how far the clock is past the last deadline as a fraction of a period, capped at 1.
 * reset restarts the schedule from the current time.
 */
#include "engine/frametimer.h"

#include <gtest/gtest.h>

namespace
{
using engine::FrameTimer;
using namespace std::chrono_literals;

constexpr std::chrono::nanoseconds Period = FrameTimer::Period;

// A clock that only moves when the test says so.
struct FakeClock
{
  FrameTimer::TimePoint now{1h};

  // The returned source reads now through this, so the FakeClock must outlive any timer given the
  // source.
  [[nodiscard]] FrameTimer::ClockSource source()
  {
    return [this]
    {
      return now;
    };
  }
};

TEST(FrameTimer, StartsAsATickWithFactorZero)
{
  FakeClock clock;
  const FrameTimer timer{clock.source()};
  EXPECT_TRUE(timer.isTick());
  EXPECT_EQ(timer.interpolationFactor(), 0.0f);
  // Period is 33,333,000 ns, so thirty periods fall 10,000 ns short of a second.
  static_assert(FrameTimer::Period * 30 == 999'990'000ns);
}

TEST(FrameTimer, TicksWhenTheClockReachesTheDeadline)
{
  struct Case
  {
    const char* name;
    std::chrono::nanoseconds sinceStart;
    bool tick;
    float factor;
  };
  // Until the deadline the factor is the elapsed part of the period; on a tick it starts again
  // from the lateness, so a quarter period late reads 0.25.
  const Case cases[] = {
    {"no time passed", 0ns, false, 0.0f},
    {"half a period", Period / 2, false, 0.5f},
    {"one nanosecond early", Period - 1ns, false, 1.0f},
    {"exactly on the deadline", Period, true, 0.0f},
    {"a quarter period late", Period + Period / 4, true, 0.25f},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    const auto start = clock.now;
    FrameTimer timer{clock.source()};
    clock.now = start + c.sinceStart;
    timer.update();
    EXPECT_EQ(timer.isTick(), c.tick);
    EXPECT_NEAR(timer.interpolationFactor(), c.factor, 1e-4f);
  }
}

TEST(FrameTimer, FactorGrowsBetweenTicksAndStaysInRange)
{
  FakeClock clock;
  FrameTimer timer{clock.source()};
  clock.now += Period; // first tick, exactly on time
  timer.update();
  ASSERT_TRUE(timer.isTick());

  float previous = timer.interpolationFactor();
  for(int step = 1; step < 10; ++step)
  {
    clock.now += Period / 10;
    timer.update();
    ASSERT_FALSE(timer.isTick()) << step;
    EXPECT_GT(timer.interpolationFactor(), previous) << step;
    EXPECT_LE(timer.interpolationFactor(), 1.0f) << step;
    previous = timer.interpolationFactor();
  }
  EXPECT_NEAR(previous, 0.9f, 1e-4f);
}

TEST(FrameTimer, CatchesUpAfterAStallOneTickPerPass)
{
  FakeClock clock;
  FrameTimer timer{clock.source()};
  clock.now += 1s;

  // Deadlines 1 .. 30 periods lie within the second (30 periods are 999,990,000 ns).
  int ticks = 0;
  for(int pass = 0; pass < 40; ++pass)
  {
    timer.update();
    if(!timer.isTick())
      break;
    ++ticks;
    // Ticks 1 to 29 are each more than a period behind the clock at one second, so their factor is
    // capped at 1.
    if(ticks < 30)
    {
      EXPECT_EQ(timer.interpolationFactor(), 1.0f) << "late tick " << ticks;
    }
  }
  EXPECT_EQ(ticks, 30);
  // The last catch-up tick came 10,000 ns late.
  timer.update();
  EXPECT_FALSE(timer.isTick());
  EXPECT_NEAR(timer.interpolationFactor(), 10'000.0f / 33'333'000.0f, 1e-5f);
}

TEST(FrameTimer, ResetDropsTheTimeALongOperationTook)
{
  FakeClock clock;
  FrameTimer timer{clock.source()};
  clock.now += 5s; // a quick save
  timer.reset();
  EXPECT_TRUE(timer.isTick());
  EXPECT_EQ(timer.interpolationFactor(), 0.0f);

  timer.update();
  EXPECT_FALSE(timer.isTick());
  // The first deadline lies one period after the reset, not after construction.
  clock.now += Period - 1ns;
  timer.update();
  EXPECT_FALSE(timer.isTick());
  clock.now += 1ns;
  timer.update();
  EXPECT_TRUE(timer.isTick());
  timer.update();
  EXPECT_FALSE(timer.isTick()) << "no catch-up ticks after a reset";
}

TEST(FrameTimer, RunsOnTheSteadyClockByDefault)
{
  FrameTimer timer;
  timer.update();
  EXPECT_GE(timer.interpolationFactor(), 0.0f);
  EXPECT_LE(timer.interpolationFactor(), 1.0f);
}
} // namespace
