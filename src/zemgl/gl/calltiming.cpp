#include "calltiming.h"

#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <string_view>
#include <thread>

namespace gl
{
namespace
{
// Only the thread that started the timing counts; the totals are its own.
std::thread::id timingThread;
bool timing = false;
CallTotals totals;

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
    const auto start = std::chrono::steady_clock::now();
    struct Account
    {
      std::chrono::steady_clock::time_point start;
      ~Account()
      {
        totals.inside += std::chrono::steady_clock::now() - start;
        ++totals.calls;
        if(isDraw)
          ++totals.draws;
      }
    } account{start};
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
  totals = {};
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
  return totals;
}

void CallTiming::reset() noexcept
{
  totals = {};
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
