// Input scripted tick by tick: a real hid::InputHandler on a scripted window
// system, so that the code under test reads its actions, movements and
// debounced presses exactly as in a running game.
#pragma once

#include "hid/actions.h"
#include "hid/glfw_axes.h"
#include "hid/glfw_keys.h"
#include "hid/inputhandler.h"

#include <cstddef>
#include <deque>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport::testworld
{
// What the player does during one tick: the actions held (every other one
// is released) and gamepad axis values (-1..1; every other axis at rest).
// The left stick drives Left/Right (x) and Forward/Backward (y, negative is
// forward), the right stick's x StepLeft/StepRight, past a deflection of 0.4.
struct InputTick
{
  std::vector<hid::Action> held;
  std::vector<std::pair<hid::GlfwAxis, float>> axes;
};

// Binds every action to a key of its own and the sticks as above, with one
// gamepad connected. The handler keeps held keys and connected gamepads in
// process-wide records; the destructor releases and disconnects what it
// pressed and connected, so the next test starts clean. One at a time.
class ScriptedInput final
{
public:
  ScriptedInput();
  ~ScriptedInput();
  ScriptedInput(const ScriptedInput&) = delete;
  ScriptedInput& operator=(const ScriptedInput&) = delete;

  [[nodiscard]] hid::InputHandler& getHandler() const noexcept
  {
    return *m_handler;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<hid::InputHandler>>& getHandlerPtr() const noexcept
  {
    return m_handler;
  }
  [[nodiscard]] const hid::InputState& getState() const noexcept
  {
    return m_handler->getInputState();
  }

  // Sets the tick's input and runs the handler's per-frame update.
  void apply(const InputTick& tick);
  // Queues ticks for next().
  void script(std::vector<InputTick> ticks);
  // Applies the next queued tick; false (and no update) when none is left.
  bool next();
  [[nodiscard]] std::size_t pending() const noexcept
  {
    return m_script.size();
  }

  // Without focus the handler reads every action as released.
  void setFocused(bool focused);

private:
  class System;
  [[nodiscard]] static std::shared_ptr<System> claimSystem();

  std::shared_ptr<System> m_system;
  gsl_lite::not_null<std::shared_ptr<hid::InputHandler>> m_handler;
  std::deque<InputTick> m_script;
};

// A keyboard key held down for the object's lifetime, pressed and released through the window's key callback: a key
// outside the scripted bindings, for the controls screen to capture or for an action bound to it.
class HeldKey final
{
public:
  explicit HeldKey(hid::GlfwKey key);
  ~HeldKey();
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

private:
  hid::GlfwKey m_key;
};
} // namespace testsupport::testworld
