// Keeping a user's file aside before it is replaced.
#pragma once

#include <filesystem>

namespace core
{
// Renames file to the first free backup name beside it: "<name>.bak", then "<name>.1.bak", "<name>.2.bak" and so on,
// so the oldest backup has the shortest name. An existing entry of a backup name is never replaced, so every earlier
// backup stays. Returns the backup's path; throws std::filesystem::filesystem_error when the file cannot be renamed
// (it then stays where it was).
[[nodiscard]] std::filesystem::path keepAside(const std::filesystem::path& file);
} // namespace core
