// The real program ended from outside, as a logout, a shutdown, kill or Ctrl+C in its terminal end it: SIGTERM or
// SIGINT at the launcher or during a level ends it as closing the window does, with no crash report.
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"
#include "support/today.h"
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

// A game flow whose early boot plays the items given, in Python.
std::string gameflowScript(const std::string& earlyBoot)
{
  return R"(import qe.engine as e

gameflow = e.Gameflow(
    object_infos={},
    tracks={},
    level_sequence=[],
    title_menu=e.TitleMenu(name="TITLE.PHD", titles={"en_GB": "Title"}),
    title_menu_backdrop="TITLE.PNG", vesk_home=[],
    early_boot=[)" +
         earlyBoot + R"(],
    cheats={}, asset_root="game")
)";
}

constexpr const char* KitLevel =
  R"(e.Level(name="LEVEL1.PHD", titles={"en_GB": "Kit"}, allow_save=True, default_weapon=e.WeaponType.None_))";

// How often the text occurs in the file.
std::size_t occurrences(const fs::path& file, const std::string& text)
{
  if(!fs::is_regular_file(file))
    return 0;
  const auto content = readTextFile(file);
  std::size_t count = 0;
  for(auto at = content.find(text); at != std::string::npos; at = content.find(text, at + text.size()))
    ++count;
  return count;
}

// A player's machine with the game laid out portably in the folder the program starts in: the engine data folder
// ("share/queltengine", the build's with the game flow "test" beside nothing else), the game data ("data/game": the
// kit level, a title picture and a video of 20 seconds), and the user-data folder itself.
struct PortableGame
{
  explicit PortableGame(const std::string& earlyBoot)
  {
    const fs::path built{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")};
    fs::create_directories(engineData / "gameflows" / "test");
    for(const auto& entry : fs::directory_iterator{built})
      if(entry.path().filename() != "gameflows")
        fs::create_symlink(entry.path(), engineData / entry.path().filename());
    writeTextFile(engineData / "gameflows" / "test" / "__init__.py", gameflowScript(earlyBoot));
    writeTextFile(engineData / "gameflows" / "test" / "meta.yml",
      "meta:\n  title: \"Termination Test\"\n  author: \"QueltEngine "
      "tests\"\n  urls: []\n  downloadSoundtrack: false\n");

    testsupport::testworld::LevelBuilder builder;
    std::ignore = builder.addRoom(0, 0, 3, 3);
    std::ignore = builder.addSimpleModel(72, 3);
    std::ignore = builder.addSimpleModel(81, 5);
    const auto bytes = testsupport::levelfile::writeQx1(builder.build(testsupport::levelfile::Generation::Qx1));
    for(const char* level : {"LEVEL1.PHD", "TITLE.PHD"})
      writeTextFile(cwd / "data" / "game" / level, std::string{bytes.begin(), bytes.end()});
    fs::copy_file(built / "splash.png", cwd / "data" / "game" / "TITLE.PNG");
    fs::create_directories(cwd / "data" / "game" / "fmv");
    fs::copy_file(testsupport::buildPath("QE_VIDEO_FIXTURE_DIR") / "long.mkv", cwd / "data" / "game" / "fmv" / "long.mkv");

    // the update check has been made today
    writeTextFile(
      home / ".config" / "QueltEngine" / "QueltEngine.conf", "[General]\nlauncher-updatecheck=" + testsupport::today() + "\n");
  }

  // Starts the program, which presses Launch on "test" when launch is set and keeps the launcher open otherwise;
  // sends it the signal once sendWhen says so.
  testsupport::ChildResult start(bool launch, int signal, const std::function<bool()>& sendWhen)
  {
    bool sent = false;
    return testsupport::runChild({testsupport::buildPath("QE_PROGRAM"), {}, cwd,
      {{"HOME", home.string()}, {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt}, {"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"},
        {"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"},
        {"LD_PRELOAD", testsupport::buildPath("QE_LAUNCHER_DRIVER").string()}, {"QE_TEST_REPORT", reportFile.string()}, {"QE_TEST_KEEP_OPEN", "1"},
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

TEST(Termination, SigtermAndSigintEndTheLauncherAndTheGameAsClosingTheWindowDoes)
{
  if(testsupport::skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const std::string launcherShows = "gameflow: Termination Test (test)";
  struct Case
  {
    const char* stage;
    int signal;
    const char* name;
    // the game flow's early boot, and whether Launch is pressed once the launcher shows
    std::string earlyBoot;
    bool launch;
    // when the signal is sent
    std::function<bool(const PortableGame&)> sendWhen;
    // whether an engine run ends on it, which writes the settings
    bool duringRun;
  };
  const auto logHas = [](const char* text)
  {
    return [text](const PortableGame& game)
    {
      return occurrences(game.logFile, text) > 0;
    };
  };
  const auto launcherShown = [&launcherShows](std::size_t times)
  {
    return [&launcherShows, times](const PortableGame& game)
    {
      return occurrences(game.reportFile, launcherShows) >= times;
    };
  };
  const Case cases[] = {
    {"at the launcher", SIGTERM, "SIGTERM", KitLevel, false, launcherShown(1), false},
    {"at the launcher", SIGINT, "SIGINT", KitLevel, false, launcherShown(1), false},
    // the run could not start (its level is missing), and the launcher shows again
    {"at the launcher between runs", SIGINT, "SIGINT", R"(e.Level(name="MISSING.PHD", titles={"en_GB": "Gone"}))", true,
      launcherShown(2), false},
    // the kit level has no player character, which is told as its loop starts
    {"during a level", SIGTERM, "SIGTERM", KitLevel, true, logHas("has no player character"), true},
    {"during a level", SIGINT, "SIGINT", KitLevel, true, logHas("has no player character"), true},
    {"while the level loads", SIGTERM, "SIGTERM", KitLevel, true, logHas("Playing the level LEVEL1.PHD"), true},
    {"during a video", SIGTERM, "SIGTERM", std::string{R"(e.Video(paths=["FMV/LONG.MKV"]), )"} + KitLevel, true,
      logHas("long.mkv\", estimated duration"), true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.name} + " " + c.stage);
    PortableGame game{c.earlyBoot};
    const auto result = game.start(c.launch, c.signal, [&]() { return c.sendWhen(game); });
    const auto log = fs::exists(game.logFile) ? readTextFile(game.logFile) : std::string{};

    // the launcher kept open would never end the program by itself
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_TRUE(c.sendWhen(game)) << "the signal was sent " << c.stage << "\n" << log;
    EXPECT_TRUE(result.exited && result.exitCode == 0) << result.output;
    EXPECT_NE(log.find("The program ends on a termination request (" + std::string{c.name} + ")"), std::string::npos)
      << log;
    EXPECT_EQ(log.find("has crashed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Crash reason"), std::string::npos) << log;
    EXPECT_TRUE(!fs::exists(game.cwd / "crashdumps") || fs::is_empty(game.cwd / "crashdumps"));
    // the run ended as on a closed window: the settings are written
    if(c.duringRun)
    {
      EXPECT_TRUE(game.has(game.cwd / "config.yaml", "config:")) << log;
    }
  }
}
