#include "program.h"

#include "core/exceptions.h"
#include "core/logging.h"
#include "crashreport.h"
#include "logsetup.h"
#include "shared/paths.h"

#include <gsl/gsl-lite.hpp>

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
} // namespace

int runProgram(int argc, char** argv, const ProgramSeams& seams)
{
  gsl_Expects(seams.showLauncher != nullptr && seams.runGame != nullptr);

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
  bool fileLogAttached = false;
  if(const auto userDataDir = lookUpUserDataDir(userDataError))
  {
    initFileLogging(*userDataDir);
    fileLogAttached = true;
  }
  else
  {
    initConsoleLogging();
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

  for(auto request = seams.showLauncher(argc, argv); request.has_value(); request = seams.showLauncher(argc, argv))
  {
    const std::string language = request->language;
    const std::string gameflowId = request->gameflowId;
    const bool borderless = request->borderlessFullscreen;

    if(!fileLogAttached)
    {
      // The launcher creates the user-data folder before it lets the player launch.
      std::optional<StartupError> error;
      if(const auto userDataDir = lookUpUserDataDir(error))
      {
        initFileLogging(*userDataDir);
        fileLogAttached = true;
      }
      else
      {
        if(error.has_value())
          BOOST_LOG_TRIVIAL(error) << error->text;
        BOOST_LOG_TRIVIAL(warning) << "Could not determine the user data dir";
      }
    }

    BOOST_LOG_TRIVIAL(info) << "Running QueltEngine " << ProgramVersion;
    logCpuInfo();
    seams.runGame(language, gameflowId, borderless);
  }
  return 0;
}
