// The real program launched on game data whose level file is missing or is no file: the box the launcher shows after
// the run names the file and says what stands in its place.
#include "share/portablegame.h"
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

// The game laid out portably in the folder the program starts in (the engine data folder with the game flow "test",
// the game data in "data/game", the user-data folder itself); what stands under the level file's name is made by
// the caller. No file is read before the check of the game files, so the title's files are stand-ins.
struct PortableGame
{
  PortableGame()
  {
    testsupport::layOutPortableGame(engineData, home, "Game Files Test",
      R"(e.Level(name="LEVEL1.PHD", titles={"en_GB": "Kit"}, default_weapon=e.WeaponType.None_))");
    writeTextFile(assets / "TITLE.PHD", "title");
    fs::copy_file(testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "splash.png", assets / "TITLE.PNG");
  }

  // Starts the program, which presses Launch on "test" and closes the launcher when it shows again.
  testsupport::ChildResult start()
  {
    return testsupport::runChild({testsupport::buildPath("QE_PROGRAM"), {}, cwd,
      environment(),
      root.path() / "output.txt", std::chrono::seconds{120}});
  }

  // The program's environment: it presses Launch.
  [[nodiscard]] std::map<std::string, std::optional<std::string>> environment() const
  {
    auto variables = testsupport::portableGameEnvironment(home, reportFile);
    variables["QE_TEST_LAUNCH"] = "1";
    return variables;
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
