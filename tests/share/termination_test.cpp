// The real program ended from outside, as a logout, a shutdown, kill or Ctrl+C in its terminal end it: SIGTERM or
// SIGINT at the launcher or during a level ends it as closing the window does, with no crash report.
#include "shared/scopedenvironment.h"
#include "support/childprocess.h"
#include "support/display.h"
#include "support/levelfile/level.h"
#include "support/testworld/levelbuilder.h"

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::writeTextFile;

// A game flow that plays the kit level first.
constexpr const char* GameflowScript = R"(import qe.engine as e

gameflow = e.Gameflow(
    object_infos={},
    tracks={},
    level_sequence=[],
    title_menu=e.TitleMenu(name="TITLE.PHD", titles={"en_GB": "Title"}),
    title_menu_backdrop="TITLE.PNG", vesk_home=[],
    early_boot=[
        e.Level(name="LEVEL1.PHD", titles={"en_GB": "Kit"}, allow_save=True, default_weapon=e.WeaponType.None_),
    ],
    cheats={}, asset_root="game")
)";

std::string today()
{
  const auto now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
  return text;
}

// A player's machine with the game laid out portably in the folder the program starts in: the engine data folder
// ("share/queltengine", the build's with the game flow "test" beside nothing else), the game data ("data/game": the
// kit level and a title picture), and the user-data folder itself.
struct PortableGame
{
  PortableGame()
  {
    const fs::path built{QE_ENGINE_DATA_BUILD_DIR};
    fs::create_directories(engineData / "gameflows" / "test");
    for(const auto& entry : fs::directory_iterator{built})
      if(entry.path().filename() != "gameflows")
        fs::create_symlink(entry.path(), engineData / entry.path().filename());
    writeTextFile(engineData / "gameflows" / "test" / "__init__.py", GameflowScript);
    writeTextFile(
      engineData / "gameflows" / "test" / "meta.yml", "meta:\n  title: \"Termination Test\"\n  author: \"QueltEngine "
                                                      "tests\"\n  urls: []\n  downloadSoundtrack: false\n");

    testsupport::testworld::LevelBuilder builder;
    std::ignore = builder.addRoom(0, 0, 3, 3);
    std::ignore = builder.addSimpleModel(72, 3);
    std::ignore = builder.addSimpleModel(81, 5);
    const auto bytes = testsupport::levelfile::writeQx1(builder.build(testsupport::levelfile::Generation::Qx1));
    for(const char* level : {"LEVEL1.PHD", "TITLE.PHD"})
      writeTextFile(cwd / "data" / "game" / level, std::string{bytes.begin(), bytes.end()});
    fs::copy_file(built / "splash.png", cwd / "data" / "game" / "TITLE.PNG");

    // the update check has been made today
    writeTextFile(
      home / ".config" / "QueltEngine" / "QueltEngine.conf", "[General]\nlauncher-updatecheck=" + today() + "\n");
  }

  // Starts the program, which presses Launch on "test" when launch is set and keeps the launcher open otherwise;
  // sends it the signal once sendWhen says so.
  testsupport::ChildResult start(bool launch, int signal, const std::function<bool()>& sendWhen)
  {
    bool sent = false;
    return testsupport::runChild({QE_PROGRAM, {}, cwd,
      {{"HOME", home.string()}, {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt}, {"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"},
        {"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"},
        {"LD_PRELOAD", QE_LAUNCHER_DRIVER}, {"QE_TEST_REPORT", reportFile.string()}, {"QE_TEST_KEEP_OPEN", "1"},
        {"QE_TEST_LAUNCH", launch ? std::optional<std::string>{"1"} : std::nullopt}, {"QE_TEST_GAMEFLOW", "test"},
        {"QE_SHADOW_MAP_RESOLUTION_LIMIT", "128"}},
      root.path() / "output.txt", std::chrono::seconds{240},
      [&](int pid)
      {
        if(!sent && sendWhen())
          sent = ::kill(pid, signal) == 0;
      }});
  }

  [[nodiscard]] bool has(const fs::path& file, const std::string& text) const
  {
    return fs::is_regular_file(file) && readTextFile(file).find(text) != std::string::npos;
  }

  testsupport::TemporaryFolder root;
  fs::path home = root.path() / "home";
  fs::path cwd = root.path() / "cwd";
  fs::path engineData = cwd / "share" / "queltengine";
  fs::path logFile = cwd / "queltengine.0.log";
  fs::path reportFile = root.path() / "report.txt";
};
} // namespace

TEST(Termination, SigtermAndSigintEndTheLauncherAndALevelAsClosingTheWindowDoes)
{
  if(testsupport::skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  struct Case
  {
    int signal;
    const char* name;
    bool duringLevel;
  };
  for(const auto& c : {Case{SIGTERM, "SIGTERM", false}, Case{SIGINT, "SIGINT", false}, Case{SIGTERM, "SIGTERM", true},
        Case{SIGINT, "SIGINT", true}})
  {
    SCOPED_TRACE(std::string{c.name} + (c.duringLevel ? " during a level" : " at the launcher"));
    PortableGame game;
    const auto result = game.start(c.duringLevel, c.signal,
      [&]()
      {
        return c.duringLevel ? game.has(game.logFile, "Playing the level LEVEL1.PHD")
                             : game.has(game.reportFile, "gameflow: Termination Test (test)");
      });
    const auto log = fs::exists(game.logFile) ? readTextFile(game.logFile) : std::string{};

    // the launcher kept open would never end the program by itself
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    EXPECT_NE(log.find("The program ends on a termination request (" + std::string{c.name} + ")"), std::string::npos)
      << log;
    EXPECT_EQ(log.find("has crashed"), std::string::npos) << log;
    EXPECT_EQ(log.find(" fatal "), std::string::npos) << log;
    EXPECT_TRUE(!fs::exists(game.cwd / "crashdumps") || fs::is_empty(game.cwd / "crashdumps"));
    if(c.duringLevel)
    {
      // the run ended as on a closed window: the settings are written
      EXPECT_NE(log.find("Playing the level LEVEL1.PHD"), std::string::npos) << log;
      EXPECT_TRUE(game.has(game.cwd / "config.yaml", "config:")) << log;
    }
    else
    {
      EXPECT_TRUE(game.has(game.reportFile, "gameflow: Termination Test (test)"));
    }
  }
}
