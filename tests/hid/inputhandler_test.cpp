/*
 * Tests hid::InputHandler against a fake InputSystem whose joysticks, focus, received mapping
 * texts and callback registrations the test both sets and reads. Keys come in through
 * hid::keyCallback and joystick connections through hid::handleJoystickEvent, and both write
 * records that outlive any one handler. That is why the fixture resets them before and after each
 * test. A test installs mapping sets, changes keys, pads or focus, calls update() and then reads
 * actions, debounced actions, axis movements and the recently-pressed slots. Raw events reach the
 * action state only at the next update().
 */
#include "hid/inputhandler.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"

#include <filesystem>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace
{
using hid::Action;
using hid::AxisMovement;
using hid::GlfwAxis;
using hid::GlfwAxisDir;
using hid::GlfwGamepadButton;
using hid::GlfwKey;
using hid::makeInput;
namespace fs = std::filesystem;

// Joysticks as a test sets them up; a joystick id missing from pads is not present.
class FakeJoysticks final : public hid::Joysticks
{
public:
  // The setup of one joystick id. With hasName false both name queries return null, and with
  // isGamepad false getGamepadName returns null and getGamepadState fails its assertion.
  struct Pad
  {
    bool isGamepad = true;
    std::string name;
    bool hasName = true;
    hid::GamepadState state;
  };

  [[nodiscard]] bool isPresent(int jid) const override
  {
    return pads.contains(jid);
  }
  [[nodiscard]] bool isGamepad(int jid) const override
  {
    return isPresent(jid) && pads.at(jid).isGamepad;
  }
  [[nodiscard]] const char* getGamepadName(int jid) const override
  {
    return isGamepad(jid) && pads.at(jid).hasName ? pads.at(jid).name.c_str() : nullptr;
  }
  [[nodiscard]] const char* getJoystickName(int jid) const override
  {
    return isPresent(jid) && pads.at(jid).hasName ? pads.at(jid).name.c_str() : nullptr;
  }
  // Polling is allowed only for gamepads: a call for a non-gamepad or absent id throws fail_fast,
  // so any test that reaches it with such an id fails.
  [[nodiscard]] hid::GamepadState getGamepadState(int jid) const override
  {
    gsl_Assert(isGamepad(jid));
    return pads.at(jid).state;
  }

  // at() throws for an id not in pads, so a test cannot press a button on a pad it never set up.
  void press(int jid, GlfwGamepadButton button, bool pressed = true)
  {
    pads.at(jid).state.buttons.at(static_cast<std::size_t>(button)) = pressed ? 1 : 0;
  }
  void move(int jid, GlfwAxis axis, float value)
  {
    pads.at(jid).state.axes.at(static_cast<std::size_t>(axis)) = value;
  }

  std::map<int, Pad> pads;
};

// Stands in for the window system and records each request the handler makes: mapping texts in
// order of arrival, joystick callback installs as a count, and the key callback as an on/off flag.
class FakeInputSystem final : public hid::InputSystem
{
public:
  [[nodiscard]] const hid::Joysticks& getJoysticks() const override
  {
    return joysticks;
  }
  [[nodiscard]] bool isFocused() const override
  {
    return focused;
  }
  void updateGamepadMappings(const std::string& gameControllerDbData) override
  {
    mappingTexts.push_back(gameControllerDbData);
  }
  void installJoystickCallback() override
  {
    ++joystickCallbackInstalls;
  }
  void setKeyCallback(bool enabled) override
  {
    keyCallbackEnabled = enabled;
  }

  FakeJoysticks joysticks;
  bool focused = true;
  std::vector<std::string> mappingTexts;
  int joystickCallbackInstalls = 0;
  bool keyCallbackEnabled = false;
};

// Sends the key into the shared key record as the window system would, with a null window,
// scancode 0 and no modifiers; any handler sees it at its next update.
void pressKey(GlfwKey key)
{
  hid::keyCallback(nullptr, static_cast<int>(key), 0, GLFW_PRESS, 0);
}

void releaseKey(GlfwKey key)
{
  hid::keyCallback(nullptr, static_cast<int>(key), 0, GLFW_RELEASE, 0);
}

// Names the set "test", with the given game map and a menu map that is empty unless one is passed.
engine::NamedInputMappingConfig makeSet(hid::InputMappingConfig game, hid::InputMappingConfig menu = {})
{
  return {"test", "PS", std::move(game), std::move(menu)};
}

// Movement keys for the game and the same keys for the menus.
engine::NamedInputMappingConfig makeKeyboardSet()
{
  return makeSet(
    {
      {makeInput(GlfwKey::A), Action::Left},
      {makeInput(GlfwKey::D), Action::Right},
      {makeInput(GlfwKey::W), Action::Forward},
      {makeInput(GlfwKey::S), Action::Backward},
      {makeInput(GlfwKey::Q), Action::StepLeft},
      {makeInput(GlfwKey::E), Action::StepRight},
      {makeInput(GlfwKey::Space), Action::Jump},
    },
    {
      {makeInput(GlfwKey::A), Action::MenuLeft},
      {makeInput(GlfwKey::D), Action::MenuRight},
      {makeInput(GlfwKey::W), Action::MenuUp},
      {makeInput(GlfwKey::S), Action::MenuDown},
    });
}

// Binds button A, d-pad up, both directions of the left stick's X axis and only the positive
// direction of the left trigger, with no menu mappings.
engine::NamedInputMappingConfig makeGamepadSet()
{
  return makeSet({
    {makeInput(GlfwGamepadButton::A), Action::Jump},
    {makeInput(GlfwGamepadButton::DPadUp), Action::Forward},
    {makeInput(GlfwAxis::LeftX, GlfwAxisDir::Negative), Action::Left},
    {makeInput(GlfwAxis::LeftX, GlfwAxisDir::Positive), Action::Right},
    {makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive), Action::StepLeft},
  });
}

