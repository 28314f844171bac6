#include "core/logging.h"
#include "launcher/launcher.h"
#include "program/program.h"

int main(int argc, char** argv)
{
  // The engine run arrives with its subsystem; until then a launch only logs.
  const ProgramSeams seams{
    [](int launcherArgc, char** launcherArgv, const std::function<void()>& userDataDirReady)
    { return launcher::showLauncher(launcherArgc, launcherArgv, userDataDirReady); },
    [](const std::string& /*language*/, const std::string& gameflowId, bool /*borderless*/)
    { BOOST_LOG_TRIVIAL(error) << "This build cannot run the game flow " << gameflowId << " yet"; },
  };
  return runProgram(argc, argv, seams);
}
