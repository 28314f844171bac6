/*
 * Checks the default input mapping sets and the removal of inputs that more than one set binds. A
 * mapping config maps each input to an action, so the helpers invert it into action-to-input form
 * and compare sets by action. The tests cover the counts and key bindings of the modern defaults
 * and the actions the classic keyboard set rebinds. They also check the YAML layout and round
 * trip, set names translated through a catalogue compiled at test time, and the warning text for
 * each dropped shared input.
 */
#include "core/i18n.h"
#include "engine/inputmappings.h"
#include "serialization/vector.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace
{
using hid::Action;
using hid::GlfwAxis;
using hid::GlfwAxisDir;
using hid::GlfwGamepadButton;
using hid::GlfwKey;
using hid::makeInput;

// The input bound to each action of a map (the default maps bind every action once).
std::map<Action, hid::Input> inputsByAction(const engine::InputMappingConfig& mappings)
{
  // Inverting needs each action to appear only once; a second input for the same action fails the
  // emplace non-fatally, and the first input seen stays in the result.
  std::map<Action, hid::Input> result;
  for(const auto& [input, action] : mappings)
    EXPECT_TRUE(result.emplace(action.get(), input).second) << "action bound twice";
  return result;
}

// The actions whose input differs between two maps.
std::set<Action> differingActions(const engine::InputMappingConfig& a, const engine::InputMappingConfig& b)
{
  // The maps are compared through byActionB.at, so an action bound only in a throws out of the
  // test. An action bound only in b goes unreported, and only the size check catches it.
  const auto byActionA = inputsByAction(a);
  const auto byActionB = inputsByAction(b);
  EXPECT_EQ(byActionA.size(), byActionB.size());
  std::set<Action> result;
  for(const auto& [action, input] : byActionA)
    if(byActionB.at(action) != input)
      result.insert(action);
  return result;
}

// The texts of the "key" scalars of one stored map, in file order.
std::vector<std::string> writtenKeys(const serialization::ConstNodeRef& map)
{
  std::vector<std::string> keys;
  // A key that is not a scalar is read from its "first" child. An input stored in two parts, such
  // as the triggers expected here as "LeftTrigger", is therefore listed by its first part.
  for(auto entry = map.first_child(); entry.valid(); entry = entry.next_sibling())
  {
    const auto key = entry.find_child("key");
    keys.emplace_back(key.is_val() ? key.val() : key.find_child("first").val());
  }
  return keys;
}

// Wraps the sets under "inputMappings" so that saveYaml and loadYaml see an object with serialize
// and deserialize; the written document nests it under "config".
struct SetList
{
  std::vector<engine::NamedInputMappingConfig> sets;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("inputMappings", sets);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("inputMappings", sets);
  }
};

TEST(DefaultInputMappings, ModernSets)
{
  const auto sets = engine::getDefaultModernInputMappings();
  ASSERT_EQ(sets.size(), 2u);
  const auto& keyboard = sets[0];
  const auto& gamepad = sets[1];
  EXPECT_EQ(keyboard.name, "Keyboard");
  EXPECT_EQ(gamepad.name, "Gamepad");
  EXPECT_EQ(keyboard.controllerType, "PS");
  EXPECT_EQ(gamepad.controllerType, "PS");
  // These counts match the lengths of the written key lists checked in
  // WrittenInInputOrderAndReadBack.
  EXPECT_EQ(keyboard.gameMappings.size(), 23u);
  EXPECT_EQ(keyboard.menuMappings.size(), 10u);
  EXPECT_EQ(gamepad.gameMappings.size(), 13u);
  EXPECT_EQ(gamepad.menuMappings.size(), 9u);

  const auto game = inputsByAction(keyboard.gameMappings);
  const auto menu = inputsByAction(keyboard.menuMappings);
  EXPECT_EQ(game.at(Action::Forward), makeInput(GlfwKey::W));
  EXPECT_EQ(game.at(Action::Jump), makeInput(GlfwKey::Space));
  // CheatDive is bound only in the menu map, so looking it up in the game map must find nothing.
  EXPECT_EQ(game.count(Action::CheatDive), 0u);
  EXPECT_EQ(menu.at(Action::CheatDive), makeInput(GlfwKey::F10));
  // Escape opens the inventory while playing and goes back in the menus.
  EXPECT_EQ(keyboard.gameMappings.at(makeInput(GlfwKey::Escape)).get(), Action::Menu);
  EXPECT_EQ(keyboard.menuMappings.at(makeInput(GlfwKey::Escape)).get(), Action::Return);
  EXPECT_EQ(gamepad.gameMappings.at(makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive)).get(), Action::StepLeft);
  EXPECT_EQ(gamepad.gameMappings.at(makeInput(GlfwAxis::RightTrigger, GlfwAxisDir::Positive)).get(), Action::StepRight);
  EXPECT_EQ(gamepad.menuMappings.at(makeInput(GlfwGamepadButton::B)).get(), Action::Return);

  // Keys stay in the keyboard set and gamepad inputs in the gamepad set, so the sets never share an input.
  for(const auto* map : {&keyboard.gameMappings, &keyboard.menuMappings})
    for(const auto& [input, action] : *map)
      EXPECT_EQ(input.index(), 0u) << hid::toString(input);
  // Alternative 0 is the keyboard key, so every gamepad entry must hold some other alternative, a
  // button or an axis.
  for(const auto* map : {&gamepad.gameMappings, &gamepad.menuMappings})
    for(const auto& [input, action] : *map)
      EXPECT_NE(input.index(), 0u) << hid::toString(input);
}

