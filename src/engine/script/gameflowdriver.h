// The game-flow driver: one engine run from the early-boot items through the title menu, the player's home and
// the level sequence, until an item asks to leave the game.
#pragma once

#include "engine/levelloopresult.h"
#include "shared/launchrequest.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine
{
class Engine;
class GameflowScript;
class Player;
} // namespace engine

namespace engine::script
{
class Gameflow;
class LevelSequenceItem;

// What the driver needs of the engine, so that the mode machine also runs with stand-ins.
class GameflowHost
{
public:
  GameflowHost() = default;
  GameflowHost(const GameflowHost&) = delete;
  GameflowHost& operator=(const GameflowHost&) = delete;
  virtual ~GameflowHost();

  virtual LevelLoopResultWithIndex run(LevelSequenceItem& item, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) = 0;
  virtual LevelLoopResultWithIndex runFromSave(LevelSequenceItem& item, const std::optional<size_t>& slot,
    const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer) = 0;
  // The level file of the savegame in the slot (empty: the quick save); empty when there is no savegame.
  [[nodiscard]] virtual std::optional<std::filesystem::path> getSavegameLevel(const std::optional<size_t>& slot) = 0;
  // Sets the gameplay rules of the current game back to all off.
  virtual void resetGameplayRules() = 0;
};

// Runs the game flow until an item returns ExitGame. A level selection from the home sequence or the levels, and a
// restart from the title or the home sequence, throw std::runtime_error with the reason. A savegame that cannot
// be read or whose level is not in the sequence is logged and leads back to the title menu.
void driveGameflow(const Gameflow& gameflow, GameflowHost& host);

// Runs one engine run's body. An error of its data or configuration (a missing file, a level that cannot be played,
// a configuration that cannot be read: every std::exception but a failed contract) is logged and returned as the
// failure for the launcher, with logFolder as where the log is; a graphics driver that lacks what the renderer needs
// (gl::MissingDriverFeature) is returned the same way, as a failure of kind GraphicsDriver, and so is a machine
// without a sound device (audio::NoSoundDevice), as one of kind SoundDevice, and a file or folder the file system
// refused (std::filesystem::filesystem_error) by what the program was doing with it (core::operationOf): one that
// could not be made or written as one of kind FileSystem, one that could not be read as one of kind FileNotRead, and
// one where that is not known as one of kind FileNotUsed, told in the player's words
// (core::describeFileSystemError). Every returned reason has each of its lines as core::printableLines shows it, so
// that an outside text in it (a name with a line break) stays on its line. A failed contract
// (gsl_lite::fail_fast) is a fault of the program: it passes on to crash reporting.
[[nodiscard]] std::optional<launcher::LaunchFailure> catchDataErrors(
  const std::filesystem::path& logFolder, const std::function<void()>& run);

// One engine run on the game flow, for the language and window mode the launcher chose: constructs the engine
// (which fails when game files are missing), drives the game flow, writes "config.yaml" and destroys the engine. An
// error of the data or the configuration ends the run and is returned for the launcher to show
// (catchDataErrors), of kind GameNotStarted when it came before the game started (while the engine was built: the game
// flow's script, its game files, the window); a failed contract passes on, and "config.yaml" is then left as it was.
// Settings the run could not read or use (Engine::getNotices), and a "config.yaml" that could not be written at the
// end, are returned too, as a failure that did not stop the game when nothing else went wrong, or after the failure's
// reason.
[[nodiscard]] std::optional<launcher::LaunchFailure> runGame(
  const std::string& language, const std::string& gameflowId, bool borderless);

// runGame's engine run on the folders found: constructs the engine with the script that startScript starts, calls
// drive with it (runGame drives the game flow) and destroys the engine. Failures as runGame.
[[nodiscard]] std::optional<launcher::LaunchFailure> runEngine(const std::filesystem::path& userDataDir,
  const std::filesystem::path& engineDataDir, const std::string& language, const std::string& gameflowId,
  bool borderless,
  const std::function<std::unique_ptr<GameflowScript>(const std::filesystem::path& gameflowDir)>& startScript,
  const std::function<void(Engine&)>& drive);
} // namespace engine::script
