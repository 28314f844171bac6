#include "shared/userdatalock.h"

#include "core/keepaside.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/temporaryfile.h"
#include "serialization/settingsfile.h"
#include "shared/pendingnotices.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace shared
{
namespace
{
constexpr const char* LockFileName = "queltengine.lock";

// The settings files the program keeps in the user-data folder, each with a backup copy when it is damaged; one
// that is a link is written where it leads.
constexpr std::array<const char*, 2> SettingsFileNames{"config.yaml", "network.yaml"};

// The files the program writes under temporary names in the user-data folder's top level, where a player may keep
// files of their own: the settings files, their backup copies, the notices kept until told and the log's probe, which
// checks the room left for the log.
std::vector<std::string> topLevelTargetNames()
{
  std::vector<std::string> names;
  for(const char* file : SettingsFileNames)
  {
    names.emplace_back(file);
    names.push_back(core::firstBackupName(file).string());
  }
  names.emplace_back(PendingNoticesFileName);
  names.emplace_back(LogProbeFileName);
  return names;
}

// A folder in the user-data folder that only the program writes into, and how many levels of folders below it it
// writes under temporary names.
struct WrittenFolder
{
  const char* name;
  int depth;
};

// The saves and the ghosts of each game flow ("saves"/<flow>, "ghosts"/<flow>), the texture cache of each game flow,
// pack and level ("texturecache"/<flow>/<pack>/<level>), the bug reports ("bugreports"/<date-time>, a savegame and a
// picture in each) and the screenshots. Crash dumps and logs are written under their own names.
constexpr std::array<WrittenFolder, 5> WrittenFolders{{
  {"saves", 1},
  {"ghosts", 1},
  {"texturecache", 3},
  {"bugreports", 1},
  {"screenshots", 0},
}};

int systemFcntlLock(int fd, int command, struct ::flock* lock)
{
  return ::fcntl(fd, command, lock);
}

std::string errorText(int error)
{
  return std::strerror(error);
}
} // namespace

const LockCalls& LockCalls::system() noexcept
{
  static const LockCalls calls{&::flock, &systemFcntlLock};
  return calls;
}

UserDataLock::UserDataLock(const std::filesystem::path& userDataDir, const LockCalls& calls)
    : m_userDataDir{userDataDir}
{
  // The folder itself. A link in its place leads every copy to the same folder, so it is followed.
  std::string folderFailure;
  m_folderFd = core::FileDescriptor{::open(userDataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if(m_folderFd.get() < 0)
  {
    const int error = errno;
    if(error == ENOENT)
    {
      BOOST_LOG_TRIVIAL(warning) << "Cannot open the user-data folder " << core::quoted(userDataDir) << ": "
                                 << errorText(error);
      return;
    }
    folderFailure = "Cannot open " + core::quoted(userDataDir) + ": " + errorText(error);
  }
  else if(calls.flock(m_folderFd.get(), LOCK_EX | LOCK_NB) != 0)
  {
    const int error = errno;
    m_folderFd = core::FileDescriptor{-1};
    if(error == EWOULDBLOCK)
    {
      heldByAnother();
      return;
    }
    folderFailure = "Cannot lock " + core::quoted(userDataDir) + ": " + errorText(error);
  }

  // The lock file: beside the folder's lock it meets a copy that holds only the file; without it, it is the lock.
  std::string fileFailure;
  const auto fileState = lockFile(userDataDir / LockFileName, calls, fileFailure);
  if(fileState == State::HeldByAnother)
  {
    heldByAnother();
    return;
  }
  if(m_folderFd.get() >= 0)
  {
    if(!fileFailure.empty())
      BOOST_LOG_TRIVIAL(info) << fileFailure << "; the user-data folder itself is locked, which is enough";
    m_state = State::Held;
    return;
  }
  switch(fileState)
  {
  case State::Held:
    BOOST_LOG_TRIVIAL(warning) << folderFailure << "; the lock file holds the user-data folder";
    m_state = State::Held;
    return;
  case State::Unavailable:
    BOOST_LOG_TRIVIAL(warning) << folderFailure << "; " << fileFailure;
    m_state = State::Unavailable;
    return;
  case State::NotTaken:
    notTaken(folderFailure + "; " + fileFailure);
    return;
  case State::HeldByAnother:
    return;
  }
}

UserDataLock::State UserDataLock::lockFile(
  const std::filesystem::path& file, const LockCalls& calls, std::string& reason)
{
  // never through a link planted under the name, and never a named pipe waited on
  constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool writable = true;
  m_fd = core::FileDescriptor{::open(file.c_str(), O_RDWR | O_CREAT | Flags, 0600)};
  if(m_fd.get() < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOSPC || errno == EDQUOT))
  {
    // a lock needs no write access: a read-only lock file, or one in a read-only folder, locks as well
    const int createError = errno;
    writable = false;
    m_fd = core::FileDescriptor{::open(file.c_str(), O_RDONLY | Flags)};
    if(m_fd.get() < 0 && errno == ENOENT)
    {
      // a read-only folder, or a full disk: the folder takes no new file
      reason = "Cannot create the lock file " + core::quoted(file) + ": " + errorText(createError);
      return State::Unavailable;
    }
  }
  if(m_fd.get() < 0)
  {
    const int error = errno;
    if(error == ENOENT)
    {
      // no folder at all
      reason = "Cannot open the lock file " + core::quoted(file) + ": " + errorText(error);
      return State::Unavailable;
    }
    if(error == ELOOP)
      reason = core::quoted(file) + " is a link, and the lock file is never followed through a link";
    else if(error == EISDIR)
      reason = core::quoted(file) + " is a folder";
    else
      reason = "Cannot open " + core::quoted(file) + ": " + errorText(error);
    return State::NotTaken;
  }

  struct ::stat status
  {
  };
  std::optional<std::string> failure;
  if(::fstat(m_fd.get(), &status) != 0)
    failure = "Cannot query " + core::quoted(file) + ": " + errorText(errno);
  else if(!S_ISREG(status.st_mode))
    failure = core::quoted(file) + (S_ISDIR(status.st_mode) ? " is a folder" : " is no regular file");
  const auto state = failure.has_value() ? State::NotTaken : lock(file, writable, calls, reason);
  if(failure.has_value())
    reason = std::move(*failure);
  if(state != State::Held)
    m_fd = core::FileDescriptor{-1};
  return state;
}

UserDataLock::State UserDataLock::lock(
  const std::filesystem::path& file, bool writable, const LockCalls& calls, std::string& reason)
{
  bool held = false;
  std::string failures;
  if(calls.flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0)
    held = true;
  else if(errno == EWOULDBLOCK)
    return State::HeldByAnother;
  else
    failures = errorText(errno);

  // The open-file lock of fcntl is taken as well: a copy whose file system refuses flock (a network file system
  // without its lock service, for one) may take this one, and then meets this copy there. It needs write access.
  if(writable)
  {
    struct ::flock range
    {
    };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    if(calls.fcntlLock(m_fd.get(), F_OFD_SETLK, &range) == 0)
      held = true;
    else if(errno == EAGAIN || errno == EACCES)
      return State::HeldByAnother;
    else if(!held)
      failures += "; with fcntl: " + errorText(errno);
  }
  if(held)
    return State::Held;

  reason = "Cannot lock " + core::quoted(file) + ": " + failures;
  return State::NotTaken;
}

void UserDataLock::heldByAnother()
{
  release();
  m_state = State::HeldByAnother;
  serialization::setSettingsFilesLeftAsTheyAre(serialization::SettingsFilesLeft::HeldByAnotherCopy);
  BOOST_LOG_TRIVIAL(warning) << "Another copy of the program holds the user-data folder " << core::quoted(m_userDataDir)
                             << "; the settings files are left as they are";
}

void UserDataLock::notTaken(std::string reason)
{
  release();
  m_state = State::NotTaken;
  m_reason = std::move(reason);
  serialization::setSettingsFilesLeftAsTheyAre(serialization::SettingsFilesLeft::LockNotTaken);
  BOOST_LOG_TRIVIAL(warning) << m_reason
                             << "; as another copy of the program may hold the folder, the settings files are left "
                                "as they are";
}

void UserDataLock::release() noexcept
{
  m_folderFd = core::FileDescriptor{-1};
  m_fd = core::FileDescriptor{-1};
}

UserDataLock::~UserDataLock()
{
  release();
  if(m_state == State::HeldByAnother || m_state == State::NotTaken)
    serialization::setSettingsFilesLeftAsTheyAre(serialization::SettingsFilesLeft::No);
}

void UserDataLock::removeLeftoverTemporaryFiles() const
{
  if(m_state != State::Held)
    return;
  // nothing of this run is written there yet
  constexpr auto When = core::SweepTime::BeforeThisRunWrites;
  core::removeLeftoverTemporaryFiles(m_userDataDir, topLevelTargetNames(), When);
  // A link there, to a folder of the player's, is never entered: only leftovers in the folders themselves go.
  for(const auto& folder : WrittenFolders)
    core::removeLeftoverTemporaryFilesBelow(m_userDataDir / folder.name, folder.depth, When);

  // A settings file that is a link is replaced where the link leads, through a temporary file beside it there: in a
  // folder of the player's, where only that file's temporary files are the program's. A link that leads nowhere
  // has had no file written.
  for(const char* name : SettingsFileNames)
  {
    const auto file = m_userDataDir / name;
    std::error_code ec;
    if(!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec)))
      continue;
    const auto target = std::filesystem::canonical(file, ec);
    if(ec)
      continue;
    const std::string targetNames[] = {target.filename().string()};
    core::removeLeftoverTemporaryFiles(target.parent_path(), targetNames, When);
  }
}
} // namespace shared