TEST(DefaultInputMappings, ClassicDiffersOnlyInKeyboardMovement)
{
  const auto modern = engine::getDefaultModernInputMappings();
  const auto classic = engine::getDefaultClassicInputMappings();
  ASSERT_EQ(classic.size(), 2u);
  EXPECT_EQ(classic[0].name, "Keyboard");
  EXPECT_EQ(classic[0].controllerType, "PS");
  // The gamepad set is identical in both defaults; only the keyboard set changes.
  EXPECT_EQ(classic[1], modern[1]);

  // The classic keyboard set rebinds these nine game actions and seven menu actions, and every
  // other action keeps its modern input.
  EXPECT_EQ(differingActions(modern[0].gameMappings, classic[0].gameMappings),
    (std::set<Action>{Action::Jump, Action::Roll, Action::Holster, Action::Left, Action::Right, Action::Forward,
      Action::Backward, Action::StepLeft, Action::StepRight}));
  EXPECT_EQ(differingActions(modern[0].menuMappings, classic[0].menuMappings),
    (std::set<Action>{Action::MenuLeft, Action::MenuRight, Action::MenuUp, Action::MenuDown, Action::PrevScreen,
      Action::NextScreen, Action::SecondaryInteraction}));
  const auto classicGame = inputsByAction(classic[0].gameMappings);
  EXPECT_EQ(classicGame.at(Action::Jump), makeInput(GlfwKey::LeftAlt));
  EXPECT_EQ(classicGame.at(Action::Holster), makeInput(GlfwKey::Space));
  EXPECT_EQ(classicGame.at(Action::StepRight), makeInput(GlfwKey::PageDown));
}

TEST(DefaultInputMappings, WrittenInInputOrderAndReadBack)
{
  const SetList modern{engine::getDefaultModernInputMappings()};
  // The written file is read back below as plain YAML, so the test checks the layout as well as
  // the round trip.
  const auto yaml = testsupport::saveYaml(modern);

  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  const auto sets = doc.root().find_child("config").find_child("inputMappings");
  ASSERT_EQ(sets.num_children(), 2u);
  const auto keyboard = sets.first_child();
  // Entries come out in the order the map iterates its inputs, not in the order the defaults are
  // listed in.
  EXPECT_EQ(writtenKeys(keyboard.find_child("gameMappings")),
    (std::vector<std::string>{"Space", "Num1", "Num2", "Num3", "Num4", "Num5", "Num6", "A", "D", "E", "Q", "R", "S",
      "W", "X", "Escape", "F1", "F5", "F6", "F12", "Kp0", "LeftShift", "LeftControl"}));
  EXPECT_EQ(writtenKeys(keyboard.next_sibling().find_child("gameMappings")),
    (std::vector<std::string>{"A", "B", "X", "Y", "LeftBumper", "RightBumper", "Start", "DPadUp", "DPadRight",
      "DPadDown", "DPadLeft", "LeftTrigger", "RightTrigger"}));

  SetList loaded;
  testsupport::loadYaml(yaml, loaded);
  EXPECT_EQ(loaded.sets, modern.sets);
}

