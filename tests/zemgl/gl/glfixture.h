// A GL context for tests: one small hidden-cursor window per test suite, the render state reset before
// each test. Without a display the tests skip, or fail in CI.
#pragma once

#include "environment/skip.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/window.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace gltest
{
inline bool hasDisplay()
{
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

class GlTest : public ::testing::Test
{
public:
  static void SetUpTestSuite()
  {
    if(hasDisplay())
      window() = std::make_unique<gl::Window>(std::vector<std::filesystem::path>{}, glm::ivec2{64, 64}, true);
  }

  static void TearDownTestSuite()
  {
    window().reset();
  }

protected:
  void SetUp() override
  {
    if(!hasDisplay())
      QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): GL tests need X, e.g. under xvfb-run");
    ASSERT_NE(window(), nullptr);
    gl::RenderState::resetWantedState();
  }

  static std::unique_ptr<gl::Window>& window()
  {
    static std::unique_ptr<gl::Window> instance;
    return instance;
  }
};
} // namespace gltest
