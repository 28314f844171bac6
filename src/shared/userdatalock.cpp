#include "shared/userdatalock.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "serialization/settingsfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace shared
{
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
} // namespace shared
