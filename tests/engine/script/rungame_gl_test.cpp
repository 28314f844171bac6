// Launch in the launcher runs the engine on the chosen game flow: the program entry with a launcher that
// presses Launch once, the real engine run, a game flow written here.
#include "engine/script/gameflowdriver.h"
#include "program/program.h"
#include "shared/scopedenvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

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
    ],
    cheats={}, asset_root="game")
)";
} // namespace

TEST(RunGameTest, LaunchPlaysTheGameflowUntilItCannotGoOnAndEndsCleanly)
{
  if(std::getenv("DISPLAY") == nullptr)
  {
    if(std::getenv("CI") != nullptr)
      FAIL() << "no display";
    GTEST_SKIP() << "no display";
  }

  // the portable layout: game data and engine data under the working directory
  const testsupport::TemporaryFolder root;
  const auto engineData = root.path() / "share" / "queltengine";
  fs::create_directories(engineData / "gameflows" / "test");
  for(const auto& entry : fs::directory_iterator{QE_ENGINE_DATA_BUILD_DIR})
    if(entry.path().filename() != "gameflows")
      fs::create_symlink(entry.path(), engineData / entry.path().filename());
  testsupport::writeTextFile(engineData / "gameflows" / "test" / "__init__.py", GameflowScript);
  const auto assets = root.path() / "data" / "game";
  fs::create_directories(assets / "fmv");
  fs::copy_file(QE_VIDEO_FIXTURE_DIR "/tiny.mkv", assets / "fmv" / "intro.mkv");
  fs::copy_file(engineData / "splash.png", assets / "logo.png");
  fs::copy_file(engineData / "splash.png", assets / "TITLE.PNG");
  testsupport::writeTextFile(assets / "TITLE.PHD", "");
  const testsupport::ScopedWorkingDirectory cwd{root.path()};

  int launches = 0;
  const ProgramSeams seams{
    [&launches](int, char**, const std::function<void()>& userDataDirReady) -> std::optional<launcher::LaunchRequest>
    {
      userDataDirReady();
      if(launches++ > 0)
        return std::nullopt;
      return launcher::LaunchRequest{false, "test", "en_GB.UTF-8"};
    },
    &engine::script::runGame,
  };
  std::string program = "queltengine";
  char* argv[] = {program.data(), nullptr};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runProgram(1, argv, seams), 0);
  EXPECT_EQ(launches, 2) << "the launcher shows again after the run";
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds{2}) << "video and splash screen played";

  const auto log = testsupport::readTextFile(root.path() / "queltengine.0.log");
  EXPECT_NE(log.find("Locale override is en_GB.UTF-8"), std::string::npos) << log;
  EXPECT_NE(log.find("intro.mkv"), std::string::npos) << "the existing alternative played";
  EXPECT_EQ(log.find("ended with an error"), std::string::npos) << "every early-boot item played";
  EXPECT_NE(log.find("Title menu items cannot be played yet; the game flow ends here"), std::string::npos);
  EXPECT_NE(testsupport::readTextFile(root.path() / "config.yaml").find("config:"), std::string::npos);
}
