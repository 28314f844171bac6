#include "bugreport.h"

#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "engine/presenter.h"
#include "zemgl/gl/cimgwrapper.h"

#include <array>
#include <boost/algorithm/string/predicate.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <gsl/gsl-lite.hpp>

namespace engine
{
namespace
{
std::string nowText()
{
  return toDateTimeString(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

bool isLogFile(const std::filesystem::directory_entry& entry)
{
  const auto name = entry.path().filename().string();
  return entry.is_regular_file() && boost::algorithm::starts_with(name, "queltengine.") &&
         boost::algorithm::ends_with(name, ".log");
}
// What the player is told of the failure to write file (or a file or folder on its way).
std::string describeWriteFailure(const std::filesystem::path& file, const std::exception& failure)
{
  if(const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&failure); fileError != nullptr)
    return core::describeFileSystemError(*fileError, core::operationOf(*fileError));
  return core::quoted(file) + " cannot be written.";
}
} // namespace

std::string toDateTimeString(std::time_t time)
{
  std::tm local{};
  gsl_Assert(localtime_r(&time, &local) != nullptr);
  // wide enough for any int the fields may hold, so the text is never cut
  std::array<char, 80> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text.data();
}

std::filesystem::path firstFreePath(const std::filesystem::path& base, const std::string& extension)
{
  auto path = base;
  path += extension;
  for(int n = 2; std::filesystem::exists(path); ++n)
  {
    path = base;
    path += " (" + std::to_string(n) + ")" + extension;
  }
  return path;
}

std::optional<std::string> makeBugReport(const std::filesystem::path& userDataPath, Presenter& presenter,
  const std::function<void(const std::filesystem::path& savegame)>& saveWorld)
{
  const auto root = userDataPath / "bugreports";
  try
  {
    core::makeFolder(root);
    const auto folder = firstFreePath(root / nowText(), "");
    core::makeFolder(folder);
    for(const auto& entry : std::filesystem::directory_iterator{userDataPath})
    {
      BOOST_LOG_TRIVIAL(info) << entry.path() << "; " << entry.path().filename().string();
      if(isLogFile(entry))
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }
    // the picture of the frame being drawn, once it is complete
    presenter.captureFinishedFrame(
      [path = folder / "screenshot.png"](gl::CImgWrapper& picture)
      {
        try
        {
          picture.savePng(path.string());
        }
        catch(const std::exception& ex)
        {
          BOOST_LOG_TRIVIAL(error) << "Could not write the bug report's screenshot: " << ex.what();
        }
      });
    saveWorld(folder / "save.yaml");
    return std::nullopt;
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not write the bug report: " << ex.what();
    return describeWriteFailure(root, ex);
  }
}

std::optional<std::string> saveScreenshot(gl::CImgWrapper& picture, const std::filesystem::path& userDataPath)
{
  const auto folder = userDataPath / "screenshots";
  std::filesystem::path file = folder;
  try
  {
    core::makeFolders(folder);
    file = firstFreePath(folder / nowText(), ".png");
    picture.savePng(file.string());
    return std::nullopt;
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not write the screenshot: " << ex.what();
    return describeWriteFailure(file, ex);
  }
}
} // namespace engine
