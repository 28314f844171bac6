/*
 * Tests launcher::migrateData, which copies another installation's configuration and personal
 * folders into this user-data folder. Each test builds a fresh ImportFolders tree with an
 * OtherInstallation under its root, then runs MigrationRun::run, which queues one picked file and
 * one answer to the overwrite question on a ScriptedUi. The tests then check the recorded file
 * dialog, question and messages, and list the user-data folder. The cases cover overwriting,
 * keeping existing files, cancelling, a configuration missing on either side, the log line for
 * each replaced or skipped file, a failed configuration copy, and picking the current installation
 * itself.
 */
#include "importfixture.h"
#include "launcher/migration.h"
#include "scriptedui.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace launchertest;
using testsupport::LogCapture;
using testsupport::readTextFile;
using testsupport::writeTextFile;
using Files = std::map<std::string, std::string>;

// Button indices of the overwrite question, in the order AsksWhetherToOverwrite checks its labels:
// "Overwrite", "Don't overwrite", "Abort". ScriptedUi::ask hands them back as the chosen button.
constexpr std::size_t Overwrite = 0;
constexpr std::size_t DontOverwrite = 1;
constexpr std::size_t Abort = 2;

// Every completed migration shows this message and nothing else; a cancelled one shows no message
// at all.
const ShownMessage DataMigrated = information("Data Migrated", "Your old data has been migrated.");

// The other installation: its executable, configuration and personal data.
struct OtherInstallation
{
  // With withConfig false there is no config.yaml, so any attempt to copy the configuration has no
  // source and fails.
  explicit OtherInstallation(const fs::path& folder, bool withConfig = true) : folder{folder}
  {
    writeTextFile(folder / "queltengine.exe", "exe");
    if(withConfig)
      writeTextFile(folder / "config.yaml", "other config");
    writeTextFile(folder / "saves" / "save_0.yaml", "other save 0");
    writeTextFile(folder / "saves" / "save_1.yaml", "other save 1");
    // A file one folder deeper than the others. The expected listings in
    // CopiesPersonalDataAsChosen hold no "saves/old/", so this subfolder must stay behind while
    // the top-level saves arrive.
    writeTextFile(folder / "saves" / "old" / "nested.yaml", "nested");
    writeTextFile(folder / "screenshots" / "shot.png", "shot");
  }

  // The installation's root. Tests pick either folder / "queltengine.exe" or folder /
  // "config.yaml", since the dialog's filter accepts both.
  fs::path folder;
};

// One scripted migration: run fills the ScriptedUi queues just before migrateData reads them.
struct MigrationRun
{
  ScriptedUi ui;

  // Only one file and one answer are queued. A second file dialog or question would find the queue
  // empty and count as cancelled. An answer of nullopt means the question box was closed.
  void run(const fs::path& picked, std::optional<std::size_t> answer)
  {
    ui.files.emplace_back(picked);
    ui.answers.emplace_back(answer);
    launcher::migrateData(ui);
  }
};

TEST(Migration, AsksWhetherToOverwrite)
{
  ImportFolders folders;
  const OtherInstallation other{folders.root() / "other"};
  MigrationRun migration;
  migration.run(other.folder / "queltengine.exe", Abort);

  // ScriptedUi records each dialog as the English title and filter joined by " | ".
  EXPECT_EQ(migration.ui.fileDialogs,
    std::vector<std::string>{"Select Other QueltEngine/TavrelEngine Installation | QueltEngine/TavrelEngine files "
                             "(queltengine.exe tavrelengine.exe config.yaml)"});
  // ASSERT stops the test before questions[0] is read when no question was asked.
  ASSERT_EQ(migration.ui.questions.size(), 1U);
  const auto& question = migration.ui.questions[0];
  EXPECT_EQ(question.windowTitle, "Data Migration");
  EXPECT_EQ(question.text, "Overwrite Existing Data?");
  EXPECT_EQ(question.informativeText, "Decide to keep already existing ghosts, savegames, etc. in this installation. "
                                      "If you decide to overwrite already existing files, the data will be lost.");
  // The button order fixes the meaning of the Overwrite, DontOverwrite and Abort indices above.
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Overwrite", "Don't overwrite", "Abort"}));
}

