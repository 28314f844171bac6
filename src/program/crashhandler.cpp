/*
 * Turns each hooked failure (a hooked signal, std::terminate, a failed new) into a CrashInfo and
 * passes it to the single CrashHandler. handleException lets one thread report, arms a SIGALRM
 * watchdog, captures raw return addresses and writes the dump using SafeWriter, which calls
 * write(2) only. The crash callback then runs ordinary code: printStackTrace and writeMinidump
 * share the frames, which are symbolised once. writeMinidump appends to the dump descriptor that
 * writeSafeDump left open, then closes it. The crash fields are filled only inside
 * handleException, so printStackTrace finds nothing to print outside a report.
 */
#include "crashhandler.h"

#include "core/exceptions.h"
#include "core/logging.h"
#include "core/threadsignalstack.h"

#include <algorithm>
#include <atomic>
#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// One row of the hook table; onSignal finds its row by signal number to fill reason and
// hasAddress.
struct HookedSignal
{
  int signal;
  const char* reason;
  // Processor faults carry the faulting address.
  bool fault;
};

// installHooks registers onSignal for every row and onSignal reads the reason text from here, so
// adding a row is enough to hook one more signal.
constexpr std::array HookedSignals{
  HookedSignal{SIGSEGV, "segmentation fault (SIGSEGV)", true},
  HookedSignal{SIGBUS, "bus error (SIGBUS)", true},
  HookedSignal{SIGILL, "illegal instruction (SIGILL)", true},
  HookedSignal{SIGFPE, "arithmetic error (SIGFPE)", true},
  HookedSignal{SIGABRT, "abort (SIGABRT)", false},
};

// Output through write(2) only, usable inside a signal handler: no allocation,
// no locks, no locale.
class SafeWriter
{
public:
  explicit SafeWriter(int fd) noexcept : m_fd{fd}
  {
  }

  SafeWriter& text(const char* s) noexcept
  {
    write(s, std::strlen(s));
    return *this;
  }

