#include "core/quoted.h"
#include "serialization/settingsfile.h"
#include "shared/scopedenvironment.h"
#include "shared/userdatalock.h"
#include "support/asplayer.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using shared::LockCalls;
using shared::UserDataLock;
using State = UserDataLock::State;

int flockFailsNoLocks(int /*fd*/, int /*operation*/)
{
  errno = ENOLCK;
  return -1;
}

int fcntlFailsNoLocks(int /*fd*/, int /*command*/, struct ::flock* /*lock*/)
{
  errno = ENOLCK;
  return -1;
}

int systemFcntl(int fd, int command, struct ::flock* lock)
{
  return LockCalls::system().fcntlLock(fd, command, lock);
}

// A network file system without its lock service: flock fails, and with it the open-file lock, or not.
const LockCalls WithoutFlock{&flockFailsNoLocks, &systemFcntl};
const LockCalls WithoutAnyLock{&flockFailsNoLocks, &fcntlFailsNoLocks};

// Another process, holding the folder with calls until it ends; its state as it took the lock.
class OtherCopy
{
public:
  OtherCopy(const fs::path& folder, const LockCalls& calls)
  {
    int toParent[2];
    int toChild[2];
    EXPECT_EQ(::pipe(toParent), 0);
    EXPECT_EQ(::pipe(toChild), 0);
    m_pid = ::fork();
    if(m_pid == 0)
    {
      ::close(toParent[0]);
      ::close(toChild[1]);
      const UserDataLock lock{folder, calls};
      const char state = static_cast<char>(lock.state());
      std::ignore = ::write(toParent[1], &state, 1);
      char done = 0;
      std::ignore = ::read(toChild[0], &done, 1);
      ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    m_release = toChild[1];
    char state = -1;
    EXPECT_EQ(::read(toParent[0], &state, 1), 1);
    ::close(toParent[0]);
    m_state = static_cast<State>(state);
  }
  ~OtherCopy()
  {
    ::close(m_release);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  OtherCopy(const OtherCopy&) = delete;
  OtherCopy& operator=(const OtherCopy&) = delete;

  [[nodiscard]] State state() const
  {
    return m_state;
  }

private:
  ::pid_t m_pid = -1;
  int m_release = -1;
  State m_state = State::Unavailable;
};

TEST(UserDataLock, ALockFileThatIsNoFileOfTheProgramsLeavesTheFilesAlone)
{
  const testsupport::TemporaryFolder folder;
  const auto lockFile = folder.path() / "queltengine.lock";
  const auto playersFile = folder.path() / "notes.txt";
  testsupport::writeTextFile(playersFile, "mine");
  struct Case
  {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
    {"a folder", [&] { fs::create_directory(lockFile); }, " is a folder"},
    {"a link to a player's file", [&] { fs::create_symlink(playersFile, lockFile); },
      " is a link, and the lock file is never followed through a link"},
    {"a dangling link", [&] { fs::create_symlink(folder.path() / "nowhere", lockFile); },
      " is a link, and the lock file is never followed through a link"},
    {"a named pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }, " is no regular file"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    c.make();
    {
      // a second copy too: neither may write beside the other
      const UserDataLock first{folder.path()};
      const UserDataLock second{folder.path()};
      for(const auto* lock : {&first, &second})
      {
        EXPECT_EQ(lock->state(), State::NotTaken);
        EXPECT_EQ(lock->reason(), core::quoted(lockFile) + c.reason);
      }
      EXPECT_TRUE(serialization::settingsFilesLeftAsTheyAre());
      EXPECT_EQ(serialization::whySettingsFilesLeftAsTheyAre(), serialization::SettingsFilesLeft::LockNotTaken);
    }
    EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
    EXPECT_EQ(testsupport::readTextFile(playersFile), "mine");
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
    EXPECT_NE(fs::symlink_status(lockFile).type(), fs::file_type::regular);
    fs::remove(lockFile);
  }
}

TEST(UserDataLock, AReadOnlyLockFileLocksAsWell)
{
  const testsupport::TemporaryFolder folder;
  const auto lockFile = folder.path() / "queltengine.lock";
  testsupport::writeTextFile(lockFile, "");
  fs::permissions(lockFile, fs::perms::owner_read);
  const testsupport::AsPlayer asPlayer;
  const UserDataLock first{folder.path()};
  EXPECT_EQ(first.state(), State::Held);
  EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
  const UserDataLock second{folder.path()};
  EXPECT_EQ(second.state(), State::HeldByAnother);
  EXPECT_TRUE(serialization::settingsFilesLeftAsTheyAre());
}

TEST(UserDataLock, AFolderThatTakesNoLockFileIsNoOnesToShare)
{
  const testsupport::TemporaryFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  {
    const testsupport::AsPlayer asPlayer;
    const UserDataLock lock{folder.path()};
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
  }
  fs::permissions(folder.path(), fs::perms::owner_all);
}

TEST(UserDataLock, AFileSystemWhereFlockFailsLocksWithFcntlAndMeetsACopyThatHoldsItEitherWay)
{
  const testsupport::TemporaryFolder folder;
  {
    const UserDataLock first{folder.path(), WithoutFlock};
    EXPECT_EQ(first.state(), State::Held);
    EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
    // a second copy on either kind of system, in this process and in another
    const UserDataLock second{folder.path(), WithoutFlock};
    EXPECT_EQ(second.state(), State::HeldByAnother);
    const UserDataLock third{folder.path()};
    EXPECT_EQ(third.state(), State::HeldByAnother);
    const OtherCopy other{folder.path(), LockCalls::system()};
    EXPECT_EQ(other.state(), State::HeldByAnother);
  }
  // another process holds the folder where flock works; this copy's flock fails
  const OtherCopy holder{folder.path(), LockCalls::system()};
  ASSERT_EQ(holder.state(), State::Held);
  const UserDataLock second{folder.path(), WithoutFlock};
  EXPECT_EQ(second.state(), State::HeldByAnother);
  EXPECT_TRUE(serialization::settingsFilesLeftAsTheyAre());
}

TEST(UserDataLock, ALockThatCannotBeTakenAtAllLeavesTheFilesAlone)
{
  const testsupport::TemporaryFolder folder;
  const UserDataLock first{folder.path(), WithoutAnyLock};
  const UserDataLock second{folder.path(), WithoutAnyLock};
  for(const auto* lock : {&first, &second})
  {
    EXPECT_EQ(lock->state(), State::NotTaken);
    EXPECT_EQ(lock->reason(), "Cannot lock " + core::quoted(folder.path() / "queltengine.lock") +
                                ": No locks available; with fcntl: No locks available");
  }
  EXPECT_EQ(serialization::whySettingsFilesLeftAsTheyAre(), serialization::SettingsFilesLeft::LockNotTaken);
  // nothing is swept beside a copy that may be writing
  testsupport::writeTextFile(folder.path() / "config.yaml.queltengine-999999999-0.tmp", "x");
  first.removeLeftoverTemporaryFiles();
  EXPECT_TRUE(fs::exists(folder.path() / "config.yaml.queltengine-999999999-0.tmp"));
}
} // namespace