TEST(DefaultInputMappings, NamesAreTranslatedWhenBuilt)
{
  testsupport::TemporaryFolder folder;
  // LANG and LANGUAGE are cleared for the test's scope so that only the setLocale call below picks
  // the language.
  testsupport::ScopedEnvironmentVariable lang{"LANG", std::nullopt};
  testsupport::ScopedEnvironmentVariable language{"LANGUAGE", std::nullopt};
  const auto po = folder.path() / "de.po";
  const auto mo = folder.path() / "de" / "LC_MESSAGES" / "queltengine.mo";
  testsupport::writeTextFile(po, R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgctxt "Input|MappingName"
msgid "Keyboard"
msgstr "Tastatur"
)");
  std::filesystem::create_directories(mo.parent_path());
  // Needs msgfmt on the path; it compiles the catalogue into de/LC_MESSAGES under the name
  // queltengine, and a nonzero exit status fails the test.
  const auto command = "msgfmt -o '" + mo.string() + "' '" + po.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  core::setLocale(folder.path(), "de_DE.UTF-8");
  const auto german = engine::getDefaultClassicInputMappings();
  ::unsetenv("LANGUAGE");
  std::setlocale(LC_MESSAGES, "C");
  const auto english = engine::getDefaultClassicInputMappings();

  EXPECT_EQ(german[0].name, "Tastatur");
  // The catalogue has no entry for "Gamepad", so that name stays untranslated even under the
  // German locale.
  EXPECT_EQ(german[1].name, "Gamepad");
  EXPECT_EQ(english[0].name, "Keyboard");
}

TEST(RemoveSharedInputs, KeepsTheFirstSetsMappingAndWarns)
{
  const auto set = [](std::string name, engine::InputMappingConfig game, engine::InputMappingConfig menu)
  {
    // Every set built here uses controller type "PS", so the cases differ only in name and
    // mappings.
    return engine::NamedInputMappingConfig{std::move(name), "PS", std::move(game), std::move(menu)};
  };
  const auto w = makeInput(GlfwKey::W);
  const auto a = makeInput(GlfwGamepadButton::A);
  const auto trigger = makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive);

  struct Case
  {
    const char* name;
    std::vector<engine::NamedInputMappingConfig> sets;
    std::vector<engine::NamedInputMappingConfig> expected;
    std::vector<std::string> warnings;
  };
  // The earlier set keeps a shared input and later sets lose it, checked separately for game and
  // menu maps. One input used in the game map of one set and the menu map of another is not
  // shared. In the third case Q loses button A to P, which kept it, and not to K.
  const Case cases[] = {
    {"defaults", engine::getDefaultModernInputMappings(), engine::getDefaultModernInputMappings(), {}},
    {"game and menu use of one input", {set("K", {{w, Action::Forward}}, {}), set("P", {}, {{w, Action::MenuUp}})},
      {set("K", {{w, Action::Forward}}, {}), set("P", {}, {{w, Action::MenuUp}})}, {}},
    {"shared game input, even with the same action",
      {set("K", {{w, Action::Forward}}, {}), set("P", {{w, Action::Forward}, {a, Action::Jump}}, {})},
      {set("K", {{w, Action::Forward}}, {}), set("P", {{a, Action::Jump}}, {})},
      {"Input mapping set \"P\": ignoring the game mapping of key W, which mapping set \"K\" binds already"}},
    {"shared menu inputs across three sets",
      {set("K", {}, {{trigger, Action::MenuLeft}}), set("P", {}, {{trigger, Action::MenuRight}, {a, Action::Return}}),
        set("Q", {}, {{a, Action::PrimaryInteraction}})},
      {set("K", {}, {{trigger, Action::MenuLeft}}), set("P", {}, {{a, Action::Return}}), set("Q", {}, {})},
      {"Input mapping set \"P\": ignoring the menu mapping of axis LeftTrigger Positive, which mapping set \"K\" "
       "binds already",
        "Input mapping set \"Q\": ignoring the menu mapping of button A, which mapping set \"P\" binds already"}},
  };
  for(const auto& c : cases)
  {
    // A fresh capture per case keeps one case's warnings out of the next case's comparison.
    testsupport::LogCapture log;
    auto sets = c.sets;
    // The sets are changed in place, so the case's input is copied first and stays unchanged for
    // the report.
    engine::removeSharedInputs(sets);
    EXPECT_EQ(sets, c.expected) << c.name;
    EXPECT_EQ(log.messages(boost::log::trivial::warning), c.warnings) << c.name;
  }
}
} // namespace
