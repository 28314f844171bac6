// When an environment test may skip: outside CI a machine without a display
// or sound device skips with a reason; in CI (CI=true) the same test fails.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

namespace environment
{
inline bool runningInCi()
{
  const char* ci = std::getenv("CI");
  return ci != nullptr && (std::string_view{ci} == "true" || std::string_view{ci} == "1");
}
} // namespace environment

// Skips the current test with `reason`, or fails it when running in CI.
// Like GTEST_SKIP and FAIL, it returns from the test body.
#define QE_SKIP_OUTSIDE_CI(reason)                                                                                     \
  do                                                                                                                   \
  {                                                                                                                    \
    if(::environment::runningInCi())                                                                                   \
      FAIL() << (reason) << " (CI=true: this environment must provide it)";                                            \
    else                                                                                                               \
      GTEST_SKIP() << (reason);                                                                                        \
  } while(false)
