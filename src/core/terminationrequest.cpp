#include "terminationrequest.h"

#include "logging.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace core
{
namespace
{
// Written by the signal handler, so lock-free atomics only.
std::atomic<int> requestSignal{0};
std::atomic<int> pipeRead{-1};
std::atomic<int> pipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Records the first request and wakes the pipe's reader; false when a request had come before.
bool record(int signal) noexcept
{
  int none = 0;
  if(!requestSignal.compare_exchange_strong(none, signal))
    return false;
  if(const int fd = pipeWrite.load(); fd >= 0)
  {
    const char byte = 1;
    // a full pipe already wakes its reader
    [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
  }
  return true;
}

void onTerminationRequest(int signal)
{
  const int savedErrno = errno;
  if(!record(signal))
  {
    // asked again while the first request is being honoured: the program did not end, so the signal's default does
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
  errno = savedErrno;
}
} // namespace

void installTerminationRequestHandlers()
{
  static std::once_flag installed;
  std::call_once(installed,
    []()
    {
      int fds[2];
      if(::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0)
      {
        pipeRead = fds[0];
        pipeWrite = fds[1];
      }
      else
      {
        BOOST_LOG_TRIVIAL(warning) << "Could not make the pipe for termination requests: " << std::strerror(errno);
      }

      for(const int signal : {SIGTERM, SIGINT})
      {
        struct sigaction action
        {
        };
        action.sa_handler = &onTerminationRequest;
        sigemptyset(&action.sa_mask);
        // the threads' blocking calls go on; the request is looked at where the program is ready for it
        action.sa_flags = SA_RESTART;
        if(::sigaction(signal, &action, nullptr) != 0)
          BOOST_LOG_TRIVIAL(warning) << "Could not install the handler of signal " << signal << ": "
                                     << std::strerror(errno);
      }
    });
}

bool terminationRequested() noexcept
{
  return requestSignal.load() != 0;
}

int terminationRequestSignal() noexcept
{
  return requestSignal.load();
}

int terminationRequestFd() noexcept
{
  return pipeRead.load();
}

void drainTerminationRequests() noexcept
{
  const int fd = pipeRead.load();
  if(fd < 0)
    return;
  char buffer[64];
  while(::read(fd, buffer, sizeof(buffer)) > 0)
  {
  }
}
} // namespace core
