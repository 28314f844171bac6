// Launch in the launcher runs the engine on the chosen game flow: the program entry with a launcher that
// presses Launch once, the real engine run, a game flow written here with kit level files.
#include "core/filefailure.h"
#include "core/quoted.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/gameflowstandins.h"
#include "engine/script/gameflowdriver.h"
#include "hid/inputhandler.h"
#include "launcher/launcher.h"
#include "program/program.h"
#include "share/portablegame.h"
#include "shared/pendingnotices.h"
#include "shared/scopedenvironment.h"
#include "shared/userdatalock.h"
#include "support/buildpaths.h"
#include "support/asplayer.h"
#include "support/childprocess.h"
#include "support/display.h"
#include "support/levelfile/level.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "support/testworld/levelbuilder.h"
#include "util/filelookup.h"
#include "util/helpers.h"

#include <GLFW/glfw3.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <boost/throw_exception.hpp>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unistd.h>

// last: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* GameflowScript = R"(import qe.engine as e

gameflow = e.Gameflow(
    object_infos={},
    tracks={e.QX1TrackId.MainTheme: e.TrackInfo(paths=["AUDIO/002.OGG", "FMV/INTRO.MKV"], slot=1, looping=True)},
    level_sequence=[],
    title_menu=e.TitleMenu(name="TITLE.PHD", titles={"en_GB": "Title"}),
    title_menu_backdrop="TITLE.PNG", vesk_home=[],
    early_boot=[
        e.PlayAudioSlot(slot=3, track=e.QX1TrackId.MainTheme),
        e.StopAudioSlot(slot=3),
        e.Video(paths=["FMV/MISSING.RPL", "FMV/INTRO.MKV"]),
        e.SplashScreen(path="LOGO.PNG", duration_seconds=1, fade_in_duration_seconds=0, fade_out_duration_seconds=0),
        e.Level(name="LEVEL1.PHD", titles={"en_GB": "Kit"}, allow_save=True, default_weapon=e.WeaponType.None_),
        e.Cutscene(name="CUT1.PHD", track=e.QX1TrackId.MainTheme, camera_rot=90),
    ],
    cheats={}, asset_root="game")
)";

// A room with a floor, the font sprites every world needs and the models of the ring's compass and passport.
void writeKitLevel(const fs::path& path)
{
  testsupport::testworld::LevelBuilder builder;
  std::ignore = builder.addRoom(0, 0, 3, 3);
  std::ignore = builder.addSimpleModel(72, 3);
  std::ignore = builder.addSimpleModel(81, 5);
  const auto bytes = testsupport::levelfile::writeQx1(builder.build(testsupport::levelfile::Generation::Qx1));
  testsupport::writeTextFile(path, std::string{bytes.begin(), bytes.end()});
}

// The process that made the window, as GLFW records it in _NET_WM_PID.
std::optional<unsigned long> windowPid(Display* display, Window window)
{
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if(XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
       &format, &count, &remaining, &data)
       != Success
     || data == nullptr)
    return std::nullopt;
  std::optional<unsigned long> pid;
  if(type == XA_CARDINAL && format == 32 && count == 1)
    pid = *reinterpret_cast<const unsigned long*>(data);
  XFree(data);
  return pid;
}

// This process's engine window, found by its title on the X server. Tests running in parallel share the server, and
// every engine window has the same title, so the window must be this process's own.
std::optional<Window> findEngineWindow(Display* display, Window parent)
{
  char* name = nullptr;
  if(XFetchName(display, parent, &name) != 0 && name != nullptr)
  {
    const bool found = std::string_view{name} == "QueltEngine";
    XFree(name);
    if(found && windowPid(display, parent) == static_cast<unsigned long>(::getpid()))
      return parent;
  }
  Window root = 0;
  Window ignored = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if(XQueryTree(display, parent, &root, &ignored, &children, &count) == 0)
    return std::nullopt;
  std::optional<Window> result;
  for(unsigned int i = 0; i < count && !result.has_value(); ++i)
    result = findEngineWindow(display, children[i]);
  if(children != nullptr)
    XFree(children);
  return result;
}