// The input records are process-wide: every test starts and ends with no held keys, no connected gamepads, no held
// buttons or axes and empty recently-pressed slots.
class InputHandlerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    resetRecords();
  }
  void TearDown() override
  {
    resetRecords();
  }

  // By default the handler is given a database path that does not exist, so it hands empty mapping
  // text to the system.
  std::unique_ptr<hid::InputHandler> makeHandler(const fs::path& database = "missing-gamecontrollerdb.txt")
  {
    return std::make_unique<hid::InputHandler>(gsl_lite::not_null<std::shared_ptr<hid::InputSystem>>{system}, database);
  }

  // Releases every key and disconnects every joystick id, using a fresh system without pads. It
  // then runs one update on a throwaway handler and takes the three recently-pressed slots, so no
  // held state or untaken press reaches the next test.
  static void resetRecords()
  {
    for(int key = 0; key <= GLFW_KEY_LAST; ++key)
      hid::keyCallback(nullptr, key, 0, GLFW_RELEASE, 0);
    const auto empty = std::make_shared<FakeInputSystem>();
    for(int jid = 0; jid <= hid::MaxJoystickId; ++jid)
      hid::handleJoystickEvent(empty->joysticks, jid, GLFW_DISCONNECTED);
    hid::InputHandler handler{gsl_lite::not_null<std::shared_ptr<hid::InputSystem>>{empty}, "missing"};
    handler.update();
    (void)handler.takeRecentlyPressedKey();
    (void)handler.takeRecentlyPressedButton();
    (void)handler.takeRecentlyPressedAxis();
  }

  // Shared by each handler that makeHandler creates, so changes the test makes to its focus or
  // pads are seen at the next update.
  const std::shared_ptr<FakeInputSystem> system = std::make_shared<FakeInputSystem>();
};

// Keys held for one update, followed by the movement expected on each game and menu axis and
// whether Roll is on.
struct MovementCase
{
  std::vector<GlfwKey> held;
  AxisMovement x, z, step, menuX, menuZ;
  bool roll;
};

