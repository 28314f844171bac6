// Keyboard and gamepad input turned into per-update action states through the installed input mapping sets.
#pragma once

#include "hid/glfw_axes.h"
#include "hid/glfw_gamepad_buttons.h"
#include "hid/glfw_keys.h"
#include "hid/inputmappingconfig.h"
#include "hid/inputstate.h"
#include "hid/inputsystem.h"

#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct GLFWwindow;

namespace gl
{
class Window;
}

namespace hid
{
// The one input handler of an engine run. Held keys, connected gamepads, the buttons and axes of the last update and
// the recently pressed inputs are process-wide records shared with the two GLFW callbacks below; they outlive the
// handler, so a later engine run finds them as the last one left them. The callbacks, the queries and update share one
// recursive mutex. Main thread only, like GLFW.
//
// Call update once per frame after the window's events have been polled; install mappings with setMappings before the
// first update that is to produce actions.
class InputHandler final
{
public:
  // GLFW must be initialised (the window does that). gameControllerDbPath: GLFW's gamepad mapping database; a missing
  // or unreadable file leaves GLFW's built-in mappings.
  InputHandler(
    gsl_lite::not_null<std::shared_ptr<gl::Window>> window, const std::filesystem::path& gameControllerDbPath);
  InputHandler(
    gsl_lite::not_null<std::shared_ptr<InputSystem>> system, const std::filesystem::path& gameControllerDbPath);
  // Stops the window's key events; the joystick callback stays.
  ~InputHandler();
  InputHandler(const InputHandler&) = delete;
  InputHandler& operator=(const InputHandler&) = delete;
  InputHandler(InputHandler&&) = delete;
  InputHandler& operator=(InputHandler&&) = delete;

  // The per-frame step: polls the gamepads and evaluates the mappings while the window has the focus; without the
  // focus every action becomes inactive and every movement Null.
  void update();

  [[nodiscard]] const InputState& getInputState() const noexcept
  {
    return m_inputState;
  }

  // Whether the action is held.
  [[nodiscard]] bool hasAction(Action action) const;
  // Whether the action was pressed in the last update (active now, inactive in the update before).
  [[nodiscard]] bool hasDebouncedAction(Action action) const;

  // Installs the sets and merges their game maps and their menu maps. An input bound twice within the game maps of all
  // sets, or twice within their menu maps, is a contract failure; one input may be bound once in each.
  void setMappings(const std::vector<engine::NamedInputMappingConfig>& inputMappings);

  [[nodiscard]] const std::vector<engine::NamedInputMappingConfig>& getMappings() const noexcept
  {
    return m_inputMappings;
  }

  // Raw side, for the controls screen.
  [[nodiscard]] bool hasKey(GlfwKey key) const;
  // The last newly pressed key, button or axis direction not taken yet; each call empties its slot.
  [[nodiscard]] std::optional<GlfwKey> takeRecentlyPressedKey();
  [[nodiscard]] std::optional<GlfwGamepadButton> takeRecentlyPressedButton();
  [[nodiscard]] std::optional<std::pair<GlfwAxis, GlfwAxisDir>> takeRecentlyPressedAxis();

private:
  void updateFocused();
  void updateUnfocused();

  InputState m_inputState;
  gsl_lite::not_null<std::shared_ptr<InputSystem>> m_system;
  std::vector<engine::NamedInputMappingConfig> m_inputMappings;
  std::map<Input, Action> m_mergedGameInputMappings;
  std::map<Input, Action> m_mergedMenuInputMappings;
};

// GLFW's key callback: handleKeyEvent for the key and action. No exception leaves it (GLFW calls from C): an event
// whose handling fails is logged at error as "Dropped key event: " + the error and dropped.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) noexcept;
// Tracks held keys and the recently pressed key; repeats and unknown keys are ignored. An action other than press,
// release or repeat throws std::domain_error "unexpected key action".
void handleKeyEvent(int key, int action);

// GLFW's joystick callback: handleJoystickEvent with GLFW's joystick queries. No exception leaves it: a failed event is
// logged at error as "Dropped joystick event: " + the error and dropped.
void joystickCallback(int jid, int event) noexcept;
// The same with the given joystick queries. An event other than connected or disconnected throws std::domain_error
// "invalid joystick connection event".
void handleJoystickEvent(const Joysticks& joysticks, int jid, int event);
} // namespace hid
