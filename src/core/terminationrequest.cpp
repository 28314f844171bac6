#include "terminationrequest.h"

#include "logging.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace core
{
namespace
{
// A signal taken as a termination request.
struct TerminationSignal
{
  int signal;
  const char* name;
  // whether it ends the process at once when it comes after an earlier request: the player insists
  bool insists;
  // whether a process started with it ignored keeps it ignored (nohup asks for that for SIGHUP)
  bool staysIgnored;
};

constexpr TerminationSignal TerminationSignals[] = {
  {SIGTERM, "SIGTERM", false, false},
  {SIGHUP, "SIGHUP", false, true},
  {SIGINT, "SIGINT", true, false},
};

const TerminationSignal* findTerminationSignal(int signal) noexcept
{
  for(const auto& row : TerminationSignals)
    if(row.signal == signal)
      return &row;
  return nullptr;
}

// The signals left ignored as the process was started with them, in table order; written once, by the installation.
std::vector<const char*>& keptIgnored()
{
  static std::vector<const char*> names;
  return names;
}

void logKeptIgnored(const char* name)
{
  BOOST_LOG_TRIVIAL(info) << name << " was ignored when the program started, and stays ignored";
}

// Written by the signal handler, so lock-free atomics only.
std::atomic<int> requestSignal{0};
std::atomic<int> pipeRead{-1};
std::atomic<int> pipeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onTerminationSignal(int signal)
{
  const int savedErrno = errno;
  int earlier = 0;
  switch(answerToTerminationSignal(signal, requestSignal.compare_exchange_strong(earlier, signal) ? 0 : earlier))
  {
  case TerminationAnswer::Request:
    if(const int fd = pipeWrite.load(); fd >= 0)
    {
      const char byte = 1;
      // a full pipe already wakes its reader
      [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    break;
  case TerminationAnswer::SameRequest:
    break;
  case TerminationAnswer::EndAtOnce:
    // the signal is blocked while its handler runs: it ends the process as the handler returns
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    break;
  }
  errno = savedErrno;
}

// Whether the process was started with the signal ignored.
bool startedIgnored(int signal)
{
  struct sigaction current
  {
  };
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}
} // namespace

TerminationAnswer answerToTerminationSignal(int signal, int earlierRequest) noexcept
{
  if(earlierRequest == 0)
    return TerminationAnswer::Request;
  const auto* row = findTerminationSignal(signal);
  return row != nullptr && row->insists ? TerminationAnswer::EndAtOnce : TerminationAnswer::SameRequest;
}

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

      for(const auto& row : TerminationSignals)
      {
        if(row.staysIgnored && startedIgnored(row.signal))
        {
          keptIgnored().push_back(row.name);
          logKeptIgnored(row.name);
          continue;
        }
        struct sigaction action
        {
        };
        action.sa_handler = &onTerminationSignal;
        // one handler at a time: a second signal finds the first one's request recorded
        sigemptyset(&action.sa_mask);
        for(const auto& other : TerminationSignals)
          sigaddset(&action.sa_mask, other.signal);
        // the threads' blocking calls go on; the request is looked at where the program is ready for it
        action.sa_flags = SA_RESTART;
        if(::sigaction(row.signal, &action, nullptr) != 0)
          BOOST_LOG_TRIVIAL(warning) << "Could not install the handler of " << row.name << ": " << std::strerror(errno);
      }
    });
}

void logTerminationSignalsKeptIgnored()
{
  for(const char* name : keptIgnored())
    logKeptIgnored(name);
}

bool terminationRequested() noexcept
{
  return requestSignal.load() != 0;
}

int terminationRequestSignal() noexcept
{
  return requestSignal.load();
}

const char* terminationSignalName(int signal) noexcept
{
  const auto* row = findTerminationSignal(signal);
  return row != nullptr ? row->name : "no signal";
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
