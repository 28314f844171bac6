/*
 * Checks how engine::EngineConfig is written to YAML and read back. A saved default or changed
 * config must load back equal. Keys missing from a file keep their defaults, and faulty text
 * throws a serialization::Exception whose text names the problem. The file-based tests go through
 * engine::loadEngineConfig on a file in a temporary folder. Each fault there must read as the
 * quoted file name, the dotted key path and the reason, while the rest of the file still loads
 * over the defaults. Log captures check that failures log no failed expectation and that shared
 * inputs give one warning.
 */
#include "core/quoted.h"
#include "engine/engineconfig.h"
#include "hid/actions.h"
#include "hid/glfw_keys.h"
#include "serialization/exception.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// The top-level keys of a saved config in the order saving writes them. Two tests compare against
// this list exactly, so a new field must be added here at its written position.
const std::vector<std::string> ConfigKeys = {"renderSettings", "displaySettings", "audioSettings", "inputMappings",
  "restoreHealth", "pulseLowHealthHealthBar", "lowHealthMonochrome", "buttBubbles", "waterBedBubbles", "animSmoothing",
  "saveReminderEnabled", "saveReminderMinutes", "selectFirstFreeOrOldestSlot", "delaySaveEnabled",
  "delaySaveDurationSeconds", "mediPackPreservationEnabled", "mediPackPreservation"};

// Starts from a default-constructed config, so any key the text leaves out keeps its default.
// Exceptions from loadYaml reach the caller, which FaultyFilesFailTheLoad relies on.
engine::EngineConfig load(const std::string& yaml)
{
  engine::EngineConfig config;
  testsupport::loadYaml(yaml, config);
  return config;
}

// A minimal mapping set in stored form, indented as an element of "inputMappings".
std::string storedSet(const std::string& name, const std::string& gameEntries)
{
  // gameEntries is pasted right after "gameMappings:", so callers pass either an inline value such
  // as " []" or " none", or entries that begin with a newline at eight spaces of indent. For
  // example, storedSet("K", " []") gives a set K with no game mappings.
  return "    - name: " + name + "\n      controllerType: PS\n      gameMappings:" + gameEntries +
         "\n      menuMappings: []\n";
}

// "expected one of the names: " and every name of the enum's table, in value order.
template <typename E> std::string expectedOneOfTheNames()
{
  // The first name gets no separator, so a table of Jump, Walk gives "Jump, Walk". The file tests
  // need the whole list because their faults are compared in full.
  std::string names;
  for(const auto& [value, name] : hid::EnumUtil<E>::all())
    names += (names.empty() ? "" : ", ") + name;
  return "expected one of the names: " + names;
}

// The default mappings are the modern set. Saving must write every key, even ones at their
// default, and loading the result must give the defaults again.
TEST(EngineConfig, DefaultsAreWrittenCompletelyAndReadBack)
{
  const engine::EngineConfig defaults;
  EXPECT_EQ(defaults.inputMappings, engine::getDefaultModernInputMappings());

  const auto yaml = testsupport::saveYaml(defaults);
  EXPECT_EQ(testsupport::mapKeys(yaml, {"config"}), ConfigKeys);
  EXPECT_EQ(
    testsupport::mapKeys(yaml, {"config", "displaySettings"}), (std::vector<std::string>{"ghost", "showCoopNames"}));
  EXPECT_EQ(testsupport::mapKeys(yaml, {"config", "audioSettings"}),
    (std::vector<std::string>{"globalVolume", "musicVolume", "sfxVolume"}));
  // Only the count of render keys is fixed here; their names are checked through the round trip
  // and the range tests.
  EXPECT_EQ(testsupport::mapKeys(yaml, {"config", "renderSettings"}).size(), 32u);
  // Each line includes its indent, so it also checks the nesting level: four spaces inside a
  // section, two at the top. It also checks the number format, with booleans as 1 or 0 and 0.8
  // written as 0.8.
  for(const char* line : {"\n    globalVolume: 1\n", "\n    musicVolume: 0.8\n", "\n  restoreHealth: 1\n",
        "\n  buttBubbles: 0\n", "\n  saveReminderMinutes: 15\n", "\n  mediPackPreservation: 50\n"})
    EXPECT_NE(yaml.find(line), std::string::npos) << line << " missing in\n" << yaml;

  EXPECT_EQ(load(yaml), defaults);
}

