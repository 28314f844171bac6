/*
 * Tests the launcher's edit of the glidosPack entry in config.yaml, and the main-window buttons
 * that clear the configuration or pick or disable a texture pack. launcher::setGlidosPackEntry
 * rewrites only renderSettings.glidosPack under config and reports Written, Invalid or Unreadable.
 * describe and describeFile flatten a file into key=value lines, tags included, so a whole file
 * can be compared at once. The LauncherTest fixture provides env with a user-data folder and a
 * work folder. ModalScript answers each message box or file dialog in turn and records what it
 * showed, so the tests check both the dialogs and what ended up on disk.
 */
#include "core/quoted.h"
#include "engine/engineconfig.h"
#include "launcher/configfile.h"
#include "launchertest.h"
#include "network/networkconfig.h"
#include "serialization/yamldocument.h"
#include "shared/lockcalls.h"
#include "shared/userdatalock.h"
#include "support/logcapture.h"

#include <QPushButton>

using launcher::ConfigEdit;
using launcher::MainWindow;
using launchertest::LauncherTest;
using launchertest::ModalScript;

namespace
{
// Holds the pack entry between other render settings, a tagged value, a tagged sequence and a
// top-level key beside config, so each edit can be checked to keep all of them.
const char* const ConfigText = "config:\n"
                               "  renderSettings:\n"
                               "    bloom: 1\n"
                               "    glidosPack: /old/pack\n"
                               "    lightingMode: !<mode> 2\n"
                               "  audioSettings:\n"
                               "    musicVolume: 0.5\n"
                               "  inputMappings: !<vector>\n"
                               "    - name: modern\n"
                               "      keys: [a, b]\n"
                               "other: kept\n";

// "key=value" (with the tag before the value when there is one) of every scalar below the node, in file order;
// maps and sequences are written as their key followed by '{' and '}'.
void describe(const serialization::ConstNodeRef& node, const std::string& prefix, std::vector<std::string>& out)
{
  // Walks the children in file order. Each recursion adds the parent's key and a dot, so sequence
  // items, which have no key, show up as doubled or trailing dots, e.g.
  // config.inputMappings..name.
  for(auto child = node.first_child(); child.valid(); child = child.next_sibling())
  {
    const std::string key = prefix + std::string{child.key()};
    if(child.is_val())
    {
      // Tags are kept so a test can see that !<mode> survives and that an absent pack is written
      // as an explicit null.
      const auto tag = std::string{child.tag()};
      out.push_back(key + "=" + (tag.empty() ? "" : tag + " ") + std::string{child.val()});
    }
    else
    {
      // Any child that is not a scalar value opens a brace line and closes it after its children,
      // so a dropped, moved or added child changes the list.
      out.push_back(key + "{");
      describe(child, key + ".", out);
      out.push_back("}");
    }
  }
}

std::vector<std::string> describeFile(const std::filesystem::path& file)
{
  // The true form is the one these tests read with; the engine test writes with the false form.
  const serialization::YAMLDocument<true> document{file};
  std::vector<std::string> out;
  describe(document.root(), "", out);
  return out;
}
} // namespace

