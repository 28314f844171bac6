// A file written under a name of its own beside the file it is to become, so that a name the player's files go by
// only ever holds a complete file of the writer that put it there.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace core
{
// A new file in the folder of target, named "<target's name>.queltengine-<process id>-<number>.tmp" (a name no person
// gives a file, which tells whose it is and whether its writer still runs) with the first number whose
// name is free: it is created exclusively, so no other entry (another run's temporary file, a link planted there) is
// ever written through or removed. It is removed when the object goes, unless it has taken its final name. Failures
// throw std::filesystem::filesystem_error.
class TemporaryFile
{
public:
  // mode: the access rights the file has once it is complete; none: as the process's file-creation mask allows a
  // new file. Until then it is readable by its owner only.
  TemporaryFile(const std::filesystem::path& target, std::optional<std::filesystem::perms> mode);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }

  void write(std::string_view bytes);
  // Writes what is left to read of the open file source (sourceName in errors).
  void copyFrom(int source, const std::filesystem::path& sourceName);
  // The open file, for a writer that writes through the descriptor itself; -1 once finished.
  [[nodiscard]] int descriptor() const noexcept
  {
    return m_fd;
  }
  // Gives the file its access rights, flushes it to disk and closes it.
  void finish();
  // Renames the finished file over target, replacing what is there, and makes the rename durable.
  void replace(const std::filesystem::path& target);
  // Renames the finished file to target unless an entry of that name exists (then false); makes the rename durable.
  [[nodiscard]] bool placeWithoutReplacing(const std::filesystem::path& target);

private:
  std::filesystem::path m_path;
  std::optional<std::filesystem::perms> m_mode;
  int m_fd = -1;
  bool m_placed = false;
};

// The process id in name when it is one a TemporaryFile for a target named targetName goes by,
// "<targetName>.queltengine-<digits>-<digits>.tmp"; otherwise none.
[[nodiscard]] std::optional<long> temporaryFileWriter(std::string_view name, std::string_view targetName) noexcept;
[[nodiscard]] inline bool isTemporaryFileName(std::string_view name, std::string_view targetName) noexcept
{
  return temporaryFileWriter(name, targetName).has_value();
}
// The same for a TemporaryFile of any target whose name has at least one character.
[[nodiscard]] std::optional<long> temporaryFileWriter(std::string_view name) noexcept;

// Whether the writer of a temporary file, the process of that id, is gone: no process of that id runs now. A process
// that runs under that id (another user's included) may be the writer, or a process that took the id after the
// writer ended; the file is kept either way, which is the safe side. So is the file of a number that can be no
// process id.
[[nodiscard]] bool temporaryFileWriterGone(long pid) noexcept;

// When a sweep runs, which tells whose a leftover under this process's own id is.
enum class SweepTime
{
  // At the start, before this run has made any temporary file there: a leftover under its own id is a dead run's,
  // since a sandbox with a process-id namespace of its own (Flatpak's, a container's) starts each run under the same
  // id.
  BeforeThisRunWrites,
  // Later: a file under its own id may be one this run writes now, and stays.
  WhileThisRunWrites,
};

// Removes from folder the leftovers of runs that ended while they wrote (killed, crashed): the regular files under a
// temporary name (see TemporaryFile) of one of targetNames, or of any target when targetNames is empty, whose writer
// is gone (temporaryFileWriterGone, and see SweepTime); logs each. Nothing else is touched: no other name (none a
// player may have given), no link, named pipe or folder, no file of a process that still runs. A folder that cannot be
// read is logged and left. Only the copy of the program that holds the folder's files sweeps, so that no other writer
// is about to take a name it removes.
void removeLeftoverTemporaryFiles(const std::filesystem::path& folder, std::span<const std::string> targetNames = {},
  SweepTime when = SweepTime::WhileThisRunWrites);
// The same, of any target, in folder and in the folders below it, depth levels deep (0: folder alone). No link is
// followed: a link in the place of folder, or of a folder below it, is left with all it leads to, since a folder of the
// player's may be linked there.
void removeLeftoverTemporaryFilesBelow(
  const std::filesystem::path& folder, int depth, SweepTime when = SweepTime::WhileThisRunWrites);

// The access rights of the regular file path names (following links), or none when there is no such file.
[[nodiscard]] std::optional<std::filesystem::perms> accessOf(const std::filesystem::path& path);
} // namespace core
