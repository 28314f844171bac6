// The clock a video's pictures are shown by.
#pragma once

#include <chrono>

namespace video
{
// What the player reads the time from and waits with: the steady clock in the game; tests give one that moves only
// when the player waits, so what they see does not depend on the machine's speed.
class Clock
{
public:
  using TimePoint = std::chrono::steady_clock::time_point;

  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  [[nodiscard]] virtual TimePoint now() const = 0;
  // Returns once now() has reached time; at once for a time that has passed.
  virtual void sleepUntil(TimePoint time) = 0;
};

// The process' steady clock.
[[nodiscard]] Clock& steadyClock();
} // namespace video
