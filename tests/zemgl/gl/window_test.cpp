// The window: focus tracking, viewport, icons, and switching between windowed and full screen.
#include "glfixture.h"
#include "support/logcapture.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/window.h"

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace
{
namespace fs = std::filesystem;

class WindowTest : public testing::Test
{
protected:
  // Without a display, the test is skipped through QE_SKIP_OUTSIDE_CI.
  void SetUp() override
  {
    if(!gltest::hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): window tests need X, e.g. under xvfb-run");
  }
};

// The size comes from GLFW directly, not from the window class.
glm::ivec2 windowSize(const gl::Window& window)
{
  glm::ivec2 size{};
  glfwGetWindowSize(window.getWindow(), &size.x, &size.y);
  return size;
}

TEST_F(WindowTest, IsFocusedFromTheStartAndForgottenWhenDestroyed)
{
  // The process id in the name keeps concurrent runs from sharing a file. The icon is removed
  // right after construction, so the constructor must already have read it.
  const auto icon = fs::temp_directory_path() / ("qe-icon-" + std::to_string(::getpid()) + ".png");
  gl::CImgWrapper{16}.savePng(icon.string());
  // A true third argument gives a borderless window with a normal cursor. false, as at 626, leaves
  // the cursor disabled.
  auto window = std::make_unique<gl::Window>(std::vector<fs::path>{icon}, glm::ivec2{96, 64}, true);
  fs::remove(icon);

  EXPECT_TRUE(window->isFocused());
  EXPECT_GT(window->getViewport().x, 0);
  EXPECT_GT(window->getViewport().y, 0);
  EXPECT_EQ(glfwGetWindowAttrib(window->getWindow(), GLFW_DECORATED), GLFW_FALSE) << "created borderless";
  EXPECT_EQ(glfwGetInputMode(window->getWindow(), GLFW_CURSOR), GLFW_CURSOR_NORMAL);

  // A focus event from GLFW reaches the map.
  auto* handle = window->getWindow();
  // Setting a null callback returns the installed one. The test calls it directly with GLFW_FALSE
  // to simulate losing focus, then puts it back.
  const auto callback = glfwSetWindowFocusCallback(handle, nullptr);
  ASSERT_NE(callback, nullptr);
  callback(handle, GLFW_FALSE);
  EXPECT_FALSE(window->isFocused());
  glfwSetWindowFocusCallback(handle, callback);

  window.reset();
  // A new window counts as focused, whatever state the destroyed one left behind.
  auto second = std::make_unique<gl::Window>(std::vector<fs::path>{}, glm::ivec2{32, 32}, false);
  EXPECT_TRUE(second->isFocused());
  EXPECT_EQ(glfwGetInputMode(second->getWindow(), GLFW_CURSOR), GLFW_CURSOR_DISABLED);
}

TEST_F(WindowTest, FullScreenRemembersTheFirstWindowedRectangle)
{
  gl::Window window{{}, {96, 64}, false};
  const auto windowed = windowSize(window);

  // setWindowed before any full screen changes nothing.
  window.setWindowed();
  EXPECT_FALSE(window.isFullscreen()) << "windowed without full screen first does nothing";

  window.setFullscreen();
  // A second call must not replace the remembered windowed size with the full-screen size; 649
  // checks that size comes back.
  window.setFullscreen();
  EXPECT_TRUE(window.isFullscreen());
  const auto* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(windowSize(window), glm::ivec2(mode->width, mode->height));
  EXPECT_EQ(glfwGetWindowAttrib(window.getWindow(), GLFW_DECORATED), GLFW_FALSE);

  window.setWindowed();
  EXPECT_FALSE(window.isFullscreen());
  EXPECT_EQ(windowSize(window), windowed);
  EXPECT_EQ(glfwGetWindowAttrib(window.getWindow(), GLFW_DECORATED), GLFW_TRUE);
}

TEST_F(WindowTest, BorderlessWindowStaysUndecoratedWithoutFullScreen)
{
  gl::Window window{{}, {32, 32}, true};
  window.setWindowed();
  EXPECT_EQ(glfwGetWindowAttrib(window.getWindow(), GLFW_DECORATED), GLFW_FALSE);
}

TEST_F(WindowTest, ClosingOneOfTwoWindowsLeavesTheOtherAndItsContextWorking)
{
  auto first = std::make_unique<gl::Window>(std::vector<fs::path>{}, glm::ivec2{32, 32}, true);
  auto second = std::make_unique<gl::Window>(std::vector<fs::path>{}, glm::ivec2{32, 32}, true);
  // Creating a window makes its context current, so destroying the second leaves no context
  // current.
  EXPECT_EQ(glfwGetCurrentContext(), second->getWindow()) << "the newest window's context is current";
  second.reset();
  EXPECT_EQ(glfwGetCurrentContext(), nullptr);

  first->makeContextCurrent();
  EXPECT_EQ(glfwGetCurrentContext(), first->getWindow());
  EXPECT_EQ(glfwGetError(nullptr), GLFW_NO_ERROR) << "GLFW still runs for the first window";
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  EXPECT_NE(buffer, 0u) << "the GL entry points still reach a live driver";
  glDeleteBuffers(1, &buffer);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  first.reset();
  EXPECT_EQ(glfwGetCurrentContext(), nullptr);
  // GLFW is terminated once no window remains.
  EXPECT_EQ(glfwGetError(nullptr), GLFW_NOT_INITIALIZED) << "GLFW ends with the last window";
}

TEST_F(WindowTest, BrokenIconFailsTheConstructionAndEndsGlfw)
{
  const auto missing = fs::temp_directory_path() / "qe-no-such-icon.png";
  // A missing icon makes the constructor throw. The next window's success shows GLFW can start
  // again afterwards.
  EXPECT_THROW((gl::Window{{missing}, {32, 32}, true}), std::runtime_error);
  gl::Window window{{}, {32, 32}, true};
  EXPECT_TRUE(window.isFocused()) << "GLFW starts again after the failed window";
}
} // namespace
