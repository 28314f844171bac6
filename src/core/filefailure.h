// File-system failures told in a player's words.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace core
{
// What a file-system failure means to a player, naming the file or folder:
// - a folder that could not be made for want of rights or room (no access, a read-only or full disk): "The folder
//   "<nearest folder that is there>" cannot be written: <reason>";
// - any other failure to make a folder: "The folder "<path>" cannot be made: <reason>";
// - anything else: ""<path>" cannot be used: <reason>", with " (or "<second path>")" for a failure on two paths.
// The reason is the system's text of the error code, such as "Permission denied".
[[nodiscard]] std::string describeFileSystemError(const std::filesystem::filesystem_error& failure);

// The nearest of path's parents that is there; the path's root, or path itself, when none is.
[[nodiscard]] std::filesystem::path nearestExistingParent(const std::filesystem::path& path);

// Makes folder with its missing parents when it is not there, and tells why new files cannot be made in it, in the
// player's words as describeFileSystemError tells a folder (by the process's own rights, as a new file meets them);
// none when they can.
[[nodiscard]] std::optional<std::string> findFolderWriteProblem(const std::filesystem::path& folder);
} // namespace core
