// Catches the failures the program does not handle, reports them once and ends
// the process with exit code 3.
//
// Hooks: the processor faults and abort (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT), std::terminate (uncaught exceptions, pure virtual calls) and
// allocation failure in new. A termination request (SIGTERM, SIGHUP, SIGINT) is no
// fault: the program ends on it as on a closed window (core/terminationrequest.h).
// The hooks are installed once and left in place; nothing in the process is
// patched to keep others from replacing them.
//
// A report must never hang and never return:
// 1. A second crash on the reporting thread ends the process at once; a crash
//    on another thread meanwhile waits for the first report to end it.
// 2. A watchdog is armed before anything else; when it fires the process ends.
// 3. The dump file (reason, raw stack addresses, memory map) is written with
//    async-signal-safe calls only, before the crash callback runs.
// 4. The crash callback (logging, symbolised stack trace, log rotation) runs.
// 5. The process ends with exit code 3; no destructor or exit handler runs.
// Signals run on the faulting thread's alternate stack, so a stack overflow is
// reported too: install gives the installing thread one, and every thread the
// program starts makes its own with core::ThreadSignalStack.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the hook that fired knows about the crash.
struct CrashInfo
{
  // Static text naming the hook, for example "segmentation fault (SIGSEGV)".
  const char* reason = "unknown";
  // The signal and its si_code, 0 when the hook is not a signal.
  int signal = 0;
  int signalCode = 0;
  // The faulting address of a processor fault; meaningful only when hasAddress.
  const void* address = nullptr;
  bool hasAddress = false;
  // Further detail (the uncaught exception's text), NUL-terminated.
  std::array<char, 1024> detail{};
};

class CrashHandler
{
public:
  using LogCallback = std::function<void(const char* text)>;
  using CrashCallback = std::function<void()>;

  static constexpr int ExitCode = 3;
  static constexpr std::chrono::seconds DefaultWatchdogTimeout{10};

  // The one handler of the process; never destroyed.
  [[nodiscard]] static CrashHandler& instance();

  // Stores the application id, fixes the dump path (dump folder /
  // applicationId + "_" + local time now as "%Y%m%d_%H%M%S" + ".dmp") and
  // installs the hooks. With an empty id or folder no dump is written.
  void install(std::string applicationId, const std::filesystem::path& dumpFolder);

  // The log callback receives each line of the stack trace.
  void setLogCallback(LogCallback callback);
  // Called once while a crash is reported, after the dump file is written.
  void setCrashCallback(CrashCallback callback);
  // How long the crash callback may take before the process is ended anyway.
  void setWatchdogTimeout(std::chrono::seconds timeout);

  [[nodiscard]] const std::filesystem::path& dumpPath() const noexcept
  {
    return m_dumpPath;
  }

  // Where every hook ends: reports the crash and ends the process with exit
  // code 3. info may be null when the hook knows nothing about the crash.
  [[noreturn]] void handleException(const CrashInfo* info) noexcept;

  // For the crash callback: the reason and the symbolised stack of the crash,
  // each line through the log callback. Does nothing without a log callback or
  // outside a crash report.
  void printStackTrace() const;
  // For the crash callback: appends the symbolised stack trace to the dump
  // file and closes it; flushes the standard streams in any case.
  void writeMinidump();

private:
  CrashHandler() = default;

  void installHooks();
  void writeSafeDump() noexcept;
  // The crash's stack, one line per frame, symbolised on first use.
  [[nodiscard]] const std::vector<std::string>& symbolizedFrames() const;

  static constexpr std::size_t MaxFrames = 128;

  LogCallback m_logCallback;
  CrashCallback m_crashCallback;
  std::string m_applicationId;
  std::filesystem::path m_dumpPath;
  // The dump path as a C string, ready for the signal-safe writer.
  std::string m_dumpPathText;
  std::chrono::seconds m_watchdogTimeout = DefaultWatchdogTimeout;
  bool m_hooksInstalled = false;

  // The crash being reported.
  const CrashInfo* m_info = nullptr;
  CrashInfo m_infoCopy{};
  std::array<const void*, MaxFrames> m_frames{};
  std::size_t m_frameCount = 0;
  mutable std::vector<std::string> m_symbolized;
  int m_dumpFd = -1;
};

// The dump file name for an application id and a local time, for example
// "queltengine-3.0.0.0_20240131_120000.dmp".
[[nodiscard]] std::string dumpFileName(std::string_view applicationId, const std::tm& localTime);