// Every field moves away from its default, so a field that saving or loading drops shows up as a
// mismatch. The name with quotes, a colon and a hash must survive YAML quoting, and 1e-7 checks
// that a tiny volume keeps its float value.
TEST(EngineConfig, ChangedValuesRoundTrip)
{
  engine::EngineConfig changed;
  changed.renderSettings.fxaaPreset = 15;
  changed.renderSettings.glidosPack = "/packs/equiv.txt";
  changed.displaySettings = {true, false};
  changed.audioSettings = {0.1f, 0.333333f, 1e-7f};
  // false gives the classic mapping sets (see ResetInputMappings), so the second set exists to be
  // renamed.
  changed.resetInputMappings(false);
  changed.inputMappings[1].name = "Pad: \"left\" #2";
  changed.restoreHealth = false;
  changed.pulseLowHealthHealthBar = false;
  changed.lowHealthMonochrome = false;
  changed.buttBubbles = true;
  changed.waterBedBubbles = false;
  changed.animSmoothing = false;
  changed.saveReminderEnabled = true;
  changed.saveReminderMinutes = 60;
  changed.selectFirstFreeOrOldestSlot = true;
  changed.delaySaveEnabled = true;
  changed.delaySaveDurationSeconds = 1;
  changed.mediPackPreservationEnabled = true;
  changed.mediPackPreservation = 90;

  const auto yaml = testsupport::saveYaml(changed);
  EXPECT_EQ(load(yaml), changed) << yaml;
}

// Each text sets only some keys; everything else must equal a default config. It also shows what
// loading accepts: FALSE as false, 1 and 0 for booleans, a leading plus sign on a number, and an
// explicit null that leaves the default.
TEST(EngineConfig, PartialFilesKeepTheDefaults)
{
  // Builds a default config and applies one change to it, so each case states only what differs
  // from the defaults.
  const auto config = [](auto change)
  {
    engine::EngineConfig c;
    change(c);
    return c;
  };
  struct Case
  {
    const char* yaml;
    engine::EngineConfig expected;
  };
  const Case cases[] = {
    {"config: {}\n", engine::EngineConfig{}},
    {"config:\n  restoreHealth: 0\n", config([](auto& c) { c.restoreHealth = false; })},
    {"config:\n  restoreHealth: !!null ~\n", engine::EngineConfig{}},
    {"config:\n  restoreHealth: FALSE\n  buttBubbles: true\n  animSmoothing: 2\n", config(
                                                                                     [](auto& c)
                                                                                     {
                                                                                       c.restoreHealth = false;
                                                                                       c.buttBubbles = true;
                                                                                     })},
    {"config:\n  displaySettings:\n    ghost: 1\n", config([](auto& c) { c.displaySettings.ghost = true; })},
    {"config:\n  displaySettings: {showCoopNames: !!null ~}\n", engine::EngineConfig{}},
    {"config:\n  audioSettings:\n    musicVolume: 0.5\n", config([](auto& c) { c.audioSettings.musicVolume = 0.5f; })},
    {"config:\n  renderSettings: {}\n  audioSettings: {}\n", engine::EngineConfig{}},
    {"config:\n  inputMappings: []\n", config([](auto& c) { c.inputMappings.clear(); })},
    {"config:\n  saveReminderMinutes: 60\n  delaySaveDurationSeconds: +5\n", config(
                                                                               [](auto& c)
                                                                               {
                                                                                 c.saveReminderMinutes = 60;
                                                                                 c.delaySaveDurationSeconds = 5;
                                                                               })},
  };
  for(const auto& c : cases)
  {
    auto loaded = load(c.yaml);
    EXPECT_EQ(loaded, c.expected) << c.yaml;
    // Saving always writes every key.
    EXPECT_EQ(testsupport::mapKeys(testsupport::saveYaml(loaded), {"config"}), ConfigKeys) << c.yaml;
  }
}

