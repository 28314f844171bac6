// The input layer's window system: GLFW with the game window.
#include "hid/inputhandler.h"
#include "hid/inputsystem.h"
#include "zemgl/gl/window.h"

#include <algorithm>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace hid
{
namespace
{
// Forwards each query to GLFW's global joystick functions; it holds no state, so one shared
// instance serves every caller.
class GlfwJoysticks final : public Joysticks
{
public:
  [[nodiscard]] bool isPresent(int jid) const override
  {
    return glfwJoystickPresent(jid) == GLFW_TRUE;
  }

  [[nodiscard]] bool isGamepad(int jid) const override
  {
    return glfwJoystickIsGamepad(jid) == GLFW_TRUE;
  }

  [[nodiscard]] const char* getGamepadName(int jid) const override
  {
    return glfwGetGamepadName(jid);
  }

  [[nodiscard]] const char* getJoystickName(int jid) const override
  {
    return glfwGetJoystickName(jid);
  }

  [[nodiscard]] GamepadState getGamepadState(int jid) const override
  {
    GLFWgamepadstate state;
    // GLFW fails this call when the joystick is absent or has no gamepad mapping, and the
    // assertion turns that into a contract failure, so callers check presence and gamepad status
    // first.
    gsl_Assert(glfwGetGamepadState(jid, &state) == 1);
    GamepadState result;
    std::copy(std::begin(state.buttons), std::end(state.buttons), result.buttons.begin());
    std::copy(std::begin(state.axes), std::end(state.axes), result.axes.begin());
    return result;
  }
};

// GLFW stores each button as one byte and each axis as a float, so these checks make the two
// copies above fill the result's arrays exactly.
static_assert(sizeof(GLFWgamepadstate::buttons) == GamepadButtonCount);
static_assert(sizeof(GLFWgamepadstate::axes) == GamepadAxisCount * sizeof(float));

class GlfwInputSystem final : public InputSystem
{
public:
  explicit GlfwInputSystem(gsl_lite::not_null<std::shared_ptr<gl::Window>> window) : m_window{std::move(window)}
  {
  }

  [[nodiscard]] const Joysticks& getJoysticks() const override
  {
    return getGlfwJoysticks();
  }

  [[nodiscard]] bool isFocused() const override
  {
    return m_window->isFocused();
  }

  void updateGamepadMappings(const std::string& gameControllerDbData) override
  {
    gsl_Assert(glfwUpdateGamepadMappings(gameControllerDbData.c_str()) == 1);
  }

  void installJoystickCallback() override
  {
    // GLFW keeps a single process-wide joystick callback, so installing it again replaces it with
    // the same function.
    glfwSetJoystickCallback(&joystickCallback);
  }

  void setKeyCallback(bool enabled) override
  {
    // The key callback belongs to the window; passing null removes it, which the handler's
    // destructor relies on.
    glfwSetKeyCallback(m_window->getWindow(), enabled ? &keyCallback : nullptr);
  }

private:
  gsl_lite::not_null<std::shared_ptr<gl::Window>> m_window;
};
} // namespace

const Joysticks& getGlfwJoysticks()
{
  // A function-local static: built on the first call, then shared by the input system and the
  // joystick callback.
  static const GlfwJoysticks joysticks;
  return joysticks;
}

gsl_lite::not_null<std::shared_ptr<InputSystem>> createGlfwInputSystem(
  gsl_lite::not_null<std::shared_ptr<gl::Window>> window)
{
  return gsl_lite::make_shared<GlfwInputSystem>(std::move(window));
}
} // namespace hid
