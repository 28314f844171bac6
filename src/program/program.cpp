#include "program.h"

#include "core/exceptions.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/terminationrequest.h"
#include "crashreport.h"
#include "logsetup.h"
#include "shared/paths.h"
#include "shared/pendingnotices.h"
#include "shared/userdatalock.h"

#include <clocale>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <utility>

namespace
{
// Detaches the program's log sinks when the program loop ends.
struct LoggingSession
{
  LoggingSession() = default;
  LoggingSession(const LoggingSession&) = delete;
  LoggingSession& operator=(const LoggingSession&) = delete;
  ~LoggingSession()
  {
    closeLogging();
  }
};

// A failure found before any log sink exists, logged once one does.
struct StartupError
{
  std::string text;
};

// The user-data folder; an unreadable one counts as none.
std::optional<std::filesystem::path> lookUpUserDataDir(std::optional<StartupError>& error)
{
  try
  {
    return findUserDataDir();
  }
  catch(const std::exception& e)
  {
    error = StartupError{core::describe(e)};
    return std::nullopt;
  }
}

// The log goes to the console from now on; returns what the player is to be told.
launcher::LaunchFailure logToTheConsole(
  const std::filesystem::path& userDataDir, const std::string& cause, bool& consoleLogging)
{
  const std::string reason = "No log file can be written in " + core::quoted(userDataDir) + ": " + cause;
  if(!std::exchange(consoleLogging, true))
    initConsoleLogging();
  BOOST_LOG_TRIVIAL(error) << reason << "; logging to the terminal only";
  return launcher::LaunchFailure{reason, {}, launcher::LaunchFailure::Kind::NoLogFile};
}

// Starts the file log in the user-data folder; when the folder takes no new file, logs to the console instead and
// returns what the player is to be told.
std::optional<launcher::LaunchFailure> startFileLogging(const std::filesystem::path& userDataDir, bool& consoleLogging)
{
  try
  {
    initFileLogging(userDataDir);
    // what was said on the terminal before the log file was there
    core::logTerminationSignalsKeptIgnored();
    return std::nullopt;
  }
  catch(const std::exception& e)
  {
    const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&e);
    return logToTheConsole(
      userDataDir, fileError != nullptr ? fileError->code().message() : std::string{e.what()}, consoleLogging);
  }
}
// Takes the user-data folder's lock once; returns what the player is to be told: that another copy of the program
// holds the folder, or the notices an earlier run kept and could not tell.
std::optional<launcher::LaunchFailure> holdUserDataDir(
  const std::filesystem::path& userDataDir, std::optional<shared::UserDataLock>& lock, const shared::LockCalls* calls)
{
  if(lock.has_value())
    return std::nullopt;
  lock.emplace(userDataDir, calls != nullptr ? *calls : shared::LockCalls::system());
  // before anything of this run writes there
  lock->removeLeftoverTemporaryFiles();
  if(lock->state() == shared::UserDataLock::State::HeldByAnother)
  {
    return launcher::LaunchFailure{"Another copy of QueltEngine is running on the user-data folder " +
                                     core::quoted(userDataDir) +
                                     ". This copy leaves its settings files as they are: it mends, backs up and "
                                     "writes none of them, so settings changed here are not kept.",
      {}, launcher::LaunchFailure::Kind::FolderHeldByAnother, userDataDir};
  }
  if(lock->state() == shared::UserDataLock::State::NotTaken)
  {
    return launcher::LaunchFailure{"This copy of QueltEngine cannot tell whether another copy is running on the "
                                   "user-data folder " +
                                     core::quoted(userDataDir) + ": " + lock->reason() +
                                     ". This copy leaves its settings files as they are: it mends, backs up and "
                                     "writes none of them, so settings changed here are not kept.",
      {}, launcher::LaunchFailure::Kind::FolderNotLocked, userDataDir};
  }
  const auto notices = shared::readPendingNotices(userDataDir);
  if(notices.empty())
    return std::nullopt;
  const std::string told = shared::noticesText(notices);
  BOOST_LOG_TRIVIAL(warning) << "The last run ended before it could tell this:\n" << told;
  return launcher::LaunchFailure{told, {}, launcher::LaunchFailure::Kind::UntoldNotices};
}

// True once a termination request has come: the program ends as when the player closes the launcher.
bool endsOnTerminationRequest()
{
  if(!core::terminationRequested())
    return false;
  BOOST_LOG_TRIVIAL(info) << "The program ends on a termination request ("
                          << core::terminationSignalName(core::terminationRequestSignal()) << ")";
  return true;
}
} // namespace