TEST(ConfigFile, GlidosPackEntryIsReplacedAtTheEndAndEverythingElseKept)
{
  struct Case
  {
    const char* name;
    const char* text;
    std::optional<std::string> pack;
    std::vector<std::string> expected;
  };
  // ConfigText flattened and split around the pack line. Every case expects the pack right after
  // lightingMode, the last render setting, whether the file had it earlier or not at all.
  const std::vector<std::string> otherEntries{
    "config{",
    "config.renderSettings{",
    "config.renderSettings.bloom=1",
    "config.renderSettings.lightingMode=!<mode> 2",
  };
  const std::vector<std::string> rest{
    "}",
    "config.audioSettings{",
    "config.audioSettings.musicVolume=0.5",
    "}",
    "config.inputMappings{",
    "config.inputMappings.{",
    "config.inputMappings..name=modern",
    "config.inputMappings..keys{",
    "config.inputMappings..keys.=a",
    "config.inputMappings..keys.=b",
    "}",
    "}",
    "}",
    "}",
    "other=kept",
  };
  // Builds the full expected list with the given pack line placed at the end of renderSettings.
  const auto with = [&](const std::string& entry)
  {
    auto lines = otherEntries;
    lines.push_back(entry);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
  };
  // ConfigText with its glidosPack line cut out, so a case can check that a missing entry gets
  // appended.
  const std::string withoutEntry = [&]
  {
    std::string text = ConfigText;
    // The erase length is the whole line including its newline, so no blank line is left behind.
    text.erase(text.find("    glidosPack"), std::string{"    glidosPack: /old/pack\n"}.size());
    return text;
  }();

  // A std::nullopt pack is written as an explicit YAML null. A digits-only pack must come back as
  // the plain string 1234 and not as a number. The first pack contains escaped bytes that must
  // come back unchanged.
  const Case cases[] = {
    {"pack replaces pack", ConfigText, "/new/pack \xc3\xa9",
      with("config.renderSettings.glidosPack=/new/pack \xc3\xa9")},
    {"no pack writes null", ConfigText, std::nullopt, with("config.renderSettings.glidosPack=!!null ~")},
    {"absent entry is appended", withoutEntry.c_str(), std::nullopt, with("config.renderSettings.glidosPack=!!null ~")},
    {"pack that reads like a number stays text", withoutEntry.c_str(), "1234",
      with("config.renderSettings.glidosPack=1234")},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder and file, so no case sees another's edit.
    const testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "config.yaml";
    testsupport::writeTextFile(file, c.text);

    EXPECT_EQ(launcher::setGlidosPackEntry(file, c.pack), ConfigEdit::Written);
    EXPECT_EQ(describeFile(file), c.expected);
  }
}

TEST(ConfigFile, FilesWithoutTheTwoMapsOrNotYamlAreLeftAlone)
{
  struct Case
  {
    const char* text;
    ConfigEdit expected;
  };
  // Invalid covers files that parse but lack a config map holding a renderSettings map: empty
  // text, a scalar config, renderSettings missing or a sequence, a top-level sequence, or
  // renderSettings at the top level. Unreadable is the parse failure.
  const Case cases[] = {
    {"", ConfigEdit::Invalid},
    {"config: 1\n", ConfigEdit::Invalid},
    {"config:\n  audioSettings: {}\n", ConfigEdit::Invalid},
    {"config:\n  renderSettings: [1, 2]\n", ConfigEdit::Invalid},
    {"- config\n", ConfigEdit::Invalid},
    {"renderSettings:\n  glidosPack: ~\n", ConfigEdit::Invalid},
    {"config: {renderSettings: [unclosed\n", ConfigEdit::Unreadable},
  };
  for(const auto& [text, expected] : cases)
  {
    const testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "config.yaml";
    testsupport::writeTextFile(file, text);
    testsupport::LogCapture log;

    EXPECT_EQ(launcher::setGlidosPackEntry(file, "/pack"), expected) << text;
    // In every refused case the file must keep its exact bytes rather than be rewritten in
    // normalised form.
    EXPECT_EQ(testsupport::readTextFile(file), text);
    // Only the unreadable file logs an error; a well-formed but unsuitable file is refused without
    // one.
    EXPECT_EQ(log.messages(boost::log::trivial::error).size(), expected == ConfigEdit::Unreadable ? 1u : 0u);
  }
}

TEST(ConfigFile, EngineReadsThePackTheLauncherWrote)
{
  const testsupport::TemporaryFolder folder;
  const auto file = folder.path() / "config.yaml";
  // A non-pack field and an old pack are set, so the whole-config comparison below covers more
  // than the pack.
  engine::EngineConfig original;
  original.restoreHealth = false;
  original.renderSettings.glidosPack = "/old";
  {
    serialization::YAMLDocument<false> document{file};
    document.serialize("config", &original, original);
    document.write();
  }

  // A path and then no pack are written over the same file in turn, so the second round also
  // checks that an existing path becomes null.
  for(const std::optional<std::string>& pack : {std::optional<std::string>{"/the/pack"}, std::optional<std::string>{}})
  {
    ASSERT_EQ(launcher::setGlidosPackEntry(file, pack), ConfigEdit::Written);
    engine::EngineConfig loaded;
    const serialization::YAMLDocument<true> document{file};
    document.deserialize("config", &loaded, loaded);

    auto expected = original;
    expected.renderSettings.glidosPack = pack;
    EXPECT_EQ(loaded.renderSettings.glidosPack, pack);
    // The whole loaded config must equal the original with only the pack changed.
    EXPECT_TRUE(loaded == expected);
  }
}