TEST_F(InputHandlerTest, HeldKeysGiveMovementsAndRoll)
{
  constexpr auto P = AxisMovement::Positive;
  constexpr auto N = AxisMovement::Null;
  constexpr auto M = AxisMovement::Negative;
  // Opposite keys cancel to Null, for example A with D and E with Q. W with S also turns Roll on.
  // E, D and W give Positive on every axis, because D and W are bound in the menu map as well
  // while E is not.
  const std::vector<MovementCase> cases = {
    {{}, N, N, N, N, N, false},
    {{GlfwKey::A}, M, N, N, M, N, false},
    {{GlfwKey::D}, P, N, N, P, N, false},
    {{GlfwKey::A, GlfwKey::D}, N, N, N, N, N, false},
    {{GlfwKey::W}, N, P, N, N, P, false},
    {{GlfwKey::S}, N, M, N, N, M, false},
    {{GlfwKey::W, GlfwKey::S}, N, N, N, N, N, true},
    {{GlfwKey::Q}, N, N, M, N, N, false},
    {{GlfwKey::E, GlfwKey::D, GlfwKey::W}, P, P, P, P, P, false},
    {{GlfwKey::E, GlfwKey::Q}, N, N, N, N, N, false},
  };

  // Roll has no mapping here: it follows Forward and Backward alone and drops when they are released.
  auto handler = makeHandler();
  handler->setMappings({makeKeyboardSet()});
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::PrintToString(c.held.size()) + " keys held, first " +
                 (c.held.empty() ? std::string{"none"} : hid::EnumUtil<GlfwKey>::toString(c.held.front())));
    // Each case presses its keys, updates, checks, then releases them and updates again, so the
    // next case starts with nothing held.
    for(const auto key : c.held)
      pressKey(key);
    handler->update();
    const auto& state = handler->getInputState();
    EXPECT_EQ(state.xMovement.current, c.x);
    EXPECT_EQ(state.zMovement.current, c.z);
    EXPECT_EQ(state.stepMovement.current, c.step);
    EXPECT_EQ(state.menuXMovement.current, c.menuX);
    EXPECT_EQ(state.menuZMovement.current, c.menuZ);
    EXPECT_EQ(handler->hasAction(Action::Roll), c.roll);
    for(const auto key : c.held)
      releaseKey(key);
    handler->update();
  }
}

TEST_F(InputHandlerTest, DebouncedActionOncePerPressAndNeverWhileUnfocused)
{
  auto handler = makeHandler();
  handler->setMappings({makeKeyboardSet()});

  struct Step
  {
    const char* what;
    bool holdW;
    bool focused;
    bool forward;
    bool debounced;
    AxisMovement z;
    AxisMovement previousZ;
  };
  constexpr auto P = AxisMovement::Positive;
  constexpr auto N = AxisMovement::Null;
  // Focus acts like a gate on the held key. Losing it drops Forward while W stays held, and
  // getting it back counts as a new press. In every step previousZ is the z of the step before.
  const Step steps[] = {
    {"idle", false, true, false, false, N, N},
    {"pressed", true, true, true, true, P, N},
    {"held", true, true, true, false, P, P},
    {"focus lost while held", true, false, false, false, N, P},
    {"still unfocused", true, false, false, false, N, N},
    {"focus back while held counts as a new press", true, true, true, true, P, N},
    {"released", false, true, false, false, N, P},
    {"pressed again", true, true, true, true, P, N},
  };
  for(const auto& step : steps)
  {
    SCOPED_TRACE(step.what);
    if(step.holdW)
      pressKey(GlfwKey::W);
    else
      releaseKey(GlfwKey::W);
    system->focused = step.focused;
    handler->update();
    EXPECT_EQ(handler->hasAction(Action::Forward), step.forward);
    EXPECT_EQ(handler->hasDebouncedAction(Action::Forward), step.debounced);
    EXPECT_EQ(handler->hasDebouncedAction(Action::MenuUp), step.debounced) << "the key is also bound in the menu map";
    EXPECT_EQ(handler->getInputState().zMovement.current, step.z);
    EXPECT_EQ(handler->getInputState().zMovement.previous, step.previousZ);
  }
}

