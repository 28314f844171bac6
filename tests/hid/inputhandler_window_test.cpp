// The input handler on a real GLFW window. Without a display these tests skip, or fail in CI.
#include "environment/skip.h"
#include "hid/inputhandler.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "zemgl/gl/window.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace
{
bool hasDisplay()
{
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// GLFW's last error, so a failed expectation says why GLFW refused.
std::string lastGlfwError()
{
  const char* description = nullptr;
  const int code = glfwGetError(&description);
  return "GLFW error " + std::to_string(code) + ": " + (description != nullptr ? description : "none");
}

std::shared_ptr<gl::Window> openWindow()
{
  return std::make_shared<gl::Window>(std::vector<std::filesystem::path>{}, glm::ivec2{64, 64}, true);
}

TEST(InputHandlerWindow, InstallsCallbacksAndReadsKeysOfAFocusedWindow)
{
  if(!hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): window tests need X, e.g. under xvfb-run");

  const auto window = openWindow();
  auto handler = std::make_unique<hid::InputHandler>(window, "missing-gamecontrollerdb.txt");
  handler->setMappings({{"Keyboard", "PS", {{hid::makeInput(hid::GlfwKey::W), hid::Action::Forward}},
    {{hid::makeInput(hid::GlfwKey::W), hid::Action::MenuUp}}}});

  auto* handle = window->getWindow();
  EXPECT_EQ(glfwSetKeyCallback(handle, &hid::keyCallback), &hid::keyCallback);
  EXPECT_EQ(glfwSetJoystickCallback(&hid::joystickCallback), &hid::joystickCallback);

  // A new window counts as focused, so the held key reaches the game and the menu maps.
  hid::keyCallback(handle, GLFW_KEY_W, 0, GLFW_PRESS, 0);
  handler->update();
  EXPECT_TRUE(handler->hasDebouncedAction(hid::Action::Forward));
  EXPECT_TRUE(handler->hasDebouncedAction(hid::Action::MenuUp));
  hid::keyCallback(handle, GLFW_KEY_W, 0, GLFW_RELEASE, 0);
  (void)handler->takeRecentlyPressedKey();

  handler.reset();
  EXPECT_EQ(glfwSetKeyCallback(handle, nullptr), nullptr) << "the handler removes its key callback";
}

TEST(InputHandlerWindow, EveryEngineRunGetsTheJoystickCallback)
{
  if(!hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): window tests need X, e.g. under xvfb-run");

  // Ending GLFW with the first run's window drops its callbacks; the next run's handler installs it again.
  for(int run = 0; run < 2; ++run)
  {
    SCOPED_TRACE(run);
    const auto window = openWindow();
    const hid::InputHandler handler{window, "missing-gamecontrollerdb.txt"};
    EXPECT_EQ(glfwSetJoystickCallback(&hid::joystickCallback), &hid::joystickCallback) << lastGlfwError();
  }
}
} // namespace

namespace
{
TEST(InputHandlerWindow, AcceptsTheShippedGamepadMappings)
{
  if(!hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): window tests need X, e.g. under xvfb-run");

  const auto database = testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "gamecontrollerdb.txt";
  ASSERT_TRUE(std::filesystem::is_regular_file(database));
  const auto window = openWindow();
  const testsupport::LogCapture log;
  EXPECT_NO_THROW(hid::InputHandler(window, database));
  EXPECT_TRUE(log.messages(boost::log::trivial::error).empty());
  EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty());
}
} // namespace
