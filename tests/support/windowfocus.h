// Keeps a test's game window focused. All test processes of a run share one X server without a window manager, and
// every window a process opens takes the input focus from the others, for good; a window without the focus reads every
// key as released, so a test that presses keys would lose them whenever another test opened a window meanwhile.
#pragma once

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace testsupport
{
// From now on the window's own focus callback hears only that the window has the focus, and hears it at once. One
// window per process; its focus callback must be installed (the game window installs its own when it is created).
inline void keepWindowFocused(GLFWwindow* window)
{
  static GLFWwindowfocusfun windowsOwn = nullptr;
  static constexpr GLFWwindowfocusfun focusedAlways = [](GLFWwindow* focusedWindow, int /*focused*/)
  {
    windowsOwn(focusedWindow, GLFW_TRUE);
  };
  const auto installed = glfwSetWindowFocusCallback(window, focusedAlways);
  if(installed == nullptr)
  {
    glfwSetWindowFocusCallback(window, nullptr);
    FAIL() << "the window tracks no focus";
  }
  if(installed != focusedAlways)
    windowsOwn = installed;
  windowsOwn(window, GLFW_TRUE);
}
} // namespace testsupport
