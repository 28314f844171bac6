/*
 * Gives the Clock interface a real-time implementation, using std::chrono::steady_clock for both
 * reading and waiting.
 */
#include "clock.h"

#include <thread>

namespace video
{
namespace
{
class SteadyClock final : public Clock
{
public:
  [[nodiscard]] TimePoint now() const override
  {
    return std::chrono::steady_clock::now();
  }

  void sleepUntil(const TimePoint time) override
  {
    std::this_thread::sleep_until(time);
  }
};
} // namespace

Clock& steadyClock()
{
  // One instance for the whole process, created on first use.
  static SteadyClock clock;
  return clock;
}
} // namespace video
