#include "shared/userdatalock.h"

#include "core/keepaside.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/temporaryfile.h"
#include "serialization/settingsfile.h"
#include "shared/pendingnotices.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace shared
{
namespace
{
// The settings files the program keeps in the user-data folder, each with a backup copy when it is damaged.
constexpr std::array<const char*, 2> SettingsFileNames{"config.yaml", "network.yaml"};

// The writer's process id when name is that of a temporary file of one of the files the program keeps in the
// user-data folder.
std::optional<long> leftoverWriter(const std::string& name)
{
  for(const char* file : SettingsFileNames)
  {
    if(auto writer = core::temporaryFileWriter(name, file))
      return writer;
    if(auto writer = core::temporaryFileWriter(name, core::firstBackupName(file).string()))
      return writer;
  }
  return core::temporaryFileWriter(name, PendingNoticesFileName);
}

// Whether a process of that id runs now (one of another user's included).
bool runs(long pid)
{
  if(pid <= 0 || pid != static_cast<long>(static_cast<::pid_t>(pid)))
    return false;
  return ::kill(static_cast<::pid_t>(pid), 0) == 0 || errno == EPERM;
}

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
  const auto file = userDataDir / "queltengine.lock";
  // never through a link planted under the name, and never a named pipe waited on
  constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool writable = true;
  m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | Flags, 0600);
  if(m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
  {
    // a lock needs no write access: a read-only lock file, or one in a read-only folder, locks as well
    writable = false;
    m_fd = ::open(file.c_str(), O_RDONLY | Flags);
    if(m_fd < 0 && errno == ENOENT)
    {
      BOOST_LOG_TRIVIAL(warning) << "Cannot create the lock file " << core::quoted(file)
                                 << ": the folder takes no new file";
      return;
    }
  }
  if(m_fd < 0)
  {
    const int error = errno;
    if(error == ENOENT)
    {
      // no folder at all
      BOOST_LOG_TRIVIAL(warning) << "Cannot open the lock file " << core::quoted(file) << ": " << errorText(error);
      return;
    }
    if(error == ELOOP)
      notTaken(core::quoted(file) + " is a link, and the lock file is never followed through a link");
    else if(error == EISDIR)
      notTaken(core::quoted(file) + " is a folder");
    else
      notTaken("Cannot open " + core::quoted(file) + ": " + errorText(error));
    return;
  }

  struct ::stat status
  {
  };
  if(::fstat(m_fd, &status) != 0)
  {
    notTaken("Cannot query " + core::quoted(file) + ": " + errorText(errno));
    return;
  }
  if(!S_ISREG(status.st_mode))
  {
    notTaken(core::quoted(file) + (S_ISDIR(status.st_mode) ? " is a folder" : " is no regular file"));
    return;
  }

  m_state = lock(file, writable, calls);
  switch(m_state)
  {
  case State::Held:
    return;
  case State::HeldByAnother:
    ::close(std::exchange(m_fd, -1));
    serialization::setSettingsFilesLeftAsTheyAre(serialization::SettingsFilesLeft::HeldByAnotherCopy);
    BOOST_LOG_TRIVIAL(warning) << "Another copy of the program holds " << core::quoted(file)
                               << "; the settings files are left as they are";
    return;
  case State::Unavailable:
  case State::NotTaken:
    return;
  }
}

UserDataLock::State UserDataLock::lock(const std::filesystem::path& file, bool writable, const LockCalls& calls)
{
  bool held = false;
  std::string failures;
  if(calls.flock(m_fd, LOCK_EX | LOCK_NB) == 0)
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
    if(calls.fcntlLock(m_fd, F_OFD_SETLK, &range) == 0)
      held = true;
    else if(errno == EAGAIN || errno == EACCES)
      return State::HeldByAnother;
    else if(!held)
      failures += "; with fcntl: " + errorText(errno);
  }
  if(held)
    return State::Held;

  notTaken("Cannot lock " + core::quoted(file) + ": " + failures);
  return State::NotTaken;
}

void UserDataLock::notTaken(std::string reason)
{
  if(m_fd >= 0)
    ::close(std::exchange(m_fd, -1));
  m_state = State::NotTaken;
  m_reason = std::move(reason);
  serialization::setSettingsFilesLeftAsTheyAre(serialization::SettingsFilesLeft::LockNotTaken);
  BOOST_LOG_TRIVIAL(warning) << m_reason
                             << "; as another copy of the program may hold the folder, the settings files are left "
                                "as they are";
}

UserDataLock::~UserDataLock()
{
  if(m_fd >= 0)
    ::close(m_fd);
  if(m_state == State::HeldByAnother || m_state == State::NotTaken)
    serialization::setSettingsFilesLeftAsTheyAre(serialization::SettingsFilesLeft::No);
}

void UserDataLock::removeLeftoverTemporaryFiles() const
{
  if(m_state != State::Held)
    return;
  std::error_code ec;
  for(std::filesystem::directory_iterator entry{m_userDataDir, ec}, end; !ec && entry != end; entry.increment(ec))
  {
    const auto& path = entry->path();
    const auto writer = leftoverWriter(path.filename().string());
    // the file of a writer that still runs may be written now; this process has written none yet
    if(!writer.has_value() || runs(*writer))
      continue;
    std::error_code statusError;
    // a link, a named pipe or a folder of such a name is none of this program's
    if(!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, statusError)))
      continue;
    // unlink removes a file, or a link put there meanwhile, never what a link points to
    if(::unlink(path.c_str()) == 0)
    {
      BOOST_LOG_TRIVIAL(info) << "Removed " << core::quoted(path) << ", left by a run that ended while it wrote";
      continue;
    }
    const int error = errno;
    BOOST_LOG_TRIVIAL(warning) << "Cannot remove " << core::quoted(path)
                               << ", left by a run that ended while it wrote: " << std::strerror(error);
  }
  if(ec)
    BOOST_LOG_TRIVIAL(warning) << "Cannot look for leftover temporary files in " << core::quoted(m_userDataDir) << ": "
                               << ec.message();
}
} // namespace shared