// the window's buttons

TEST_F(LauncherTest, ClearConfigDeletesOnlyTheConfigurationAndReportsEitherWay)
{
  const auto config = env.userDataDir() / "config.yaml";
  testsupport::writeTextFile(config, ConfigText);
  // A network.yaml in the same folder must survive, showing that clearing deletes only
  // config.yaml.
  network::NetworkConfig{"a:1", "u", "", "", {1, 2, 3}, false}.save(env.userDataDir() / "network.yaml");
  // Two OK presses: the first click deletes the file and the second finds none, and both must show
  // the same information box.
  ModalScript script{{ModalScript::pressOk(), ModalScript::pressOk()}};
  MainWindow window{launchertest::offlineUpdateCheck()};
  auto* clear = window.findChild<QPushButton*>("resetConfig");

  clear->click();
  EXPECT_FALSE(std::filesystem::exists(config));
  EXPECT_TRUE(std::filesystem::exists(env.userDataDir() / "network.yaml"));
  // Clearing again with no file still reports success rather than an error.
  clear->click();

  ASSERT_EQ(script.seen().size(), 2u);
  for(const auto& box : script.seen())
  {
    EXPECT_EQ(box.title, "Clear Config");
    EXPECT_EQ(box.text, "The configuration is cleared. If you still have problems, make sure you have imported the "
                        "game data and that you're not running on an Intel GPU.");
    EXPECT_EQ(box.icon, QMessageBox::Information);
  }
}