// A key pressed and released between two updates (a tap while a screen loads, or within one slow frame) is one press.
TEST_F(InputHandlerTest, AKeyTappedBetweenTwoUpdatesIsPressedInTheNextOne)
{
  auto handler = makeHandler();
  handler->setMappings({makeKeyboardSet()});
  handler->update();

  // The key goes down and up again before any update, so the raw record already shows it released,
  // yet the next update still sees one press.
  pressKey(GlfwKey::W);
  releaseKey(GlfwKey::W);
  EXPECT_FALSE(handler->hasKey(GlfwKey::W)) << "the raw side sees the key released";
  handler->update();
  EXPECT_TRUE(handler->hasDebouncedAction(Action::Forward));
  EXPECT_TRUE(handler->hasDebouncedAction(Action::MenuUp));
  EXPECT_EQ(handler->getInputState().zMovement.current, AxisMovement::Positive);
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Forward)) << "and only in that one";
  EXPECT_EQ(handler->getInputState().zMovement.current, AxisMovement::Null);

  // Two taps between the same two updates are one press.
  pressKey(GlfwKey::W);
  releaseKey(GlfwKey::W);
  pressKey(GlfwKey::W);
  releaseKey(GlfwKey::W);
  handler->update();
  EXPECT_TRUE(handler->hasDebouncedAction(Action::Forward));
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Forward));

  // A tap while the window has no focus is not the game's, not even once the focus is back.
  system->focused = false;
  // Pressed and released while unfocused, and the update with focus back finds the key no longer
  // held, so the tap never turns into an action.
  pressKey(GlfwKey::W);
  releaseKey(GlfwKey::W);
  handler->update();
  system->focused = true;
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Forward));
}

TEST_F(InputHandlerTest, WithoutMappingsNothingIsActiveAndUnmappedActionsKeepTheirState)
{
  auto handler = makeHandler();
  // W is held but no mappings are installed, so no action turns on and every movement stays Null.
  pressKey(GlfwKey::W);
  handler->update();
  for(const auto& [action, name] : hid::EnumUtil<Action>::all())
    EXPECT_FALSE(handler->hasAction(action)) << name;
  const auto& state = handler->getInputState();
  for(const auto* movement :
    {&state.xMovement, &state.menuXMovement, &state.zMovement, &state.menuZMovement, &state.stepMovement})
  {
    EXPECT_EQ(movement->current, AxisMovement::Null);
    EXPECT_EQ(movement->previous, AxisMovement::Null);
  }
  // Jump is in the action map from the start and CheatDive is not, so count tells an action that
  // exists but is off apart from one that is absent.
  EXPECT_EQ(state.actions.count(Action::Jump), 1u);
  EXPECT_EQ(state.actions.count(Action::CheatDive), 0u) << "joins the map only when an update assigns it";

  handler->setMappings({makeKeyboardSet()});
  handler->update();
  EXPECT_TRUE(handler->hasDebouncedAction(Action::Forward));

  // An empty list installs nothing: states stay as the last update left them, previous values included.
  handler->setMappings({});
  releaseKey(GlfwKey::W);
  handler->update();
  handler->update();
  // With no mappings in force, update neither sets nor shifts any action, so Forward stays on and
  // still reads as a new press after W is released.
  EXPECT_TRUE(handler->hasAction(Action::Forward));
  EXPECT_TRUE(handler->hasDebouncedAction(Action::Forward));
  EXPECT_EQ(state.zMovement.current, AxisMovement::Positive);
  EXPECT_TRUE(handler->getMappings().empty());
}

TEST_F(InputHandlerTest, RollWithItsOwnMappingIsSetTwiceInOneUpdate)
{
  auto handler = makeHandler();
  auto set = makeKeyboardSet();
  set.gameMappings.emplace(makeInput(GlfwKey::X), Action::Roll);
  handler->setMappings({set});

  pressKey(GlfwKey::W);
  pressKey(GlfwKey::S);
  // Both updates end with previous false. Within one update the second setting shifts the false
  // from the X mapping into previous, so the true left by the first update never survives into
  // previous.
  for(int i = 0; i < 2; ++i)
  {
    handler->update();
    const auto& roll = handler->getInputState().actions.at(Action::Roll);
    EXPECT_TRUE(roll.current);
    EXPECT_FALSE(roll.previous) << "first shifted to the mapped value, then to true";
  }
}