// The empty list must be written as an empty sequence. An untagged scalar or null in its place
// fails to load (see the inputMappings cases in FaultyFilesFailTheLoad), so writing anything else
// would make a saved file unreadable.
TEST(EngineConfig, EmptyMappingListIsWrittenAsEmptySequence)
{
  engine::EngineConfig config;
  config.inputMappings.clear();
  const auto yaml = testsupport::saveYaml(config);
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  const auto stored = doc.root().find_child("config").find_child("inputMappings");
  EXPECT_TRUE(stored.is_seq()) << yaml;
  EXPECT_EQ(stored.num_children(), 0u) << yaml;
  EXPECT_TRUE(load(yaml).inputMappings.empty());
}

// Each text must make load throw a serialization::Exception whose failure text contains the given
// part. Most cases vary one part of an otherwise well-formed file.
TEST(EngineConfig, FaultyFilesFailTheLoad)
{
  // A well-formed mapping entry, for variations of one part of it.
  const auto entry = [](const std::string& key, const std::string& value)
  {
    // One game mapping entry at the indent that storedSet expects, with key and value passed as
    // raw YAML, tags included.
    return "\n        - key: " + key + "\n          value: " + value;
  };
  const auto sets = [](const std::string& body)
  {
    return "config:\n  inputMappings:\n" + body;
  };
  struct Case
  {
    std::string yaml;
    std::string message; // found in the exception's text
  };
  const Case cases[] = {
    {"config: [1, 2\n", "line "},
    {"settings: {}\n", "Node config not defined"},
    {"config:\n  restoreHealth: yes\n", "expected on or off (1 or 0)"},
    {"config:\n  audioSettings: {sfxVolume: loud}\n", "expected a number from 0 to 1"},
    {"config:\n  audioSettings:\n    sfxVolume: 0,5\n", "expected a number from 0 to 1"},
    {"config:\n  saveReminderMinutes: 256\n", "256 is not in the range 1 to 60"},
    {"config:\n  mediPackPreservation: -1\n", "-1 is not in the range 10 to 90"},
    {"config:\n  delaySaveDurationSeconds: three\n", "expected a whole number from 1 to 5"},
    {"config:\n  renderSettings: {brightness: 200}\n", "200 is not in the range -100 to 100"},
    {sets("    - controllerType: PS\n      gameMappings: []\n      menuMappings: []\n"), "Node name not defined"},
    {sets("    - name: K\n      gameMappings: []\n      menuMappings: []\n"), "Node controllerType not defined"},
    {sets("    - name: K\n      controllerType: PS\n      menuMappings: []\n"), "Node gameMappings not defined"},
    {sets("    - name: K\n      controllerType: PS\n      gameMappings: []\n"), "Node menuMappings not defined"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "!<Action> Fly"))), "expected one of the names: Jump, Walk, Roll"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "{a: 1}"))), "SecondaryInteraction, Return, but got a map"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "Jump"))), "Expected tag \"!<Action>\", but got no tag"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "!<GlfwKey> Jump"))),
      "Expected tag \"!<Action>\", but got \"!<GlfwKey>\""},
    {sets(storedSet("K", entry("!<GlfwKey> Wubble", "!<Action> Jump"))),
      "expected one of the names: Space, Apostrophe, Comma"},
    {sets(storedSet("K", entry("W", "!<Action> Jump"))), "No variant could be serialized"},
    {sets(storedSet("K", entry("{first: !<GlfwAxis> LeftX}", "!<Action> Jump"))), "Node second not defined"},
    {"config:\n  renderSettings: 1\n", "expected a map, but got a scalar"},
    {"config:\n  displaySettings: [1]\n", "expected a map, but got a sequence"},
    {"config:\n  audioSettings: loud\n", "expected a map, but got a scalar"},
    {sets("    - K\n"), "expected a map, but got a scalar"},
    {"config:\n  inputMappings: none\n", "Expected tag \"!<vector>\", but got no tag"},
    {"config:\n  inputMappings: !!null ~\n", "Expected tag \"!<vector>\", but got \"!!null\""},
    {sets(storedSet("K", " none")), "Expected tag \"!<map>\", but got no tag"},
    {"config:\n  inputMappings: {name: K}\n", "expected a sequence, but got a map"},
    {sets(storedSet("K", "\n        - !<GlfwKey> W")), "expected a map of the two keys key and value"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "!<Action> Jump") + "\n          extra: 1")),
      "expected a map of the two keys key and value"},
    {sets(storedSet("K", "\n        - key: !<GlfwKey> W\n          action: !<Action> Jump")), "Node value not defined"},
  };
  for(const auto& c : cases)
  {
    // A fresh capture for each case, so the check below sees only this load's messages.
    testsupport::LogCapture log;
    try
    {
      // The cast discards the result; the load is expected to throw before the failure is
      // reported.
      static_cast<void>(load(c.yaml));
      ADD_FAILURE() << "no failure for\n" << c.yaml;
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_NE(testsupport::failureText(e, log).find(c.message), std::string::npos)
        << c.yaml << "\nfailed with: " << testsupport::failureText(e, log);
    }
    // The load must fail by throwing alone, with no "Expectation failed" in the log.
    EXPECT_FALSE(log.contains("Expectation failed")) << c.yaml;
  }
}

