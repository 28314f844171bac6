// One copy of the program at a time changes the files of a user-data folder.
#pragma once

#include <filesystem>

namespace shared
{
// The lock of a user-data folder: an exclusive advisory lock on its file "queltengine.lock", taken without waiting
// and held while the object lives. The system drops it when the process ends however it ends, so a crash or a kill
// never leaves a stale lock behind. While another copy of the program holds the folder, this one leaves every
// settings file as it is for as long as the object lives (see serialization::settingsFilesLeftAsTheyAre): it reads
// them, but mends, backs up and writes none, so that only one writer ever works on them.
class UserDataLock
{
public:
  enum class State
  {
    // This copy holds the folder.
    Held,
    // Another copy of the program holds the folder.
    HeldByAnother,
    // No lock file can be opened there (a read-only folder, for one): there is nothing to share the folder with.
    Unavailable,
  };

  explicit UserDataLock(const std::filesystem::path& userDataDir);
  ~UserDataLock();
  UserDataLock(const UserDataLock&) = delete;
  UserDataLock& operator=(const UserDataLock&) = delete;

  // While this copy holds the folder no other copy of the program writes there, so a temporary file there of a
  // settings file ("config.yaml", "network.yaml"), of its backup copy or of the notices kept until told (see
  // core::TemporaryFile) is a leftover of a run that ended while it wrote: removes those that are regular files, and
  // logs each. Nothing else is touched: no other name, no link, named pipe or folder. Does nothing unless State::Held.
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

private:
  std::filesystem::path m_userDataDir;
  int m_fd = -1;
  State m_state = State::Unavailable;
};
} // namespace shared
