// A program that crashes on request, for the crash-reporting tests: it runs the
// program loop with a launcher that asks for one run, and the run crashes the
// way argv[1] names ("none": the run ends as it should; "sigterm", "sigint":
// the run is sent that termination request). What the launcher is
// given to tell the player is printed on the standard output, one line
// "told: <reason>" each. With QE_TEST_AS_PLAYER set in the environment it runs
// as a player's program does, without the administrator's power to pass over
// file permissions.
#include "core/threadsignalstack.h"
#include "program/crashhandler.h"
#include "program/program.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <linux/capability.h>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{
[[gnu::noinline]] void crashWithSegmentationFault()
{
  // A real access fault: writing to a page that allows no access.
  auto* page = static_cast<volatile int*>(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  *page = 1;
}

[[gnu::noinline]] void crashWithAbort()
{
  std::abort();
}

[[gnu::noinline]] void crashWithUncaughtException()
{
  BOOST_THROW_EXCEPTION(std::runtime_error{"helper failure"});
}

[[gnu::noinline]] void crashWithAllocationFailure()
{
  volatile std::size_t size = std::numeric_limits<std::size_t>::max() / 2;
  void* volatile memory = ::operator new(size);
  (void)memory;
}

[[gnu::noinline]] int crashWithDivisionByZero()
{
  volatile int dividend = 7;
  volatile int zero = 0;
  volatile int result = dividend / zero;
  return result;
}

// Never reached; keeps the compiler from treating the recursion as endless.
volatile int recursionLimit = -1;

[[gnu::noinline]] int recurseWithoutEnd(int depth)
{
  if(depth == recursionLimit)
    return 0;
  volatile char frame[512] = {};
  frame[0] = static_cast<char>(depth);
  return recurseWithoutEnd(depth + 1) + frame[0];
}

void crashOnWorkerThread()
{
  std::thread worker{&crashWithSegmentationFault};
  worker.join();
}

void overflowOnWorkerThread()
{
  std::thread worker{[]
    {
      const core::ThreadSignalStack signalStack;
      (void)recurseWithoutEnd(0);
    }};
  worker.join();
}

void crashWhileTheReportHangs()
{
  auto& handler = CrashHandler::instance();
  handler.setWatchdogTimeout(std::chrono::seconds{1});
  handler.setCrashCallback(
    []
    {
      for(;;)
        ::pause();
    });
  crashWithSegmentationFault();
}

void crashAgainDuringTheReport()
{
  CrashHandler::instance().setCrashCallback(&crashWithSegmentationFault);
  crashWithAbort();
}

const std::map<std::string, void (*)()> Crashes{
  {"segv", &crashWithSegmentationFault},
  {"abort", &crashWithAbort},
  {"throw", &crashWithUncaughtException},
  {"alloc", &crashWithAllocationFailure},
  {"fpe",
    []
    {
      (void)crashWithDivisionByZero();
    }},
  {"overflow",
    []
    {
      (void)recurseWithoutEnd(0);
    }},
  {"thread", &crashOnWorkerThread},
  {"threadoverflow", &overflowOnWorkerThread},
  {"sigterm",
    []
    {
      std::raise(SIGTERM);
    }},
  {"sigint",
    []
    {
      std::raise(SIGINT);
    }},
  {"hang", &crashWhileTheReportHangs},
  {"recrash", &crashAgainDuringTheReport},
  {"none", [] {}},
};

// Takes the powers to pass over file permissions out of the effective set; a process that has none keeps what it has.
void dropPermissionOverride()
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
  if(::syscall(SYS_capget, &header, data.data()) != 0)
    return;
  for(const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    data.at(capability / 32).effective &= ~(1u << (capability % 32));
  if(::syscall(SYS_capset, &header, data.data()) != 0)
    std::cerr << "cannot drop the permission override\n";
}
} // namespace

int main(int argc, char** argv)
{
  if(argc != 2 || Crashes.count(argv[1]) == 0)
  {
    std::cerr << "usage: crash_helper <kind of crash>\n";
    return 2;
  }
  const auto crash = Crashes.at(argv[1]);
  if(std::getenv("QE_TEST_AS_PLAYER") != nullptr)
    dropPermissionOverride();
  bool launched = false;
  return runProgram(argc, argv,
    ProgramSeams{
      [&launched](int, char**, const std::function<void()>&, const std::optional<launcher::LaunchFailure>& lastFailure)
        -> std::optional<launcher::LaunchRequest>
      {
        if(lastFailure.has_value())
          std::cout << "told: " << lastFailure->reason << std::endl;
        if(std::exchange(launched, true))
        {
          std::cout << "launcher again" << std::endl;
          return std::nullopt;
        }
        return launcher::LaunchRequest{false, "qx1", ""};
      },
      [crash](const std::string&, const std::string&, bool) -> std::optional<launcher::LaunchFailure>
      {
        crash();
        return std::nullopt;
      },
    });
}