// What a player does at the window from outside: focus it, close it as a window manager would.
class WindowUser final
{
public:
  WindowUser() : m_display{XOpenDisplay(nullptr)}
  {
    // a window that went away meanwhile is no failure of the test's own
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~WindowUser()
  {
    if(m_display != nullptr)
      XCloseDisplay(m_display);
  }
  WindowUser(const WindowUser&) = delete;
  WindowUser& operator=(const WindowUser&) = delete;

  void focus(Window window)
  {
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XFlush(m_display);
  }

  void close(Window window)
  {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
  }

  [[nodiscard]] std::optional<Window> findWindow()
  {
    return findEngineWindow(m_display, DefaultRootWindow(m_display));
  }

private:
  Display* m_display;
};

// The portable layout: game data and engine data under the working directory, with the game flow's script, the
// kit levels TITLE.PHD, LEVEL1.PHD and CUT1.PHD, a video and two pictures.
struct KitInstall
{
  explicit KitInstall(const std::string& script)
  {
    fs::create_directories(engineData / "gameflows" / "test");
    for(const auto& entry : fs::directory_iterator{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")})
      if(entry.path().filename() != "gameflows")
        fs::create_symlink(entry.path(), engineData / entry.path().filename());
    testsupport::writeTextFile(engineData / "gameflows" / "test" / "__init__.py", script);
    fs::create_directories(assets / "fmv");
    fs::copy_file(testsupport::buildPath("QE_VIDEO_FIXTURE_DIR") / "tiny.mkv", assets / "fmv" / "intro.mkv");
    fs::copy_file(engineData / "splash.png", assets / "logo.png");
    fs::copy_file(engineData / "splash.png", assets / "TITLE.PNG");
    for(const auto* level : {"TITLE.PHD", "LEVEL1.PHD", "CUT1.PHD"})
      writeKitLevel(assets / level);
  }

  const testsupport::TemporaryFolder root;
  const fs::path engineData = root.path() / "share" / "queltengine";
  const fs::path assets = root.path() / "data" / "game";
  const testsupport::ScopedWorkingDirectory cwd{root.path()};
  // the runs are not about the picture: small shadow maps, which software GL draws far faster
  const testsupport::ScopedEnvironmentVariable shadowMaps{"QE_SHADOW_MAP_RESOLUTION_LIMIT", "128"};
};

void tapMenuKey()
{
  hid::keyCallback(nullptr, GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
  std::this_thread::sleep_for(200ms);
  hid::keyCallback(nullptr, GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);
}


using testsupport::skipWithoutDisplay;
} // namespace

TEST(RunGameTest, LaunchPlaysTheGameflowsItemsInOrderUntilTheWindowCloses)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const KitInstall install{GameflowScript};
  const auto& root = install.root;
  const auto logFile = root.path() / "queltengine.0.log";
  const auto logHas = [&logFile](const char* text)
  {
    return fs::is_regular_file(logFile) && testsupport::readTextFile(logFile).find(text) != std::string::npos;
  };

  // the player: once the level plays, opens the ring with the menu key, then closes the window
  std::atomic_bool running{true};
  std::thread player{[&]()
    {
      WindowUser user;
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while(running && !logHas("Playing the level") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
      std::this_thread::sleep_for(500ms);
      auto window = user.findWindow();
      while(running && !window.has_value() && std::chrono::steady_clock::now() < deadline)
      {
        std::this_thread::sleep_for(50ms);
        window = user.findWindow();
      }
      if(!window.has_value())
        return;
      user.focus(*window);
      std::this_thread::sleep_for(300ms);
      tapMenuKey();
      std::this_thread::sleep_for(1s);
      user.close(*window);
    }};

  int launches = 0;
  const ProgramSeams seams{
    [&launches](int, char**, const std::function<void()>& userDataDirReady,
      const std::optional<launcher::LaunchFailure>& lastFailure) -> std::optional<launcher::LaunchRequest>
    {
      EXPECT_FALSE(lastFailure.has_value()) << lastFailure->reason;
      userDataDirReady();
      if(launches++ > 0)
        return std::nullopt;
      return launcher::LaunchRequest{false, "test", "en_GB.UTF-8"};
    },
    &engine::script::runGame,
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(runProgram(1, argv, seams), 0);
  running = false;
  player.join();
  EXPECT_EQ(launches, 2) << "the launcher shows again after the run";

  const auto log = testsupport::readTextFile(logFile);
  EXPECT_NE(log.find("Locale override is en_GB.UTF-8"), std::string::npos) << log;
  EXPECT_NE(log.find("intro.mkv"), std::string::npos) << "the existing alternative played";
  EXPECT_EQ(log.find("ended with an error"), std::string::npos) << log;
  const auto splash = log.find("Showing the splash screen");
  const auto level = log.find("Playing the level LEVEL1.PHD");
  const auto cutscene = log.find("Playing the cutscene CUT1.PHD");
  ASSERT_NE(splash, std::string::npos) << log;
  ASSERT_NE(level, std::string::npos) << log;
  ASSERT_NE(cutscene, std::string::npos) << log;
  EXPECT_LT(splash, level);
  EXPECT_LT(level, cutscene);
  EXPECT_EQ(log.find("Showing the title menu"), std::string::npos) << "the closed window ends the run";
  EXPECT_NE(testsupport::readTextFile(root.path() / "config.yaml").find("config:"), std::string::npos);
}

namespace
{
// A game flow whose first item is the level of that file.
std::string firstLevelScript(const std::string& levelFile)
{
  return testsupport::portableGameflowScript(
    R"(e.Level(name=")" + levelFile +
    R"(", titles={"en_GB": "Kit"}, allow_save=True, default_weapon=e.WeaponType.None_))");
}

// What the launcher's failure box shows for the failure: its text and details, read by a Qt application on the
// offscreen platform, the box answered with OK.
QString showInLauncher(const launcher::LaunchFailure& failure)
{
  const testsupport::ScopedEnvironmentVariable platform{"QT_QPA_PLATFORM", "offscreen"};
  int argc = 1;
  char name[] = "launcher";
  char* argv[] = {name, nullptr};
  QApplication application{argc, argv};
  QString shown;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout,
    [&shown]()
    {
      if(auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box != nullptr)
      {
        shown = box->text() + "\n" + box->informativeText();
        box->accept();
      }
    });
  timer.start(20);
  launcher::showLaunchFailure(nullptr, failure);
  return shown;
}

// Launches the game flow once from the launcher and returns what the launcher's failure box then shows (empty
// without a failure).
std::string launchAndShowFailure(const std::string& gameflowId)
{
  int launches = 0;
  QString shown;
  const ProgramSeams seams{
    [&](int, char**, const std::function<void()>& userDataDirReady,
      const std::optional<launcher::LaunchFailure>& lastFailure) -> std::optional<launcher::LaunchRequest>
    {
      userDataDirReady();
      if(launches++ == 0)
        return launcher::LaunchRequest{false, gameflowId, "en_GB.UTF-8"};
      if(lastFailure.has_value())
        shown = showInLauncher(*lastFailure);
      return std::nullopt;
    },
    &engine::script::runGame,
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(runProgram(1, argv, seams), 0);
  EXPECT_EQ(launches, 2) << "the launcher shows again";
  return shown.toStdString();
}
} // namespace

TEST(RunGameTest, ALevelThatCannotBePlayedIsToldInTheLauncher)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // its level has the player's item but not the player's model
  const KitInstall install{firstLevelScript("NOVESK.PHD")};
  testsupport::testworld::LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 3, 3);
  std::ignore = builder.addSimpleModel(72, 3);
  std::ignore = builder.addItem(0, room, 1, 1);
  const auto bytes = testsupport::levelfile::writeQx1(builder.build(testsupport::levelfile::Generation::Qx1));
  testsupport::writeTextFile(install.assets / "NOVESK.PHD", std::string{bytes.begin(), bytes.end()});

