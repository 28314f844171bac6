// File-system failures told in a player's words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace core
{
// What the program was doing with a file or folder when the file system failed it.
enum class FileOperation : std::uint8_t
{
  // anything else, or not known where the failure is caught
  Use,
  // reading a file or a folder's entries, or asking after a file it reads
  Read,
  // writing, replacing or removing a file
  Write,
  // making a folder
  MakeFolder,
};

// A file-system failure that carries what the program was doing, for a catcher far from the call that failed.
class FileFailure : public std::filesystem::filesystem_error
{
public:
  FileFailure(FileOperation operation, const std::filesystem::filesystem_error& failure);

  [[nodiscard]] FileOperation operation() const noexcept
  {
    return m_operation;
  }

private:
  FileOperation m_operation;
};

// What the program was doing when failure happened: a FileFailure's operation, FileOperation::Use for any other.
[[nodiscard]] FileOperation operationOf(const std::filesystem::filesystem_error& failure) noexcept;

// Called in the handler that caught failure: rethrows it as a FileFailure of operation, or as it is when it carries
// its operation already.
[[noreturn]] void rethrowDoing(FileOperation operation, const std::filesystem::filesystem_error& failure);

// Runs action and returns what it returns; a std::filesystem::filesystem_error it throws goes on as a FileFailure of
// operation (one that carries its operation already goes on as it is).
template <typename Action> decltype(auto) doing(FileOperation operation, Action&& action)
{
  try
  {
    return std::forward<Action>(action)();
  }
  catch(const std::filesystem::filesystem_error& failure)
  {
    rethrowDoing(operation, failure);
  }
}

// std::filesystem::create_directories and std::filesystem::create_directory, whose failures are FileFailures of
// FileOperation::MakeFolder.
bool makeFolders(const std::filesystem::path& folder);
bool makeFolder(const std::filesystem::path& folder);

// What a file-system failure of the operation means to a player, naming the file or folder:
// - a folder that could not be made (FileOperation::MakeFolder) for want of rights or room (no access, a read-only
//   or full disk): "The folder "<nearest folder that is there>" cannot be written: <reason>";
// - a folder that could not be made for any other reason: "The folder "<path>" cannot be made: <reason>";
// - a file that could not be read, written or used: ""<path>" cannot be read: <reason>" ("cannot be written",
//   "cannot be used"), with " or "<second path>"" after the path for a failure on two paths.
// The reason is the system's text of the error code, such as "Permission denied".
[[nodiscard]] std::string describeFileSystemError(
  const std::filesystem::filesystem_error& failure, FileOperation operation);

// The nearest of path's parents that is there; the path's root, or path itself, when none is.
[[nodiscard]] std::filesystem::path nearestExistingParent(const std::filesystem::path& path);

// Makes folder with its missing parents when it is not there, and tells why new files cannot be made in it, in the
// player's words as describeFileSystemError tells a folder (by the process's own rights, as a new file meets them);
// none when they can.
[[nodiscard]] std::optional<std::string> findFolderWriteProblem(const std::filesystem::path& folder);
} // namespace core