// loadEngineConfig collects faults instead of throwing. Each case's first fault must be the quoted
// path followed by the key path, with [n] for list elements, and the reason. When there is no key
// to name, such as a missing config node, only ": " follows the path.
TEST(EngineConfig, ADamagedFileGivesTheReasonWithFileAndKey)
{
  const testsupport::TemporaryFolder folder;
  const auto file = folder.path() / "config.yaml";
  const auto where = core::quoted(file);
  // a set with one game mapping entry, the entry given as text
  const auto setWith = [](const std::string& entry)
  {
    // Wraps one raw game mapping entry in a set K under inputMappings, so the key paths below end
    // in gameMappings[0].
    return "config:\n  inputMappings:\n" + storedSet("K", "\n        - " + entry);
  };
  struct Case
  {
    std::string text;
    std::string reason; // after the quoted file name
  };
  const Case cases[] = {
    // the record itself of the wrong kind, or the file cut after its key
    {"config:\n", ", key config: expected a map, but got a scalar"},
    {"config:", ", key config: expected a map, but got a scalar"},
    {"config: ~\n", ", key config: expected a map, but got a scalar"},
    {"config: 3\n", ", key config: expected a map, but got a scalar"},
    {"config: [1]\n", ", key config: expected a map, but got a sequence"},
    {"settings: {}\n", ": Node config not defined"},
    // nested records and lists of the wrong kind
    {"config:\n  renderSettings: [1]\n", ", key config.renderSettings: expected a map, but got a sequence"},
    {"config:\n  displaySettings: ~\n", ", key config.displaySettings: expected a map, but got a scalar"},
    {"config:\n  audioSettings: 1\n", ", key config.audioSettings: expected a map, but got a scalar"},
    {"config:\n  inputMappings: {a: 1}\n", ", key config.inputMappings: expected a sequence, but got a map"},
    {"config:\n  inputMappings:\n    - K\n", ", key config.inputMappings[0]: expected a map, but got a scalar"},
    {"config:\n  inputMappings:\n" + storedSet("K", " {a: 1}"),
      ", key config.inputMappings[0].gameMappings: expected a sequence, but got a map"},
    {setWith("!<GlfwKey> W"),
      ", key config.inputMappings[0].gameMappings[0]: expected a map of the two keys key and value"},
    {setWith("{key: !<GlfwKey> W, action: !<Action> Jump}"),
      ", key config.inputMappings[0].gameMappings[0]: Node value not defined"},
    {setWith("{key: !<GlfwKey> W, value: !<Action> Fly}"),
      ", key config.inputMappings[0].gameMappings[0].value: " + expectedOneOfTheNames<hid::Action>()},
    {setWith("{key: !<GlfwKey> Wubble, value: !<Action> Jump}"),
      ", key config.inputMappings[0].gameMappings[0].key: " + expectedOneOfTheNames<hid::GlfwKey>()},
    {setWith("{key: {first: !<GlfwAxis> LeftX, second: Up}, value: !<Action> Jump}"),
      ", key config.inputMappings[0].gameMappings[0].key.second: Expected tag \"!<GlfwAxisDir>\", but got no tag"},
    {"config:\n  inputMappings:\n" + storedSet("K", " []") + "    - controllerType: PS\n",
      ", key config.inputMappings[1]: Node name not defined"},
    {"config:\n  inputMappings:\n" + storedSet("K", " []") + storedSet("L", " []") +
        storedSet(
          "M", "\n        - {key: !<GlfwKey> W, value: !<Action> Jump}\n        - {key: !<GlfwKey> S, value: 3}"),
      ", key config.inputMappings[2].gameMappings[1].value: Expected tag \"!<Action>\", but got no tag"},
    // volumes outside 0 to 1: the listener takes no negative gain
    {"config:\n  audioSettings: {globalVolume: -1}\n",
      ", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1"},
    {"config:\n  audioSettings: {globalVolume: .nan}\n",
      ", key config.audioSettings.globalVolume: .nan is not in the range 0 to 1"},
    {"config:\n  audioSettings: {musicVolume: 1.5}\n",
      ", key config.audioSettings.musicVolume: 1.5 is not in the range 0 to 1"},
    {"config:\n  audioSettings: {sfxVolume: -.inf}\n",
      ", key config.audioSettings.sfxVolume: -.inf is not in the range 0 to 1"},
    // values that do not fit their fields, or that the settings screen does not offer
    {"config:\n  renderSettings: {brightness: 200}\n",
      ", key config.renderSettings.brightness: 200 is not in the range -100 to 100"},
    {"config:\n  renderSettings: {brightness: 120}\n",
      ", key config.renderSettings.brightness: 120 is not in the range -100 to 100"},
    {"config:\n  renderSettings: {constrast: -300}\n",
      ", key config.renderSettings.constrast: -300 is not in the range -100 to 100"},
    {"config:\n  renderSettings: {constrast: -101}\n",
      ", key config.renderSettings.constrast: -101 is not in the range -100 to 100"},
    {"config:\n  renderSettings: {crtActive: 1, crtVersion: 9}\n",
      ", key config.renderSettings.crtVersion: 9 is not in the range 0 to 2"},
    {"config:\n  saveReminderMinutes: 256\n", ", key config.saveReminderMinutes: 256 is not in the range 1 to 60"},
    {"config:\n  delaySaveDurationSeconds: -1\n",
      ", key config.delaySaveDurationSeconds: -1 is not in the range 1 to 5"},
    {"config:\n  mediPackPreservation: 99999999999999999999\n",
      ", key config.mediPackPreservation: 99999999999999999999 is not in the range 10 to 90"},
    {"config:\n  restoreHealth: [1]\n", ", key config.restoreHealth: expected on or off (1 or 0), but got a sequence"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    testsupport::writeTextFile(file, c.text);
    engine::EngineConfig config;
    // Set away from its default, so the check below shows that the load started from a default
    // config and not from what the caller passed in.
    config.restoreHealth = false;
    const testsupport::LogCapture log;
    const auto reading = engine::loadEngineConfig(file, config);
    // the first fault is the value itself; dropping it may cost the element or record holding it too
    ASSERT_FALSE(reading.faults.empty());
    EXPECT_EQ(reading.faults.front(), where + c.reason);
    EXPECT_EQ(reading.readError, std::nullopt);
    EXPECT_TRUE(config.restoreHealth) << "read from the defaults, not from what config held";
    // Even when every mapping set fails, the config still holds at least one set.
    EXPECT_FALSE(config.inputMappings.empty()) << "never left without a mapping set";
    EXPECT_FALSE(log.contains("Expectation failed"));
  }

  // the limits themselves load
  testsupport::writeTextFile(file, "config:\n  audioSettings: {globalVolume: 0, musicVolume: 1, sfxVolume: 0}\n");
  engine::EngineConfig config;
  EXPECT_TRUE(engine::loadEngineConfig(file, config).faults.empty());
  EXPECT_EQ(config.audioSettings, (engine::AudioSettings{0.0f, 1.0f, 0.0f}));

  // a file that is no YAML names the file and the place, and gives the defaults
  config.restoreHealth = false;
  testsupport::writeTextFile(file, "config: [1, 2\n");
  const auto broken = engine::loadEngineConfig(file, config);
  ASSERT_EQ(broken.faults.size(), 1u);
  // rfind with start 0 returns 0 only when the fault begins with the quoted path and ", line ".
  EXPECT_EQ(broken.faults[0].rfind(where + ", line ", 0), 0u) << broken.faults[0];
  EXPECT_EQ(config, engine::EngineConfig{});
}

// Saves a config with many changed values, breaks one line of the saved text at a time, and
// requires exactly one fault and a config that still equals the changed one except for the broken
// setting.
TEST(EngineConfig, OneBadValueCostsThatValueOnly)
{
  const testsupport::TemporaryFolder folder;
  const auto file = folder.path() / "config.yaml";
  const auto where = core::quoted(file);

  engine::EngineConfig changed;
  changed.renderSettings.fxaaPreset = 15;
  changed.renderSettings.crtActive = true;
  changed.renderSettings.crtVersion = 2;
  changed.renderSettings.brightnessEnabled = true;
  changed.renderSettings.brightness = 35;
  changed.renderSettings.contrast = -20;
  changed.renderSettings.renderResolutionDivisor = 4;
  changed.renderSettings.glidosPack = "/packs/equiv.txt";
  changed.displaySettings = {true, false};
  changed.audioSettings = {0.5f, 0.25f, 0.125f};
  changed.resetInputMappings(false);
  changed.restoreHealth = false;
  changed.saveReminderMinutes = 40;
  const auto yaml = testsupport::saveYaml(changed);

  struct Case
  {
    std::string from; // a line of the saved file
    std::string to;
    std::string fault; // after the quoted file name
    // Resets in the expected config just the setting whose line was broken, to the default that
    // loading is expected to fall back to.
    std::function<void(engine::EngineConfig&)> lost; // the setting back at its default
  };
  const Case cases[] = {
    {"    globalVolume: 0.5\n", "    globalVolume: -1\n",
      ", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1",
      [](engine::EngineConfig& c)
      {
        c.audioSettings.globalVolume = engine::AudioSettings::DefaultGlobalVolume;
      }},
    {"  saveReminderMinutes: 40\n", "  saveReminderMinutes: 256\n",
      ", key config.saveReminderMinutes: 256 is not in the range 1 to 60",
      [](engine::EngineConfig& c)
      {
        c.saveReminderMinutes = engine::EngineConfig{}.saveReminderMinutes;
      }},
    {"    fxaaPreset: 15\n", "    fxaaPreset: [15]\n",
      ", key config.renderSettings.fxaaPreset: expected a whole number from 0 to 255, but got a sequence",
      [](engine::EngineConfig& c)
      {
        c.renderSettings.fxaaPreset = render::RenderSettings{}.fxaaPreset;
      }},
    // a CRT version no effect has, with the effect on: the other render settings stay
    {"    crtVersion: 2\n", "    crtVersion: 9\n",
      ", key config.renderSettings.crtVersion: 9 is not in the range 0 to 2",
      [](engine::EngineConfig& c)
      {
        c.renderSettings.crtVersion = render::RenderSettings::DefaultCrtVersion;
      }},
    // the settings screen offers -100 to 100
    {"    brightness: 35\n", "    brightness: 120\n",
      ", key config.renderSettings.brightness: 120 is not in the range -100 to 100",
      [](engine::EngineConfig& c)
      {
        // The expected fallback for brightness is 0, and for contrast below as well.
        c.renderSettings.brightness = 0;
      }},
    {"    constrast: -20\n", "    constrast: -128\n",
      ", key config.renderSettings.constrast: -128 is not in the range -100 to 100",
      [](engine::EngineConfig& c)
      {
        c.renderSettings.contrast = 0;
      }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.to);
    // Only the first match of from is replaced. The assert stops the case if the saved format no
    // longer has that exact line.
    auto text = yaml;
    const auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << yaml;
    text.replace(at, c.from.size(), c.to);
    testsupport::writeTextFile(file, text);

    engine::EngineConfig config;
    const auto reading = engine::loadEngineConfig(file, config);
    EXPECT_EQ(reading.faults, std::vector<std::string>{where + c.fault});
    auto expected = changed;
    c.lost(expected);
    EXPECT_EQ(config, expected) << "every other setting and key binding stays";
  }

  // a broken game mapping costs that mapping only
  auto text = yaml;
  const std::string action = "value: !<Action> ";
  const auto at = text.find(action);
  ASSERT_NE(at, std::string::npos);
  const auto end = text.find('\n', at);
  text.replace(at, end - at, "value: !<Action> Fly");
  testsupport::writeTextFile(file, text);
  engine::EngineConfig config;
  const auto reading = engine::loadEngineConfig(file, config);
  ASSERT_EQ(reading.faults.size(), 1u) << ::testing::PrintToString(reading.faults);
  EXPECT_NE(reading.faults[0].find(".value: expected one of the names: Jump, "), std::string::npos)
    << reading.faults[0];
  // The number of sets is unchanged and the first set lost exactly one entry. The second set and
  // the values after the list load unchanged.
  EXPECT_EQ(config.inputMappings.size(), changed.inputMappings.size());
  EXPECT_EQ(config.inputMappings[0].gameMappings.size() + 1, changed.inputMappings[0].gameMappings.size());
  EXPECT_EQ(config.inputMappings[1], changed.inputMappings[1]);
  EXPECT_FALSE(config.restoreHealth);
}

// For each ranged key: a word fails as not a whole number, min-1, max+1 and 300 fail as out of
// range, and min and max load with no fault. For brightness that means -101, 101 and 300 fail
// while -100 and 100 load.
TEST(EngineConfig, AKeyTheSettingsScreenOffersARangeForNamesThatRange)
{
  const testsupport::TemporaryFolder folder;
  const auto file = folder.path() / "config.yaml";
  const auto where = core::quoted(file);
  struct Case
  {
    // the key's line under "config", indented, with the value as "%"
    std::string line;
    std::string key;
    int min;
    int max;
  };
  // the values the settings screen offers for each key, lowest and highest
  const Case cases[] = {
    {"  renderSettings: {crtActive: 1, crtVersion: %}", "renderSettings.crtVersion", 0, 2},
    {"  renderSettings: {brightness: %}", "renderSettings.brightness", -100, 100},
    {"  renderSettings: {constrast: %}", "renderSettings.constrast", -100, 100},
    {"  renderSettings: {lightingMode: %}", "renderSettings.lightingMode", 1, 3},
    {"  renderSettings: {renderResolutionDivisor: %}", "renderSettings.renderResolutionDivisor", 2, 8},
    {"  renderSettings: {uiScaleMultiplier: %}", "renderSettings.uiScaleMultiplier", 2, 8},
    {"  renderSettings: {dustDensity: %}", "renderSettings.dustDensity", 1, 10},
    {"  saveReminderMinutes: %", "saveReminderMinutes", 1, 60},
    {"  delaySaveDurationSeconds: %", "delaySaveDurationSeconds", 1, 5},
    {"  mediPackPreservation: %", "mediPackPreservation", 10, 90},
  };
  // Writes the file afresh for each value and loads into a new config, so faults never carry over
  // between calls.
  const auto faultsOf = [&](const Case& c, const std::string& value)
  {
    auto line = c.line;
    line.replace(line.find('%'), 1, value);
    testsupport::writeTextFile(file, "config:\n" + line + "\n");
    engine::EngineConfig config;
    return engine::loadEngineConfig(file, config).faults;
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.key);
    const auto range = std::to_string(c.min) + " to " + std::to_string(c.max);
    const auto at = where + ", key config." + c.key + ": ";
    EXPECT_EQ(faultsOf(c, "big"), std::vector<std::string>{at + "expected a whole number from " + range});
    for(const int outside : {c.min - 1, c.max + 1, 300})
    {
      const auto value = std::to_string(outside);
      EXPECT_EQ(faultsOf(c, value), std::vector<std::string>{at + value + " is not in the range " + range});
    }
    EXPECT_TRUE(faultsOf(c, std::to_string(c.min)).empty());
    EXPECT_TRUE(faultsOf(c, std::to_string(c.max)).empty());
  }
}

