/*
 * Turns keyboard and gamepad input into per-update action states. GLFW's key and joystick
 * callbacks write into one process-wide record set under a recursive mutex. While the window has
 * the focus, update polls the recorded gamepads and folds their buttons and axis directions into
 * any-gamepad bitsets. It then evaluates the merged game and menu mappings into action values and
 * derives Roll and the five movements from those actions. Without the focus it clears every action
 * and movement instead. setMappings must run first, since only mapped actions, and Roll, are
 * assigned; the take functions hand out each newest raw press once.
 */
#include "hid/inputhandler.h"

#include "core/logging.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <boost/container/flat_set.hpp>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace hid
{
namespace
{
constexpr std::size_t ActionCount = std::size(detail::actionNames);
constexpr std::size_t AxisDirCount = std::size(detail::axisDirNames);
// Joystick ids run from 0 through MaxJoystickId inclusive, hence the extra slot.
constexpr std::size_t JoystickCount = MaxJoystickId + 1;
// A gamepad axis counts as deflected beyond this magnitude.
constexpr float AxisDeflection = 0.4f;

static_assert(GLFW_JOYSTICK_LAST == MaxJoystickId);
static_assert(GLFW_GAMEPAD_BUTTON_LAST + 1 == GamepadButtonCount);
static_assert(GLFW_GAMEPAD_AXIS_LAST + 1 == GamepadAxisCount);

// The input records shared by the GLFW callbacks and the handler; one per process, guarded by inputMutex().
struct InputRecords
{
  // flat_set keeps its keys in a sorted vector; reserving up front keeps ordinary key presses from
  // reallocating inside the callback.
  InputRecords()
  {
    pressedKeys.reserve(32);
    keysPressedSinceUpdate.reserve(32);
  }

  boost::container::flat_set<int> pressedKeys;                       // GLFW key codes
  // Keys pressed since the last update, released or not: a key pressed and released between two updates (a tap while
  // a screen loads, or within one slow frame) still counts as pressed in the next update.
  boost::container::flat_set<int> keysPressedSinceUpdate;
  std::bitset<JoystickCount> connectedGamepads;                      // by joystick id
  std::bitset<GamepadButtonCount> pressedGamepadButtons;             // by GlfwGamepadButton value, on any gamepad
  std::bitset<GamepadAxisCount * AxisDirCount> deflectedGamepadAxes; // see axisIndex, on any gamepad
  std::optional<GlfwKey> recentlyPressedKey;
  std::optional<GlfwGamepadButton> recentlyPressedButton;
  std::optional<std::pair<GlfwAxis, GlfwAxisDir>> recentlyPressedAxis;
};

// Function-local statics, built on first use and shared by every handler and both callbacks;
// recursive so that update, while holding it, can call hasKey, which locks again.
std::recursive_mutex& inputMutex()
{
  static std::recursive_mutex mutex;
  return mutex;
}

InputRecords& inputRecords()
{
  static InputRecords records;
  return records;
}

// Each axis owns AxisDirCount consecutive bits, one per direction; with two directions, axis 2 in
// direction 1 lands on bit 2 * 2 + 1 = 5.
std::size_t axisIndex(GlfwAxis axis, GlfwAxisDir direction)
{
  return static_cast<std::size_t>(axis) * AxisDirCount + static_cast<std::size_t>(direction);
}

std::size_t actionIndex(Action action)
{
  const auto index = static_cast<std::size_t>(action);
  gsl_Expects(index < ActionCount);
  return index;
}

// GLFW's names may be null.
const char* printable(const char* name)
{
  return name != nullptr ? name : "(unnamed)";
}

void logNotAGamepad(const Joysticks& joysticks, int jid)
{
  BOOST_LOG_TRIVIAL(info) << "Connected joystick #" << jid << " " << printable(joysticks.getJoystickName(jid))
                          << " is not a gamepad";
}

// An unopenable file or a hard read error yields an empty string instead of an exception, so a bad
// path never stops the handler from being built.
std::string readWholeFile(const std::filesystem::path& path)
{
  std::ifstream file{path, std::ios::binary};
  if(!file.is_open())
    return {};
  std::ostringstream data;
  data << file.rdbuf();
  if(file.bad())
    return {};
  return std::move(data).str();
}

// Opposing actions cancel: Right alone gives Positive, Right with Left gives Null, neither gives
// Null.
AxisMovement movementOf(bool positive, bool negative)
{
  if(positive == negative)
    return AxisMovement::Null;
  return positive ? AxisMovement::Positive : AxisMovement::Negative;
}

// Ties one movement field of InputState, through a member pointer, to the action that moves it
// positive and the one that moves it negative.
struct MovementRule
{
  TrackedValue<AxisMovement> InputState::*movement;
  Action positive;
  Action negative;
};

constexpr MovementRule MovementRules[] = {
  {&InputState::xMovement, Action::Right, Action::Left},
  {&InputState::menuXMovement, Action::MenuRight, Action::MenuLeft},
  {&InputState::zMovement, Action::Forward, Action::Backward},
  {&InputState::menuZMovement, Action::MenuUp, Action::MenuDown},
  {&InputState::stepMovement, Action::StepRight, Action::StepLeft},
};
} // namespace

InputHandler::InputHandler(
  gsl_lite::not_null<std::shared_ptr<gl::Window>> window, const std::filesystem::path& gameControllerDbPath)
    : InputHandler{createGlfwInputSystem(std::move(window)), gameControllerDbPath}
{
}

InputHandler::InputHandler(
  gsl_lite::not_null<std::shared_ptr<InputSystem>> system, const std::filesystem::path& gameControllerDbPath)
    : m_system{std::move(system)}
{
  // Loaded before the scan below, so joysticks that the database newly maps already count as
  // gamepads there.
  m_system->updateGamepadMappings(readWholeFile(gameControllerDbPath));
  // Installed by every handler: ending GLFW with the last window also drops its joystick callback.
  m_system->installJoystickCallback();
  m_system->setKeyCallback(true);

  // The records may still list gamepads of an earlier engine run whose ids GLFW has given to other devices since.
  const Joysticks& joysticks = m_system->getJoysticks();
  // Every id is written, true or false, which clears stale gamepad bits left from earlier runs.
  for(int jid = 0; jid <= MaxJoystickId; ++jid)
  {
    bool isGamepad = false;
    if(joysticks.isPresent(jid))
    {
      const char* name = joysticks.getGamepadName(jid);
      // A joystick counts only with a gamepad name and GLFW's gamepad status; the name is also
      // needed for the log line.
      isGamepad = name != nullptr && joysticks.isGamepad(jid);
      if(isGamepad)
        BOOST_LOG_TRIVIAL(info) << "Found gamepad controller #" << jid << ": " << name;
      else
        logNotAGamepad(joysticks, jid);
    }
    // Locked per id around the record write only; the GLFW queries above run unlocked.
    std::lock_guard lock{inputMutex()};
    inputRecords().connectedGamepads.set(static_cast<std::size_t>(jid), isGamepad);
  }
}

InputHandler::~InputHandler()
{
  m_system->setKeyCallback(false);
}

void InputHandler::update()
{
  // One lock over the whole update keeps other lockers from changing the records between polling
  // and evaluation.
  std::lock_guard lock{inputMutex()};
  if(m_system->isFocused())
    updateFocused();
  else
    updateUnfocused();
  // A press counts in the update after it and no later; one made while the window had no focus is not the game's.
  inputRecords().keysPressedSinceUpdate.clear();
}

void InputHandler::updateFocused()
{
  auto& records = inputRecords();

  // States of recorded, present gamepads are packed at the front; the span covers only the
  // stateCount filled slots, so an absent pad contributes nothing.
  std::array<GamepadState, JoystickCount> states;
  std::size_t stateCount = 0;
  const Joysticks& joysticks = m_system->getJoysticks();
  for(int jid = 0; jid <= MaxJoystickId; ++jid)
  {
    // Presence is rechecked because the record changes only when a disconnect event is handled.
    if(records.connectedGamepads.test(static_cast<std::size_t>(jid)) && joysticks.isPresent(jid))
      states[stateCount++] = joysticks.getGamepadState(jid);
  }
  const std::span polled{states.data(), stateCount};

  // A button or axis direction held on one gamepad stays one held input when another gamepad joins in.
  const auto previousButtons = std::exchange(records.pressedGamepadButtons, {});
  for(std::size_t button = 0; button < GamepadButtonCount; ++button)
  {
    if(std::none_of(polled.begin(), polled.end(), [button](const GamepadState& s) { return s.buttons[button] != 0; }))
      continue;
    records.pressedGamepadButtons.set(button);
    // Only a button that was off in the previous update counts as newly pressed; when several are
    // new at once, the loop leaves the highest index in recentlyPressedButton.
    if(!previousButtons.test(button))
      records.recentlyPressedButton = static_cast<GlfwGamepadButton>(button);
  }

  const auto previousAxes = std::exchange(records.deflectedGamepadAxes, {});
  for(std::size_t axisValue = 0; axisValue < GamepadAxisCount; ++axisValue)
  {
    // The first gamepad past the threshold decides the direction: with pad 0 at 0.5 and pad 1 at
    // -0.9 the axis counts as Positive only; a magnitude of exactly 0.4 is not deflected.
    const auto deflecting = std::find_if(polled.begin(), polled.end(),
      [axisValue](const GamepadState& s) { return std::abs(s.axes[axisValue]) > AxisDeflection; });
    if(deflecting == polled.end())
      continue;
    const auto axis = static_cast<GlfwAxis>(axisValue);
    const auto direction = deflecting->axes[axisValue] > 0 ? GlfwAxisDir::Positive : GlfwAxisDir::Negative;
    const auto index = axisIndex(axis, direction);
    records.deflectedGamepadAxes.set(index);
    // As with buttons, only a direction not set in the previous update is reported, and the last
    // new one in loop order wins.
    if(!previousAxes.test(index))
      records.recentlyPressedAxis = std::pair{axis, direction};
  }

  // A key is active while held or if it was pressed since the last update, so a tap released
  // before this update still triggers its action once.
  const auto isActive = [this, &records](const Input& input)
  {
    return std::visit(
      [this, &records](const auto& value)
      {
        using T = std::decay_t<decltype(value)>;
        if constexpr(std::is_same_v<T, NamedEnum<GlfwKey>>)
          return hasKey(value.get()) || records.keysPressedSinceUpdate.contains(static_cast<int>(value.get()));
        else if constexpr(std::is_same_v<T, NamedEnum<GlfwGamepadButton>>)
          return records.pressedGamepadButtons.test(static_cast<std::size_t>(value.get()));
        else
          return records.deflectedGamepadAxes.test(axisIndex(value.first.get(), value.second.get()));
      },
      input);
  };

  // Empty means no mapping names the action. A game and a menu mapping of one action, or several
  // inputs of it, combine by OR: Jump bound to two keys with one of them held gives true.
  std::array<std::optional<bool>, ActionCount> values{};
  for(const auto* mappings : {&m_mergedGameInputMappings, &m_mergedMenuInputMappings})
  {
    for(const auto& [input, action] : *mappings)
    {
      auto& value = values[actionIndex(action)];
      value = value.value_or(false) || isActive(input);
    }
  }
  for(std::size_t i = 0; i < ActionCount; ++i)
  {
    // Unmapped actions are not touched, so their current and previous values stay as they were.
    if(values[i].has_value())
      m_inputState.actions[static_cast<Action>(i)].setCurrent(*values[i]);
  }

  // Forward and Backward together roll. A mapped Roll has just been set from its inputs and is only raised here; an
  // unmapped one follows the two actions alone, so that it drops again when they are released.
  auto& actions = m_inputState.actions;
  // Read after the mapped values are set above, so this update's Forward and Backward decide.
  const bool rollByMovement = actions[Action::Backward].current && actions[Action::Forward].current;
  if(values[actionIndex(Action::Roll)].has_value())
  {
    if(rollByMovement)
      actions[Action::Roll].setCurrent(true);
  }
  else
  {
    actions[Action::Roll].setCurrent(rollByMovement);
  }

  // Runs after Roll and reads this update's actions; operator[] inserts an action missing from the
  // map as inactive.
  for(const auto& rule : MovementRules)
  {
    const bool positive = actions[rule.positive].current;
    const bool negative = actions[rule.negative].current;
    (m_inputState.*rule.movement).setCurrent(movementOf(positive, negative));
  }
}

void InputHandler::updateUnfocused()
{
  // setCurrent moves each last focused value into previous, so losing the focus reads as a release
  // of every held action.
  for(auto& [action, state] : m_inputState.actions)
    state.setCurrent(false);
  for(const auto& rule : MovementRules)
    (m_inputState.*rule.movement).setCurrent(AxisMovement::Null);
}

bool InputHandler::hasAction(Action action) const
{
  // find keeps the query const: unlike operator[], it never inserts.
  const auto it = m_inputState.actions.find(action);
  return it != m_inputState.actions.end() && it->second.current;
}

// True for one update only, since the next update moves current into previous.
bool InputHandler::hasDebouncedAction(Action action) const
{
  const auto it = m_inputState.actions.find(action);
  return it != m_inputState.actions.end() && it->second.current && !it->second.previous;
}

void InputHandler::setMappings(const std::vector<engine::NamedInputMappingConfig>& inputMappings)
{
  // A failing set leaves the installed ones in force.
  auto installedGame = std::exchange(m_mergedGameInputMappings, {});
  auto installedMenu = std::exchange(m_mergedMenuInputMappings, {});
  try
  {
    // Merging starts from the emptied maps and takes the sets in vector order.
    for(const auto& set : inputMappings)
    {
      for(const auto& [input, namedAction] : set.gameMappings)
      {
        const Action action = namedAction;
        // insert reports false for an input already bound by an earlier set; the assertion makes
        // that a contract failure, and any exception thrown here reaches the catch below.
        gsl_Assert(m_mergedGameInputMappings.insert({input, action}).second);
      }
    }
    for(const auto& set : inputMappings)
    {
      for(const auto& [input, namedAction] : set.menuMappings)
      {
        const Action action = namedAction;
        gsl_Assert(m_mergedMenuInputMappings.insert({input, action}).second);
      }
    }
  }
  catch(...)
  {
    // m_inputMappings is assigned only after success, so after this restore getMappings still
    // returns the old sets.
    m_mergedGameInputMappings = std::move(installedGame);
    m_mergedMenuInputMappings = std::move(installedMenu);
    throw;
  }

  // getMappings returns m_inputMappings, so a caller may pass it back to re-merge; the check skips
  // copying the vector onto itself.
  if(&inputMappings != &m_inputMappings)
    m_inputMappings = inputMappings;
}

bool InputHandler::hasKey(GlfwKey key) const
{
  // Locks because the key callback writes pressedKeys.
  std::lock_guard lock{inputMutex()};
  return inputRecords().pressedKeys.contains(static_cast<int>(key));
}

std::optional<GlfwKey> InputHandler::takeRecentlyPressedKey()
{
  std::lock_guard lock{inputMutex()};
  // exchange hands out the slot and empties it in one locked step, so each press is taken once.
  return std::exchange(inputRecords().recentlyPressedKey, std::nullopt);
}

std::optional<GlfwGamepadButton> InputHandler::takeRecentlyPressedButton()
{
  std::lock_guard lock{inputMutex()};
  return std::exchange(inputRecords().recentlyPressedButton, std::nullopt);
}

std::optional<std::pair<GlfwAxis, GlfwAxisDir>> InputHandler::takeRecentlyPressedAxis()
{
  std::lock_guard lock{inputMutex()};
  return std::exchange(inputRecords().recentlyPressedAxis, std::nullopt);
}

namespace
{
// GLFW calls back from C code, through which no exception may unwind: a failed event is logged and dropped.
template <typename THandler> void dropOnFailure(const char* event, const THandler& handler) noexcept
{
  try
  {
    handler();
  }
  catch(...)
  {
    // The bare rethrow inside a new try lets the handler tell std::exception from other types; the
    // outer catch swallows a failure of the logging itself, since anything escaping a noexcept
    // function calls std::terminate.
    try
    {
      try
      {
        throw;
      }
      catch(const std::exception& e)
      {
        BOOST_LOG_TRIVIAL(error) << "Dropped " << event << ": " << e.what();
      }
      catch(...)
      {
        BOOST_LOG_TRIVIAL(error) << "Dropped " << event;
      }
    }
    catch(...)
    {
      // not even the log took it
    }
  }
}
} // namespace

void keyCallback(GLFWwindow* /*window*/, int key, int /*scancode*/, int action, int /*mods*/) noexcept
{
  dropOnFailure("key event", [key, action] { handleKeyEvent(key, action); });
}

void handleKeyEvent(int key, int action)
{
  // GLFW reports keys it cannot name as GLFW_KEY_UNKNOWN, which is -1; such keys have no code to
  // record.
  if(key < 0)
    return;

  switch(action)
  {
  case GLFW_PRESS:
  {
    std::lock_guard lock{inputMutex()};
    inputRecords().pressedKeys.insert(key);
    // Release does not touch this set, so a tap survives until the next update clears it.
    inputRecords().keysPressedSinceUpdate.insert(key);
    // Overwritten by each press, so only the newest untaken key remains.
    inputRecords().recentlyPressedKey = static_cast<GlfwKey>(key);
    return;
  }
  case GLFW_RELEASE:
  {
    std::lock_guard lock{inputMutex()};
    inputRecords().pressedKeys.erase(key);
    return;
  }
  // A repeat arrives while the key is already recorded as held.
  case GLFW_REPEAT:
    return;
  default:
    BOOST_THROW_EXCEPTION(std::domain_error{"unexpected key action"});
  }
}

void joystickCallback(int jid, int event) noexcept
{
  // Uses the GLFW-backed query singleton, the same one the input system returns.
  dropOnFailure("joystick event", [jid, event] { handleJoystickEvent(getGlfwJoysticks(), jid, event); });
}

void handleJoystickEvent(const Joysticks& joysticks, int jid, int event)
{
  // Ids outside GLFW's range would index past the bitset.
  gsl_Expects(jid >= 0 && jid <= MaxJoystickId);
  const auto index = static_cast<std::size_t>(jid);

  switch(event)
  {
  case GLFW_CONNECTED:
    // Non-gamepad joysticks are logged and left out of the records, so update never polls them.
    if(!joysticks.isGamepad(jid))
    {
      logNotAGamepad(joysticks, jid);
      return;
    }
    {
      // Scoped so the lock is released before the name query and the log line.
      std::lock_guard lock{inputMutex()};
      inputRecords().connectedGamepads.set(index);
    }
    BOOST_LOG_TRIVIAL(info) << "Gamepad #" << jid << " connected: " << printable(joysticks.getGamepadName(jid));
    return;
  case GLFW_DISCONNECTED:
  {
    std::lock_guard lock{inputMutex()};
    auto& connected = inputRecords().connectedGamepads;
    // Only a recorded gamepad is reset and logged; disconnecting a joystick that was never
    // recorded changes nothing.
    if(connected.test(index))
    {
      connected.reset(index);
      BOOST_LOG_TRIVIAL(info) << "Gamepad #" << jid << " disconnected";
    }
    return;
  }
  default:
    BOOST_THROW_EXCEPTION(std::domain_error{"invalid joystick connection event"});
  }
}
} // namespace hid
