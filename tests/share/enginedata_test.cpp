/*
 * Tests that the build and the install both lay out a complete engine data folder, that its
 * translation catalogues cover the launcher's languages, and how the program behaves on a first
 * run. requiredFiles and buttonPictures list what must exist and expectCompleteEngineData checks
 * it under a given folder, so the build and install tests share one list. FreshMachine starts the
 * built program as a child process with an empty home and working directory, a preloaded driver
 * that answers message boxes, and a report file it reads back line by line.
 */
#include "core/i18n.h"
#include "shared/paths.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"
#include "support/logcapture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::TemporaryFolder;

// The gameflow ids whose meta.yml and __init__.py must ship; the first-run test expects the
// launcher to list these four in this order.
constexpr const char* BuiltInGameflows[] = {"qx1", "qx1demo-part1", "qx1demo-part2", "qx1sq"};

// Every file the program and its launcher need from the engine data folder, relative to it.
std::vector<fs::path> requiredFiles()
{
  std::vector<fs::path> files{"SteinAntik-Bold.ttf", "Roboto-Regular.ttf", "splash.png", "gamecontrollerdb.txt",
    "button-icons/buttons.yaml", "gameflows/folderscan.py", "i18n/queltengine_de.qm", "i18n/queltengine_fr.qm"};
  // Six logo sizes, 24 to 512.
  for(const int size : {24, 32, 64, 128, 256, 512})
    files.emplace_back("logo_" + std::to_string(size) + ".png");
  for(const char* language : {"de", "en", "fr"})
    files.push_back(fs::path{"po"} / language / "LC_MESSAGES" / "queltengine.mo");
  for(const char* id : BuiltInGameflows)
  {
    files.push_back(fs::path{"gameflows"} / id / "meta.yml");
    files.push_back(fs::path{"gameflows"} / id / "__init__.py");
  }
  // Shaders are listed from the source tree's share/shaders, so every shader there must also
  // appear in the data folder.
  for(const auto& shader : fs::directory_iterator{testsupport::buildPath("QE_SOURCE_DIR") / "share" / "shaders"})
    files.push_back("shaders" / shader.path().filename());
  return files;
}

// The pictures "buttons.yaml" names ("value: <file>"), relative to its folder.
std::vector<fs::path> buttonPictures(const fs::path& buttonsYaml)
{
  std::vector<fs::path> pictures;
  std::istringstream lines{readTextFile(buttonsYaml)};
  // Any line containing "value: " contributes the rest of the line after those seven characters;
  // no YAML parsing is done.
  for(std::string line; std::getline(lines, line);)
    if(const auto at = line.find("value: "); at != std::string::npos)
      pictures.emplace_back(line.substr(at + 7));
  return pictures;
}

void expectCompleteEngineData(const fs::path& folder)
{
  for(const auto& file : requiredFiles())
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << folder / file;
  const auto pictures = buttonPictures(folder / "button-icons" / "buttons.yaml");
  // The count pins how many pictures are listed, so an added or removed entry fails here as well
  // as a missing file.
  EXPECT_EQ(pictures.size(), 42u);
  for(const auto& picture : pictures)
    EXPECT_TRUE(fs::is_regular_file(folder / "button-icons" / picture)) << picture;
}

