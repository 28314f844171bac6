// Keeping a copy of a user's file aside before the file is replaced.
#pragma once

#include <filesystem>

namespace core
{
// The first backup name of file, "<name>.bak". keepCopyAside writes a copy under a TemporaryFile name of it until the
// copy is complete and takes its backup name.
[[nodiscard]] std::filesystem::path firstBackupName(const std::filesystem::path& file);

// Who may read a backup copy.
enum class CopyAccess
{
  // The same users as the file.
  AsTheFile,
  // The file's owner only, whatever the file's own access rights (for files holding secrets).
  OwnerOnly,
};

// Keeps a copy of file aside: a backup name that already holds a regular file with the same bytes, or else a copy,
// flushed to disk, under the first free backup name beside it: "<name>.bak", then "<name>.1.bak",
// "<name>.2.bak" and so on, so the oldest backup has the shortest name. The copy has the file's access rights (at
// most its owner's, see CopyAccess), and it appears under its name only once it is complete; until then it lives
// under a temporary name of its own (see TemporaryFile). An existing entry of a backup name is never replaced, so
// every earlier backup stays; the file itself is not touched, and an entry of its name that is no regular file (a
// named pipe) is not read. Returns the backup's path; throws std::filesystem::filesystem_error when the copy cannot
// be made (nothing is left behind then).
[[nodiscard]] std::filesystem::path keepCopyAside(
  const std::filesystem::path& file, CopyAccess access = CopyAccess::AsTheFile);
} // namespace core
