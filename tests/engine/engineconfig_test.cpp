#include "engine/engineconfig.h"
#include "serialization/exception.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> ConfigKeys = {"renderSettings", "displaySettings", "audioSettings", "inputMappings",
  "restoreHealth", "pulseLowHealthHealthBar", "lowHealthMonochrome", "buttBubbles", "waterBedBubbles", "animSmoothing",
  "saveReminderEnabled", "saveReminderMinutes", "selectFirstFreeOrOldestSlot", "delaySaveEnabled",
  "delaySaveDurationSeconds", "mediPackPreservationEnabled", "mediPackPreservation"};

engine::EngineConfig load(const std::string& yaml)
{
  engine::EngineConfig config;
  testsupport::loadYaml(yaml, config);
  return config;
}

// A minimal mapping set in stored form, indented as an element of "inputMappings".
std::string storedSet(const std::string& name, const std::string& gameEntries)
{
  return "    - name: " + name + "\n      controllerType: PS\n      gameMappings:" + gameEntries +
         "\n      menuMappings: []\n";
}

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
  EXPECT_EQ(testsupport::mapKeys(yaml, {"config", "renderSettings"}).size(), 32u);
  for(const char* line : {"\n    globalVolume: 1\n", "\n    musicVolume: 0.8\n", "\n  restoreHealth: 1\n",
        "\n  buttBubbles: 0\n", "\n  saveReminderMinutes: 15\n", "\n  mediPackPreservation: 50\n"})
    EXPECT_NE(yaml.find(line), std::string::npos) << line << " missing in\n" << yaml;

  EXPECT_EQ(load(yaml), defaults);
}

TEST(EngineConfig, ChangedValuesRoundTrip)
{
  engine::EngineConfig changed;
  changed.renderSettings.fxaaPreset = 15;
  changed.renderSettings.glidosPack = "/packs/equiv.txt";
  changed.displaySettings = {true, false};
  changed.audioSettings = {0.1f, 0.333333f, 1e-7f};
  changed.resetInputMappings(false);
  changed.inputMappings[1].name = "Pad: \"left\" #2";
  changed.restoreHealth = false;
  changed.pulseLowHealthHealthBar = false;
  changed.lowHealthMonochrome = false;
  changed.buttBubbles = true;
  changed.waterBedBubbles = false;
  changed.animSmoothing = false;
  changed.saveReminderEnabled = true;
  changed.saveReminderMinutes = 255;
  changed.selectFirstFreeOrOldestSlot = true;
  changed.delaySaveEnabled = true;
  changed.delaySaveDurationSeconds = 0;
  changed.mediPackPreservationEnabled = true;
  changed.mediPackPreservation = 100;

  const auto yaml = testsupport::saveYaml(changed);
  EXPECT_EQ(load(yaml), changed) << yaml;
}

