#include "core/terminationrequest.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace
{
// Each runs in a child process of its own: a request stays for the rest of the process.

// The first request is recorded, told on the pipe, and the process goes on: exits with 0 when all that held.
[[noreturn]] void requestOnce(int signal)
{
  core::installTerminationRequestHandlers();
  const bool before = !core::terminationRequested() && core::terminationRequestSignal() == 0;
  std::raise(signal);
  pollfd watch{core::terminationRequestFd(), POLLIN, 0};
  const bool woken = watch.fd >= 0 && ::poll(&watch, 1, 1000) == 1;
  core::drainTerminationRequests();
  const bool drained = ::poll(&watch, 1, 0) == 0;
  const bool recorded = core::terminationRequested() && core::terminationRequestSignal() == signal;
  std::_Exit(before && recorded && woken && drained ? 0 : 1);
}

// Asked again: the program did not end, so the signal's default ends it.
[[noreturn]] void requestTwice(int signal)
{
  core::installTerminationRequestHandlers();
  std::raise(signal);
  std::raise(signal);
  std::_Exit(1);
}

TEST(TerminationRequestDeathTest, TheFirstRequestIsRecordedAndWakesThePipeAndASecondEndsTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for(const int signal : {SIGTERM, SIGINT})
  {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(requestOnce(signal), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(requestTwice(signal), testing::KilledBySignal(signal), "");
  }
}
} // namespace
