// One copy of the program at a time changes the files of a user-data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct flock;

namespace shared
{
// The calls the lock is taken with, as the system makes them; replaceable to try a file system where locks fail.
struct LockCalls
{
  int (*flock)(int fd, int operation);
  // fcntl with a struct flock argument (F_OFD_SETLK)
  int (*fcntlLock)(int fd, int command, struct ::flock* lock);

  static const LockCalls& system() noexcept;
};

// The lock of a user-data folder: an exclusive advisory lock on its file "queltengine.lock", taken without waiting
// and held while the object lives. The file is locked with flock and, where it is writable, with an open-file
// lock of fcntl too, so that a copy on a file system where one of the two fails still meets the other. The system
// drops both when the process ends however it ends, so a crash or a kill never leaves a stale lock behind.
// The lock file is only ever this program's: a link of that name is never followed and an entry that is no regular
// file (a folder, a named pipe) is never used. While another copy of the program holds the folder, or while this
// copy cannot tell whether one does (the lock cannot be taken), this one leaves every settings file as it is for as
// long as the object lives (see serialization::settingsFilesLeftAsTheyAre): it reads them, but mends, backs up and
// writes none, so that only one writer ever works on them.
class UserDataLock
{
public:
  enum class State
  {
    // This copy holds the folder.
    Held,
    // Another copy of the program holds the folder.
    HeldByAnother,
    // The folder takes no lock file and has none (a read-only folder, for one): nothing can be written there, so
    // there is nothing to share the folder with.
    Unavailable,
    // The lock cannot be taken (the lock file is a link or a folder, or the file system refuses locks): another
    // copy may hold the folder, so this one leaves its files as a second copy does. reason() says why.
    NotTaken,
  };

  explicit UserDataLock(const std::filesystem::path& userDataDir, const LockCalls& calls = LockCalls::system());
  ~UserDataLock();
  UserDataLock(const UserDataLock&) = delete;
  UserDataLock& operator=(const UserDataLock&) = delete;

  // While this copy holds the folder no other copy of the program writes there, so a temporary file there of a
  // settings file ("config.yaml", "network.yaml"), of its backup copy or of the notices kept until told (see
  // core::TemporaryFile) whose writer no longer runs is a leftover of a run that ended while it wrote: removes those
  // that are regular files, and logs each. Nothing else is touched: no other name (none a player may have given),
  // no link, named pipe or folder, no file of a process that still runs. Does nothing unless State::Held.
  // Meant for the start, before this process writes any of those files.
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
  // Locks m_fd; the state the attempt leaves.
  [[nodiscard]] State lock(const std::filesystem::path& file, bool writable, const LockCalls& calls);
  void notTaken(std::string reason);

  std::filesystem::path m_userDataDir;
  int m_fd = -1;
  State m_state = State::Unavailable;
  std::string m_reason;
};
} // namespace shared
