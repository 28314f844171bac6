// An alternate signal stack for the calling thread.
#pragma once

#include <cstddef>

namespace core
{
// Gives the calling thread its own alternate signal stack for the guard's lifetime. The crash handler's signal
// handlers run on the alternate stack of the thread that faults: without one, a stack overflow leaves the handler
// no stack to run on and the process dies unreported. The main thread gets one when the crash handler is installed;
// every thread the program starts constructs a guard first thing in its function. Where the stack cannot be made,
// a warning is logged and the thread runs without one.
class ThreadSignalStack final
{
public:
  // Large enough for the logging and symbolisation of a crash report after a stack overflow.
  static constexpr std::size_t Size = std::size_t{1} << 20;

  ThreadSignalStack();
  // Takes the stack away from the thread again, unless another one was installed over it meanwhile.
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;
  ThreadSignalStack(ThreadSignalStack&&) = delete;
  ThreadSignalStack& operator=(ThreadSignalStack&&) = delete;

  // Whether the thread has this stack (false when it could not be made).
  [[nodiscard]] bool isInstalled() const noexcept
  {
    return m_stack != nullptr;
  }

private:
  void* m_stack = nullptr;
};
} // namespace core
