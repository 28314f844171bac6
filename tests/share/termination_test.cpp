// The real program ended from outside, as a logout, a shutdown, kill, a closed terminal or Ctrl+C in its terminal end
// it: SIGTERM, SIGHUP or SIGINT at the launcher or during a level ends it as closing the window does, with no crash
// report; so does a logout's SIGTERM followed by SIGHUP.
#include "share/portablegame.h"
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
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::writeTextFile;

constexpr const char* KitLevel =
  R"(e.Level(name="LEVEL1.PHD", titles={"en_GB": "Kit"}, allow_save=True, default_weapon=e.WeaponType.None_))";

// Whether the process runs (has not ended and waits for no one to collect it).
bool runs(int pid)
{
  const auto stat = readTextFile(fs::path{"/proc"} / std::to_string(pid) / "stat");
  // "<pid> (<name>) <state> ...", the name perhaps holding parentheses
  const auto state = stat.rfind(") ");
  return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z' && stat[state + 2] != 'X';
}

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
    testsupport::layOutPortableGame(engineData, home, "Termination Test", earlyBoot);

    testsupport::testworld::LevelBuilder builder;
    std::ignore = builder.addRoom(0, 0, 3, 3);
    std::ignore = builder.addSimpleModel(72, 3);
    std::ignore = builder.addSimpleModel(81, 5);
    const auto bytes = testsupport::levelfile::writeQx1(builder.build(testsupport::levelfile::Generation::Qx1));
    for(const char* level : {"LEVEL1.PHD", "TITLE.PHD"})
      writeTextFile(cwd / "data" / "game" / level, std::string{bytes.begin(), bytes.end()});
    fs::copy_file(
      testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "splash.png", cwd / "data" / "game" / "TITLE.PNG");
    fs::create_directories(cwd / "data" / "game" / "fmv");
    fs::copy_file(testsupport::buildPath("QE_VIDEO_FIXTURE_DIR") / "long.mkv", cwd / "data" / "game" / "fmv" / "long.mkv");
  }

  // The program's environment: it keeps the launcher open, and presses Launch when launch is set.
  [[nodiscard]] std::map<std::string, std::optional<std::string>> environment(bool launch) const
  {
    auto variables = testsupport::portableGameEnvironment(home, reportFile);
    variables["QE_TEST_KEEP_OPEN"] = "1";
    variables["QE_TEST_LAUNCH"] = launch ? std::optional<std::string>{"1"} : std::nullopt;
    variables["QE_SHADOW_MAP_RESOLUTION_LIMIT"] = "128";
    return variables;
  }

  // Starts the program, which presses Launch on "test" when launch is set and keeps the launcher open otherwise;
  // sends it the first signal once sendWhen says so, and each further one 50 ms after the one before.
  testsupport::ChildResult start(bool launch, const std::vector<int>& signals, const std::function<bool()>& sendWhen)
  {
    std::size_t sent = 0;
    auto lastSent = std::chrono::steady_clock::now();
    auto result = testsupport::runChild({testsupport::buildPath("QE_PROGRAM"), {}, cwd,
      environment(launch),
      root.path() / "output.txt", std::chrono::seconds{240},
      [&](int pid)
      {
        if(sent == signals.size() || (sent == 0 && !sendWhen()) ||
           (sent > 0 && std::chrono::steady_clock::now() - lastSent < std::chrono::milliseconds{50}))
          return;
        // a program that has ended (a zombie not yet waited for) takes no signal
        if(!runs(pid))
          return;
        if(::kill(pid, signals[sent]) == 0)
        {
          ++sent;
          lastSent = std::chrono::steady_clock::now();
        }
      }});
    signalsSent = sent;
    return result;
  }

  [[nodiscard]] bool has(const fs::path& file, const std::string& text) const
  {
    return fs::is_regular_file(file) && readTextFile(file).find(text) != std::string::npos;
  }

  // How many of the signals were sent while the program ran.
  std::size_t signalsSent = 0;
  testsupport::TemporaryFolder root;
  fs::path home = root.path() / "home";
  fs::path cwd = root.path() / "cwd";
  fs::path engineData = cwd / "share" / "queltengine";
  fs::path logFile = cwd / "queltengine.0.log";
  fs::path reportFile = root.path() / "report.txt";
};
} // namespace

TEST(Termination, SigtermSighupAndSigintEndTheLauncherAndTheGameAsClosingTheWindowDoes)
{
  if(testsupport::skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const std::string launcherShows = "gameflow: Termination Test (test)";
  struct Case
  {
    const char* stage;
    // sent in turn, 50 ms apart; the first is the request
    std::vector<int> signals;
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
  const auto levelRuns = logHas("has no player character");
  const Case cases[] = {
    {"at the launcher", {SIGTERM}, "SIGTERM", KitLevel, false, launcherShown(1), false},
    {"at the launcher", {SIGINT}, "SIGINT", KitLevel, false, launcherShown(1), false},
    {"at the launcher", {SIGHUP}, "SIGHUP", KitLevel, false, launcherShown(1), false},
    // the run could not start (its level is missing), and the launcher shows again
    {"at the launcher between runs", {SIGINT}, "SIGINT", R"(e.Level(name="MISSING.PHD", titles={"en_GB": "Gone"}))",
      true, launcherShown(2), false},
    // the kit level has no player character, which is told as its loop starts
    {"during a level", {SIGTERM}, "SIGTERM", KitLevel, true, levelRuns, true},
    {"during a level", {SIGINT}, "SIGINT", KitLevel, true, levelRuns, true},
    // a closed terminal
    {"during a level", {SIGHUP}, "SIGHUP", KitLevel, true, levelRuns, true},
    // a logout: one request
    {"during a level", {SIGTERM, SIGHUP}, "SIGTERM", KitLevel, true, levelRuns, true},
    {"while the level loads", {SIGTERM}, "SIGTERM", KitLevel, true, logHas("Playing the level LEVEL1.PHD"), true},
    {"during a video", {SIGTERM}, "SIGTERM", std::string{R"(e.Video(paths=["FMV/LONG.MKV"]), )"} + KitLevel, true,
      logHas("long.mkv\", estimated duration"), true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.name} + " and " + std::to_string(c.signals.size() - 1) + " more " + c.stage);
    PortableGame game{c.earlyBoot};
    const auto result = game.start(c.launch, c.signals, [&]() { return c.sendWhen(game); });
    const auto log = fs::exists(game.logFile) ? readTextFile(game.logFile) : std::string{};

    // the launcher kept open would never end the program by itself
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_TRUE(c.sendWhen(game)) << "the signal was sent " << c.stage << "\n" << log;
    EXPECT_EQ(game.signalsSent, c.signals.size()) << "every signal reached the running program\n" << log;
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
