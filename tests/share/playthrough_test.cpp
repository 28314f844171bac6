// The whole program as a player uses it: the real executable on a fresh home folder and the build's engine data
// folder imports a kit level's game data through the launcher's folder import, launches the test's game flow
// (tests/share/playthrough, put beside the shipped ones) that plays it, and plays it on a private X server with the
// null audio backend under scripted input: a new game with a cutscene played to its end, a pickup, a fight to a kill
// and a secret, a save through the ring menu, the window closed; then a second start loads the save from the title
// menu, pulls a wall switch whose door shuts the way to the level's end, and finishes the level over a movement course
// that only a slide down a slope, a jump to a ledge and a swim through a pool get over (its kit test:
// engine/worldrun/playthroughcourse_test.cpp). A sealed room of the level holds one dormant object of every type the
// engine makes, which the save and the load carry along. Two
// preloaded drivers play the player's part: launcherdriver in the launcher, enginedriver in the engine window (see
// both files). Everything the engine does is counted in its input reads (its ticks), so each run plays alike.
//
// The screenshots the engine takes on the script's F12 presses are kept in the folder "playthrough-screenshots" of
// the build tree, a folder for each test, and named in the test's output.
#include "core/quoted.h"
#include "playthroughcutscene.h"
#include "playthroughlevel.h"
#include "playthroughzoo.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/childprocess.h"
#include "support/testworld/levelbuilder.h"
#include "support/today.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using testsupport::readTextFile;
using testsupport::TemporaryFolder;
using testsupport::writeTextFile;

// The engine's window, small so that software rendering keeps up, on a screen that holds it.
constexpr const char* WindowSize = "320x200";
constexpr const char* ScreenSize = "320x200x24";