TEST_F(InputHandlerTest, SetMappingsMergesSetsAndRejectsInputsBoundTwice)
{
  testsupport::LogCapture log;
  auto handler = makeHandler();
  const auto keyboard = makeKeyboardSet();

  // Keyboard and gamepad sets together; the same key in one set's game map and another's menu map is fine.
  const auto menuOnly = makeSet({}, {{makeInput(GlfwKey::Space), Action::PrimaryInteraction}});
  // Space is Jump in the keyboard set's game map and PrimaryInteraction in menuOnly's menu map, so
  // one key turns on both actions.
  handler->setMappings({keyboard, makeGamepadSet(), menuOnly});
  pressKey(GlfwKey::Space);
  handler->update();
  EXPECT_TRUE(handler->hasAction(Action::Jump));
  EXPECT_TRUE(handler->hasAction(Action::PrimaryInteraction));

  struct Conflict
  {
    const char* what;
    engine::NamedInputMappingConfig second;
    const char* expression;
  };
  // Each conflict binds an input that the keyboard set already binds in the same kind of map,
  // whether to the same action or another. The expected text is the failed check's expression as
  // the log shows it.
  const std::vector<Conflict> conflicts = {
    {"same key, same game action", makeSet({{makeInput(GlfwKey::W), Action::Forward}}),
      "m_mergedGameInputMappings.insert({input, action}).second"},
    {"same key, other game action", makeSet({{makeInput(GlfwKey::W), Action::Jump}}),
      "m_mergedGameInputMappings.insert({input, action}).second"},
    {"same key in both menu maps", makeSet({}, {{makeInput(GlfwKey::A), Action::Return}}),
      "m_mergedMenuInputMappings.insert({input, action}).second"},
  };
  for(const auto& c : conflicts)
  {
    SCOPED_TRACE(c.what);
    log.clear();
    // The call fails at the duplicate and changes nothing: the three sets installed above keep
    // working, as the update below shows.
    EXPECT_THROW(handler->setMappings({keyboard, c.second}), gsl_lite::fail_fast);
    EXPECT_TRUE(log.contains(c.expression));
    // The sets installed before stay in force.
    EXPECT_EQ(handler->getMappings().size(), 3u);
    handler->update();
    EXPECT_TRUE(handler->hasAction(Action::PrimaryInteraction));
  }
}

TEST_F(InputHandlerTest, KeyCallbackTracksPressesAndIgnoresRepeatsAndUnknownKeys)
{
  auto handler = makeHandler();
  EXPECT_EQ(handler->takeRecentlyPressedKey(), std::nullopt);

  // An unknown key is not recorded and does not fill the slot.
  hid::keyCallback(nullptr, GLFW_KEY_UNKNOWN, 0, GLFW_PRESS, 0);
  EXPECT_EQ(handler->takeRecentlyPressedKey(), std::nullopt);

  pressKey(GlfwKey::F5);
  EXPECT_TRUE(handler->hasKey(GlfwKey::F5));
  EXPECT_EQ(handler->takeRecentlyPressedKey(), GlfwKey::F5);
  EXPECT_EQ(handler->takeRecentlyPressedKey(), std::nullopt);

  // A repeat keeps the key held but is not a new press, so the slot stays empty.
  hid::keyCallback(nullptr, static_cast<int>(GlfwKey::F5), 0, GLFW_REPEAT, 0);
  EXPECT_EQ(handler->takeRecentlyPressedKey(), std::nullopt);
  EXPECT_TRUE(handler->hasKey(GlfwKey::F5));

  pressKey(GlfwKey::Escape);
  pressKey(GlfwKey::Enter);
  EXPECT_EQ(handler->takeRecentlyPressedKey(), GlfwKey::Enter) << "a later press overwrites an untaken one";
  releaseKey(GlfwKey::F5);
  EXPECT_FALSE(handler->hasKey(GlfwKey::F5));
  EXPECT_TRUE(handler->hasKey(GlfwKey::Escape));

  try
  {
    // Called directly, this unexpected action value throws domain_error, and the key is left
    // unrecorded.
    hid::handleKeyEvent(static_cast<int>(GlfwKey::A), 7);
    FAIL() << "expected std::domain_error";
  }
  catch(const std::domain_error& e)
  {
    EXPECT_STREQ(e.what(), "unexpected key action");
  }
  EXPECT_FALSE(handler->hasKey(GlfwKey::A));
}