  const auto text = launchAndShowFailure("test");
  EXPECT_NE(text.find("The game stopped"), std::string::npos) << text;
  EXPECT_NE(
    text.find("NOVESK.PHD\" cannot be played: the level has no model for the player character"), std::string::npos)
    << text;
  EXPECT_EQ(text.find("item 0"), std::string::npos) << "no internal numbers: " << text;
  EXPECT_EQ(text.find("type 0"), std::string::npos) << "no internal numbers: " << text;
  EXPECT_NE(text.find(install.root.path().string()), std::string::npos) << "where the log is: " << text;
  const auto log = testsupport::readTextFile(install.root.path() / "queltengine.0.log");
  EXPECT_NE(log.find("The game stopped: "), std::string::npos) << log;
}

// Not run by itself: the child process of RunGameTest.AGraphicsDriverLackingAFeatureIsToldInTheLauncher. It presses
// Launch once on the driver its environment chooses and prints its folder, what the launcher then shows and the crash
// dumps.
TEST(RunGameChild, DISABLED_LaunchesOnce)
{
  const KitInstall install{GameflowScript};
  std::cout << "install: " << install.root.path().string() << std::endl;
  const auto text = launchAndShowFailure("test");
  std::cout << "launcher shows: " << text << std::endl;
  std::size_t dumps = 0;
  if(fs::is_directory(install.root.path() / "crashdumps"))
    dumps = static_cast<std::size_t>(std::distance(fs::directory_iterator{install.root.path() / "crashdumps"}, {}));
  std::cout << "crash dumps: " << dumps << std::endl;
}

namespace
{
// Runs RunGameChild.DISABLED_LaunchesOnce in a process of its own with the environment changed, and checks that it
// ends as after any launcher pass the player closes, with nothing to report as a crash; its output.
std::string launchOnceInChild(const std::map<std::string, std::optional<std::string>>& environment)
{
  const testsupport::TemporaryFolder folder;
  // an exception out of the program reaches std::terminate as in the program itself
  const auto result = testsupport::runChild({"/proc/self/exe",
    {"--gtest_filter=RunGameChild.DISABLED_LaunchesOnce", "--gtest_also_run_disabled_tests",
      "--gtest_catch_exceptions=0"},
    {}, environment, folder.path() / "output.txt", std::chrono::seconds{120}});
  EXPECT_FALSE(result.timedOut);
  EXPECT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("crash dumps: 0\n"), std::string::npos) << result.output;
  if(const auto start = result.output.find("install: "); start != std::string::npos)
  {
    const fs::path install = result.output.substr(start + 9, result.output.find('\n', start) - start - 9);
    EXPECT_FALSE(fs::exists(install / "crashdumps") && !fs::is_empty(install / "crashdumps")) << result.output;
    // a child that did not end normally leaves its temporary folder
    std::error_code ignored;
    if(install.parent_path() == fs::temp_directory_path() &&
       install.filename().string().starts_with("queltengine-test-"))
      fs::remove_all(install, ignored);
  }
  return result.output;
}
} // namespace

