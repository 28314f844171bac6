// What the launcher hands to the program entry: the launch request of "Launch", or the failure that keeps it from
// starting at all; and what an engine run that failed hands back to the launcher. It lives beneath both.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace launcher
{
struct LaunchRequest
{
  bool borderlessFullscreen = false;
  std::string gameflowId;
  // Empty: the engine detects the user's locale.
  std::string language;
};

// What the launcher tells the player when it comes back: why an engine run ended (its data or configuration: a
// missing file, a level that cannot be played), or never got as far as the game (or cannot run on the graphics
// driver, or found no sound device), or what the program went on without, or what the program found at its start.
// Each kind has a heading of its own in the launcher's box.
struct LaunchFailure
{
  enum class Kind
  {
    // The run ended because of it.
    GameStopped,
    // The game never started because of it: no game data imported, a game flow that cannot start, a folder gone.
    GameNotStarted,
    // The run went on without settings it could not read, use or keep, or without files it could not keep (a save,
    // a ghost, a screenshot, the texture cache).
    SettingsNotUsed,
    // The program goes on without its log file, logging to the terminal only.
    NoLogFile,
    // The run could not start: the graphics driver lacks what the renderer needs.
    GraphicsDriver,
    // Another copy of the program holds the user-data folder (folder): this copy leaves its settings files alone.
    FolderHeldByAnother,
    // An earlier run ended before it could tell these notices (reason, one a line).
    UntoldNotices,
    // The run could not start: no sound device could be opened.
    SoundDevice,
    // The lock of the user-data folder (folder) cannot be taken, so this copy cannot tell whether another one runs
    // there: it leaves the settings files alone as a second copy does (reason: why the lock failed).
    FolderNotLocked,
    // The run ended because a file or folder of the user-data folder could not be made or written.
    FileSystem,
    // The run ended because a file or folder it reads could not be read.
    FileNotRead,
    // The run ended because a file or folder could not be used, where it is not known for what.
    FileNotUsed,
  };

  // What went wrong, for the player: the details under the box's heading, and the log's text.
  std::string reason;
  // The folder that holds the log files; empty when there is none.
  std::filesystem::path logFolder;
  Kind kind = Kind::GameStopped;
  // The folder the failure is about, for the kinds that name one in their own words (FolderHeldByAnother).
  std::filesystem::path folder{};
  // Why the program goes on without its log file (the reason of a Kind::NoLogFile failure), when that came with
  // another failure: told under it. Empty for none.
  std::string noLogFile{};
};

// The launcher could not start (its engine data folder is missing); the player has been told. The program ends with
// ExitCode and logs the text.
class LauncherUnavailable : public std::runtime_error
{
public:
  static constexpr int ExitCode = 1;

  using std::runtime_error::runtime_error;
};
} // namespace launcher