// Each damaged set must yield its own fault, indexed by its place in the file counting good and
// damaged sets alike, and the good sets must all be kept in order.
TEST(EngineConfig, FiftyThousandDamagedSetsAreEachNamedByTheirPlaceInTheFile)
{
  const testsupport::TemporaryFolder folder;
  const auto file = folder.path() / "config.yaml";
  const auto where = core::quoted(file);
  constexpr std::size_t Damaged = 50000;
  // a good set before every tenth damaged one, and one at the end; two kinds of damage
  std::string text = "config:\n  inputMappings:\n";
  std::vector<std::string> names;
  std::vector<std::string> faults;
  // Counts every element written, good or damaged. Tracing it: i=0 writes good set 0 and damaged
  // set 1, i=1 writes damaged set 2, and i=10 writes good set 11 and then damaged set 12.
  std::size_t position = 0;
  const auto good = [&]
  {
    names.push_back("Set " + std::to_string(position));
    text += storedSet(names.back(), " []");
    ++position;
  };
  // The loop's own ++position counts the damaged set; good() counts its set itself.
  for(std::size_t i = 0; i < Damaged; ++i, ++position)
  {
    if(i % 10 == 0)
      good();
    const auto at = where + ", key config.inputMappings[" + std::to_string(position) + "]";
    // Even i gets a plain scalar in place of the set, and odd i gets a set whose gameMappings is
    // an untagged scalar, with its own fault path.
    if(i % 2 == 0)
    {
      text += "    - K\n";
      faults.push_back(at + ": expected a map, but got a scalar");
    }
    else
    {
      text += storedSet("Bad", " none");
      faults.push_back(at + ".gameMappings: Expected tag \"!<map>\", but got no tag");
    }
  }
  // 5000 good sets come before damaged ones and one follows the last, so 5001 names are expected
  // against 50000 faults.
  good();
  // Written after the list, so it is read only if loading continues past all the damaged elements.
  text += "  restoreHealth: 0\n";
  testsupport::writeTextFile(file, text);

  engine::EngineConfig config;
  const auto reading = engine::loadEngineConfig(file, config);
  // Checks the count first so that a mismatch fails without printing two fifty-thousand-entry
  // vectors.
  ASSERT_EQ(reading.faults.size(), faults.size());
  EXPECT_EQ(reading.faults, faults);
  std::vector<std::string> kept;
  for(const auto& set : config.inputMappings)
    kept.push_back(set.name);
  EXPECT_EQ(kept, names);
  EXPECT_FALSE(config.restoreHealth) << "the values after the list are read";
}

