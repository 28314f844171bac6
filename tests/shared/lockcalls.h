// Stand-ins for the calls a user-data folder's lock is taken with: file systems where locks fail.
#pragma once

#include "shared/userdatalock.h"

#include <cerrno>
#include <fcntl.h>

namespace testsupport
{
inline int flockFailsNoLocks(int /*fd*/, int /*operation*/)
{
  errno = ENOLCK;
  return -1;
}

inline int fcntlFailsNoLocks(int /*fd*/, int /*command*/, struct ::flock* /*lock*/)
{
  errno = ENOLCK;
  return -1;
}

inline int systemFcntlLock(int fd, int command, struct ::flock* lock)
{
  return shared::LockCalls::system().fcntlLock(fd, command, lock);
}

// A network file system without its lock service: flock fails (on the folder too), and with it the open-file lock
// of fcntl, or not.
inline const shared::LockCalls WithoutFlock{&flockFailsNoLocks, &systemFcntlLock};
inline const shared::LockCalls WithoutAnyLock{&flockFailsNoLocks, &fcntlFailsNoLocks};
} // namespace testsupport
