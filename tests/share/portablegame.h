// The real program on a game laid out portably in the folder it starts in: the engine data folder
// ("share/queltengine", the build's with one game flow "test" of the test's own), the game data ("data/game") and
// the user-data folder itself.
#pragma once

#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/today.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testsupport
{
// A game flow "test" whose early boot plays the items given, in Python, before the title.
inline std::string portableGameflowScript(const std::string& earlyBoot)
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

// Lays out the engine data folder engineData: the build's, but for its game flows, and the game flow "test" titled
// title whose early boot plays the items given; and a launcher whose update check has been made today, in home.
inline void layOutPortableGame(const std::filesystem::path& engineData, const std::filesystem::path& home,
  const std::string& title, const std::string& earlyBoot)
{
  namespace fs = std::filesystem;
  const fs::path built{buildPath("QE_ENGINE_DATA_BUILD_DIR")};
  fs::create_directories(engineData / "gameflows" / "test");
  for(const auto& entry : fs::directory_iterator{built})
    if(entry.path().filename() != "gameflows")
      fs::create_symlink(entry.path(), engineData / entry.path().filename());
  writeTextFile(engineData / "gameflows" / "test" / "__init__.py", portableGameflowScript(earlyBoot));
  writeTextFile(engineData / "gameflows" / "test" / "meta.yml",
    "meta:\n  title: \"" + title + "\"\n  author: \"QueltEngine tests\"\n  urls: []\n  downloadSoundtrack: false\n");
  writeTextFile(
    home / ".config" / "QueltEngine" / "QueltEngine.conf", "[General]\nlauncher-updatecheck=" + today() + "\n");
}

// The environment of the program started on such a game: at home, offscreen, silent, in the "C" locale, with the
// launcher driver preloaded, reporting into reportFile and choosing the game flow "test".
inline std::map<std::string, std::optional<std::string>> portableGameEnvironment(
  const std::filesystem::path& home, const std::filesystem::path& reportFile)
{
  return {{"HOME", home.string()}, {"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},
    {"XDG_CONFIG_HOME", std::nullopt}, {"QT_PLUGIN_PATH", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"},
    {"LC_ALL", "C"}, {"LANGUAGE", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"ALSOFT_DRIVERS", "null"},
    {"LD_PRELOAD", buildPath("QE_LAUNCHER_DRIVER").string()}, {"QE_TEST_REPORT", reportFile.string()},
    {"QE_TEST_GAMEFLOW", "test"}};
}
} // namespace testsupport
