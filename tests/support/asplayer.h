// Runs a stretch of a test as a player's program runs: without the administrator's power to pass over file
// permissions, so that a read-only folder refuses writes even when the tests run as root.
#pragma once

#include <array>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport
{
// Takes the powers to pass over file permissions out of the calling thread's effective set for its lifetime; a
// process that has none keeps what it has.
class AsPlayer
{
public:
  AsPlayer()
  {
    if(::syscall(SYS_capget, &m_header, m_saved.data()) != 0)
      return;
    auto dropped = m_saved;
    for(const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      dropped.at(capability / 32).effective &= ~(1u << (capability % 32));
    m_dropped = ::syscall(SYS_capset, &m_header, dropped.data()) == 0;
  }
  ~AsPlayer()
  {
    if(m_dropped)
      ::syscall(SYS_capset, &m_header, m_saved.data());
  }
  AsPlayer(const AsPlayer&) = delete;
  AsPlayer& operator=(const AsPlayer&) = delete;

private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> m_saved{};
  bool m_dropped = false;
};
} // namespace testsupport