TEST_F(LauncherTest, ClearConfigThatCannotDeleteSaysSo)
{
  // A non-empty folder in the configuration's place cannot be removed.
  testsupport::writeTextFile(env.userDataDir() / "config.yaml" / "inside", "");
  // Only one box is expected: the failed delete must report a critical error instead of the
  // success text.
  ModalScript script{{ModalScript::pressOk()}};
  MainWindow window{launchertest::offlineUpdateCheck()};

  window.findChild<QPushButton*>("resetConfig")->click();
  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_EQ(script.seen()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(script.seen()[0].text.startsWith("The configuration could not be deleted: "));
}

TEST_F(LauncherTest, ASecondCopyNeitherClearsNorMigratesTheConfiguration)
{
  const auto config = env.userDataDir() / "config.yaml";
  testsupport::writeTextFile(config, ConfigText);
  const testsupport::TemporaryFolder other;
  // Settings in another folder that a migration could copy; afterwards no saves folder may appear
  // in the user-data folder.
  testsupport::writeTextFile(other.path() / "config.yaml", "other config");
  testsupport::writeTextFile(other.path() / "saves" / "save_0.yaml", "other save");
  // the first copy's lock, then this copy's, as the program takes it
  const shared::UserDataLock first{env.userDataDir()};
  const shared::UserDataLock second{env.userDataDir()};
  // Both locks are taken in this process, and the second must see the first as held by another
  // copy.
  ASSERT_EQ(second.state(), shared::UserDataLock::State::HeldByAnother);
  ModalScript script{{ModalScript::pressOk(), ModalScript::pressOk()}};
  MainWindow window{launchertest::offlineUpdateCheck()};

  window.findChild<QPushButton*>("resetConfig")->click();
  window.findChild<QPushButton*>("migrateBtn")->click();

  ASSERT_EQ(script.seen().size(), 2u);
  // Both refusals share this lead sentence with the quoted folder path and differ only in their
  // endings.
  const auto held = "Another copy of QueltEngine is running on the user-data folder " +
                    QString::fromStdString(core::quoted(env.userDataDir())) +
                    ". This copy leaves its settings files as they are, so ";
  EXPECT_EQ(script.seen()[0].title, "Clear Config");
  EXPECT_EQ(script.seen()[0].text, held + "the configuration is not cleared. Close the other copy first.");
  EXPECT_EQ(script.seen()[1].title, "Data Migration");
  EXPECT_EQ(script.seen()[1].text, held + "nothing is migrated. Close the other copy first.");
  for(const auto& box : script.seen())
    EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(testsupport::readTextFile(config), ConfigText);
  EXPECT_FALSE(std::filesystem::exists(env.userDataDir() / "saves"));
}

TEST_F(LauncherTest, ACopyThatCannotLockTheFolderNeitherClearsNorMigratesTheConfigurationAndSaysWhy)
{
  const auto config = env.userDataDir() / "config.yaml";
  testsupport::writeTextFile(config, ConfigText);
  const testsupport::TemporaryFolder other;
  testsupport::writeTextFile(other.path() / "config.yaml", "other config");
  // With a directory already at that path and flock left out, the lock cannot be taken, as the
  // assertion below checks.
  std::filesystem::create_directory(env.userDataDir() / "queltengine.lock");
  // on a file system that refuses to lock the folder
  const shared::UserDataLock lock{env.userDataDir(), testsupport::WithoutFlock};
  ASSERT_EQ(lock.state(), shared::UserDataLock::State::NotTaken);
  ModalScript script{{ModalScript::pressOk(), ModalScript::pressOk()}};
  MainWindow window{launchertest::offlineUpdateCheck()};

  window.findChild<QPushButton*>("resetConfig")->click();
  window.findChild<QPushButton*>("migrateBtn")->click();

  ASSERT_EQ(script.seen().size(), 2u);
  // Unlike the held-lock case, these texts end without advice to close another copy.
  const auto notLocked = "This copy of QueltEngine cannot lock the user-data folder " +
                         QString::fromStdString(core::quoted(env.userDataDir())) +
                         ", so it cannot tell whether another copy is running there, and leaves its settings files "
                         "as they are: ";
  EXPECT_EQ(script.seen()[0].title, "Clear Config");
  EXPECT_EQ(script.seen()[0].text, notLocked + "the configuration is not cleared.");
  EXPECT_EQ(script.seen()[1].title, "Data Migration");
  EXPECT_EQ(script.seen()[1].text, notLocked + "nothing is migrated.");
  EXPECT_EQ(testsupport::readTextFile(config), ConfigText);
}

TEST_F(LauncherTest, TexturePackButtonsNeedAConfiguration)
{
  MainWindow window{launchertest::offlineUpdateCheck()};
  // Without config.yaml, both pack buttons stop at the same warning and neither creates the file.
  for(const char* button : {"selectGlidos", "disableGlidos"})
  {
    ModalScript script{{ModalScript::pressOk()}};
    window.findChild<QPushButton*>(button)->click();
    ASSERT_EQ(script.seen().size(), 1u) << button;
    EXPECT_EQ(script.seen()[0].title, "Not Configured");
    EXPECT_EQ(script.seen()[0].text, "To be able to configure a texture pack, you need to start the engine once.");
    EXPECT_EQ(script.seen()[0].icon, QMessageBox::Warning);
  }
  EXPECT_FALSE(std::filesystem::exists(env.userDataDir() / "config.yaml"));
}

TEST_F(LauncherTest, SelectingAPackThroughItsMainFileStoresTheFolder)
{
  const auto config = env.userDataDir() / "config.yaml";
  testsupport::writeTextFile(config, ConfigText);
  const auto pack = env.workDir() / "packs" / "Shiny Pack";
  testsupport::writeTextFile(pack / "equiv.txt", "");

  // Answers in order: choose the equiv.txt type, confirm the explanation box, then pick equiv.txt
  // inside the pack.
  ModalScript script{
    {ModalScript::click("equiv.txt"), ModalScript::pressOk(), ModalScript::chooseFile(pack / "equiv.txt")}};
  MainWindow window{launchertest::offlineUpdateCheck()};
  window.findChild<QPushButton*>("selectGlidos")->click();

  ASSERT_TRUE(script.done());
  const auto& question = script.seen()[0];
  EXPECT_EQ(question.title, "Texture Pack Type");
  EXPECT_EQ(question.text, "Please select Texture Pack Type");
  EXPECT_TRUE(question.informativeText.startsWith("Please select what type of texture pack you want to activate."));
  EXPECT_EQ(question.buttons, (QStringList{"equiv.txt", "Folders"}));
  // The type question is shown without a parent window.
  EXPECT_FALSE(question.hasParent);
  EXPECT_EQ(script.seen()[1].title, "Texture Pack Main File");
  EXPECT_EQ(script.seen()[1].text, "In the following dialog, select a file from the top-most directory of the "
                                   "texture pack.");
  EXPECT_EQ(script.seen()[2].type, "QFileDialog");
  EXPECT_EQ(script.seen()[2].title, "Select Glidos Texture Pack Main File");
  EXPECT_EQ(script.seen()[2].text, "Texture Pack Main File (equiv.txt)");

  const auto lines = describeFile(config);
  // The stored value is the pack folder, not the path of the chosen file.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "config.renderSettings.glidosPack=" + pack.string()), lines.end());
}

TEST_F(LauncherTest, SelectingAPackFolderStoresItsAbsolutePath)
{
  const auto config = env.userDataDir() / "config.yaml";
  testsupport::writeTextFile(config, ConfigText);
  const auto pack = env.workDir() / "packs" / "hashed";
  // The pack folder holds one subfolder, and it is the pack folder itself, not the subfolder, that
  // must be stored.
  std::filesystem::create_directories(pack / "0123456789abcdef0123456789abcdef");

  ModalScript script{{ModalScript::click("Folders"), ModalScript::chooseFile(pack)}};
  MainWindow window{launchertest::offlineUpdateCheck()};
  window.findChild<QPushButton*>("selectGlidos")->click();

  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen()[1].title, "Select Glidos Texture Pack Main File");
  EXPECT_EQ(script.seen()[1].informativeText, "folders");
  const auto lines = describeFile(config);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "config.renderSettings.glidosPack=" + pack.string()), lines.end());
}