TEST(EngineData, TheBuildAssemblesItBesideTheProgram)
{
  // The build data folder sits at share/queltengine beside the program's own folder.
  EXPECT_EQ(testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR"),
    testsupport::buildPath("QE_PROGRAM").parent_path() / "share" / "queltengine");
  expectCompleteEngineData(testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR"));
}

TEST(EngineData, InstallingPutsTheProgramAndEveryFileBelowThePrefix)
{
  const TemporaryFolder prefix;
  // Runs cmake --install into a temporary prefix, output kept in install.txt, with a 120-second
  // limit.
  const auto result = testsupport::runChild(
    {QE_CMAKE_COMMAND, {"--install", testsupport::buildPath("QE_BUILD_DIR").string(), "--prefix", prefix.path()}, {},
      {}, prefix.path() / "install.txt", std::chrono::seconds{120}});
  // The child's output is shown when the install fails.
  ASSERT_TRUE(result.exited && result.exitCode == 0) << result.output;

  const auto program = prefix.path() / "bin" / "queltengine";
  EXPECT_TRUE(fs::is_regular_file(program));
  // The installed program must keep its owner execute bit.
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  // QE_ENGINE_DATA_INSTALL_DIR is taken relative to the prefix.
  expectCompleteEngineData(prefix.path() / QE_ENGINE_DATA_INSTALL_DIR);
}

TEST(EngineData, TheEngineCataloguesTranslateEveryLanguageOfTheLauncher)
{
  struct Case
  {
    const char* locale;
    const char* keyboard;
    const char* yes;
    const char* uiScaleFits; // the settings screen's UI scale row where the window fits a smaller scale
  };
  // Each locale's expected text for a context-qualified entry, a plain entry and a format with
  // numbered placeholders.
  for(const auto& c : {Case{"en_GB", "Keyboard", "Yes", "\x1fl 5x \x1fm UI Scale: 3x fits this window"},
        Case{"de_DE", "Tastatur", "Ja", "\x1fl 5x \x1fm UI-Skalierung: 3x passt in dieses Fenster"},
        Case{"fr_FR", "Clavier", "Oui",
          "\x1fl 5x \x1fm \xc3\x89"
          "chelle de l'interface : 3x au plus dans cette fen\xc3\xaatre"}})
  {
    SCOPED_TRACE(c.locale);
    const testsupport::LogCapture log;
    // The catalogues are read from the build data folder's po.
    core::setLocale(testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "po", c.locale);
    // No warning about missing translations may be logged for any of the three locales.
    EXPECT_FALSE(log.contains("Missing translations for"));
    EXPECT_EQ(core::pgettext("Input|MappingName", "Keyboard"), c.keyboard);
    EXPECT_EQ(core::gettext("Yes"), c.yes);
    // %1% becomes 5 and %2% becomes 3.
    EXPECT_EQ(core::translateFormat("\x1fl %1%x \x1fm UI Scale: %2%x fits this window", 5, 3), c.uiScaleFits);
  }
}

// A machine the program has never run on: an empty home folder and an empty working directory, no settings, no data
// folder, and the system's locale as given.
struct FreshMachine
{
  FreshMachine()
  {
    fs::create_directories(home);
    fs::create_directories(cwd);
  }

  // Starts the program, which answers every message box with the button named answer.
  testsupport::ChildResult startProgram(const std::string& answer, const std::string& locale = "C")
  {
    // HOME is pinned to the empty home, variables that could point at other data, settings or Qt
    // plugins are unset, the offscreen platform and the given locale are forced, and the driver is
    // preloaded with the answer and report path.
    return testsupport::runChild({testsupport::buildPath("QE_PROGRAM"), {}, cwd,
      {{"HOME", home.string()}, {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt}, {"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"},
        {"LC_ALL", locale}, {"LANGUAGE", std::nullopt},
        {"LD_PRELOAD", testsupport::buildPath("QE_LAUNCHER_DRIVER").string()}, {"QE_TEST_ANSWER", answer},
        {"QE_TEST_REPORT", reportFile.string()}},
      root.path() / "output.txt", std::chrono::seconds{120}});
  }

  [[nodiscard]] std::vector<std::string> report() const
  {
    std::vector<std::string> lines;
    // A report that was never written reads as no lines.
    std::istringstream text{fs::exists(reportFile) ? readTextFile(reportFile) : std::string{}};
    for(std::string line; std::getline(text, line);)
      lines.push_back(line);
    return lines;
  }

  TemporaryFolder root;
  fs::path home = root.path() / "home";
  fs::path cwd = root.path() / "cwd";
  fs::path reportFile = root.path() / "report.txt";
  // Where the program keeps user data under this home; the tests check that it is created or stays
  // absent.
  fs::path userData = home / ".local" / "share" / "queltengine";
};

TEST(FreshMachine, TheLauncherAsksForTheDataFolderAndListsTheBuiltInGameflows)
{
  struct Case
  {
    const char* locale;
    const char* question;
    const char* details;
    const char* answer;
  };
  // The launcher's own texts follow the system's locale through the shipped translations.
  for(const auto& c : {Case{"C", "Data Folder Not Found",
                         "It seems you're running QueltEngine for the first time. Please select where you want to "
                         "store your game data.",
                         "In my Home Directory"},
         Case{"de_DE.UTF-8", "Datenordner nicht gefunden",
           "Du startest QueltEngine anscheinend zum ersten Mal. Bitte wähle, wo deine Spieldaten gespeichert werden "
           "sollen.",
           "In meinem Benutzerordner"},
         Case{"fr_FR.UTF-8", "Dossier des données introuvable",
           "Vous semblez lancer QueltEngine pour la première fois. Veuillez choisir où enregistrer vos données de jeu.",
           "Dans mon dossier personnel"}})
  {
    SCOPED_TRACE(c.locale);
    FreshMachine machine;
    // As run.sh starts it: from the folder that holds the build's "share".
    fs::create_directory_symlink(
      testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR").parent_path(), machine.cwd / "share");

    // The answer picks the home-folder button in the locale's own wording.
    const auto result = machine.startProgram(c.answer, c.locale);

    // A timeout is checked first; exit status and report mean little once the child was stopped.
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    // The dialog lines come first, then one line per built-in gameflow in the order of
    // BuiltInGameflows.
    EXPECT_EQ(machine.report(),
      (std::vector<std::string>{std::string{"dialog: "} + c.question, std::string{"dialog details: "} + c.details,
        "gameflow: Zorvanek (qx1)",
        "gameflow: Zorvanek Demo, Part 1 (qx1demo-part1)", "gameflow: Zorvanek Demo, Part 2 (qx1demo-part2)",
        "gameflow: Zorvanek: The Expansion (qx1sq)"}));

    // The log file and crash reporting start in the folder the first-run question created.
    EXPECT_TRUE(fs::is_directory(machine.userData / "data"));
    EXPECT_TRUE(fs::is_directory(machine.userData / "crashdumps"));
    // The log file is the first one, index 0, in the user data folder.
    const auto log = readTextFile(machine.userData / "queltengine.0.log");
    EXPECT_NE(log.find("] Crash reporting started\n"), std::string::npos) << log;
    EXPECT_NE(result.output.find("] Engine data dir: "), std::string::npos) << result.output;
    // Both the log file and the child's output must be free of fatal entries and terminate
    // messages.
    for(const auto* text : {&log, &result.output})
    {
      EXPECT_EQ(text->find(" fatal "), std::string::npos) << *text;
      EXPECT_EQ(text->find("terminate"), std::string::npos) << *text;
    }
  }
}

TEST(FreshMachine, WithoutEngineDataTheProgramTellsThePlayerAndEndsWithAnErrorCode)
{
  // An installed data folder would be found, so the missing-data path could not be reached.
  if(fs::exists(installedEngineDataDir()))
    GTEST_SKIP() << "an installed engine data folder exists at " << installedEngineDataDir();

  FreshMachine machine;
  // No answer is given; the only dialog is the error message.
  const auto result = machine.startProgram({});

  ASSERT_FALSE(result.timedOut) << result.output;
  // Exit code 1 marks the failure, not a crash.
  EXPECT_TRUE(result.exited && result.exitCode == 1) << result.output;
  EXPECT_EQ(machine.report(),
    (std::vector<std::string>{"dialog: The engine data folder was not found. Please reinstall QueltEngine, or start it "
                              "from the folder that holds its \"share\" folder."}));
  EXPECT_NE(result.output.find(" error "), std::string::npos);
  EXPECT_NE(result.output.find("] The launcher could not start: The engine data folder was not found\n"),
    std::string::npos)
    << result.output;
  EXPECT_EQ(result.output.find(" fatal "), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("terminate"), std::string::npos) << result.output;
  // The program ends before it creates any user data folder.
  EXPECT_FALSE(fs::exists(machine.userData));
}
} // namespace
