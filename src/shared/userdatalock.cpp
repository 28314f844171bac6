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
#include <unistd.h>
#include <utility>

namespace shared
{
namespace
{
// The settings files the program keeps in the user-data folder, each with a backup copy when it is damaged.
constexpr std::array<const char*, 2> SettingsFileNames{"config.yaml", "network.yaml"};

// Whether name is that of a temporary file of one of the files the program keeps in the user-data folder.
bool isLeftoverName(const std::string& name)
{
  for(const char* file : SettingsFileNames)
  {
    if(core::isTemporaryFileName(name, file) || core::isTemporaryFileName(name, core::firstBackupName(file).string()))
      return true;
  }
  return core::isTemporaryFileName(name, PendingNoticesFileName);
}
} // namespace

UserDataLock::UserDataLock(const std::filesystem::path& userDataDir) : m_userDataDir{userDataDir}
{
  const auto file = userDataDir / "queltengine.lock";
  // never through a link planted under the name, and never a named pipe waited on
  m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if(m_fd < 0)
  {
    BOOST_LOG_TRIVIAL(warning) << "Cannot open the lock file " << core::quoted(file) << ": " << std::strerror(errno);
    return;
  }
  if(::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
  {
    m_state = State::Held;
    return;
  }
  const int error = errno;
  ::close(std::exchange(m_fd, -1));
  if(error == EWOULDBLOCK)
  {
    m_state = State::HeldByAnother;
    serialization::setSettingsFilesLeftAsTheyAre(true);
    BOOST_LOG_TRIVIAL(warning) << "Another copy of the program holds " << core::quoted(file)
                               << "; the settings files are left as they are";
    return;
  }
  BOOST_LOG_TRIVIAL(warning) << "Cannot lock " << core::quoted(file) << ": " << std::strerror(error);
}

UserDataLock::~UserDataLock()
{
  if(m_fd >= 0)
    ::close(m_fd);
  if(m_state == State::HeldByAnother)
    serialization::setSettingsFilesLeftAsTheyAre(false);
}

void UserDataLock::removeLeftoverTemporaryFiles() const
{
  if(m_state != State::Held)
    return;
  std::error_code ec;
  for(std::filesystem::directory_iterator entry{m_userDataDir, ec}, end; !ec && entry != end; entry.increment(ec))
  {
    const auto& path = entry->path();
    std::error_code statusError;
    // a link, a named pipe or a folder of such a name is none of this program's
    if(!isLeftoverName(path.filename().string()) ||
       !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, statusError)))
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