TEST_F(LauncherTest, CancelledPackDialogsChangeNothing)
{
  const auto config = env.userDataDir() / "config.yaml";
  testsupport::writeTextFile(config, ConfigText);
  MainWindow window{launchertest::offlineUpdateCheck()};

  // Both paths cancel at the file dialog: after the type question, and for equiv.txt also after
  // the explanation box. The config must then keep its exact text.
  for(auto steps : {std::vector{ModalScript::click("equiv.txt"), ModalScript::pressOk(), ModalScript::cancel()},
        std::vector{ModalScript::click("Folders"), ModalScript::cancel()}})
  {
    ModalScript script{std::move(steps)};
    window.findChild<QPushButton*>("selectGlidos")->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(testsupport::readTextFile(config), ConfigText);
  }
}

TEST_F(LauncherTest, DisablingThePackWritesNullOrReportsAnInvalidConfiguration)
{
  struct Case
  {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
    {ConfigText, true},
    {"config:\n  audioSettings: {}\n", false},
    {"config: [unclosed\n", false},
  };
  const auto config = env.userDataDir() / "config.yaml";
  MainWindow window{launchertest::offlineUpdateCheck()};
  for(const auto& [text, valid] : cases)
  {
    testsupport::writeTextFile(config, text);
    // A valid config needs no dialog; an invalid or unreadable one needs one OK for the error box.
    ModalScript script{valid ? std::vector<ModalScript::Step>{} : std::vector{ModalScript::pressOk()}};
    window.findChild<QPushButton*>("disableGlidos")->click();
    EXPECT_TRUE(script.done()) << text;
    if(valid)
    {
      const auto lines = describeFile(config);
      EXPECT_NE(std::find(lines.begin(), lines.end(), "config.renderSettings.glidosPack=!!null ~"), lines.end());
    }
    else
    {
      EXPECT_EQ(script.seen().at(0).title, "Invalid Config");
      EXPECT_EQ(script.seen().at(0).text, "Your configuration file is invalid. Reset your configuration.");
      EXPECT_EQ(script.seen().at(0).icon, QMessageBox::Critical);
      // A refused config is left byte for byte as it was.
      EXPECT_EQ(testsupport::readTextFile(config), text);
    }
  }
}

TEST_F(LauncherTest, ClearConfigThenSelectPackShowsNotConfigured)
{
  testsupport::writeTextFile(env.userDataDir() / "config.yaml", ConfigText);
  // Clearing takes one OK; the pack button then finds no config and shows Not Configured, which
  // takes the second.
  ModalScript script{{ModalScript::pressOk(), ModalScript::pressOk()}};
  MainWindow window{launchertest::offlineUpdateCheck()};
  window.findChild<QPushButton*>("resetConfig")->click();
  window.findChild<QPushButton*>("selectGlidos")->click();
  ASSERT_EQ(script.seen().size(), 2u);
  EXPECT_EQ(script.seen()[1].title, "Not Configured");
}
