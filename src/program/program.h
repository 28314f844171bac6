// The program's entry: crash reporting, the logs, and the loop between the
// launcher and engine runs until the player closes the launcher.
//
// The launcher window and the engine run reach the loop through two seams, so
// that the loop can run with stand-ins.
#pragma once

#include "shared/launchrequest.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view ProgramVersion = QE_VERSION;

namespace shared
{
struct LockCalls;
}

struct ProgramSeams
{
  // Shows the launcher until its window closes; the launch request when the
  // player pressed "Launch", empty when the window was just closed. Called
  // with the program's argc and argv every time, with the function to call
  // once the user-data folder exists (before the window shows) and with the
  // failure of the engine run just ended, if it failed, for the launcher to
  // show. Throws launcher::LauncherUnavailable when the launcher cannot
  // start at all.
  std::function<std::optional<launcher::LaunchRequest>(int argc, char** argv,
    const std::function<void()>& userDataDirReady, const std::optional<launcher::LaunchFailure>& lastFailure)>
    showLauncher;
  // One engine run; the failure of its data or configuration when it ended
  // early because of one.
  std::function<std::optional<launcher::LaunchFailure>(
    const std::string& language, const std::string& gameflowId, bool borderless)>
    runGame;
  // The calls the user-data folder's lock is taken with; the system's when null (a stand-in tries a file system
  // where locks fail).
  const shared::LockCalls* userDataLockCalls = nullptr;
};

// Installs crash reporting and opens the file log in the user-data folder, or,
// without one, logs to the console until the launcher has found or created the
// folder and then starts both. A folder that takes no log file is logged to the
// console instead, and the next launcher pass without a run's failure tells the
// player (a failure of kind NoLogFile naming the folder and the reason); so is a log file that stops taking records
// later (a full disk), told by the next launcher pass after it stopped, with the run's failure when there is one. A
// disk that filled stops the log file before that pass, however much room its file still holds. A run's failure
// names the folder of the log files only while records reach a log file. Alternates launcher and engine runs. Before
// every run it logs "Running QueltEngine " with the version and the processor.
// Returns 0 once the launcher closes without a launch request, or once a termination request (SIGTERM, SIGHUP, SIGINT;
// its handlers installed first of all) has ended the launcher or the engine run as a closed window ends them, and
// launcher::LauncherUnavailable::ExitCode, after logging why, when the
// launcher cannot start; exceptions of an engine run are not caught (crash
// reporting covers them). A failure that an engine run returns is shown by
// the launcher's next pass. The sinks it attached are detached when it returns.
[[nodiscard]] int runProgram(int argc, char** argv, const ProgramSeams& seams);