TEST_F(InputHandlerTest, CallbacksFromGlfwLogAndDropFailedEvents)
{
  // GLFW calls from C: an exception unwinding through it would end the program
  static_assert(noexcept(hid::keyCallback(nullptr, 0, 0, 0, 0)) && noexcept(hid::joystickCallback(0, 0)));
  auto handler = makeHandler();
  const testsupport::LogCapture log;
  // The same bad inputs as the direct calls, plus a joystick id above MaxJoystickId, are caught
  // inside the callbacks and logged as one error each.
  EXPECT_NO_THROW(hid::keyCallback(nullptr, static_cast<int>(GlfwKey::A), 0, 7, 0));
  EXPECT_NO_THROW(hid::joystickCallback(0, 0x40003));
  EXPECT_NO_THROW(hid::joystickCallback(hid::MaxJoystickId + 1, GLFW_CONNECTED));
  const auto errors = log.messages(boost::log::trivial::error);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "Dropped key event: unexpected key action");
  EXPECT_EQ(errors[1], "Dropped joystick event: invalid joystick connection event");
  EXPECT_TRUE(errors[2].starts_with("Dropped joystick event: ")) << errors[2];
  EXPECT_FALSE(handler->hasKey(GlfwKey::A));

  // the next event goes through as usual
  hid::keyCallback(nullptr, static_cast<int>(GlfwKey::A), 0, GLFW_PRESS, 0);
  EXPECT_TRUE(handler->hasKey(GlfwKey::A));
  releaseKey(GlfwKey::A);
}

TEST_F(InputHandlerTest, ConstructionReadsTheDatabaseAndScansJoysticks)
{
  const testsupport::TemporaryFolder folder;
  const auto database = folder.path() / "gamecontrollerdb.txt";
  // Line endings, a comment and non-ASCII bytes included: the file is written in binary so the
  // text must reach updateGamepadMappings unchanged.
  const std::string text = "030000005e040000,Pad,a:b0,platform:Linux,\r\n  \t# comment \x01\xff\n";
  {
    std::ofstream file{database, std::ios::binary};
    file << text;
  }
  // Pad 0 is a named gamepad, pad 2 a named non-gamepad, and pad 5 a non-gamepad without a name,
  // which the log shows as (unnamed).
  system->joysticks.pads[0] = {true, "Pad A", true, {}};
  system->joysticks.pads[2] = {false, "Stick", true, {}};
  system->joysticks.pads[5] = {false, "", false, {}};

  const testsupport::LogCapture log;
  {
    // Construction enables the key callback, sends the database text and logs each present
    // joystick in order of id.
    auto handler = makeHandler(database);
    EXPECT_TRUE(system->keyCallbackEnabled);
    EXPECT_EQ(log.messages(boost::log::trivial::info),
      (std::vector<std::string>{"Found gamepad controller #0: Pad A", "Connected joystick #2 Stick is not a gamepad",
        "Connected joystick #5 (unnamed) is not a gamepad"}));

    // Pad 0 was found at construction, so no connection event is needed before its button is
    // polled.
    system->joysticks.press(0, GlfwGamepadButton::A);
    handler->update();
    EXPECT_EQ(handler->takeRecentlyPressedButton(), GlfwGamepadButton::A);
  }
  EXPECT_FALSE(system->keyCallbackEnabled) << "the destructor removes the key callback";
  fs::remove(database);

  // A second handler installs the joystick callback again; a missing database gives empty text.
  auto second = makeHandler(database);
  // Each construction sends the database text once: first the file as written, then empty text
  // after it was removed.
  EXPECT_EQ(system->mappingTexts, (std::vector<std::string>{text, ""}));
  EXPECT_EQ(system->joystickCallbackInstalls, 2);
}