// An X server of its own for the engine window, on the first free display; ended with the object.
class PrivateXServer
{
public:
  PrivateXServer()
  {
    int fds[2];
    if(::pipe(fds) != 0)
      return;
    m_pid = ::fork();
    if(m_pid == 0)
    {
      ::close(fds[0]);
      const auto fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", ScreenSize, "-nolisten", "tcp", "-noreset",
        static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while(::read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(fds[0]);
    if(!number.empty())
      m_display = ":" + number;
  }
  ~PrivateXServer()
  {
    if(m_pid <= 0)
      return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    while(::waitpid(m_pid, &status, 0) < 0 && errno == EINTR)
    {
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  [[nodiscard]] const std::string& display() const
  {
    return m_display;
  }

private:
  pid_t m_pid = -1;
  std::string m_display;
};

std::vector<std::string> lines(const std::string& text)
{
  std::vector<std::string> result;
  std::istringstream in{text};
  for(std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

// The log's lines of severity error or fatal.
std::vector<std::string> errorLines(const std::string& log)
{
  std::vector<std::string> found;
  for(const auto& line : lines(log))
    if(line.find(" error ") != std::string::npos || line.find(" fatal ") != std::string::npos)
      found.push_back(line);
  return found;
}

// The text of every crash dump in the user-data folder's "crashdumps" that is not in shown yet, each after a line
// naming it; their paths are added to shown. The test prints it at once: the folder goes with the test's files.
std::string crashDumpsText(const fs::path& userData, std::set<fs::path>& shown)
{
  const auto folder = userData / "crashdumps";
  if(!fs::is_directory(folder))
    return {};
  std::vector<fs::path> dumps;
  for(const auto& entry : fs::directory_iterator{folder})
    if(shown.count(entry.path()) == 0)
      dumps.push_back(entry.path());
  std::sort(dumps.begin(), dumps.end());
  std::string text;
  for(const auto& dump : dumps)
  {
    text += "crash dump " + dump.string() + ":\n" + readTextFile(dump) + "\n";
    shown.insert(dump);
  }
  return text;
}

// The running test's own folder of screenshots under the build tree's output folder, so that tests run side by side
// never clear each other's.
fs::path screenshotOutputDir()
{
  return testsupport::buildPath("QE_SCREENSHOT_OUTPUT_DIR") /
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A player's machine: a home folder with the launcher's settings of an earlier day, an earlier download of the
// soundtrack and the engine settings of a small window; the game data to import lies elsewhere.
class PlayerMachine
{
public:
  // homeName, cwdName: the names of the home folder and of the folder the program starts in, any bytes
  explicit PlayerMachine(const std::string& homeName = "home", const std::string& cwdName = "cwd")
      : home{root.path() / homeName}, cwd{root.path() / cwdName}
  {
    fs::remove_all(screenshotOutputDir());
    // As run.sh starts it: from the folder that holds "share", here the build's engine data folder with the test's
    // game flow beside the shipped ones.
    const fs::path built{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")};
    const auto engineData = cwd / "share" / "queltengine";
    fs::create_directories(engineData / "gameflows");
    for(const auto& entry : fs::directory_iterator{built})
      if(entry.path().filename() != "gameflows")
        fs::create_directory_symlink(entry.path(), engineData / entry.path().filename());
    for(const auto& entry : fs::directory_iterator{built / "gameflows"})
      fs::create_symlink(entry.path(), engineData / "gameflows" / entry.path().filename());
    fs::copy(testsupport::buildPath("QE_PLAYTHROUGH_GAMEFLOW_DIR"), engineData / "gameflows" / "e2e");

    // The update check has been made today.
    writeTextFile(home / ".config" / "QueltEngine" / "QueltEngine.conf",
      "[General]\nlauncher-updatecheck=" + testsupport::today() + "\n");
    // The soundtrack archive downloaded earlier: the launcher unpacks it after the import instead of downloading.
    writeTextFile(root.path() / "soundtrack" / "README.TXT", "The soundtrack of the test game.\n");
    fs::create_directories(userData / "data");
    const auto zipped =
      testsupport::runChild({"/usr/bin/zip", {"-q", "-r", (userData / "data" / "tracks.zip").string(), "."},
        root.path() / "soundtrack", {}, root.path() / "zip.txt", std::chrono::seconds{60}});
    EXPECT_TRUE(zipped.exited && zipped.exitCode == 0) << zipped.output;
    // Quick to draw in software; no ghost recording, whose keep question would follow every level.
    writeConfiguration(false);

    // The game's folder as it lies on the player's disk: the level beside the game's executable.
    fs::create_directories(game / "DATA");
    playthrough::writeLevel(game / "DATA");
    playthrough::writeCutscene(game / "DATA");
    writeTextFile(game / "zorv.exe", "");
  }

  // The engine's settings: small and quick to draw in software, with or without a ghost recording.
  void writeConfiguration(bool ghost) const
  {
    writeTextFile(userData / "config.yaml", R"(config:
  renderSettings:
    dof: false
    lensDistortion: false
    filmGrain: false
    hbao: false
    velvia: false
    fxaaActive: false
    bloom: false
    dustActive: false
    highQualityShadows: false
    moreLights: false
    muzzleFlashLight: false
    lightingModeActive: false
    anisotropyActive: false
    renderResolutionDivisor: 2
    renderResolutionDivisorActive: true
  displaySettings:
    ghost: )" + std::string{ghost ? "true" : "false"} +
                                              "\n");
  }

  // The game data as the launcher's import leaves it, without the import.
  void placeGameData() const
  {
    const auto assets = userData / "data" / "qx1" / "DATA";
    fs::create_directories(assets);
    playthrough::writeLevel(assets);
    playthrough::writeCutscene(assets);
  }

  struct Run
  {
    testsupport::ChildResult result;
    // both drivers' lines
    std::vector<std::string> report;
    std::string reportText;
    // the screenshots it took, in the order taken
    std::vector<fs::path> screenshots;
    // the crash dumps it wrote, with their names
    std::string crashDumps;
  };

  // How a start differs from the usual one.
  struct RunSetup
  {
    // without the powers to pass over file permissions (see testsupport::ChildOptions::asPlayer)
    bool asPlayer = false;
    // the engine's log lines are read from its terminal output: a folder that takes no files has no log file
    bool logToTerminal = false;
  };

  // Starts the program and waits for its end. Each start logs into the next log file.
  Run run(const std::string& display, const std::string& inputScript, bool import)
  {
    return run(display, inputScript, import, RunSetup{});
  }
  Run run(const std::string& display, const std::string& inputScript, bool import, const RunSetup& setup)
  {
    const auto reportFile = root.path() / ("report-" + std::to_string(m_runs + 1) + ".txt");
    const auto outputFile = root.path() / ("output-" + std::to_string(m_runs + 1) + ".txt");
    const auto logFile =
      setup.logToTerminal ? outputFile : userData / ("queltengine." + std::to_string(m_runs) + ".log");
    const auto script = root.path() / ("input-" + std::to_string(++m_runs) + ".txt");
    writeTextFile(script, inputScript);
    std::map<std::string, std::optional<std::string>> environment{{"HOME", home.string()},
      {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt},
      {"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C"}, {"LANGUAGE", std::nullopt},
      {"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"},
      {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GALLIUM_DRIVER", "zink"},
      {"LD_PRELOAD", testsupport::buildPath("QE_LAUNCHER_DRIVER").string() + ":" +
                       testsupport::buildPath("QE_ENGINE_DRIVER").string()},
      {"QE_TEST_LAUNCH", "1"}, {"QE_TEST_GAMEFLOW", "e2e"}, {"QE_TEST_WINDOW_SIZE", WindowSize},
      {"QE_TEST_IMPORT", import ? std::optional<std::string>{(game / "zorv.exe").string()} : std::nullopt},
      {"QE_TEST_INPUT_SCRIPT", script.string()}, {"QE_TEST_LOG", logFile.string()},
      {"QE_TEST_REPORT", reportFile.string()},
      // Software GL draws the four shadow maps of 1024 texels in several times the time of the whole small frame; the
      // screenshots' colours do not depend on their resolution.
      {"QE_SHADOW_MAP_RESOLUTION_LIMIT", "128"},
      // The driver's compiled shaders, kept from run to run like the player's own cache; the fresh home folder would
      // have every run compile every shader again.
      {"MESA_SHADER_CACHE_DIR", testsupport::buildPath("QE_SHADER_CACHE_DIR").string()}};
    Run run;
    run.result = testsupport::runChild({testsupport::buildPath("QE_PROGRAM"), {}, cwd, environment, outputFile,
      std::chrono::seconds{280}, {}, setup.asPlayer});
    run.reportText = fs::exists(reportFile) ? readTextFile(reportFile) : std::string{};
    run.report = lines(run.reportText);
    std::cout << run.reportText;
    run.crashDumps = crashDumpsText(userData, m_shownCrashDumps);
    std::cout << run.crashDumps;
    run.screenshots = keepScreenshots();
    for(const auto& screenshot : run.screenshots)
      std::cout << "screenshot: " << screenshot.string() << "\n";
    return run;
  }

  // Every log file of the user-data folder, oldest first.
  [[nodiscard]] std::string log() const
  {
    std::string text;
    for(int n = 0; n <= 9; ++n)
      if(const auto file = userData / ("queltengine." + std::to_string(n) + ".log"); fs::exists(file))
        text += readTextFile(file);
    return text;
  }

  // Moves the engine's screenshots into the build tree's output folder; their new paths.
  [[nodiscard]] std::vector<fs::path> keepScreenshots() const
  {
    const fs::path output{screenshotOutputDir()};
    fs::create_directories(output);
    std::vector<fs::path> kept;
    if(!fs::is_directory(userData / "screenshots"))
      return kept;
    for(const auto& entry : fs::directory_iterator{userData / "screenshots"})
      kept.push_back(entry.path());
    std::sort(kept.begin(), kept.end());
    for(auto& path : kept)
    {
      const auto target = output / path.filename();
      fs::copy_file(path, target, fs::copy_options::overwrite_existing);
      fs::remove(path);
      path = target;
    }
    return kept;
  }

  TemporaryFolder root;
  fs::path home;
  fs::path cwd;
  fs::path game = root.path() / "game";
  fs::path userData = home / ".local" / "share" / "queltengine";

private:
  int m_runs = 0;
  std::set<fs::path> m_shownCrashDumps;
};

// The read of the driver's report line "engine: mark <name> at read <n>"; nullopt without one.
std::optional<long> markRead(const std::vector<std::string>& report, const std::string& name)
{
  const auto start = "engine: mark " + name + " at read ";
  for(const auto& line : report)
    if(line.rfind(start, 0) == 0)
      return std::stol(line.substr(start.size()));
  return std::nullopt;
}

bool hasLineStartingWith(const std::vector<std::string>& lines, const std::string& start)
{
  return std::any_of(
    lines.begin(), lines.end(), [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// The number after "<name>: " in the first player record of a savegame; nullopt without one.
std::optional<long> playerStatistic(const std::string& savegame, const std::string& name)
{
  const auto key = "    " + name + ": ";
  const auto at = savegame.find(key);
  if(at == std::string::npos)
    return std::nullopt;
  return std::stol(savegame.substr(at + key.size()));
}

// A screenshot of the kit level shows the kit's colours (lit, shaded, fogged in the water's blue-green): its rooms'
// dark-blue floors, brown walls and grey ceilings, its models' green and its sprites' yellow, the black beyond its
// rooms, and the HUD and text in the level's palette, whose every colour has a blue channel of 128: nearly every
// pixel is dark, at least as blue as it is red or green, or of the mix of light of a kit colour, and no block is of
// a full colour beside an empty one or white. A screenshot of the level itself (not of the cutscene) shows the
// player, the only thing of the marker's pink.
void expectKitLevelColors(const fs::path& screenshot, bool showsPlayer, bool inWater = false)
{
  SCOPED_TRACE(screenshot.string());
  gl::CImgWrapper picture{screenshot};
  std::size_t saturated = 0;
  std::size_t foreign = 0;
  std::size_t player = 0;
  const auto pixels = picture.pixels();
  for(const auto& pixel : pixels)
  {
    const auto r = pixel.channels[0];
    const auto g = pixel.channels[1];
    const auto b = pixel.channels[2];
    const auto [low, high] = std::minmax({r, g, b});
    if((high >= 250 && low <= 5) || low >= 250)
      ++saturated;
    if(testsupport::testworld::showsKitColor({r, g, b}, testsupport::testworld::MarkerColor))
      ++player;
    if(high >= 24 && (r > b || g > b) &&
       std::none_of(testsupport::testworld::KitColors.begin(), testsupport::testworld::KitColors.end(),
         [r, g, b](const auto& color) {
           return testsupport::testworld::showsKitColor({r, g, b}, color);
         }))
      ++foreign;
  }
  // a few text pixels at most
  EXPECT_LE(saturated * 1000, pixels.size() * 5) << saturated << " saturated pixels of " << pixels.size();
  // the HUD's health and air bars (the air bar under water) take up to about 2.5 % of a frame
  // in the water the fog mixes every colour with the water's, so that only the player's pink stays distinct
  if(!inWater)
  {
    EXPECT_LE(foreign * 100, pixels.size() * 4) << foreign << " pixels of no kit colour of " << pixels.size();
  }
  // the player's fifteen cubes of 128 a few sectors ahead of the camera cover far more than 100 of 320 x 200 pixels
  if(showsPlayer)
  {
    EXPECT_GE(player, 100u) << "pixels of the player's pink";
  }
}

TEST(Playthrough, ThePlayerImportsTheGameDataPlaysSavesQuitsLoadsAndFinishesTheLevel)
{
  const PrivateXServer xserver;
  ASSERT_FALSE(xserver.display().empty()) << "Xvfb did not start";
  PlayerMachine machine;
  // the screenshots of the level that show the player (on land, and in the water), and those that show something else
  std::vector<fs::path> levelScreenshots;
  std::vector<fs::path> otherScreenshots;
  std::vector<fs::path> waterScreenshots;

  // The first start: the import, a new game, a fight, a pickup and a secret, a save through the menu; the window
  // closed ends the game, and the launcher shows again.
  {
    const auto first = machine.run(xserver.display(), playthrough::firstRunScript(), true);
    ASSERT_FALSE(first.result.timedOut) << first.result.output << first.reportText << machine.log();
    EXPECT_TRUE(first.result.exited && first.result.exitCode == 0)
      << first.result.output << first.reportText << machine.log();
    for(const auto* line : {"file dialog: Select Zorvanek 1 Data", "dialog: Game Data has been imported.",
          "dialog: The Soundtrack has been downloaded successfully.", "imported", "launch: e2e",
          "engine: window opened", "engine: mark saved at read", "engine: close at read"})
      EXPECT_TRUE(hasLineStartingWith(first.report, line)) << line << "\n" << first.reportText;
    EXPECT_TRUE(fs::is_regular_file(machine.userData / "data" / "qx1" / "DATA" / playthrough::LevelFileName));
    // The cutscene ran through all its frames (one read each) before the level started: neither skipped nor cut.
    const auto cutscene = markRead(first.report, "cutscene");
    const auto level = markRead(first.report, "level");
    ASSERT_TRUE(cutscene.has_value() && level.has_value()) << first.reportText << machine.log();
    EXPECT_GE(*level - *cutscene, playthrough::CutsceneFrames - 1) << first.reportText;
    // the first one of the cutscene, the others of the level
    for(std::size_t i = 0; i < first.screenshots.size(); ++i)
      (i == 0 ? otherScreenshots : levelScreenshots).push_back(first.screenshots[i]);
  }

  // The statistics the script made: the wolf shot, the medi pack taken, the secret found.
  const auto savegame = machine.userData / "saves" / "e2e" / "save_0.yaml";
  ASSERT_TRUE(fs::is_regular_file(savegame)) << [&machine]
  {
    std::string files;
    if(fs::is_directory(machine.userData / "saves"))
      for(const auto& entry : fs::recursive_directory_iterator{machine.userData / "saves"})
        files += entry.path().string() + "\n";
    return files + machine.log();
  }();
  const auto saved = readTextFile(savegame);
  EXPECT_EQ(playerStatistic(saved, "kills"), 1);
  EXPECT_EQ(playerStatistic(saved, "pickups"), 1);
  EXPECT_EQ(playerStatistic(saved, "secrets"), 1);
  // The sealed room's objects, one of every type the engine makes, are all saved.
  for(const auto type : playthrough::zooItemTypes())
    EXPECT_NE(saved.find("\"@type\": !<id> " + std::to_string(type) + "\n"), std::string::npos) << type;

  // The second start: the saved game loaded from the title menu, the level finished, back at the title menu.
  {
    const auto second = machine.run(xserver.display(), playthrough::secondRunScript(), false);
    ASSERT_FALSE(second.result.timedOut) << second.result.output << second.reportText << machine.log();
    EXPECT_TRUE(second.result.exited && second.result.exitCode == 0)
      << second.result.output << second.reportText << machine.log();
    for(const auto* line : {"launch: e2e", "engine: mark loaded at read", "engine: mark switched at read",
          "engine: mark finished at read", "engine: mark title again at read"})
      EXPECT_TRUE(hasLineStartingWith(second.report, line)) << line << "\n" << second.reportText;
    // the course's photographs: in the air over the pit, then two in the water
    for(std::size_t i = 0; i < second.screenshots.size(); ++i)
      (i == 0 ? levelScreenshots : waterScreenshots).push_back(second.screenshots[i]);
  }

  EXPECT_GE(std::distance(fs::directory_iterator{screenshotOutputDir()}, fs::directory_iterator{}), 4);
  for(const auto& screenshot : levelScreenshots)
    expectKitLevelColors(screenshot, true);
  for(const auto& screenshot : otherScreenshots)
    expectKitLevelColors(screenshot, false);
  for(const auto& screenshot : waterScreenshots)
    expectKitLevelColors(screenshot, true, true);

  const auto log = machine.log();
  EXPECT_EQ(errorLines(log), std::vector<std::string>{}) << log;
  // The level's only end lies beyond the movement course, and with it the statistics the game shows there: the kill,
  // the pickup and the secret of the first run, carried over by the save.
  EXPECT_NE(log.find("Finished the level E2E.PHD: kills 1, pickups 1, secrets 1 of 1"), std::string::npos) << log;
}
// The driver ends an engine that has stopped reading its input with what shows why in the test's output: the stack
// of every thread, as here the stuck one is not the main thread that waits for it, and the crash dump, which the
// test prints before its folder is removed.
TEST(Playthrough, AnEngineThatStopsReadingItsInputIsEndedWithEveryThreadsStackAndItsCrashDump)
{
  const PrivateXServer xserver;
  ASSERT_FALSE(xserver.display().empty()) << "Xvfb did not start";
  const TemporaryFolder root;
  const auto userData = root.path() / "userdata";
  fs::create_directories(userData / "data");
  const auto script = root.path() / "input.txt";
  writeTextFile(script, "1000\n");
  const auto reportFile = root.path() / "report.txt";
  const auto result = testsupport::runChild({testsupport::buildPath("QE_STUCK_ENGINE"), {}, userData,
    {{"DISPLAY", xserver.display()}, {"WAYLAND_DISPLAY", std::nullopt},
      {"LD_PRELOAD", testsupport::buildPath("QE_ENGINE_DRIVER").string()}, {"QE_TEST_INPUT_SCRIPT", script.string()},
      {"QE_TEST_REPORT", reportFile.string()}, {"QE_TEST_STALL_LIMIT", "2"}},
    root.path() / "output.txt", std::chrono::seconds{200}});
  const auto report = fs::exists(reportFile) ? readTextFile(reportFile) : std::string{};
  std::set<fs::path> shown;
  const auto dumps = crashDumpsText(userData, shown);
  std::cout << report << dumps;

  ASSERT_FALSE(result.timedOut) << result.output << report;
  // the crash handler's exit code
  EXPECT_TRUE(result.exited && result.exitCode == 3) << result.output << report;
  EXPECT_TRUE(hasLineStartingWith(lines(report), "engine: stalled: no input read for 2 s after read 3, in the step"))
    << report;
  const std::string stacksStart = "engine: the stack of every thread, as gdb shows it:\n";
  const auto start = report.find(stacksStart);
  const auto end = report.find("engine: end of the stacks\n");
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos && start < end) << report;
  const auto stacks = report.substr(start + stacksStart.size(), end - start - stacksStart.size());
  // the stuck thread's stack and the main thread's, which waits for it
  for(const auto* frame : {"rasteriseForever", "waitForTheRasteriser"})
    EXPECT_NE(stacks.find(frame), std::string::npos) << frame << "\n" << stacks;
  EXPECT_NE(stacks.find("Thread 2 "), std::string::npos) << stacks;

  EXPECT_NE(dumps.find("crash report\nReason: abort (SIGABRT)"), std::string::npos) << dumps;
  EXPECT_NE(dumps.find("waitForTheRasteriser"), std::string::npos) << "the main thread's symbolised stack\n" << dumps;
}

// A tmpfs of its own mounted on a folder and filled up: a full disk there. Unmounted with the object. Mounting needs
// the administrator's powers; without them, mounted() is false.
class FullDisk
{
public:
  explicit FullDisk(fs::path folder) : m_folder{std::move(folder)}
  {
    fs::create_directories(m_folder);
    if(::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, "size=256k") != 0)
      return;
    m_mounted = true;
    std::FILE* filler = std::fopen((m_folder / "filler").c_str(), "wb");
    if(filler == nullptr)
      return;
    const std::vector<char> block(4096, 0);
    while(std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0)
    {
    }
    std::fclose(filler);
  }
  ~FullDisk()
  {
    if(m_mounted)
      ::umount2(m_folder.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  [[nodiscard]] bool mounted() const
  {
    return m_mounted;
  }

private:
  fs::path m_folder;
  bool m_mounted = false;
};

// The lines of the launcher's boxes ("dialog details: ") that start with start.
std::vector<std::string> toldLines(const std::vector<std::string>& report, const std::string& start)
{
  std::vector<std::string> found;
  const std::string prefix = "dialog details: ";
  for(const auto& line : report)
    if(line.rfind(prefix + start, 0) == 0)
      found.push_back(line.substr(prefix.size()));
  return found;
}

// Everything under folder, with each entry's size (0 for a folder).
std::map<fs::path, std::uintmax_t> contentsOf(const fs::path& folder)
{
  std::map<fs::path, std::uintmax_t> entries;
  for(const auto& entry : fs::recursive_directory_iterator{folder})
    entries.emplace(entry.path(), entry.is_regular_file() ? entry.file_size() : 0);
  return entries;
}

// The player's user-data folder that keeps no saves, as a player meets it: the whole game from the title through a new
// game, its cutscene and level, a save through the menu and a quick save, each refused and told over the game, to the
// level's end and the title again; and then the launcher tells what was not kept.
TEST(Playthrough, AUserDataFolderThatKeepsNoSavesPlaysTheWholeLevelAndTellsWhatItDidNotKeep)
{
  const PrivateXServer xserver;
  ASSERT_FALSE(xserver.display().empty()) << "Xvfb did not start";

  for(const bool fullDisk : {false, true})
  {
    SCOPED_TRACE(fullDisk ? "a full disk" : "a read-only folder");
    PlayerMachine machine;
    machine.placeGameData();
    std::optional<FullDisk> disk;
    if(fullDisk)
    {
      disk.emplace(machine.userData / "saves");
      if(!disk->mounted())
      {
        std::cout << "no full disk here: mounting needs the administrator's powers\n";
        continue;
      }
    }
    else
    {
      // with a ghost to be recorded, whose folder cannot be made either
      machine.writeConfiguration(true);
      fs::permissions(machine.userData, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    const auto before = contentsOf(machine.userData);

    const auto run = machine.run(
      xserver.display(), playthrough::unkeptSavesScript(), false, PlayerMachine::RunSetup{!fullDisk, !fullDisk});
    fs::permissions(machine.userData, fs::perms::owner_all);
    const auto log = fullDisk ? machine.log() : run.result.output;
    ASSERT_FALSE(run.result.timedOut) << run.result.output << run.reportText << log;
    EXPECT_TRUE(run.result.exited && run.result.exitCode == 0) << run.result.output << run.reportText << log;
    for(const auto* line :
      {"launch: e2e", "engine: mark level at read", "engine: mark menu save refused at read",
        "engine: mark quick save refused at read", "engine: mark finished at read", "engine: mark title again at read"})
      EXPECT_TRUE(hasLineStartingWith(run.report, line)) << line << "\n" << run.reportText << log;
    EXPECT_NE(log.find("Finished the level E2E.PHD: kills 1, pickups 1, secrets 1 of 1"), std::string::npos) << log;

    // the launcher tells the refusal when the run has ended; a folder that cannot be written is told by the save
    // list before a save is tried (a full disk only by the save)
    const auto refusal = fullDisk
                           ? std::string{"No space left on device"}
                           : "The folder " + core::quoted(machine.userData) + " cannot be written: Permission denied";
    if(!fullDisk)
    {
      EXPECT_NE(log.find("The savegame list tells that saves cannot be kept: " + refusal), std::string::npos) << log;
    }
    const auto savesTold = toldLines(run.report, "The game was not saved. ");
    ASSERT_EQ(savesTold.size(), 1u) << run.reportText;
    EXPECT_NE(savesTold.front().find(refusal), std::string::npos) << savesTold.front();
    if(!fullDisk)
    {
      EXPECT_EQ(toldLines(run.report, "No ghost is recorded in this run. "),
        std::vector<std::string>{"No ghost is recorded in this run. " + refusal})
        << run.reportText;
      EXPECT_EQ(contentsOf(machine.userData), before) << "nothing made or changed in the folder";
    }
    else
    {
      EXPECT_FALSE(fs::exists(machine.userData / "saves" / "e2e" / "save_0.yaml"));
      EXPECT_FALSE(fs::exists(machine.userData / "saves" / "e2e" / "quicksave.yaml"));
    }
  }
}

// From the title a new game, quick saved once the level runs, then the window closed.
constexpr const char* NewGameQuickSavedScript = R"(wait Showing the title menu
mark title
61
1 LeftControl
46
1 LeftControl
46
1 LeftControl
wait Playing the level DATA/E2E.PHD
mark level
30
1 F5
wait Saved "
mark quick saved
10
close
)";

// A home folder and a folder that holds the engine data folder named by an older system, with a byte that is no UTF-8
// (Latin-1 "e acute"): the program starts, the launcher shows and imports the game data into the user-data folder
// under the home folder, and the game plays and quick saves there.
TEST(Playthrough, AHomeFolderNamedWithAByteThatIsNoUtf8ImportsPlaysAndSaves)
{
  const PrivateXServer xserver;
  ASSERT_FALSE(xserver.display().empty()) << "Xvfb did not start";
  PlayerMachine machine{"h\xe9", "engine \xe9"};

  const auto run = machine.run(xserver.display(), NewGameQuickSavedScript, true);
  ASSERT_FALSE(run.result.timedOut) << run.result.output << run.reportText << machine.log();
  EXPECT_TRUE(run.result.exited && run.result.exitCode == 0) << run.result.output << run.reportText << machine.log();
  for(const auto* line : {"file dialog: Select Zorvanek 1 Data", "dialog: Game Data has been imported.", "imported",
        "launch: e2e", "engine: mark level at read", "engine: mark quick saved at read"})
    EXPECT_TRUE(hasLineStartingWith(run.report, line)) << line << "\n" << run.reportText << machine.log();
  EXPECT_TRUE(fs::is_regular_file(machine.userData / "data" / "qx1" / "DATA" / playthrough::LevelFileName));
  EXPECT_TRUE(fs::is_regular_file(machine.userData / "saves" / "e2e" / "quicksave.yaml")) << machine.log();
  EXPECT_TRUE(!fs::exists(machine.userData / "crashdumps") || fs::is_empty(machine.userData / "crashdumps"));
  // the launcher's settings are kept in the home folder, and nothing under another name beside it
  EXPECT_NE(readTextFile(machine.home / ".config" / "QueltEngine" / "QueltEngine.conf").find("launcher-gameflow=e2e"),
    std::string::npos);
  EXPECT_FALSE(fs::exists(machine.root.path() / "h\xef\xbf\xbd"));
  const auto log = machine.log();
  EXPECT_EQ(errorLines(log), std::vector<std::string>{}) << log;
}

// A quick save over an earlier one whose sidecar's name holds a folder: refused and told, the earlier quick save left
// byte for byte as it was, and it loads, in the same run and at the level it was made in.
TEST(Playthrough, AQuickSaveThatCannotBeKeptWholeLeavesTheEarlierOneAndSaysSo)
{
  const PrivateXServer xserver;
  ASSERT_FALSE(xserver.display().empty()) << "Xvfb did not start";
  PlayerMachine machine;
  machine.placeGameData();
  const auto quickSave = machine.userData / "saves" / "e2e" / "quicksave.yaml";
  const auto sidecar = machine.userData / "saves" / "e2e" / "quicksave.meta.yaml";

  // the first start: a new game, quick saved once the level runs
  {
    const auto first = machine.run(xserver.display(), NewGameQuickSavedScript, false);
    ASSERT_FALSE(first.result.timedOut) << first.result.output << first.reportText << machine.log();
    EXPECT_TRUE(hasLineStartingWith(first.report, "engine: mark quick saved at read")) << first.reportText;
  }
  ASSERT_TRUE(fs::is_regular_file(quickSave)) << machine.log();
  ASSERT_TRUE(fs::is_regular_file(sidecar)) << machine.log();
  const auto earlier = readTextFile(quickSave);
  fs::remove(sidecar);
  fs::create_directory(sidecar);

  // the second start: the quick save loaded from the title, played on, quick saved again (refused), loaded again
  const auto second = machine.run(xserver.display(), R"(wait Showing the title menu
mark title
61
1 F6
wait Playing the level DATA/E2E.PHD from a savegame
mark loaded
60
1 F5
wait The game was not saved.
mark quick save refused
30
1 F6
wait Playing the level DATA/E2E.PHD from a savegame
mark loaded again
30
close
)",
    false);
  ASSERT_FALSE(second.result.timedOut) << second.result.output << second.reportText << machine.log();
  EXPECT_TRUE(second.result.exited && second.result.exitCode == 0)
    << second.result.output << second.reportText << machine.log();
  for(const auto* line :
    {"engine: mark loaded at read", "engine: mark quick save refused at read", "engine: mark loaded again at read"})
    EXPECT_TRUE(hasLineStartingWith(second.report, line)) << line << "\n" << second.reportText << machine.log();
  EXPECT_EQ(readTextFile(quickSave), earlier) << "the earlier quick save, byte for byte";
  EXPECT_TRUE(fs::is_directory(sidecar)) << "the folder is left as it is";
  EXPECT_EQ(std::distance(fs::directory_iterator{quickSave.parent_path()}, fs::directory_iterator{}), 2)
    << "no leftovers";
  EXPECT_EQ(toldLines(second.report, "The game was not saved. "),
    std::vector<std::string>{"The game was not saved. " + core::quoted(sidecar) +
                             " is a folder; savegames are never written over one, so it is left as it is"})
    << second.reportText;
}
} // namespace