TEST(RunGameTest, AGraphicsDriverLackingAFeatureIsToldInTheLauncher)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // Mesa's software rasteriser without zink: no bindless textures
  const auto output = launchOnceInChild({{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GALLIUM_DRIVER", "llvmpipe"}});
  for(const char* words :
    {"launcher shows: The game cannot start: the graphics driver lacks a feature the game needs.\n"
     "The graphics driver \"llvmpipe",
      "lacks GL_ARB_bindless_texture (bindless textures), which the game's renderer needs.",
      "LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink", "bookworm-backports", "The log files (queltengine.*.log) are in "})
    EXPECT_NE(output.find(words), std::string::npos) << words << " in " << output;
  EXPECT_EQ(output.find("The game stopped because of its data"), std::string::npos) << output;
}

TEST(RunGameTest, AMachineWithoutASoundDeviceIsToldInTheLauncher)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // OpenAL Soft's wave backend with no file to write to opens no device, as a machine without a sound card; a home
  // folder of its own has no alsoft config file that could name one
  const testsupport::TemporaryFolder home;
  const auto output = launchOnceInChild({{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", std::nullopt},
    {"HOME", home.path().string()}, {"XDG_CONFIG_HOME", std::nullopt}});
  for(const char* words : {"launcher shows: The game cannot start: no sound device could be opened.\n"
                           "No sound device could be opened: OpenAL Soft found none to play through (Failed to "
                           "create OpenAL context.)\n\n",
        "Connect or switch on a sound device", "ALSOFT_DRIVERS=null", "scripts/run.sh",
        "The log files (queltengine.*.log) are in "})
    EXPECT_NE(output.find(words), std::string::npos) << words << " in " << output;
  EXPECT_EQ(output.find("The game stopped because of its data"), std::string::npos) << output;
  EXPECT_EQ(output.find("The game could not start."), std::string::npos) << output;
}

namespace
{
// An engine run as a launch makes it, on the engine data folder root / "engine" and the user-data folder root /
// "user", with a script stand-in, and drive in place of the game flow.
std::optional<launcher::LaunchFailure> runEngineIn(
  const fs::path& root, const std::function<void(engine::Engine&)>& drive)
{
  return engine::script::runEngine(root / "user", root / "engine", "en_GB.UTF-8", "test", false,
    [](const fs::path&)
    {
      return std::make_unique<enginetest::FixedScript>(std::vector<fs::path>{});
    },
    drive);
}

// The folders of such a run: the shipped engine data and a user-data folder of its own.
struct EngineLaunch
{
  EngineLaunch()
  {
    std::filesystem::create_directories(engineData);
    std::filesystem::create_directories(userData);
    for(const auto& entry : fs::directory_iterator{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")})
      fs::create_symlink(entry.path(), engineData / entry.path().filename());
  }

  [[nodiscard]] std::optional<launcher::LaunchFailure> run(const std::function<void(engine::Engine&)>& drive) const
  {
    return runEngineIn(root.path(), drive);
  }

  const testsupport::TemporaryFolder root;
  const fs::path engineData = root.path() / "engine";
  const fs::path userData = root.path() / "user";
  const fs::path configFile = userData / "config.yaml";
};
} // namespace

TEST(RunEngineTest, AFailedContractPassesOnAndLeavesTheConfigurationFileAsItWas)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const EngineLaunch launch;
  const std::string stored = "config:\n  restoreHealth: 0\n";
  // what the run changes before it ends: a setting the player would keep after a normal end
  const auto changeThen = [](auto end)
  {
    return [end](engine::Engine& engine)
    {
      engine.getEngineConfig().buttBubbles = true;
      end();
    };
  };

  testsupport::writeTextFile(launch.configFile, stored);
  EXPECT_THROW(std::ignore = launch.run(changeThen([]() { gsl_FailFast(); })), gsl_lite::fail_fast);
  EXPECT_EQ(testsupport::readTextFile(launch.configFile), stored) << "the faulty run's changes are not kept";

  // a data error ends the run for the launcher to show, and the configuration is written as after any run
  const auto failure = launch.run(changeThen([]() { BOOST_THROW_EXCEPTION(std::runtime_error{"a level cannot be played"}); }));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->reason, "a level cannot be played");
  EXPECT_EQ(failure->kind, launcher::LaunchFailure::Kind::GameStopped);
  engine::EngineConfig written;
  EXPECT_TRUE(engine::loadEngineConfig(launch.configFile, written).faults.empty());
  EXPECT_TRUE(written.buttBubbles);
  EXPECT_FALSE(written.restoreHealth);
}

TEST(RunEngineTest, AFailureBeforeTheGameStartsIsToldAsOneThatNeverStarted)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  using StartScript = std::function<std::unique_ptr<engine::GameflowScript>(const fs::path&)>;
  const std::pair<StartScript, std::string> cases[] = {
    {[](const fs::path&) -> std::unique_ptr<engine::GameflowScript>
      { BOOST_THROW_EXCEPTION(std::runtime_error{"The game flow \"Test\" cannot start: no level files"}); },
      "The game flow \"Test\" cannot start: no level files"},
    {[](const fs::path&)
      { return std::make_unique<enginetest::FixedScript>(std::vector<fs::path>{"DATA/LEVEL1.PHD"}); },
      "Missing required game file(s)"},
  };
  for(const auto& [startScript, reason] : cases)
  {
    SCOPED_TRACE(reason);
    const EngineLaunch launch;
    bool driven = false;
    const auto failure = engine::script::runEngine(launch.userData, launch.engineData, "en_GB.UTF-8", "test", false,
      startScript, [&driven](engine::Engine&) { driven = true; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, launcher::LaunchFailure::Kind::GameNotStarted);
    EXPECT_EQ(failure->reason, reason);
    EXPECT_FALSE(driven);
  }
}

TEST(RunEngineTest, ADamagedConfigurationIsToldAndTheRunGoesOnWithWhatReadsAndAUsableFile)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  struct Case
  {
    std::string text;
    std::string fault; // after the quoted file name
    bool restoreHealth; // as used by the run
  };
  // the file cut after the record's key, a volume the listener cannot take
  const Case cases[] = {
    {"config:", ", key config: expected a map, but got a scalar; the default is used", true},
    {"config:\n  restoreHealth: 0\n  audioSettings: {globalVolume: -1}\n",
      ", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1; the default is used", false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    const EngineLaunch launch;
    testsupport::writeTextFile(launch.configFile, c.text);
    std::optional<engine::EngineConfig> used;
    std::optional<engine::EngineConfig> onDisk;
    const testsupport::LogCapture log;
    const auto told = launch.run(
      [&](engine::Engine& engine)
      {
        used = engine.getEngineConfig();
        // while the run goes on, the player's file is in place and reads whole
        engine::EngineConfig read;
        if(engine::loadEngineConfig(launch.configFile, read).faults.empty())
          onDisk = read;
      });

    // the launcher shows again as after any run, and tells the player what was not used
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->kind, launcher::LaunchFailure::Kind::SettingsNotUsed);
    const auto backup = fs::path{launch.configFile} += ".bak";
    EXPECT_EQ(told->reason, core::quoted(launch.configFile) + c.fault + "\nThe file as it was is kept as " +
                              core::quoted(backup));
    EXPECT_TRUE(log.contains(core::quoted(launch.configFile) + c.fault));
    EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty());
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->restoreHealth, c.restoreHealth) << "the settings that read are kept";
    EXPECT_EQ(used->audioSettings, engine::AudioSettings{});
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(onDisk->restoreHealth, c.restoreHealth);

    EXPECT_EQ(testsupport::readTextFile(backup), c.text) << "the damaged file is kept";
    engine::EngineConfig written;
    EXPECT_TRUE(engine::loadEngineConfig(launch.configFile, written).faults.empty()) << "the next run can use it";
    EXPECT_EQ(written.restoreHealth, c.restoreHealth);
  }
}

