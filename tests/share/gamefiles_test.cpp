// The real program launched on game data whose level file is missing or is no file: the box the launcher shows after
// the run names the file and says what stands in its place.
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"
#include "support/namedpipe.h"
#include "support/today.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::writeTextFile;

// A game flow whose early boot plays the one level "LEVEL1.PHD" before the title.
constexpr const char* GameflowScript = R"(import qe.engine as e

gameflow = e.Gameflow(
    object_infos={},
    tracks={},
    level_sequence=[],
    title_menu=e.TitleMenu(name="TITLE.PHD", titles={"en_GB": "Title"}),
    title_menu_backdrop="TITLE.PNG", vesk_home=[],
    early_boot=[e.Level(name="LEVEL1.PHD", titles={"en_GB": "Kit"}, default_weapon=e.WeaponType.None_)],
    cheats={}, asset_root="game")
)";

// The game laid out portably in the folder the program starts in (the engine data folder with the game flow "test",
// the game data in "data/game", the user-data folder itself); what stands under the level file's name is made by
// the caller. No file is read before the check of the game files, so the title's files are stand-ins.
struct PortableGame
{
  PortableGame()
  {
    const fs::path built{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")};
    fs::create_directories(engineData / "gameflows" / "test");
    for(const auto& entry : fs::directory_iterator{built})
      if(entry.path().filename() != "gameflows")
        fs::create_symlink(entry.path(), engineData / entry.path().filename());
    writeTextFile(engineData / "gameflows" / "test" / "__init__.py", GameflowScript);
    writeTextFile(
      engineData / "gameflows" / "test" / "meta.yml", "meta:\n  title: \"Game Files Test\"\n  author: \"QueltEngine "
                                                      "tests\"\n  urls: []\n  downloadSoundtrack: false\n");
    writeTextFile(assets / "TITLE.PHD", "title");
    fs::copy_file(built / "splash.png", assets / "TITLE.PNG");
    writeTextFile(home / ".config" / "QueltEngine" / "QueltEngine.conf",
      "[General]\nlauncher-updatecheck=" + testsupport::today() + "\n");
  }

  // Starts the program, which presses Launch on "test" and closes the launcher when it shows again.
  testsupport::ChildResult start()
  {
    return testsupport::runChild({testsupport::buildPath("QE_PROGRAM"), {}, cwd,
      {{"HOME", home.string()}, {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt}, {"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"},
        {"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"},
        {"LD_PRELOAD", testsupport::buildPath("QE_LAUNCHER_DRIVER").string()}, {"QE_TEST_REPORT", reportFile.string()},
        {"QE_TEST_LAUNCH", "1"}, {"QE_TEST_GAMEFLOW", "test"}},
      root.path() / "output.txt", std::chrono::seconds{120}});
  }

  // The report's lines of the box shown after the run.
  [[nodiscard]] std::vector<std::string> boxAfterTheRun() const
  {
    std::vector<std::string> lines;
    std::istringstream text{fs::exists(reportFile) ? readTextFile(reportFile) : std::string{}};
    bool afterLaunch = false;
    for(std::string line; std::getline(text, line);)
    {
      afterLaunch = afterLaunch || line.starts_with("launch: ");
      if(afterLaunch && line.starts_with("dialog") && !line.starts_with("dialog details: The log files"))
        lines.push_back(line);
    }
    return lines;
  }

  testsupport::TemporaryFolder root;
  fs::path home = root.path() / "home";
  fs::path cwd = root.path() / "cwd";
  fs::path engineData = cwd / "share" / "queltengine";
  fs::path assets = cwd / "data" / "game";
  fs::path reportFile = root.path() / "report.txt";
};

TEST(GameFiles, ALevelFileThatIsNoFileIsNamedInTheBoxAfterTheRunAndAMissingOneIsToldAsMissing)
{
  struct Case
  {
    const char* name;
    std::function<void(const fs::path& level)> make;
    std::string told; // "%1" the level file's name in quotes
  };
  const Case cases[] = {
    {"missing", [](const fs::path&) {}, "Missing required game file(s)"},
    {"a named pipe", [](const fs::path& level) { testsupport::makeNamedPipe(level); },
      "The game file %1 is a named pipe, not a file."},
    {"a folder", [](const fs::path& level) { fs::create_directories(level); },
      "The game file %1 is a folder, not a file."},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    PortableGame game;
    const auto level = game.assets / "LEVEL1.PHD";
    c.make(level);
    const testsupport::PipeWatchdog watchdog{{level}};

    const auto result = game.start();

    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    auto told = c.told;
    if(const auto at = told.find("%1"); at != std::string::npos)
      told.replace(at, 2, "\"" + level.string() + "\"");
    EXPECT_EQ(
      game.boxAfterTheRun(), (std::vector<std::string>{"dialog: The game could not start.", "dialog details: " + told}))
      << readTextFile(game.reportFile);
  }
}
} // namespace
