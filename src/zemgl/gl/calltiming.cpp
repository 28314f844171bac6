#include "calltiming.h"

#include <cmath>
#include <cstdint>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <string_view>
#include <thread>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace gl
{
namespace
{
// Only the thread that started the timing counts; the totals are its own.
std::thread::id timingThread;
bool timing = false;
CallTotals totals;

// The clock of the wrappers. Reading the clock is the one cost the wrappers add to the calling code, and a call
// costs about one clock read that counts as the caller's time: the time stamp counter is read in a few cycles,
// where the steady clock takes several times as long. Where there is no such counter, the steady clock's
// nanoseconds are the ticks.
#if defined(__x86_64__)
[[nodiscard]] inline uint64_t readTicks() noexcept
{
  return __rdtsc();
}

// Nanoseconds per tick, measured against the steady clock over a short busy wait.
[[nodiscard]] double measureTickLength()
{
  constexpr auto Span = std::chrono::milliseconds{20};
  const auto clockStart = std::chrono::steady_clock::now();
  const auto tickStart = readTicks();
  auto clockEnd = clockStart;
  while(clockEnd - clockStart < Span)
    clockEnd = std::chrono::steady_clock::now();
  const auto ticks = readTicks() - tickStart;
  return std::chrono::duration<double, std::nano>(clockEnd - clockStart).count() / static_cast<double>(ticks);
}
#else
[[nodiscard]] inline uint64_t readTicks() noexcept
{
  return gsl_lite::narrow_cast<uint64_t>(
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

[[nodiscard]] double measureTickLength()
{
  return 1.0;
}
#endif

// The wrappers' time inside calls, in ticks; added to the totals' own time (the buffer swaps) when read.
uint64_t insideTicks = 0;
double tickLength = 1.0;

[[nodiscard]] bool onTimingThread() noexcept
{
  return std::this_thread::get_id() == timingThread;
}

// The wrapper of one loader slot: forwards to the driver's function and accounts for the call.
template <auto* Slot, typename Function = std::remove_pointer_t<decltype(Slot)>> struct TimedCall;

template <auto* Slot, typename Result, typename... Args> struct TimedCall<Slot, Result(GLAD_API_PTR*)(Args...)>
{
  using Function = Result(GLAD_API_PTR*)(Args...);
  static inline Function driver = nullptr;
  static inline bool isDraw = false;

  static Result GLAD_API_PTR call(Args... args)
  {
    if(!onTimingThread())
      return driver(args...);
    struct Account
    {
      uint64_t start = readTicks();
      ~Account()
      {
        insideTicks += readTicks() - start;
        ++totals.calls;
        if(isDraw)
          ++totals.draws;
      }
    } account;
    return driver(args...);
  }

  static void install(std::string_view name)
  {
    driver = *Slot;
    if(driver == nullptr)
      return;
    isDraw = name.starts_with("glad_glDraw") || name.starts_with("glad_glMultiDraw");
    *Slot = &call;
  }

  static void uninstall() noexcept
  {
    if(driver != nullptr)
      *Slot = driver;
    driver = nullptr;
  }
};
} // namespace

CallTiming::CallTiming()
{
  gsl_Expects(!timing);
  timingThread = std::this_thread::get_id();
  tickLength = measureTickLength();
  reset();
#define QE_GL_FUNCTION(slot) TimedCall<&slot>::install(#slot);
#include <glad/gl_functions.inc>
#undef QE_GL_FUNCTION
  timing = true;
}

CallTiming::~CallTiming()
{
  timing = false;
#define QE_GL_FUNCTION(slot) TimedCall<&slot>::uninstall();
#include <glad/gl_functions.inc>
#undef QE_GL_FUNCTION
  timingThread = {};
}

CallTotals CallTiming::getTotals() const noexcept
{
  auto result = totals;
  result.inside += std::chrono::nanoseconds{std::llround(static_cast<double>(insideTicks) * tickLength)};
  return result;
}

void CallTiming::reset() noexcept
{
  totals = {};
  insideTicks = 0;
}

namespace detail
{
bool isTimingCalls() noexcept
{
  return timing && onTimingThread();
}

void addForeignCall(std::chrono::nanoseconds duration) noexcept
{
  totals.inside += duration;
  ++totals.calls;
}
} // namespace detail
} // namespace gl
