// The 30 Hz tick clock of every engine loop.
//
// Game logic runs in fixed ticks of 33,333,000 ns while every loop pass draws,
// interpolated between ticks. The timer keeps a deadline: a pass whose clock
// reading has reached it is a tick, and the deadline then advances by exactly
// one period, so a game that fell behind ticks on consecutive passes until it
// has caught up (with no limit). reset() after a long operation (a quick save,
// opening the inventory) drops the time it took instead of catching up.
#pragma once

#include <chrono>
#include <functional>

namespace engine
{
class FrameTimer
{
public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = std::chrono::time_point<Clock, std::chrono::nanoseconds>;
  // The clock the timer reads; the steady clock unless a test supplies another.
  using ClockSource = std::function<TimePoint()>;

  // 30 ticks take 999,990,000 ns.
  static constexpr std::chrono::nanoseconds Period{33'333'000};

  explicit FrameTimer(ClockSource clock = &Clock::now);

  // Starts over from the clock's current time: the next tick falls due one
  // period from now; the pass counts as a tick with factor 0.
  void reset();
  // Reads the clock once and decides whether this pass is a tick.
  void update();

  [[nodiscard]] bool isTick() const noexcept
  {
    return m_tick;
  }
  // How far this pass lies between the last tick that fell due and the next,
  // 0..1; 1 while the game is late.
  [[nodiscard]] float interpolationFactor() const noexcept
  {
    return m_factor;
  }

private:
  ClockSource m_clock;
  TimePoint m_now{};
  TimePoint m_deadline{};
  float m_factor = 0;
  bool m_tick = true;
};
} // namespace engine
