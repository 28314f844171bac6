/*
 * Connects the process-wide CrashHandler to the program's logging: initCrashReporting prepares the
 * dump folder and the callbacks, and writeCrashReport runs during a crash.
 */
#include "crashreport.h"

#include "core/logging.h"
#include "crashhandler.h"
#include "logsetup.h"
#include "shared/paths.h"

#include <atomic>
#include <filesystem>

bool initCrashReporting()
{
  const auto userDataDir = findUserDataDir();
  if(!userDataDir.has_value())
    return false;

  const auto dumpFolder = *userDataDir / "crashdumps";
  // status reports not_found for a missing path instead of throwing, so a missing folder is
  // created here.
  if(std::filesystem::status(dumpFolder).type() != std::filesystem::file_type::directory)
    std::filesystem::create_directory(dumpFolder);

  static std::atomic<int> installations{0};
  auto& handler = CrashHandler::instance();
  if(installations.fetch_add(1) == 0)
    handler.install(std::string{CrashApplicationId}, dumpFolder);

  handler.setLogCallback([](const char* text) { BOOST_LOG_TRIVIAL(fatal) << text; });
  handler.setCrashCallback(&writeCrashReport);
  return true;
}

void writeCrashReport()
{
  auto& handler = CrashHandler::instance();
  BOOST_LOG_TRIVIAL(fatal) << "Quelt engine has crashed";
  handler.printStackTrace();
  BOOST_LOG_TRIVIAL(fatal) << "Writing crashdump";
  handler.writeMinidump();
  // Rotation comes last so that the fatal lines above end up in the closed file.
  rotateFileLog();
}
