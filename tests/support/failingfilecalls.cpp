/*
 * At most one FailingFileCalls is registered at a time, in an atomic pointer, and the replacement
 * rename, unlink and link ask it, through failing and errorOf, for an error before passing the
 * call on to the system. When no instance is registered or it answers 0, the call goes through
 * unchanged.
 */
#include "support/failingfilecalls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
std::atomic<testsupport::FailingFileCalls*> active{nullptr};

// Whether the active calls (if any) fail call; sets errno then.
bool failing(testsupport::FileCall call, const char* path, const char* to)
{
  const auto* calls = active.load();
  const int error = calls == nullptr ? 0 : calls->errorOf(call, path, to);
  if(error == 0)
    return false;
  errno = error;
  return true;
}
} // namespace

namespace testsupport
{
FailingFileCalls::FailingFileCalls(Decide fails) : m_fails{std::move(fails)}
{
  FailingFileCalls* none = nullptr;
  // A second instance made while one is registered is reported and never registered, so its
  // decision is never asked.
  if(!active.compare_exchange_strong(none, this))
    ADD_FAILURE() << "the file calls fail already";
}

FailingFileCalls::~FailingFileCalls()
{
  FailingFileCalls* self = this;
  // Clears the pointer only when this instance is the registered one, so destroying a refused
  // second instance leaves the first in place.
  active.compare_exchange_strong(self, nullptr);
}

int FailingFileCalls::errorOf(FileCall call, const char* path, const char* to) const
{
  return m_fails(call, path, to == nullptr ? std::filesystem::path{} : std::filesystem::path{to});
}
} // namespace testsupport

// The stand-ins, through the system's calls that take a folder descriptor.
extern "C" int rename(const char* from, const char* to) noexcept
{
  if(failing(testsupport::FileCall::Rename, from, to))
    return -1;
  // The *at call with AT_FDCWD does the work; calling rename here would come back into this
  // function.
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int unlink(const char* path) noexcept
{
  if(failing(testsupport::FileCall::Unlink, path, nullptr))
    return -1;
  return ::unlinkat(AT_FDCWD, path, 0);
}

extern "C" int link(const char* from, const char* to) noexcept
{
  if(failing(testsupport::FileCall::Link, from, to))
    return -1;
  return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}