TEST_F(InputHandlerTest, GamepadButtonsAcrossGamepads)
{
  system->joysticks.pads[0] = {true, "Pad A", true, {}};
  system->joysticks.pads[1] = {true, "Pad B", true, {}};
  auto& pads = system->joysticks;
  auto handler = makeHandler();
  handler->setMappings({makeGamepadSet()});

  pads.press(0, GlfwGamepadButton::A);
  handler->update();
  EXPECT_TRUE(handler->hasDebouncedAction(Action::Jump));
  EXPECT_EQ(handler->takeRecentlyPressedButton(), GlfwGamepadButton::A);

  // Pressed on the second gamepad as well: still one held button, not a new press. Released on the first: still held.
  pads.press(1, GlfwGamepadButton::A);
  // The button held on both pads is one held button, so releasing it on pad 0 keeps Jump on
  // without a new press.
  handler->update();
  pads.press(0, GlfwGamepadButton::A, false);
  handler->update();
  EXPECT_TRUE(handler->hasAction(Action::Jump));
  EXPECT_FALSE(handler->hasDebouncedAction(Action::Jump));
  EXPECT_EQ(handler->takeRecentlyPressedButton(), std::nullopt);

  // Several new presses in one update leave the highest button in the slot.
  pads.press(0, GlfwGamepadButton::DPadUp);
  pads.press(1, GlfwGamepadButton::X);
  handler->update();
  // Both presses are new in this update and only one slot exists, so the checks go on from the
  // highest button.
  EXPECT_EQ(handler->takeRecentlyPressedButton(), GlfwGamepadButton::DPadUp);
  EXPECT_TRUE(handler->hasAction(Action::Forward));

  // Unfocused: nothing is polled, the held buttons stay recorded and come back without a new press.
  pads.press(0, GlfwGamepadButton::Y);
  system->focused = false;
  // While unfocused the update reads no pads, so Jump turns off and Y gives no press until focus
  // is back.
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Jump));
  EXPECT_EQ(handler->takeRecentlyPressedButton(), std::nullopt);
  system->focused = true;
  handler->update();
  EXPECT_EQ(handler->takeRecentlyPressedButton(), GlfwGamepadButton::Y);

  // A disconnected gamepad's buttons stop counting from the next update.
  hid::handleJoystickEvent(pads, 1, GLFW_DISCONNECTED);
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Jump));
  EXPECT_TRUE(handler->hasAction(Action::Forward));
}

TEST_F(InputHandlerTest, AxisDeflectionThresholdAndDirection)
{
  struct AxisCase
  {
    float pad0;
    float pad1;
    std::optional<GlfwAxisDir> deflection;
  };
  // The threshold lies between 0.4 and 0.41 in both directions. With pad 0 inside it (0.2), pad
  // 3's -0.9 decides; once pad 0 deflects (0.5), pad 3 is ignored.
  const std::vector<AxisCase> cases = {
    {0.0f, 0.0f, std::nullopt}, {0.4f, 0.0f, std::nullopt}, {-0.4f, 0.0f, std::nullopt},
    {0.41f, 0.0f, GlfwAxisDir::Positive}, {-0.41f, 0.0f, GlfwAxisDir::Negative}, {-1.0f, 0.0f, GlfwAxisDir::Negative},
    {0.2f, -0.9f, GlfwAxisDir::Negative},
    {0.5f, -0.9f, GlfwAxisDir::Positive}, // only the first deflecting gamepad counts
  };

  system->joysticks.pads[0] = {true, "Pad A", true, {}};
  system->joysticks.pads[3] = {true, "Pad B", true, {}};
  auto handler = makeHandler();
  handler->setMappings({makeGamepadSet()});
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.pad0 << ", " << c.pad1);
    system->joysticks.move(0, GlfwAxis::LeftX, c.pad0);
    system->joysticks.move(3, GlfwAxis::LeftX, c.pad1);
    handler->update();
    EXPECT_EQ(handler->hasAction(Action::Right), c.deflection == GlfwAxisDir::Positive);
    EXPECT_EQ(handler->hasAction(Action::Left), c.deflection == GlfwAxisDir::Negative);
    const auto recent = handler->takeRecentlyPressedAxis();
    if(c.deflection.has_value())
      EXPECT_EQ(recent, std::pair(GlfwAxis::LeftX, *c.deflection));
    else
      EXPECT_EQ(recent, std::nullopt);
    // Back to rest, so that the next case is a new deflection.
    system->joysticks.move(0, GlfwAxis::LeftX, 0.0f);
    system->joysticks.move(3, GlfwAxis::LeftX, 0.0f);
    handler->update();
  }

  // A trigger at rest reads -1: deflected Negative, so only its Positive mapping is idle.
  system->joysticks.move(0, GlfwAxis::LeftTrigger, -1.0f);
  handler->update();
  EXPECT_EQ(handler->takeRecentlyPressedAxis(), std::pair(GlfwAxis::LeftTrigger, GlfwAxisDir::Negative));
  EXPECT_FALSE(handler->hasAction(Action::StepLeft));
  system->joysticks.move(0, GlfwAxis::LeftTrigger, 1.0f);
  handler->update();
  // Going from -1 to +1 changes direction, which is a new Positive deflection: StepLeft is newly
  // pressed and the step axis turns Negative.
  EXPECT_TRUE(handler->hasDebouncedAction(Action::StepLeft));
  EXPECT_EQ(handler->getInputState().stepMovement.current, AxisMovement::Negative);
  EXPECT_EQ(handler->takeRecentlyPressedAxis(), std::pair(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive));
  handler->update();
  EXPECT_EQ(handler->takeRecentlyPressedAxis(), std::nullopt) << "held, not newly deflected";
}

