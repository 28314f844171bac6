#include "core/filefailure.h"

#include "core/quoted.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace core
{
std::filesystem::path nearestExistingParent(const std::filesystem::path& path)
{
  std::error_code ec;
  auto candidate = path.parent_path();
  while(!candidate.empty() && !std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
  {
    if(candidate == candidate.parent_path())
      break;
    candidate = candidate.parent_path();
  }
  return candidate.empty() ? path : candidate;
}

namespace
{
[[nodiscard]] bool wantsRightsOrRoom(const std::error_code& code)
{
  if(code.category() != std::generic_category() && code.category() != std::system_category())
    return false;
  switch(code.value())
  {
  case EACCES:
  case EPERM:
  case EROFS:
  case ENOSPC:
  case EDQUOT:
    return true;
  default:
    return false;
  }
}
} // namespace

std::string describeFileSystemError(const std::filesystem::filesystem_error& failure)
{
  const auto reason = failure.code().message();
  const std::string_view what{failure.what()};
  if(what.find("create director") != std::string_view::npos || what.find("create_director") != std::string_view::npos)
  {
    if(wantsRightsOrRoom(failure.code()))
      return "The folder " + quoted(nearestExistingParent(failure.path1())) + " cannot be written: " + reason;
    return "The folder " + quoted(failure.path1()) + " cannot be made: " + reason;
  }
  auto text = quoted(failure.path1());
  if(!failure.path2().empty())
    text += " (or " + quoted(failure.path2()) + ")";
  return text + " cannot be used: " + reason;
}

std::optional<std::string> findFolderWriteProblem(const std::filesystem::path& folder)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if(ec)
  {
    if(wantsRightsOrRoom(ec))
      return "The folder " + quoted(nearestExistingParent(folder)) + " cannot be written: " + ec.message();
    return "The folder " + quoted(folder) + " cannot be made: " + ec.message();
  }
  // the process's own rights, as a new file meets them
  if(::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
  {
    const int error = errno;
    return "The folder " + quoted(folder) + " cannot be written: " + std::generic_category().message(error);
  }
  return std::nullopt;
}
} // namespace core
