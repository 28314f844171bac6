// File permissions as a player meets them, also when the tests run as the administrator.
#pragma once

#include <array>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport
{
// For its lifetime, takes the powers to pass over file permissions out of the calling thread's effective set (threads
// it starts meanwhile inherit that), so that a read-only folder refuses new files here as it does for a player. A
// thread without those powers keeps what it has. The set is restored on destruction.
class AsPlayer
{
public:
  AsPlayer()
  {
    if(::syscall(SYS_capget, &m_header, m_saved.data()) != 0)
    {
      ADD_FAILURE() << "cannot read the thread's capabilities";
      return;
    }
    auto dropped = m_saved;
    for(const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      dropped.at(capability / 32).effective &= ~(1u << (capability % 32));
    m_dropped = ::syscall(SYS_capset, &m_header, dropped.data()) == 0;
    if(!m_dropped)
      ADD_FAILURE() << "cannot drop the permission override";
  }

  ~AsPlayer()
  {
    if(m_dropped && ::syscall(SYS_capset, &m_header, m_saved.data()) != 0)
      ADD_FAILURE() << "cannot restore the permission override";
  }

  AsPlayer(const AsPlayer&) = delete;
  AsPlayer& operator=(const AsPlayer&) = delete;
  AsPlayer(AsPlayer&&) = delete;
  AsPlayer& operator=(AsPlayer&&) = delete;

private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> m_saved{};
  bool m_dropped = false;
};
} // namespace testsupport