TEST(EngineConfig, PartialFilesKeepTheDefaults)
{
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
    {"config:\n  saveReminderMinutes: 255\n  delaySaveDurationSeconds: +7\n", config(
                                                                                [](auto& c)
                                                                                {
                                                                                  c.saveReminderMinutes = 255;
                                                                                  c.delaySaveDurationSeconds = 7;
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

TEST(EngineConfig, FaultyFilesFailTheLoad)
{
  // A well-formed mapping entry, for variations of one part of it.
  const auto entry = [](const std::string& key, const std::string& value)
  {
    return "\n        - key: " + key + "\n          value: " + value;
  };
  const auto sets = [](const std::string& body)
  {
    return "config:\n  inputMappings:\n" + body;
  };
  struct Case
  {
    std::string yaml;
    std::string message; // found in the exception's text or, for a contract failure, the failed expression
  };
  const Case cases[] = {
    {"config: [1, 2\n", "line "},
    {"settings: {}\n", "Node config not defined"},
    {"config:\n  restoreHealth: yes\n", "could not deserialize value"},
    {"config:\n  audioSettings: {sfxVolume: loud}\n", "could not deserialize value"},
    {"config:\n  audioSettings:\n    sfxVolume: 0,5\n", "could not deserialize value"},
    {"config:\n  saveReminderMinutes: 256\n", "narrowing_error"},
    {"config:\n  mediPackPreservation: -1\n", "could not deserialize value"},
    {"config:\n  delaySaveDurationSeconds: three\n", "could not deserialize value"},
    {"config:\n  renderSettings: {brightness: 200}\n", "narrowing_error"},
    {sets("    - controllerType: PS\n      gameMappings: []\n      menuMappings: []\n"), "Node name not defined"},
    {sets("    - name: K\n      gameMappings: []\n      menuMappings: []\n"), "Node controllerType not defined"},
    {sets("    - name: K\n      controllerType: PS\n      menuMappings: []\n"), "Node gameMappings not defined"},
    {sets("    - name: K\n      controllerType: PS\n      gameMappings: []\n"), "Node menuMappings not defined"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "!<Action> Fly"))), "invalid enum value"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "{a: 1}"))), "cannot get enum value from non-value node"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "Jump"))), "Expected tag \"!<Action>\", but got no tag"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "!<GlfwKey> Jump"))),
      "Expected tag \"!<Action>\", but got \"!<GlfwKey>\""},
    {sets(storedSet("K", entry("!<GlfwKey> Wubble", "!<Action> Jump"))), "No variant could be serialized"},
    {sets(storedSet("K", entry("W", "!<Action> Jump"))), "No variant could be serialized"},
    {sets(storedSet("K", entry("{first: !<GlfwAxis> LeftX}", "!<Action> Jump"))), "No variant could be serialized"},
    {"config:\n  renderSettings: 1\n", "node.is_map()"},
    {"config:\n  displaySettings: [1]\n", "node.is_map()"},
    {"config:\n  audioSettings: loud\n", "node.is_map()"},
    {sets("    - K\n"), "node.is_map()"},
    {"config:\n  inputMappings: none\n", "Expected tag \"!<vector>\", but got no tag"},
    {"config:\n  inputMappings: !!null ~\n", "Expected tag \"!<vector>\", but got \"!!null\""},
    {sets(storedSet("K", " none")), "Expected tag \"!<map>\", but got no tag"},
    {"config:\n  inputMappings: {name: K}\n", "ser.node.is_seq()"},
    {sets(storedSet("K", "\n        - !<GlfwKey> W")), "element.is_map()"},
    {sets(storedSet("K", entry("!<GlfwKey> W", "!<Action> Jump") + "\n          extra: 1")),
      "element.num_children() == 2"},
    {sets(storedSet("K", "\n        - key: !<GlfwKey> W\n          action: !<Action> Jump")), "valid()"},
  };
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    try
    {
      static_cast<void>(load(c.yaml));
      ADD_FAILURE() << "no failure for\n" << c.yaml;
    }
    catch(const std::exception& e)
    {
      EXPECT_NE(testsupport::failureText(e, log).find(c.message), std::string::npos)
        << c.yaml << "\nfailed with: " << testsupport::failureText(e, log);
    }
  }
}

TEST(EngineConfig, FailedMemberNamesItsKeys)
{
  testsupport::LogCapture log;
  EXPECT_THROW(load("config:\n  audioSettings: {musicVolume: x}\n"), serialization::Exception);
  EXPECT_EQ(log.messages(boost::log::trivial::fatal),
    (std::vector<std::string>{"Error while serializing \"musicVolume\" of type \"float\"",
      "Error while serializing \"audioSettings\" of type \"engine::AudioSettings\""}));
}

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
  const auto w = hid::makeInput(hid::GlfwKey::W);
  EXPECT_EQ(config.inputMappings[0].gameMappings.at(w).get(), hid::Action::Forward);
  EXPECT_EQ(config.inputMappings[1].gameMappings.count(w), 0u);
  EXPECT_EQ(config.inputMappings[1].gameMappings.size(), 1u);
  EXPECT_EQ(log.messages(boost::log::trivial::warning),
    std::vector<std::string>{
      "Input mapping set \"Yours\": ignoring the game mapping of key W, which mapping set \"Mine\" binds already"});
}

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
