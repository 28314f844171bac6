/*
 * Runs the program by handing runProgram the arguments plus two entry points: a lambda that shows
 * the launcher, and engine::script::runGame.
 */
#include "engine/script/gameflowdriver.h"
#include "launcher/launcher.h"
#include "program/program.h"

int main(int argc, char** argv)
{
  const ProgramSeams seams{
    [](int launcherArgc, char** launcherArgv, const std::function<void()>& userDataDirReady,
      const std::optional<launcher::LaunchFailure>& lastFailure)
    { return launcher::showLauncher(launcherArgc, launcherArgv, userDataDirReady, lastFailure); },
    &engine::script::runGame,
  };
  return runProgram(argc, argv, seams);
}
