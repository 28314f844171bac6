// Keeping a copy of a user's file aside before the file is replaced.
#pragma once

#include <filesystem>

namespace core
{
// Copies file, flushed to disk, to the first free backup name beside it: "<name>.bak", then "<name>.1.bak",
// "<name>.2.bak" and so on, so the oldest backup has the shortest name. The copy has the file's access rights, and it
// appears under its name only once it is complete. An existing entry of a backup name is never replaced, so every
// earlier backup stays; the file itself is not touched. Returns the backup's path; throws
// std::filesystem::filesystem_error when the copy cannot be made (nothing is left behind then).
[[nodiscard]] std::filesystem::path keepCopyAside(const std::filesystem::path& file);
} // namespace core
