/*
 * Turns filesystem failures into messages that say what the program was doing. FileFailure tags a
 * filesystem_error with a FileOperation, rethrowDoing adds that tag once, and
 * describeFileSystemError words the message by the operation. When a folder cannot be made for
 * lack of rights or room, the message names its nearest existing ancestor, the folder the user
 * must change. findFolderWriteProblem checks a folder in advance by creating it and testing the
 * process's effective rights.
 */
#include "core/filefailure.h"

#include "core/quoted.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace core
{
std::filesystem::path nearestExistingParent(const std::filesystem::path& path)
{
  std::error_code ec;
  auto candidate = path.parent_path();
  // Walks up while the candidate is absent; symlink_status makes a dangling link count as present.
  // Example: for /a/b/c/f with only /a present, the walk stops at /a.
  while(!candidate.empty() && !std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
  {
    if(candidate == candidate.parent_path())
      break;
    candidate = candidate.parent_path();
  }
  // A bare file name has an empty parent, so the path itself is named.
  return candidate.empty() ? path : candidate;
}

namespace
{
[[nodiscard]] bool wantsRightsOrRoom(const std::error_code& code)
{
  // errno values mean nothing in other categories, so only the generic and system ones are
  // matched.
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

FileFailure::FileFailure(FileOperation operation, const std::filesystem::filesystem_error& failure)
    : std::filesystem::filesystem_error{failure}, m_operation{operation}
{
}

FileOperation operationOf(const std::filesystem::filesystem_error& failure) noexcept
{
  if(const auto* told = dynamic_cast<const FileFailure*>(&failure); told != nullptr)
    return told->operation();
  return FileOperation::Use;
}

void rethrowDoing(FileOperation operation, const std::filesystem::filesystem_error& failure)
{
  // An already tagged failure keeps its first operation. The bare throw rethrows the exception in
  // flight, so this must be called inside a catch handler.
  if(dynamic_cast<const FileFailure*>(&failure) != nullptr)
    throw;
  BOOST_THROW_EXCEPTION((FileFailure{operation, failure}));
}

bool makeFolders(const std::filesystem::path& folder)
{
  return doing(FileOperation::MakeFolder, [&folder] { return std::filesystem::create_directories(folder); });
}

bool makeFolder(const std::filesystem::path& folder)
{
  return doing(FileOperation::MakeFolder, [&folder] { return std::filesystem::create_directory(folder); });
}

std::string describeFileSystemError(const std::filesystem::filesystem_error& failure, FileOperation operation)
{
  // what became of a file, by what the program was doing with it
  static constexpr std::array<std::pair<FileOperation, const char*>, 3> FileOutcomes{{
    {FileOperation::Use, " cannot be used: "},
    {FileOperation::Read, " cannot be read: "},
    {FileOperation::Write, " cannot be written: "},
  }};

  const auto reason = failure.code().message();
  if(operation == FileOperation::MakeFolder)
  {
    // With rights or room lacking, the folder to change is the nearest existing one, not the one
    // not yet made.
    if(wantsRightsOrRoom(failure.code()))
      return "The folder " + quoted(nearestExistingParent(failure.path1())) + " cannot be written: " + reason;
    return "The folder " + quoted(failure.path1()) + " cannot be made: " + reason;
  }
  auto text = quoted(failure.path1());
  if(!failure.path2().empty())
    text += " or " + quoted(failure.path2());
  for(const auto& [candidate, outcome] : FileOutcomes)
    if(candidate == operation)
      return text + outcome + reason;
  // An operation missing from the table gets the Use wording.
  return text + FileOutcomes.front().second + reason;
}

std::optional<std::string> findFolderWriteProblem(const std::filesystem::path& folder)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if(ec)
    return describeFileSystemError(
      std::filesystem::filesystem_error{"create_directories", folder, ec}, FileOperation::MakeFolder);
  // the process's own rights, as a new file meets them
  if(::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
  {
    // errno is saved at once, before the string building below can change it.
    const int error = errno;
    return "The folder " + quoted(folder) + " cannot be written: " + std::generic_category().message(error);
  }
  return std::nullopt;
}
} // namespace core