TEST(RunEngineTest, ATextureCacheThatCannotBeKeptIsToldOnceWhenTheRunEnds)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const EngineLaunch launch;
  std::vector<std::string> keptDuringTheRun;
  const auto told = launch.run(
    [&launch, &keptDuringTheRun](engine::Engine& engine)
    {
      // two levels whose caches cannot be kept
      const auto setup = engine.getWorldGeometrySetup();
      ASSERT_NE(setup.textureCacheUnkept, nullptr);
      setup.textureCacheUnkept("Permission denied (\"/user/texturecache/test/base/A.PHD\")");
      engine.getWorldGeometrySetup().textureCacheUnkept("Permission denied (\"/user/texturecache/test/base/B.PHD\")");
      // what a run killed now would leave for the next start to tell
      keptDuringTheRun = shared::readPendingNotices(launch.userData);
    });

  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(told->kind, launcher::LaunchFailure::Kind::SettingsNotUsed);
  EXPECT_EQ(told->reason, "The texture cache cannot be kept: Permission denied "
                          "(\"/user/texturecache/test/base/A.PHD\"); the levels are played all the same, each building "
                          "its textures anew");
  EXPECT_EQ(keptDuringTheRun, std::vector<std::string>{told->reason});
}

// A start of the program on the user-data folder (the portable layout) whose launcher is closed at once: what its
// launcher was given to tell.
std::optional<launcher::LaunchFailure> startProgramIn(const fs::path& userData)
{
  fs::create_directories(userData / "data");
  const testsupport::ScopedWorkingDirectory cwd{userData};
  std::optional<launcher::LaunchFailure> told;
  const ProgramSeams seams{
    [&told](int, char**, const std::function<void()>&,
      const std::optional<launcher::LaunchFailure>& lastFailure) -> std::optional<launcher::LaunchRequest>
    {
      told = lastFailure;
      return std::nullopt;
    },
    [](const std::string&, const std::string&, bool) -> std::optional<launcher::LaunchFailure>
    {
      ADD_FAILURE() << "no run";
      return std::nullopt;
    },
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(runProgram(1, argv, seams), 0);
  return told;
}

// Not run by itself: the child process of RunEngineTest.ARunEndingEarlyLeavesThePlayersConfigurationInPlace. It runs
// the engine in the folders under QE_TEST_RUN_ROOT and ends the run there as QE_TEST_RUN_ENDING names: "kill" (the
// process is killed), "crash" (it aborts) or "none" (the run is left to itself: it ends when the engine cannot start).
TEST(RunEngineChild, DISABLED_RunsAndEnds)
{
  const char* root = std::getenv("QE_TEST_RUN_ROOT");
  const char* ending = std::getenv("QE_TEST_RUN_ENDING");
  ASSERT_TRUE(root != nullptr && ending != nullptr);
  const auto failure = runEngineIn(root,
    [ending = std::string{ending}](engine::Engine&)
    {
      if(ending == "kill")
        ::kill(::getpid(), SIGKILL);
      if(ending == "crash")
        std::abort();
    });
  std::cout << "run ended: " << (failure.has_value() ? failure->reason : "") << std::endl;
}

TEST(RunEngineTest, ARunEndingEarlyLeavesThePlayersConfigurationInPlace)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  struct Case
  {
    const char* ending;
    bool display;
    int signal; // 0: the child exits
  };
  // killed or crashed while it plays, or no window can open after the file was read
  const Case cases[] = {{"kill", true, SIGKILL}, {"crash", true, SIGABRT}, {"none", false, 0}};
  const std::string damaged =
    "config:\n  restoreHealth: 0\n  audioSettings: {globalVolume: -1, musicVolume: 0.5}\n  buttBubbles: true\n";
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.ending);
    const EngineLaunch launch;
    testsupport::writeTextFile(launch.configFile, damaged);
    std::map<std::string, std::optional<std::string>> environment{
      {"QE_TEST_RUN_ROOT", launch.root.path().string()}, {"QE_TEST_RUN_ENDING", c.ending}};
    if(!c.display)
      environment.emplace("DISPLAY", std::nullopt);
    const auto result = testsupport::runChild({"/proc/self/exe",
      {"--gtest_filter=RunEngineChild.DISABLED_RunsAndEnds", "--gtest_also_run_disabled_tests"}, {}, environment,
      launch.root.path() / "output.txt", std::chrono::seconds{120}});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, c.signal) << result.output;
    if(c.signal == 0)
    {
      EXPECT_EQ(result.exitCode, 0) << result.output;
      EXPECT_NE(result.output.find("run ended: "), std::string::npos) << result.output;
      EXPECT_EQ(result.output.find("run ended: \n"), std::string::npos) << "the engine started: " << result.output;
    }

    // the next start finds the player's file with every value that read, and reads it whole
    engine::EngineConfig read;
    EXPECT_TRUE(engine::loadEngineConfig(launch.configFile, read).faults.empty());
    EXPECT_FALSE(read.restoreHealth);
    EXPECT_TRUE(read.buttBubbles);
    EXPECT_EQ(read.audioSettings.musicVolume, 0.5f);
    EXPECT_EQ(read.audioSettings.globalVolume, engine::AudioSettings{}.globalVolume);
    EXPECT_EQ(testsupport::readTextFile(launch.userData / "config.yaml.bak"), damaged) << "the file as it was";

    // and tells the player, once, what the run found and could not tell
    const auto next = startProgramIn(launch.userData);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->kind, launcher::LaunchFailure::Kind::UntoldNotices);
    EXPECT_EQ(next->reason, core::quoted(launch.configFile) +
                              ", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1; the default is "
                              "used\nThe file as it was is kept as " +
                              core::quoted(launch.userData / "config.yaml.bak"));
    EXPECT_FALSE(startProgramIn(launch.userData).has_value()) << "told once";
  }
}

