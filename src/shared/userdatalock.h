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
