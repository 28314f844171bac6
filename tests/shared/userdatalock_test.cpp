#include "core/quoted.h"
#include "serialization/settingsfile.h"
#include "shared/lockcalls.h"
#include "shared/scopedenvironment.h"
#include "shared/userdatalock.h"
#include "support/asplayer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using shared::LockCalls;
using shared::UserDataLock;
using State = UserDataLock::State;

using testsupport::WithoutAnyLock;
using testsupport::WithoutFlock;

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

// A lock file's name that holds no file of the program's: the folder's lock holds it all the same; where the folder
// cannot be locked, no copy can tell, and each leaves the files alone.
TEST(UserDataLock, ALockFileThatIsNoFileOfTheProgramsIsNeitherUsedNorFollowed)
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
      const UserDataLock first{folder.path()};
      EXPECT_EQ(first.state(), State::Held);
      EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
      const UserDataLock second{folder.path()};
      EXPECT_EQ(second.state(), State::HeldByAnother);
    }
    {
      // a second copy too: neither may write beside the other
      const UserDataLock first{folder.path(), WithoutFlock};
      const UserDataLock second{folder.path(), WithoutFlock};
      for(const auto* lock : {&first, &second})
      {
        EXPECT_EQ(lock->state(), State::NotTaken);
        EXPECT_EQ(lock->reason(),
          "Cannot lock " + core::quoted(folder.path()) + ": No locks available; " + core::quoted(lockFile) + c.reason);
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

// Whatever is done to the lock file's name while a copy holds the folder, a copy started after that does not hold it.
TEST(UserDataLock, NoChangeToTheLockFilesNameLetsASecondCopyHoldTheFolder)
{
  struct Case
  {
    const char* name;
    std::function<void(const fs::path& lockFile)> change;
  };
  const Case cases[] = {
    {"removed",
      [](const fs::path& lockFile)
      {
        fs::remove(lockFile);
      }},
    {"replaced by a file",
      [](const fs::path& lockFile)
      {
        testsupport::writeTextFile(lockFile.string() + ".new", "");
        fs::rename(lockFile.string() + ".new", lockFile);
      }},
    {"replaced by a link",
      [](const fs::path& lockFile)
      {
        fs::remove(lockFile);
        fs::create_symlink(lockFile.parent_path() / "elsewhere", lockFile);
      }},
    {"replaced by a folder",
      [](const fs::path& lockFile)
      {
        fs::remove(lockFile);
        fs::create_directory(lockFile);
      }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const testsupport::TemporaryFolder folder;
    const auto lockFile = folder.path() / "queltengine.lock";
    const OtherCopy holder{folder.path(), LockCalls::system()};
    ASSERT_EQ(holder.state(), State::Held);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(lockFile)));
    c.change(lockFile);
    // in this process, and in another
    const UserDataLock second{folder.path()};
    EXPECT_EQ(second.state(), State::HeldByAnother);
    EXPECT_TRUE(serialization::settingsFilesLeftAsTheyAre());
    const OtherCopy third{folder.path(), LockCalls::system()};
    EXPECT_EQ(third.state(), State::HeldByAnother);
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

// A read-only folder: locked all the same, so that a second copy is told; where the folder cannot be locked either,
// nothing can be written there, and there is nothing to share.
TEST(UserDataLock, AFolderThatTakesNoLockFileIsHeldByItsLockOrNoOnesToShare)
{
  const testsupport::TemporaryFolder folder;
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  {
    const testsupport::AsPlayer asPlayer;
    {
      const UserDataLock first{folder.path()};
      EXPECT_EQ(first.state(), State::Held);
      EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
      const UserDataLock second{folder.path()};
      EXPECT_EQ(second.state(), State::HeldByAnother);
    }
    const UserDataLock lock{folder.path(), WithoutFlock};
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
  }
  fs::permissions(folder.path(), fs::perms::owner_all);
}

// A disk without a free inode takes no lock file: the folder's lock holds it, and where the folder cannot be locked
// the folder takes no new file, so there is nothing to share; neither is told as a lock that cannot be taken.
TEST(UserDataLock, AFullDiskIsHeldByTheFoldersLockOrNoOnesToShare)
{
  const testsupport::TemporaryFolder root;
  const auto folder = root.path() / "full";
  fs::create_directory(folder);
  // a disk of its own with two inodes, unmounted however the test ends
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> disk{
    ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") == 0 ? &folder : nullptr,
    [](const fs::path* mounted)
    {
      ::umount2(mounted->c_str(), MNT_DETACH);
    }};
  if(disk == nullptr)
  {
    if(std::getenv("CI") != nullptr)
      FAIL() << "no full disk here: mounting needs the administrator's powers";
    GTEST_SKIP() << "no full disk here: mounting needs the administrator's powers";
  }
  // the root folder and this file take every inode
  testsupport::writeTextFile(folder / "filler", "");
  ASSERT_FALSE(std::ofstream{folder / "more"}.is_open());
  {
    const UserDataLock first{folder};
    EXPECT_EQ(first.state(), State::Held);
    const UserDataLock second{folder};
    EXPECT_EQ(second.state(), State::HeldByAnother);
  }
  {
    const UserDataLock lock{folder, WithoutFlock};
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_EQ(lock.reason(), "");
    EXPECT_FALSE(serialization::settingsFilesLeftAsTheyAre());
  }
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
    EXPECT_EQ(lock->reason(), "Cannot lock " + core::quoted(folder.path()) + ": No locks available; Cannot lock " +
                                core::quoted(folder.path() / "queltengine.lock") +
                                ": No locks available; with fcntl: No locks available");
  }
  EXPECT_EQ(serialization::whySettingsFilesLeftAsTheyAre(), serialization::SettingsFilesLeft::LockNotTaken);
  // nothing is swept beside a copy that may be writing
  testsupport::writeTextFile(folder.path() / "config.yaml.queltengine-999999999-0.tmp", "x");
  first.removeLeftoverTemporaryFiles();
  EXPECT_TRUE(fs::exists(folder.path() / "config.yaml.queltengine-999999999-0.tmp"));
}
} // namespace