TEST(RunEngineTest, ASecondCopyOnTheSameFolderLeavesTheSettingsFilesAsTheyAre)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const EngineLaunch launch;
  const std::string damaged = "config:\n  restoreHealth: 0\n  audioSettings: {globalVolume: -1}\n";
  testsupport::writeTextFile(launch.configFile, damaged);
  // the first copy holds the folder; the second finds it held
  const shared::UserDataLock first{launch.userData};
  ASSERT_EQ(first.state(), shared::UserDataLock::State::Held);
  {
    const shared::UserDataLock second{launch.userData};
    ASSERT_EQ(second.state(), shared::UserDataLock::State::HeldByAnother);
    std::optional<bool> restoreHealth;
    const auto told = launch.run(
      [&](engine::Engine& engine)
      {
        restoreHealth = engine.getEngineConfig().restoreHealth;
        engine.getEngineConfig().buttBubbles = true;
      });
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->reason, core::quoted(launch.configFile) +
                              ", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1; the default is "
                              "used");
    EXPECT_EQ(restoreHealth, false) << "the settings that read are used";
  }
  EXPECT_EQ(testsupport::readTextFile(launch.configFile), damaged) << "neither mended nor written";
  std::vector<std::string> names;
  for(const auto& entry : fs::directory_iterator{launch.userData})
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.yaml", "queltengine.lock"})) << "no backup, no notices kept";

  // once the second copy is gone, a run mends as ever
  ASSERT_TRUE(launch.run([](engine::Engine&) {}).has_value());
  EXPECT_EQ(testsupport::readTextFile(fs::path{launch.configFile} += ".bak"), damaged);
}

