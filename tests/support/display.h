// Whether a GL test can run: tests that need a window skip without an X display, except under CI, where a missing
// display is a failure.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>

namespace testsupport
{
// True when the test should skip: no DISPLAY. Under CI (the variable CI set) the missing display is also a failure.
[[nodiscard]] inline bool skipWithoutDisplay()
{
  if(std::getenv("DISPLAY") != nullptr)
    return false;
  if(std::getenv("CI") != nullptr)
    ADD_FAILURE() << "no display";
  return true;
}
} // namespace testsupport
