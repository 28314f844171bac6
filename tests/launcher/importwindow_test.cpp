/*
 * Drives the launcher window's Import Data and migration buttons with a ModalScript that answers
 * each modal dialog in turn. It then checks the dialogs the script saw and the files that landed
 * in the test's user data folder. The LauncherTest fixture supplies the temporary environment
 * (env) and the QApplication. Each script is built before its click, so its polling timer is
 * already running when the dialogs open during that click.
 */
#include "importfixture.h"
#include "launchertest.h"

#include <QPushButton>

using launcher::MainWindow;
using launchertest::LauncherEnvironment;
using launchertest::LauncherTest;
using launchertest::ModalScript;

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::writeTextFile;

// Matches on the shown text, not the object name. When nothing matches it records a non-fatal
// failure and returns null, which is why callers ASSERT on the result first.
QPushButton* findButton(const QWidget& window, const QString& text)
{
  for(auto* button : window.findChildren<QPushButton*>())
    if(button->text() == text)
      return button;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

// The archive holds its files under a top folder ("Custom/"). Files in folders such as DATA and
// MUSIC end up under data/custom without that prefix. The top-level readme.txt is not copied.
TEST_F(LauncherTest, ImportDataImportsTheSelectedGameflowsArchive)
{
  env.addGameflow("custom", "Custom", "Me", {});
  // With this setting the window opens with "custom" current, so the import goes into data/custom.
  LauncherEnvironment::setSetting("launcher-gameflow", "custom");
  testsupport::TemporaryFolder downloads;
  const auto zip = downloads.path() / "custom.zip";
  launchertest::makeZip(zip, {{"Custom/DATA/LEVEL1.PHD", "level"}, {"Custom/FMV/INTRO.RPL", "intro"},
                               {"Custom/MUSIC/01.ogg", "music"}, {"Custom/readme.txt", "read me"}});

  MainWindow window{launchertest::offlineUpdateCheck()};
  auto* import = findButton(window, "Import Data");
  ASSERT_NE(import, nullptr);
  // Two steps: pick the zip in the file dialog, then press OK on the confirmation box. A third
  // dialog would fail the test as unexpected.
  ModalScript script{{ModalScript::chooseFile(zip), ModalScript::pressOk()}};
  import->click();

  EXPECT_TRUE(script.done());
  ASSERT_EQ(script.seen().size(), 2U);
  EXPECT_EQ(script.seen()[0].type, "QFileDialog");
  EXPECT_EQ(script.seen()[0].title, "Select Archive");
  EXPECT_EQ(script.seen()[0].text, "ZIP Archive (*.zip)");
  EXPECT_EQ(script.seen()[1].type, "QMessageBox");
  EXPECT_EQ(script.seen()[1].title, "Data Imported");
  EXPECT_EQ(script.seen()[1].text, "Game Data has been imported.");
  EXPECT_EQ(script.seen()[1].icon, QMessageBox::Information);
  // hasParent shows the confirmation box is opened over the window rather than on its own.
  EXPECT_TRUE(script.seen()[1].hasParent);
  const auto data = env.userDataDir() / "data" / "custom";
  EXPECT_EQ(readTextFile(data / "DATA" / "LEVEL1.PHD"), "level");
  EXPECT_EQ(readTextFile(data / "MUSIC" / "01.ogg"), "music");
  EXPECT_FALSE(fs::exists(data / "readme.txt"));
}

TEST_F(LauncherTest, MigrationAsksThroughTheWindow)
{
  testsupport::TemporaryFolder other;
  writeTextFile(other.path() / "config.yaml", "other config");
  writeTextFile(other.path() / "saves" / "save_0.yaml", "save");

  MainWindow window{launchertest::offlineUpdateCheck()};
  auto* migrate = child<QPushButton>(window, "migrateBtn");
  ASSERT_NE(migrate, nullptr);
  // Three answers: choose the other installation's config.yaml, decline overwriting, then
  // acknowledge the result box.
  ModalScript script{{ModalScript::chooseFile(other.path() / "config.yaml"), ModalScript::click("Don't overwrite"),
    ModalScript::pressOk()}};
  migrate->click();

  EXPECT_TRUE(script.done());
  ASSERT_EQ(script.seen().size(), 3U);
  EXPECT_EQ(script.seen()[0].title, "Select Other QueltEngine/TavrelEngine Installation");
  EXPECT_EQ(script.seen()[0].text, "QueltEngine/TavrelEngine files (queltengine.exe tavrelengine.exe config.yaml)");
  const auto& question = script.seen()[1];
  EXPECT_EQ(question.title, "Data Migration");
  EXPECT_EQ(question.text, "Overwrite Existing Data?");
  // The box lays its buttons out by role, in the platform's order.
  auto buttons = question.buttons;
  // Sorting makes the check independent of that platform order.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Abort", "Don't overwrite", "Overwrite"}));
  EXPECT_EQ(question.icon, QMessageBox::Question);
  EXPECT_EQ(script.seen()[2].title, "Data Migrated");
  // Even with "Don't overwrite", the other installation's config and saves are found in the user
  // data folder.
  EXPECT_EQ(readTextFile(env.userDataDir() / "config.yaml"), "other config");
  EXPECT_EQ(readTextFile(env.userDataDir() / "saves" / "save_0.yaml"), "save");
}
} // namespace