TEST(RunEngineTest, AConfigurationThatCannotBeKeptIsTold)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  struct Case
  {
    const char* name;
    std::function<void(const fs::path& configFile)> before; // before the run
    std::function<void(const fs::path& configFile)> during; // while it plays
    std::function<std::string(const fs::path& configFile)> told;
  };
  const Case cases[] = {
    {"a folder in its place", [](const fs::path& file) { fs::create_directories(file); }, [](const fs::path&) {},
      [](const fs::path& file)
      {
        return core::quoted(file) +
               " is a folder; the default settings are used, and no settings can be kept until it is moved away";
      }},
    // a link put in its place, into a folder that is not there (a drive not mounted)
    {"a write that fails", [](const fs::path&) {},
      [](const fs::path& file) { fs::create_symlink("missing/config.yaml", file); },
      [](const fs::path& file)
      {
        return "Could not write the configuration: Cannot write " +
               core::quoted(file.parent_path() / "missing" / "config.yaml") +
               ": No such file or directory; the settings changed in this run are not kept";
      }},
    // a folder put in its place while it plays: the file is named once
    {"a folder put in its place", [](const fs::path&) {}, [](const fs::path& file) { fs::create_directories(file); },
      [](const fs::path& file)
      {
        return "Could not write the configuration: Cannot replace " + core::quoted(file) +
               ": Is a directory; the settings changed in this run are not kept";
      }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const EngineLaunch launch;
    c.before(launch.configFile);
    const auto told = launch.run(
      [&](engine::Engine& engine)
      {
        engine.getEngineConfig().buttBubbles = true;
        c.during(launch.configFile);
      });
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->kind, launcher::LaunchFailure::Kind::SettingsNotUsed);
    EXPECT_EQ(told->reason, c.told(launch.configFile));
    EXPECT_FALSE(fs::is_regular_file(launch.configFile));
  }
}