// A failing member logs no fatal message, only one debug line for each level it passes through,
// innermost first: the member, then the record that holds it, each with its type name.
TEST(EngineConfig, FailedMemberNamesItsKeys)
{
  testsupport::LogCapture log;
  EXPECT_THROW(load("config:\n  audioSettings: {musicVolume: x}\n"), serialization::Exception);
  EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty()) << "the code that handles the failure logs it";
  EXPECT_EQ(log.messages(boost::log::trivial::debug),
    (std::vector<std::string>{"Error while serializing \"musicVolume\" of type \"serialization::InRange<float>\"",
      "Error while serializing \"audioSettings\" of type \"engine::AudioSettings\""}));
}

// Two sets bind key W. The first set in file order keeps its mapping, the later set drops only
// that entry and keeps its other ones, and one warning names both sets and the key.
TEST(EngineConfig, SetsSharingAnInputKeepTheFirstMapping)
{
  const auto entry = [](const std::string& key, const std::string& action)
  {
    return "\n        - key: !<GlfwKey> " + key + "\n          value: !<Action> " + action;
  };
  testsupport::LogCapture log;
  const auto config = load("config:\n  inputMappings:\n" + storedSet("Mine", entry("W", "Forward")) +
                           storedSet("Yours", entry("W", "Jump") + entry("S", "Backward")));

  ASSERT_EQ(config.inputMappings.size(), 2u);
  // Builds the input value used as the map key, so the lookups match how loaded entries are keyed.
  const auto w = hid::makeInput(hid::GlfwKey::W);
  EXPECT_EQ(config.inputMappings[0].gameMappings.at(w).get(), hid::Action::Forward);
  EXPECT_EQ(config.inputMappings[1].gameMappings.count(w), 0u);
  EXPECT_EQ(config.inputMappings[1].gameMappings.size(), 1u);
  EXPECT_EQ(log.messages(boost::log::trivial::warning),
    std::vector<std::string>{
      "Input mapping set \"Yours\": ignoring the game mapping of key W, which mapping set \"Mine\" binds already"});
}

// The flag picks the set: false fills in the classic mappings and true the modern ones, replacing
// whatever the list held, even an empty one.
TEST(EngineConfig, ResetInputMappings)
{
  engine::EngineConfig config;
  config.inputMappings.clear();
  config.resetInputMappings(false);
  EXPECT_EQ(config.inputMappings, engine::getDefaultClassicInputMappings());
  config.resetInputMappings(true);
  EXPECT_EQ(config.inputMappings, engine::getDefaultModernInputMappings());
}
} // namespace
