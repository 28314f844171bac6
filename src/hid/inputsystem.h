// The window system as the input layer sees it: GLFW's joysticks and gamepad mappings, the game window's focus and
// its key events. The engine uses GLFW's; tests play gamepads and focus changes through stand-ins.
#pragma once

#include "hid/glfw_axes.h"
#include "hid/glfw_gamepad_buttons.h"

#include <array>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <iterator>
#include <memory>
#include <string>

namespace gl
{
class Window;
}

namespace hid
{
inline constexpr std::size_t GamepadButtonCount = std::size(detail::gamepadButtonNames);
inline constexpr std::size_t GamepadAxisCount = std::size(detail::axisNames);
// GLFW's joystick ids are 0 to MaxJoystickId.
inline constexpr int MaxJoystickId = 15;

// One gamepad's buttons and axes, indexed by the values of GlfwGamepadButton and GlfwAxis.
struct GamepadState
{
  std::array<std::uint8_t, GamepadButtonCount> buttons{}; // non-zero: pressed
  std::array<float, GamepadAxisCount> axes{};             // -1 to 1; a trigger at rest is -1
};

// GLFW's joystick queries, for joystick ids 0 to MaxJoystickId.
class Joysticks
{
public:
  virtual ~Joysticks() = default;

  [[nodiscard]] virtual bool isPresent(int jid) const = 0;
  // Whether the joystick has a gamepad mapping.
  [[nodiscard]] virtual bool isGamepad(int jid) const = 0;
  // The mapping's name; may be null.
  [[nodiscard]] virtual const char* getGamepadName(int jid) const = 0;
  // The device's name; may be null.
  [[nodiscard]] virtual const char* getJoystickName(int jid) const = 0;
  // The state of a present gamepad; reading it failing is a contract failure.
  [[nodiscard]] virtual GamepadState getGamepadState(int jid) const = 0;
};

// Everything the input handler does with the window system.
class InputSystem
{
public:
  virtual ~InputSystem() = default;

  [[nodiscard]] virtual const Joysticks& getJoysticks() const = 0;
  // Whether the game window has the input focus.
  [[nodiscard]] virtual bool isFocused() const = 0;
  // Adds gamepad mappings in the text format of "gamecontrollerdb.txt"; a text the window system rejects is a
  // contract failure.
  virtual void updateGamepadMappings(const std::string& gameControllerDbData) = 0;
  // Routes joystick connection events to hid::joystickCallback.
  virtual void installJoystickCallback() = 0;
  // Routes the game window's key events to hid::keyCallback, or nowhere.
  virtual void setKeyCallback(bool enabled) = 0;
};

// GLFW's joysticks; GLFW must be initialised.
[[nodiscard]] const Joysticks& getGlfwJoysticks();

// GLFW with the game window.
[[nodiscard]] gsl_lite::not_null<std::shared_ptr<InputSystem>> createGlfwInputSystem(
  gsl_lite::not_null<std::shared_ptr<gl::Window>> window);
} // namespace hid
