#include "bugreport.h"

#include "core/exceptions.h"
#include "core/filefailure.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "core/temporaryfile.h"
#include "engine/presenter.h"
#include "engine/savegame.h"
#include "zemgl/gl/cimgwrapper.h"

#include <array>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/throw_exception.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <gsl/gsl-lite.hpp>
#include <optional>
#include <system_error>
#include <utility>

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
// What the player is told of the failure to write file (or a file or folder on its way): a file-system failure and
// a refused save as they tell themselves; anything else (a fault of the program, the image library's refusal) is
// logged with where it was thrown and told by the file it was writing.
std::string describeWriteFailure(const std::filesystem::path& file, const std::exception& failure)
{
  if(const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&failure); fileError != nullptr)
    return core::describeFileSystemError(*fileError, core::operationOf(*fileError));
  if(dynamic_cast<const SavegameSaveError*>(&failure) != nullptr)
    return failure.what();
  BOOST_LOG_TRIVIAL(error) << "Writing " << core::quoted(file) << " stopped: " << core::describe(failure);
  return core::quoted(file) + " cannot be written.";
}

// Removes what a refused report made: its folder, if it made it, with all written there, and the reports' folder, if
// it made that, unless something else is in it now.
void removeRefusedReport(const std::filesystem::path& root, bool madeRoot, const std::filesystem::path& folder) noexcept
{
  std::error_code ec;
  if(!folder.empty())
    std::filesystem::remove_all(folder, ec);
  if(ec)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not remove the refused bug report " << core::quoted(folder) << ": "
                             << ec.message();
    return;
  }
  if(madeRoot)
    std::filesystem::remove(root, ec);
}

// Runs write; a file-system failure in it (of the picture's temporary file as well) is told as one of writing file.
template <typename Write> void writingTo(const std::filesystem::path& file, const Write& write)
{
  try
  {
    write();
  }
  catch(const std::filesystem::filesystem_error& failure)
  {
    BOOST_THROW_EXCEPTION((core::FileFailure{
      core::FileOperation::Write, std::filesystem::filesystem_error{failure.what(), file, failure.code()}}));
  }
}

// Copies the log file source to target through a temporary file, so that target holds the whole copy or nothing.
// Failures are core::FileFailures naming the log that cannot be read, or target and the system's reason.
void copyLogFile(const std::filesystem::path& source, const std::filesystem::path& target)
{
  std::optional<core::FileDescriptor> from;
  try
  {
    from.emplace(core::openRegularFile(source, core::Links::Followed));
  }
  catch(const core::FileError& failure)
  {
    BOOST_THROW_EXCEPTION((core::FileFailure{
      core::FileOperation::Read, std::filesystem::filesystem_error{failure.what(), source, failure.code()}}));
  }
  writingTo(target,
    [&from, &source, &target]
    {
      core::TemporaryFile copy{target, std::nullopt};
      copy.copyFrom(from->get(), source);
      copy.finish();
      if(!copy.placeWithoutReplacing(target))
        BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{
          "Cannot copy the log file", target, std::make_error_code(std::errc::file_exists)}));
    });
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
  // an entry of any kind takes a name, a link that leads nowhere as well
  const auto taken = [](const std::filesystem::path& candidate)
  {
    return std::filesystem::exists(std::filesystem::symlink_status(candidate));
  };
  for(int n = 2; taken(path); ++n)
  {
    path = base;
    path += " (" + std::to_string(n) + ")" + extension;
  }
  return path;
}

void makeBugReport(const std::filesystem::path& userDataPath, Presenter& presenter,
  const std::function<void(const std::filesystem::path& savegame)>& saveWorld, BugReportDone done)
{
  const auto root = userDataPath / "bugreports";
  // what is being written, for a failure that does not name it
  std::filesystem::path writing = root;
  // what this report made, for a refused report to remove
  bool madeRoot = false;
  std::filesystem::path made;
  std::filesystem::path folder;
  try
  {
    madeRoot = core::makeFolder(root);
    folder = firstFreePath(root / nowText(), "");
    writing = folder;
    if(core::makeFolder(folder))
      made = folder;
    for(const auto& entry : std::filesystem::directory_iterator{userDataPath})
    {
      if(!isLogFile(entry))
        continue;
      writing = folder / entry.path().filename();
      copyLogFile(entry.path(), writing);
    }
    writing = folder / "save.yaml";
    saveWorld(writing);
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not write the bug report: " << ex.what();
    removeRefusedReport(root, madeRoot, made);
    done("The bug report was not saved. " + describeWriteFailure(writing, ex));
    return;
  }
  // the picture of the frame being drawn, once it is complete; the report is whole only with it
  presenter.captureFinishedFrame(
    [path = folder / "screenshot.png", done = std::move(done)](gl::CImgWrapper& picture)
    {
      try
      {
        writingTo(path, [&picture, &path] { picture.savePng(path); });
      }
      catch(const std::exception& ex)
      {
        BOOST_LOG_TRIVIAL(error) << "Could not write the bug report's screenshot: " << ex.what();
        done("The bug report was saved without its screenshot. " + describeWriteFailure(path, ex));
        return;
      }
      done(std::nullopt);
    });
}

std::optional<std::string> saveScreenshot(gl::CImgWrapper& picture, const std::filesystem::path& userDataPath)
{
  const auto folder = userDataPath / "screenshots";
  std::filesystem::path file = folder;
  try
  {
    core::makeFolders(folder);
    const auto base = folder / nowText();
    file = firstFreePath(base, ".png");
    writingTo(file,
      [&picture, &file, &base]
      {
        core::TemporaryFile temporary{file, std::nullopt};
        picture.writePng(temporary.descriptor(), file);
        temporary.finish();
        // a name taken since it was chosen keeps what it holds
        while(!temporary.placeWithoutReplacing(file))
          file = firstFreePath(base, ".png");
      });
    return std::nullopt;
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not write the screenshot: " << ex.what();
    return describeWriteFailure(file, ex);
  }
}
} // namespace engine
