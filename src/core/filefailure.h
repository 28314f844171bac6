// File-system failures told in a player's words.
#pragma once

#include <filesystem>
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
} // namespace core
