// One copy of the program at a time changes the files of a user-data folder.
#pragma once

#include "core/regularfile.h"

#include <filesystem>
#include <optional>
#include <string>

struct flock;

namespace shared
{
// The file log's probe in its folder, the user-data folder: created and removed at once to learn whether the folder
// takes new files, and the target whose temporary files (see core::TemporaryFile) check its room where the file
// system has no files without a name.
inline constexpr const char* LogProbeFileName = "queltengine.log.probe";

// The calls the lock is taken with, as the system makes them; replaceable to try a file system where locks fail.
struct LockCalls
{
  int (*flock)(int fd, int operation);
  // fcntl with a struct flock argument (F_OFD_SETLK)
  int (*fcntlLock)(int fd, int command, struct ::flock* lock);

  static const LockCalls& system() noexcept;
};

// The lock of a user-data folder: an exclusive advisory lock (flock) on the folder itself, taken without waiting and
// held while the object lives. Whatever is done to the names inside the folder (its lock file removed, or replaced
// by a file, a link or a folder), a second copy meets it there. The system drops it when the process ends however it
// ends, so a crash or a kill never leaves a stale lock behind.
//
// The folder's file "queltengine.lock" is locked too, where it can be, with flock and, where it is writable, with an
// open-file lock of fcntl: it meets a copy that holds only the lock file (an earlier version of the program), and
// where the file system refuses to lock the folder (a network file system without its lock service, for one) it is
// the lock, as the fcntl lock meets a copy whose file system refuses flock. The lock file is only ever this
// program's: a link of that name is never followed and an entry that is no regular file (a folder, a named pipe) is
// never used. While another copy of the program holds the folder, or while this copy cannot tell whether one does
// (neither lock can be taken), this one leaves every settings file as it is for as long as the object lives (see
// serialization::settingsFilesLeftAsTheyAre): it reads them, but mends, backs up and writes none, so that only one
// writer ever works on them.
class UserDataLock
{
public:
  enum class State
  {
    // This copy holds the folder.
    Held,
    // Another copy of the program holds the folder.
    HeldByAnother,
    // There is no folder; or the folder cannot be locked and takes no lock file and has none (a read-only folder or
    // a full disk on a file system that refuses to lock folders): nothing can be written there, so there is nothing
    // to share the folder with.
    Unavailable,
    // Neither lock can be taken (the file system refuses to lock the folder, and the lock file is a link or a
    // folder, or locks fail there too): another copy may hold the folder, so this one leaves its files as a second
    // copy does. reason() says why.
    NotTaken,
  };

  explicit UserDataLock(const std::filesystem::path& userDataDir, const LockCalls& calls = LockCalls::system());
  ~UserDataLock();
  UserDataLock(const UserDataLock&) = delete;
  UserDataLock& operator=(const UserDataLock&) = delete;

  // While this copy holds the folder, a temporary file of the program's (see core::TemporaryFile) whose writer no
  // longer runs is a leftover of a run that ended while it wrote: removes those that are regular files, and logs
  // each, in every folder the program writes them: in the top level those of the settings files ("config.yaml",
  // "network.yaml"), of their backup copies, of the notices kept until told and of the log's probe
  // (LogProbeFileName); in the folders only the program writes into (the saves and the ghosts of each game flow, the
  // texture cache, the bug reports, the screenshots), those of any file;
  // and where a settings file that is a link has its file, those of that file. Nothing else is touched: no other
  // name (none a player may have given), no link, named pipe or folder, nothing a link to a folder there (or in the
  // place of one of those folders) leads to, no file of a process that still runs. Does nothing unless State::Held.
  // Meant for the start, before this process writes anything there: a leftover under its own process id is a dead
  // run's (core::SweepTime::BeforeThisRunWrites).
  void removeLeftoverTemporaryFiles() const;

  [[nodiscard]] State state() const noexcept
  {
    return m_state;
  }
  [[nodiscard]] const std::filesystem::path& userDataDir() const noexcept
  {
    return m_userDataDir;
  }
  // With State::NotTaken, why the lock cannot be taken, naming the lock file; otherwise empty.
  [[nodiscard]] const std::string& reason() const noexcept
  {
    return m_reason;
  }

private:
  // Opens and locks the lock file into m_fd; the state the attempt leaves, and with State::NotTaken the reason.
  [[nodiscard]] State lockFile(const std::filesystem::path& file, const LockCalls& calls, std::string& reason);
  // Locks m_fd; the state the attempt leaves.
  [[nodiscard]] State lock(
    const std::filesystem::path& file, bool writable, const LockCalls& calls, std::string& reason);
  void heldByAnother();
  void notTaken(std::string reason);
  void release() noexcept;

  std::filesystem::path m_userDataDir;
  // the folder, locked
  core::FileDescriptor m_folderFd{-1};
  // the lock file, locked
  core::FileDescriptor m_fd{-1};
  State m_state = State::Unavailable;
  std::string m_reason;
};
} // namespace shared