TEST_F(InputHandlerTest, JoystickEventsTrackGamepadsAndLogThem)
{
  auto& joysticks = system->joysticks;
  auto handler = makeHandler();
  handler->setMappings({makeGamepadSet()});
  const testsupport::LogCapture log;

  // The pad is in the fake, but the handler does not poll it until a connection event announces
  // it.
  joysticks.pads[1] = {true, "Pad B", true, {}};
  joysticks.press(1, GlfwGamepadButton::A);
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Jump)) << "not connected yet";

  hid::handleJoystickEvent(joysticks, 1, GLFW_CONNECTED);
  handler->update();
  EXPECT_TRUE(handler->hasAction(Action::Jump));

  joysticks.pads[4] = {false, "Wheel", true, {}};
  hid::handleJoystickEvent(joysticks, 4, GLFW_CONNECTED);
  // Disconnecting a non-gamepad and disconnecting pad 1 a second time add no log lines beyond
  // those listed below.
  hid::handleJoystickEvent(joysticks, 4, GLFW_DISCONNECTED);
  hid::handleJoystickEvent(joysticks, 1, GLFW_DISCONNECTED);
  hid::handleJoystickEvent(joysticks, 1, GLFW_DISCONNECTED);
  handler->update();
  EXPECT_FALSE(handler->hasAction(Action::Jump));
  EXPECT_EQ(log.messages(boost::log::trivial::info),
    (std::vector<std::string>{
      "Gamepad #1 connected: Pad B", "Connected joystick #4 Wheel is not a gamepad", "Gamepad #1 disconnected"}));

  try
  {
    // An event value the handler does not know throws domain_error when called directly rather
    // than through the callback.
    hid::handleJoystickEvent(joysticks, 1, 0x40003);
    FAIL() << "expected std::domain_error";
  }
  catch(const std::domain_error& e)
  {
    EXPECT_STREQ(e.what(), "invalid joystick connection event");
  }
}

TEST_F(InputHandlerTest, GamepadsOfAnEarlierRunAreCheckedAgain)
{
  // The first run knows a gamepad as joystick 0; the next one finds another kind of device under that id.
  system->joysticks.pads[0] = {true, "Pad A", true, {}};
  // The first handler finds joystick 0 as a gamepad at construction and is destroyed straight
  // away.
  makeHandler().reset();

  system->joysticks.pads[0] = {false, "Wheel", true, {}};
  auto handler = makeHandler();
  handler->setMappings({makeGamepadSet()});
  // Id 0 is now a non-gamepad, and polling it would trip getGamepadState's assertion, so the
  // update must not poll it, and Jump stays off.
  EXPECT_NO_THROW(handler->update());
  EXPECT_FALSE(handler->hasAction(Action::Jump));
}
} // namespace
