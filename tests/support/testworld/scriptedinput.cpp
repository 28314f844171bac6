#include "scriptedinput.h"

#include "hid/glfw_keys.h"
#include "hid/inputmappingconfig.h"
#include "hid/inputsystem.h"

#include <stdexcept>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace testsupport::testworld
{
namespace
{
constexpr int PadId = 0;
// Counts the actions up to and including Return; every loop below walks 0..ActionCount-1.
constexpr int ActionCount = static_cast<int>(hid::Action::Return) + 1;
// Actions numbered from MenuLeft onwards go into the menu mappings, and those before it into the
// game mappings.
constexpr int FirstMenuAction = static_cast<int>(hid::Action::MenuLeft);

// Action i is key 'A' + i, after 'Z' the digits.
int keyOf(hid::Action action)
{
  const auto i = static_cast<int>(action);
  // For example, action 3 gets key D and action 27 gets key 1.
  return i < 26 ? GLFW_KEY_A + i : GLFW_KEY_0 + (i - 26);
}

hid::GamepadState restingPad()
{
  hid::GamepadState state;
  // A released trigger reads -1 in a GLFW gamepad state, so both triggers are set to -1 rather
  // than left at their default.
  state.axes[static_cast<std::size_t>(hid::GlfwAxis::LeftTrigger)] = -1;
  state.axes[static_cast<std::size_t>(hid::GlfwAxis::RightTrigger)] = -1;
  return state;
}

void setKey(hid::Action action, bool pressed)
{
  // Passes no window and goes through the same callback a window's key event would reach, so the
  // handler sees the key as it would a real press or release.
  hid::keyCallback(nullptr, keyOf(action), 0, pressed ? GLFW_PRESS : GLFW_RELEASE, 0);
}

engine::NamedInputMappingConfig scriptedMappings()
{
  using hid::Action;
  using hid::GlfwAxis;
  using hid::GlfwAxisDir;
  engine::NamedInputMappingConfig set{"scripted", "scripted", {}, {}};
  for(int i = 0; i < ActionCount; ++i)
  {
    const auto action = static_cast<Action>(i);
    auto& map = i < FirstMenuAction ? set.gameMappings : set.menuMappings;
    map.emplace(hid::makeInput(static_cast<hid::GlfwKey>(keyOf(action))), action);
  }
  // The stick directions are bound in the game mappings only, so menus are reached through keys
  // alone.
  const std::pair<hid::Input, Action> sticks[] = {
    {hid::makeInput(GlfwAxis::LeftX, GlfwAxisDir::Negative), Action::Left},
    {hid::makeInput(GlfwAxis::LeftX, GlfwAxisDir::Positive), Action::Right},
    {hid::makeInput(GlfwAxis::LeftY, GlfwAxisDir::Negative), Action::Forward},
    {hid::makeInput(GlfwAxis::LeftY, GlfwAxisDir::Positive), Action::Backward},
    {hid::makeInput(GlfwAxis::RightX, GlfwAxisDir::Negative), Action::StepLeft},
    {hid::makeInput(GlfwAxis::RightX, GlfwAxisDir::Positive), Action::StepRight},
  };
  for(const auto& [input, action] : sticks)
    set.gameMappings.emplace(input, action);
  return set;
}

bool& instanceExists()
{
  // True while some ScriptedInput is alive.
  static bool exists = false;
  return exists;
}
} // namespace

// One gamepad at PadId whose state the script sets, and the focus.
class ScriptedInput::System final
    : public hid::InputSystem
    , public hid::Joysticks
{
public:
  [[nodiscard]] const hid::Joysticks& getJoysticks() const override
  {
    // The system is its own joystick source, so the pad field below is what the handler reads.
    return *this;
  }
  [[nodiscard]] bool isFocused() const override
  {
    return focused;
  }
  // These overrides do nothing: there is no window or controller database to touch, and keys
  // arrive through hid::keyCallback instead.
  void updateGamepadMappings(const std::string&) override
  {
  }
  void installJoystickCallback() override
  {
  }
  void setKeyCallback(bool) override
  {
  }

  [[nodiscard]] bool isPresent(int jid) const override
  {
    return jid == PadId;
  }
  [[nodiscard]] bool isGamepad(int jid) const override
  {
    return jid == PadId;
  }
  [[nodiscard]] const char* getGamepadName(int jid) const override
  {
    return jid == PadId ? "scripted gamepad" : nullptr;
  }
  [[nodiscard]] const char* getJoystickName(int jid) const override
  {
    return getGamepadName(jid);
  }
  [[nodiscard]] hid::GamepadState getGamepadState(int jid) const override
  {
    // isPresent reports only PadId, so no other id is expected here.
    gsl_Assert(jid == PadId);
    return pad;
  }

  bool focused = true;
  hid::GamepadState pad = restingPad();
};

std::shared_ptr<ScriptedInput::System> ScriptedInput::claimSystem()
{
  // std::exchange sets the flag and returns its old value, so a second claim throws before
  // anything is built. Because this runs in the constructor's initializer list, no destructor
  // runs, and the flag stays with the living instance.
  if(std::exchange(instanceExists(), true))
    throw std::logic_error{"only one ScriptedInput at a time"};
  return std::make_shared<System>();
}

ScriptedInput::ScriptedInput()
    : m_system{claimSystem()}
    , m_handler{std::make_shared<hid::InputHandler>(gsl_lite::make_not_null(std::shared_ptr<hid::InputSystem>{m_system}),
        "no-gamecontrollerdb.txt")}
{
  m_handler->setMappings({scriptedMappings()});
}

ScriptedInput::~ScriptedInput()
{
  // Releasing every key and disconnecting the pad clears the process-wide records, so a later
  // ScriptedInput starts with nothing held. The flag is freed last.
  for(int i = 0; i < ActionCount; ++i)
    setKey(static_cast<hid::Action>(i), false);
  hid::handleJoystickEvent(*m_system, PadId, GLFW_DISCONNECTED);
  instanceExists() = false;
}

void ScriptedInput::apply(const InputTick& tick)
{
  // Releasing every key first makes each action not in held read as released, whatever earlier
  // ticks pressed.
  for(int i = 0; i < ActionCount; ++i)
    setKey(static_cast<hid::Action>(i), false);
  for(const auto action : tick.held)
    setKey(action, true);
  // The pad is reset before the tick's axes are written, so axes from earlier ticks don't carry
  // over. at() throws std::out_of_range for an axis past the array.
  m_system->pad = restingPad();
  for(const auto& [axis, value] : tick.axes)
    m_system->pad.axes.at(static_cast<std::size_t>(axis)) = value;
  // The update runs after the keys and the pad are set, so it reads this tick's input.
  m_handler->update();
}

void ScriptedInput::script(std::vector<InputTick> ticks)
{
  // Appends, so several calls queue their ticks one after another.
  m_script.insert(m_script.end(), std::make_move_iterator(ticks.begin()), std::make_move_iterator(ticks.end()));
}

bool ScriptedInput::next()
{
  if(m_script.empty())
    return false;
  // The tick is popped only after it has been applied.
  apply(m_script.front());
  m_script.pop_front();
  return true;
}

void ScriptedInput::setFocused(bool focused)
{
  m_system->focused = focused;
}

HeldKey::HeldKey(hid::GlfwKey key) : m_key{key}
{
  // The key is pressed at once, so the handler's next update sees it held.
  hid::keyCallback(nullptr, static_cast<int>(m_key), 0, GLFW_PRESS, 0);
}

HeldKey::~HeldKey()
{
  hid::keyCallback(nullptr, static_cast<int>(m_key), 0, GLFW_RELEASE, 0);
}
} // namespace testsupport::testworld
