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

// An engine run that ended because of its data or configuration (a missing file, a level that cannot be played), or,
// with gameStopped false, a run that went on without settings it could not read or use: the launcher shows it to the
// player when it comes back.
struct LaunchFailure
{
  // What went wrong, for the player.
  std::string reason;
  // The folder that holds the log files; empty when there is none.
  std::filesystem::path logFolder;
  // The run ended because of it; false when the run went on.
  bool gameStopped = true;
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
