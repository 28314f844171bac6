// Time spent inside the GL driver, told apart from the time of the code that calls it: for benchmarks that
// report the CPU cost of building a frame separately from the driver's cost of recording it.
#pragma once

#include <chrono>
#include <cstdint>

namespace gl
{
// What the calls into the driver cost on the timing thread since the timing started or was last reset.
struct CallTotals
{
  // Calls through the GL loader, plus buffer swaps.
  uint64_t calls = 0;
  // Of those, the draw calls (glDraw*, glMultiDraw*).
  uint64_t draws = 0;
  // Wall time from entering a call to its return, summed; includes waits for the rasteriser.
  std::chrono::nanoseconds inside{0};
};

// While an object of this class lives, every GL function the loader provides runs through a wrapper that
// counts the call and measures its wall time; buffer swaps are measured too. Calls from other threads pass
// through uncounted. Costs two reads of a cheap clock per call (the processor's time stamp counter, measured
// against the steady clock for 20 ms when the timing starts), so it is for benchmarks, never for the running game.
// At most one object exists at a time, on the thread that owns the GL context; it must be made after the
// loader is initialised and ends before the context does.
class CallTiming final
{
public:
  CallTiming();
  ~CallTiming();
  CallTiming(const CallTiming&) = delete;
  CallTiming& operator=(const CallTiming&) = delete;
  CallTiming(CallTiming&&) = delete;
  CallTiming& operator=(CallTiming&&) = delete;

  [[nodiscard]] CallTotals getTotals() const noexcept;
  void reset() noexcept;
};

namespace detail
{
// Measures one call the loader does not see (a buffer swap) while timing runs; otherwise only runs it.
template <typename F> void timeForeignCall(const F& call);
void addForeignCall(std::chrono::nanoseconds duration) noexcept;
[[nodiscard]] bool isTimingCalls() noexcept;

template <typename F> void timeForeignCall(const F& call)
{
  if(!isTimingCalls())
  {
    call();
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  call();
  addForeignCall(std::chrono::steady_clock::now() - start);
}
} // namespace detail
} // namespace gl