TEST(Migration, CancellingChangesNothing)
{
  // Both "Abort" and a closed box must stop the migration before anything is copied. The folder
  // keeps only the "data/" that ImportFolders makes, and no message is shown.
  const std::vector<std::optional<std::size_t>> answers{Abort, std::nullopt};
  for(const auto& answer : answers)
  {
    ImportFolders folders;
    const OtherInstallation other{folders.root() / "other"};
    MigrationRun migration;
    migration.run(other.folder / "config.yaml", answer);
    EXPECT_TRUE(migration.ui.messages.empty());
    EXPECT_EQ(listFiles(folders.userData()), (Files{{"data/", ""}}));
  }

  // No file is queued, so chooseFile returns nullopt. Cancelling the file dialog must end the
  // migration before the overwrite question is asked.
  ImportFolders folders;
  ScriptedUi ui;
  launcher::migrateData(ui);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST(Migration, CopiesPersonalDataAsChosen)
{
  // One migration: the chosen button, whether each installation has a config.yaml, and the
  // expected user-data listing and messages.
  struct Case
  {
    const char* name;
    std::size_t answer;
    bool currentConfig;
    bool otherConfig;
    Files result;
    std::vector<ShownMessage> messages;
  };
  // The result every case has in common. The current own.yaml stays; save_1 and the screenshot
  // arrive from the other installation. An empty ghosts/ appears even though the other
  // installation has none. saves/old is absent.
  const Files shared{{"data/", ""}, {"ghosts/", ""}, {"saves/", ""}, {"saves/own.yaml", "own"},
    {"saves/save_1.yaml", "other save 1"}, {"screenshots/", ""}, {"screenshots/shot.png", "shot"}};
  // Returns shared with the entries of more added or replacing same-named ones. Only config.yaml
  // and saves/save_0.yaml differ between the cases.
  const auto with = [&shared](std::map<std::string, std::string> more)
  {
    auto files = shared;
    for(auto& [name, content] : more)
      files[name] = content;
    return files;
  };
  // With "Don't overwrite", a file that exists here wins. A file that is missing here is still
  // copied: in the last case config.yaml comes from the other installation while save_0 stays
  // "current save 0". The third case also shows that keeping a configuration shows no Copy Failed
  // box, even though the other installation has no config.yaml.
  const Case cases[] = {
    {"overwrite replaces", Overwrite, true, true,
      with({{"config.yaml", "other config"}, {"saves/save_0.yaml", "other save 0"}}), {DataMigrated}},
    {"keep existing", DontOverwrite, true, true,
      with({{"config.yaml", "current config"}, {"saves/save_0.yaml", "current save 0"}}), {DataMigrated}},
    {"keep existing: no configuration copy is tried", DontOverwrite, true, false,
      with({{"config.yaml", "current config"}, {"saves/save_0.yaml", "current save 0"}}), {DataMigrated}},
    {"keep existing without a configuration here", DontOverwrite, false, true,
      with({{"config.yaml", "other config"}, {"saves/save_0.yaml", "current save 0"}}), {DataMigrated}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ImportFolders folders;
    const OtherInstallation other{folders.root() / "other", c.otherConfig};
    // save_0.yaml is the one name both installations hold, so it decides between overwriting and
    // keeping. own.yaml exists only here and must survive either way.
    writeTextFile(folders.userData() / "saves" / "save_0.yaml", "current save 0");
    writeTextFile(folders.userData() / "saves" / "own.yaml", "own");
    if(c.currentConfig)
      writeTextFile(folders.userData() / "config.yaml", "current config");

    MigrationRun migration;
    migration.run(other.folder / "queltengine.exe", c.answer);

    // Exactly DataMigrated: no case may add a failure box.
    EXPECT_EQ(migration.ui.messages, c.messages);
    EXPECT_EQ(listFiles(folders.userData()), c.result);
  }
}

TEST(Migration, LogsEachReplacedAndSkippedFile)
{
  for(const auto answer : {Overwrite, DontOverwrite})
  {
    ImportFolders folders;
    const OtherInstallation other{folders.root() / "other"};
    // The only conflicting file, so it is the only one whose Delete or "skipped" line is checked.
    const auto current = folders.userData() / "saves" / "save_0.yaml";
    writeTextFile(current, "current save 0");

    LogCapture log;
    MigrationRun migration;
    migration.run(other.folder / "queltengine.exe", answer);

    const auto source = quoted(other.folder / "saves" / "save_0.yaml");
    // Only info-level lines are searched; the order of the lines is not checked.
    const auto lines = log.messages(boost::log::trivial::info);
    const auto has = [&lines](const std::string& line)
    {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Overwriting logs a Delete of the current file plus an ordinary Copy line. Keeping logs only
    // the Copy line with " skipped (already exists)", and logs no Delete.
    EXPECT_EQ(has("Delete " + quoted(current)), answer == Overwrite);
    EXPECT_EQ(has("Copy " + source + " to " + quoted(current)), answer == Overwrite);
    EXPECT_EQ(has("Copy " + source + " to " + quoted(current) + " skipped (already exists)"), answer == DontOverwrite);
  }
}

// The other installation has no config.yaml, but "Overwrite" still makes the migration try to copy
// one.
TEST(Migration, AFailedConfigurationCopyKeepsTheCurrentOne)
{
  ImportFolders folders;
  const OtherInstallation other{folders.root() / "other", false};
  writeTextFile(folders.userData() / "config.yaml", "current config");

  MigrationRun migration;
  migration.run(other.folder / "queltengine.exe", Overwrite);

  // The critical box names both paths unquoted, through path::string(). DataMigrated is not shown
  // after this failure.
  EXPECT_EQ(migration.ui.messages,
    std::vector<ShownMessage>{critical("Copy Failed", "Failed to copy " + (other.folder / "config.yaml").string() +
                                                        " to " + (folders.userData() / "config.yaml").string())});
  // The existing configuration must survive the failed copy, so it cannot be removed before the
  // copy succeeds.
  EXPECT_EQ(readTextFile(folders.userData() / "config.yaml"), "current config");
  // The folders were migrated before.
  EXPECT_EQ(readTextFile(folders.userData() / "saves" / "save_0.yaml"), "other save 0");
  // No leftover config.yaml.partial may stay next to the kept configuration.
  EXPECT_FALSE(fs::exists(folders.userData() / "config.yaml.partial"));
}

// The picked file lies in the user-data folder itself, so source and target are the same files.
// Even with "Overwrite" nothing may be deleted, and the run still reports DataMigrated.
TEST(Migration, PickingTheCurrentInstallationLosesNothing)
{
  ImportFolders folders;
  writeTextFile(folders.userData() / "config.yaml", "current config");
  writeTextFile(folders.userData() / "saves" / "save_0.yaml", "save");

  MigrationRun migration;
  migration.run(folders.userData() / "config.yaml", Overwrite);

  EXPECT_EQ(migration.ui.messages, std::vector<ShownMessage>{DataMigrated});
  EXPECT_EQ(readTextFile(folders.userData() / "config.yaml"), "current config");
  EXPECT_EQ(readTextFile(folders.userData() / "saves" / "save_0.yaml"), "save");
}
} // namespace