TEST(RunEngineTest, AFileOrFolderTheFileSystemRefusesEndsTheRunToldByWhatTheProgramWasDoing)
{
  const auto root = testsupport::freshTempDir("rungame-file-system");
  // a file the program reads that is a link to itself, which no one can read, the administrator neither
  const auto loop = root / "LOOP.PNG";
  std::filesystem::create_symlink(loop.filename(), loop);
  const auto readOnly = root / "read-only";
  std::filesystem::create_directories(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  using Kind = launcher::LaunchFailure::Kind;
  struct Case
  {
    const char* name;
    std::function<void()> run;
    Kind kind;
    std::string reason;
  };
  const Case cases[] = {
    {"a folder that cannot be made", [&readOnly] { core::makeFolders(readOnly / "saves" / "qx1"); }, Kind::FileSystem,
      "The folder " + core::quoted(readOnly) + " cannot be written: Permission denied"},
    {"a file that cannot be read", [&loop] { std::ignore = util::ensureFileExists(loop); }, Kind::FileNotRead,
      core::quoted(loop) + " cannot be read: Too many levels of symbolic links"},
    {"a folder whose entries cannot be read", [&loop] { std::ignore = util::findFileIgnoringCase(loop, "x.png"); },
      Kind::FileNotRead, core::quoted(loop / "x.png") + " cannot be read: Too many levels of symbolic links"},
    {"a file where it is not known", [&loop] { std::ignore = std::filesystem::file_size(loop); }, Kind::FileNotUsed,
      core::quoted(loop) + " cannot be used: Too many levels of symbolic links"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::optional<launcher::LaunchFailure> failure;
    {
      const testsupport::AsPlayer asPlayer;
      failure = engine::script::catchDataErrors("/logs", c.run);
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, c.kind);
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(failure->logFolder, "/logs");
  }
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST(RunEngineTest, TheLauncherShowsAnyReasonBounded)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // a 50 MB value quoted in a reason
  const std::string huge(50 * 1024 * 1024, 'v');
  using Kind = launcher::LaunchFailure::Kind;
  const std::pair<Kind, QString> headings[] = {
    {Kind::GameStopped, "The game stopped because of its data or configuration."},
    {Kind::GameNotStarted, "The game could not start."},
    {Kind::SettingsNotUsed, "The game went on without some settings or files it could not read, use or keep."},
    {Kind::NoLogFile, "The log file cannot be written; the program goes on and logs to the terminal only."},
    {Kind::GraphicsDriver, "The game cannot start: the graphics driver lacks a feature the game needs."},
    {Kind::UntoldNotices, "The last run ended before it could tell you the following."},
    {Kind::SoundDevice, "The game cannot start: no sound device could be opened."},
    {Kind::FolderNotLocked, "The user-data folder cannot be locked, so another copy of QueltEngine may be using it."},
    {Kind::FileSystem, "The game stopped: a file or folder it keeps could not be written."},
    {Kind::FileNotRead, "The game stopped: a file or folder it reads could not be read."},
    {Kind::FileNotUsed, "The game stopped: a file or folder it needs could not be used."},
  };
  for(const auto& [kind, heading] : headings)
  {
    const auto shown = showInLauncher(launcher::LaunchFailure{"key config.x: " + huge, "/logs", kind});
    EXPECT_TRUE(shown.startsWith(heading + "\nkey config.x: vvv")) << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("... (52428814 bytes)")));
    EXPECT_LT(shown.size(), 9000);
  }
}

TEST(RunGameTest, ALevelFileCutShortIsToldWithItsNameInTheLauncher)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const KitInstall install{firstLevelScript("CUT.PHD")};
  // the kit level cut in the middle, as a copy that stopped halfway would leave it
  writeKitLevel(install.assets / "CUT.PHD");
  const auto whole = testsupport::readTextFile(install.assets / "CUT.PHD");
  testsupport::writeTextFile(install.assets / "CUT.PHD", whole.substr(0, whole.size() / 2));

  const auto text = launchAndShowFailure("test");
  EXPECT_NE(text.find("The game stopped"), std::string::npos) << text;
  EXPECT_NE(
    text.find("CUT.PHD\" cannot be played: it is damaged or cut short (EOF unexpectedly reached)"), std::string::npos)
    << text;
}

TEST(RunGameTest, ALevelFileThatCannotBeReadIsToldAsReadWithItsNameInTheLauncher)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // a link to itself, which no one can read, the administrator neither
  const KitInstall install{firstLevelScript("LOOP.PHD")};
  fs::create_symlink("LOOP.PHD", install.assets / "LOOP.PHD");

  const auto text = launchAndShowFailure("test");
  EXPECT_EQ(text,
    "The game stopped: a file or folder it reads could not be read.\n" + core::quoted(install.assets / "LOOP.PHD") +
      " cannot be read: Too many levels of symbolic links\n\nThe log files (queltengine.*.log) are in " +
      install.root.path().string());
}

TEST(RunGameTest, ABuiltInGameflowBeforeAnyImportTellsToImportTheGameData)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  // the shipped "qx1" game flow beside the test's, and no imported data of it
  const KitInstall install{GameflowScript};
  const fs::path shipped = testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "gameflows";
  fs::create_directory_symlink(shipped / "qx1", install.engineData / "gameflows" / "qx1");
  fs::create_symlink(shipped / "folderscan.py", install.engineData / "gameflows" / "folderscan.py");

  // the game never started, and the game flow is named as the launcher lists it
  const auto text = launchAndShowFailure("qx1");
  const auto told =
    "The game could not start.\nThe game flow \"Zorvanek\" cannot start: No level files \"*.PHD\" found in " +
    core::quoted(install.root.path() / "data" / "qx1") + "; import the game data in the launcher first";
  EXPECT_EQ(text.rfind(told, 0), 0u) << text;
  EXPECT_EQ(text.find("Failed to load"), std::string::npos) << text;
  EXPECT_EQ(text.find("stopped"), std::string::npos) << text;
}