int runProgram(int argc, char** argv, const ProgramSeams& seams)
{
  gsl_Expects(seams.showLauncher != nullptr && seams.runGame != nullptr);
  // before anything that a request should end cleanly
  core::installTerminationRequestHandlers();
  // The system's reasons ("Permission denied") in the player's language from the first one on, the log file's
  // included: the locale the launcher's Qt application sets for the rest of the process anyway.
  std::setlocale(LC_ALL, "");

  std::optional<StartupError> crashReportingError;
  bool crashReporting = false;
  try
  {
    crashReporting = initCrashReporting();
  }
  catch(const std::exception& e)
  {
    crashReportingError = StartupError{core::describe(e)};
  }

  core::addCommonLogAttributes();
  const LoggingSession logging;

  std::optional<StartupError> userDataError;
  // tried once: a folder that takes no log file is told once
  bool fileLogTried = false;
  bool consoleLogging = false;
  // what the player is to be told by the next launcher pass that has no run's failure to show
  std::optional<launcher::LaunchFailure> noLogFile;
  // one copy of the program at a time changes the settings files of the folder
  std::optional<shared::UserDataLock> userDataLock;
  std::optional<launcher::LaunchFailure> userDataNotice;
  if(const auto userDataDir = lookUpUserDataDir(userDataError))
  {
    fileLogTried = true;
    noLogFile = startFileLogging(*userDataDir, consoleLogging);
    userDataNotice = holdUserDataDir(*userDataDir, userDataLock, seams.userDataLockCalls);
  }
  else
  {
    initConsoleLogging();
    consoleLogging = true;
    if(userDataError.has_value())
      BOOST_LOG_TRIVIAL(error) << userDataError->text;
    BOOST_LOG_TRIVIAL(warning) << "Could not determine the user data dir";
  }

  if(!crashReporting)
  {
    if(crashReportingError.has_value())
      BOOST_LOG_TRIVIAL(error) << crashReportingError->text;
    BOOST_LOG_TRIVIAL(warning) << "Crash report initialization failed (nowhere to write dumps)";
  }

  // The file log and crash reporting attach to the user-data folder as soon as it exists: the launcher reports it
  // once it has found or created it (the first-run question), before its window shows.
  const std::function<void()> userDataDirReady =
    [&fileLogTried, &consoleLogging, &noLogFile, &crashReporting, &userDataLock, &userDataNotice, &seams]
  {
    if(!fileLogTried)
    {
      std::optional<StartupError> error;
      if(const auto userDataDir = lookUpUserDataDir(error))
      {
        fileLogTried = true;
        noLogFile = startFileLogging(*userDataDir, consoleLogging);
        userDataNotice = holdUserDataDir(*userDataDir, userDataLock, seams.userDataLockCalls);
      }
      else
      {
        if(error.has_value())
          BOOST_LOG_TRIVIAL(error) << error->text;
        BOOST_LOG_TRIVIAL(warning) << "Could not determine the user data dir";
      }
    }
    if(!crashReporting)
    {
      try
      {
        crashReporting = initCrashReporting();
      }
      catch(const std::exception& e)
      {
        BOOST_LOG_TRIVIAL(error) << core::describe(e);
      }
      if(crashReporting)
        BOOST_LOG_TRIVIAL(info) << "Crash reporting started";
      else
        BOOST_LOG_TRIVIAL(warning) << "Crash report initialization failed (nowhere to write dumps)";
    }
  };

  std::optional<launcher::LaunchFailure> lastFailure;
  while(true)
  {
    // a log file that stopped since (a full disk) is told as one that could not start
    if(const auto failed = takeFileLogFailure(); failed.has_value())
      noLogFile = logToTheConsole(failed->folder, failed->reason, consoleLogging);
    // the records of the run are in no log file
    if(lastFailure.has_value() && !hasWorkingFileLog())
      lastFailure->logFolder.clear();

    std::optional<launcher::LaunchRequest> request;
    try
    {
      if(!lastFailure.has_value())
        lastFailure = std::exchange(userDataNotice, std::nullopt);
      // on a full disk every run has failures of its own: the log's notice goes with them
      if(!lastFailure.has_value())
        lastFailure = std::exchange(noLogFile, std::nullopt);
      else if(noLogFile.has_value())
        lastFailure->noLogFile = std::exchange(noLogFile, std::nullopt)->reason;
      const bool telling = lastFailure.has_value();
      request = seams.showLauncher(argc, argv, userDataDirReady, std::exchange(lastFailure, std::nullopt));
      // The notices a run kept on disk are told now (a run's own come back with it); a run killed or crashed before
      // it came back leaves them for the next start to tell.
      if(telling && userDataLock.has_value())
        shared::dropPendingNotices(userDataLock->userDataDir());
    }
    catch(const launcher::LauncherUnavailable& e)
    {
      BOOST_LOG_TRIVIAL(error) << "The launcher could not start: " << e.what();
      return launcher::LauncherUnavailable::ExitCode;
    }
    if(endsOnTerminationRequest() || !request.has_value())
      return 0;

    const std::string language = request->language;
    const std::string gameflowId = request->gameflowId;
    const bool borderless = request->borderlessFullscreen;

    // The launcher creates the user-data folder before it lets the player launch.
    userDataDirReady();

    BOOST_LOG_TRIVIAL(info) << "Running QueltEngine " << ProgramVersion;
    logCpuInfo();
    lastFailure = seams.runGame(language, gameflowId, borderless);
    // the run ended as on a closed window; the notices it kept on disk are told by the next start
    if(endsOnTerminationRequest())
      return 0;
  }
}