  // Builds the digits backwards from the end of the buffer. The magnitude is taken in unsigned
  // arithmetic so the most negative long long does not overflow. Example: -42 stores '2', then
  // '4', then '-', and writes "-42".
  SafeWriter& decimal(long long value) noexcept
  {
    char buffer[24];
    char* end = buffer + sizeof(buffer);
    char* p = end;
    const bool negative = value < 0;
    auto magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do
    {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while(magnitude != 0);
    if(negative)
      *--p = '-';
    write(p, static_cast<std::size_t>(end - p));
    return *this;
  }

  // Always writes 2 * sizeof(uintptr_t) digits with leading zeros, filled from the last; on a
  // 64-bit target 0x1f gives 000000000000001f.
  SafeWriter& hex(std::uintptr_t value) noexcept
  {
    char buffer[2 * sizeof(value)];
    for(std::size_t i = sizeof(buffer); i-- > 0; value >>= 4)
      buffer[i] = "0123456789abcdef"[value & 0xf];
    write(buffer, sizeof(buffer));
    return *this;
  }

  // Copies a file's content, for example /proc/self/maps.
  SafeWriter& copyOf(const char* path) noexcept
  {
    // A file that cannot be opened is skipped without a word, and the report goes on without it.
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if(in < 0)
      return *this;
    char buffer[4096];
    for(;;)
    {
      const auto got = ::read(in, buffer, sizeof(buffer));
      // A read interrupted by a signal is retried; end of file or any other error stops the copy.
      if(got < 0 && errno == EINTR)
        continue;
      if(got <= 0)
        break;
      write(buffer, static_cast<std::size_t>(got));
    }
    ::close(in);
    return *this;
  }

private:
  // Loops until every byte is out, since write(2) may take only part of the buffer. EINTR retries,
  // while an error or a zero-byte write gives up and drops the rest.
  void write(const char* data, std::size_t size) noexcept
  {
    while(size > 0)
    {
      const auto written = ::write(m_fd, data, size);
      if(written < 0 && errno == EINTR)
        continue;
      if(written <= 0)
        return;
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  int m_fd;
};

// The kernel thread id of the thread reporting a crash; 0 while none is.
std::atomic<pid_t> reportingThread{0};

// The kernel thread id, which handleException compares to tell a second crash on the reporting
// thread from a crash on another thread.
pid_t currentThreadId() noexcept
{
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// _exit skips destructors, atexit handlers and stdio flushing, so nothing else in the failing
// process runs after the report.
[[noreturn]] void endProcess() noexcept
{
  ::_exit(CrashHandler::ExitCode);
}

// Runs on SIGALRM when the report outlives the watchdog timeout. It writes through SafeWriter
// only, because it interrupts whatever the report was doing.
void onWatchdog(int /*signal*/)
{
  SafeWriter{STDERR_FILENO}.text("The crash report took too long; ending the process\n");
  endProcess();
}

// The timeout is raised to at least one second because alarm(0) would cancel a pending alarm
// instead of arming one.
void armWatchdog(std::chrono::seconds timeout) noexcept
{
  struct sigaction action
  {
  };
  action.sa_handler = &onWatchdog;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  ::sigaction(SIGALRM, &action, nullptr);

  // SIGALRM is unblocked on the reporting thread so that a mask this thread inherited cannot hold
  // the alarm back here.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  ::alarm(static_cast<unsigned>(std::max<std::chrono::seconds::rep>(timeout.count(), 1)));
}

// reason and hasAddress come from the matching table row; si_code and si_addr come from signalInfo
// when the kernel gave one. hasAddress stays false for SIGABRT, whose row is not a fault.
void onSignal(int signal, siginfo_t* signalInfo, void* /*context*/)
{
  CrashInfo info;
  info.signal = signal;
  for(const auto& hooked : HookedSignals)
  {
    if(hooked.signal != signal)
      continue;
    info.reason = hooked.reason;
    info.hasAddress = hooked.fault && signalInfo != nullptr;
  }
  if(signalInfo != nullptr)
  {
    info.signalCode = signalInfo->si_code;
    info.address = signalInfo->si_addr;
  }
  CrashHandler::instance().handleException(&info);
}

// Copies at most detail.size() - 1 = 1023 characters and always terminates; a 2000-character text
// keeps its first 1023.
void copyDetail(CrashInfo& info, const std::string& text)
{
  const auto length = std::min(text.size(), info.detail.size() - 1);
  std::copy_n(text.begin(), length, info.detail.begin());
  info.detail[length] = '\0';
}

// current_exception is empty when terminate runs with no exception being handled, and the report
// then has no detail. Rethrowing is the only way to reach the exception's type and text.
[[noreturn]] void onTerminate()
{
  CrashInfo info;
  info.reason = "std::terminate (an uncaught exception or a pure virtual call)";
  if(const auto current = std::current_exception())
  {
    try
    {
      std::rethrow_exception(current);
    }
    catch(const std::exception& e)
    {
      copyDetail(info, "uncaught exception: " + core::describe(e));
    }
    catch(...)
    {
      copyDetail(info, "uncaught exception of a type not derived from std::exception");
    }
  }
  CrashHandler::instance().handleException(&info);
}

// As the new handler it runs in place of the allocation retry; handleException never returns, so
// new never tries again or throws.
void onAllocationFailure()
{
  CrashInfo info;
  info.reason = "allocation failure in new";
  CrashHandler::instance().handleException(&info);
}

// Allocates and uses snprintf, so it serves printStackTrace inside the crash callback and not the
// signal-safe dump; it builds the same reason line the dump writes.
std::string describeCrash(const CrashInfo& info)
{
  std::string text = info.reason;
  if(info.signal != 0)
    text += ", signal " + std::to_string(info.signal) + ", code " + std::to_string(info.signalCode);
  if(info.hasAddress)
  {
    char address[32];
    std::snprintf(address, sizeof(address), ", address %p", info.address);
    text += address;
  }
  if(info.detail[0] != '\0')
    text += std::string{"; "} + info.detail.data();
  return text;
}
} // namespace

CrashHandler& CrashHandler::instance()
{
  // Never destroyed: a crash may happen during static destruction.
  static auto* const handler = new CrashHandler{};
  return *handler;
}

// Each call stores the id and recomputes the dump path, but the hooks go in on the first call
// only. An empty id or folder leaves both path fields empty, which writeSafeDump takes as "no
// dump".
void CrashHandler::install(std::string applicationId, const std::filesystem::path& dumpFolder)
{
  m_applicationId = std::move(applicationId);
  m_dumpPath.clear();
  m_dumpPathText.clear();
  if(!m_applicationId.empty() && !dumpFolder.empty())
  {
    // Named by the time of installation (program start), not of the crash.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    m_dumpPath = dumpFolder / dumpFileName(m_applicationId, local);
    // Kept as a std::string so the signal-safe writer can pass c_str to open without converting a
    // path during a crash.
    m_dumpPathText = m_dumpPath.string();
  }

  if(!m_hooksInstalled)
  {
    installHooks();
    m_hooksInstalled = true;
  }
}

void CrashHandler::installHooks()
{
  // The installing thread's stack, kept for the rest of the process; the threads the program starts make their own.
  static const auto* const mainThreadStack = new core::ThreadSignalStack{};
  (void)mainThreadStack;

  for(const auto& hooked : HookedSignals)
  {
    struct sigaction action
    {
    };
    action.sa_sigaction = &onSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER lets a second fault inside the report reach the handler,
    // which then ends the process instead of the kernel killing it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    ::sigaction(hooked.signal, &action, nullptr);
  }
  std::set_terminate(&onTerminate);
  std::set_new_handler(&onAllocationFailure);
}

void CrashHandler::setLogCallback(LogCallback callback)
{
  m_logCallback = std::move(callback);
}

void CrashHandler::setCrashCallback(CrashCallback callback)
{
  m_crashCallback = std::move(callback);
}

void CrashHandler::setWatchdogTimeout(std::chrono::seconds timeout)
{
  m_watchdogTimeout = timeout;
}

void CrashHandler::handleException(const CrashInfo* info) noexcept
{
  const pid_t self = currentThreadId();
  pid_t reporter = 0;
  // Only the first thread to swap its id in goes on to report; when the swap fails, reporter holds
  // the id already stored.
  if(!reportingThread.compare_exchange_strong(reporter, self))
  {
    // The same thread again means a fault inside the report itself, which reaches the handler
    // because of SA_NODEFER.
    if(reporter == self)
    {
      SafeWriter{STDERR_FILENO}.text("Crashed again while reporting a crash; ending the process\n");
      endProcess();
    }
    // Another thread is reporting and will end the process.
    for(;;)
      ::pause();
  }

  // Armed before anything is copied or dumped, so a hang in the stack capture or in the file
  // writes still ends the process.
  armWatchdog(m_watchdogTimeout);
  if(info != nullptr)
  {
    // Copied so that m_info points at storage the handler owns. With a null info no frames are
    // captured, and both the dump and printStackTrace are skipped.
    m_infoCopy = *info;
    m_info = &m_infoCopy;
    // safe_dump_to takes the buffer size in bytes and returns how many addresses it stored, at
    // most MaxFrames = 128.
    m_frameCount = boost::stacktrace::safe_dump_to(0, m_frames.data(), sizeof(m_frames));
  }
  writeSafeDump();

  // A throwing callback is caught so the process still ends through _exit with the exit code.
  if(m_crashCallback)
  {
    try
    {
      m_crashCallback();
    }
    catch(...)
    {
      SafeWriter{STDERR_FILENO}.text("The crash report failed\n");
    }
  }
  endProcess();
}

// Uses only open, write and read, through SafeWriter. The descriptor stays open in m_dumpFd so
// writeMinidump can append the symbolised trace to the same file; after a failed open, m_dumpFd is
// negative and that append is skipped.
void CrashHandler::writeSafeDump() noexcept
{
  if(m_info == nullptr || m_dumpPathText.empty())
    return;
  m_dumpFd = ::open(m_dumpPathText.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if(m_dumpFd < 0)
    return;

  SafeWriter out{m_dumpFd};
  out.text(m_applicationId.c_str()).text(" crash report\nReason: ").text(m_info->reason);
  if(m_info->signal != 0)
    out.text(", signal ").decimal(m_info->signal).text(", code ").decimal(m_info->signalCode);
  if(m_info->hasAddress)
    out.text(", address 0x").hex(reinterpret_cast<std::uintptr_t>(m_info->address));
  out.text("\n");
  if(m_info->detail[0] != '\0')
    out.text("Detail: ").text(m_info->detail.data()).text("\n");

  out.text("\nStack (return addresses):\n");
  // The list ends at the captured count or at the first null address, whichever comes first;
  // symbolizedFrames uses the same rule.
  for(std::size_t i = 0; i < m_frameCount && m_frames[i] != nullptr; ++i)
    out.text(" ")
      .decimal(static_cast<long long>(i))
      .text("# 0x")
      .hex(reinterpret_cast<std::uintptr_t>(m_frames[i]))
      .text("\n");

  // The memory map lets the raw addresses above be matched to the loaded modules afterwards.
  out.text("\nMemory map:\n").copyOf("/proc/self/maps");
}

// The reason line comes first, then one line per symbolised frame, each passed to the log callback
// separately.
void CrashHandler::printStackTrace() const
{
  if(!m_logCallback || m_info == nullptr)
    return;
  m_logCallback(("Crash reason: " + describeCrash(*m_info)).c_str());
  for(const auto& line : symbolizedFrames())
    m_logCallback(line.c_str());
}

// Closing the descriptor and resetting m_dumpFd makes a second call only flush the standard
// streams.
void CrashHandler::writeMinidump()
{
  if(m_dumpFd >= 0)
  {
    std::string trace = "\nStack trace:\n";
    for(const auto& line : symbolizedFrames())
      trace += line + "\n";
    SafeWriter{m_dumpFd}.text(trace.c_str());
    ::close(m_dumpFd);
    m_dumpFd = -1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
}

// Symbolises on the first call and caches the lines in the mutable vector, so printStackTrace and
// writeMinidump pay for symbolisation once per report.
const std::vector<std::string>& CrashHandler::symbolizedFrames() const
{
  if(m_symbolized.empty())
  {
    for(std::size_t i = 0; i < m_frameCount && m_frames[i] != nullptr; ++i)
    {
      // A return address may lie just past its function when the call was the
      // function's last instruction (a call of abort); look up the byte before.
      const auto* address = static_cast<const char*>(m_frames[i]) - 1;
      m_symbolized.emplace_back(
        std::to_string(i) + "# " + boost::stacktrace::to_string(boost::stacktrace::frame{address}));
    }
  }
  return m_symbolized;
}

// The stamp is 15 characters, well inside 32; an id "x" yields "x_", then the stamp, then ".dmp".
std::string dumpFileName(std::string_view applicationId, const std::tm& localTime)
{
  char stamp[32];
  const auto length = std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &localTime);
  return std::string{applicationId} + "_" + std::string{stamp, length} + ".dmp";
}
