/*
 * Maps a private anonymous region of Size bytes and makes it the calling thread's alternate signal
 * stack, recording it in m_stack only once sigaltstack has accepted it. The destructor disables
 * and unmaps it only while it is still the thread's current alternate stack.
 */
#include "threadsignalstack.h"

#include "logging.h"

#include <csignal>
#include <sys/mman.h>

namespace core
{
ThreadSignalStack::ThreadSignalStack()
{
  void* stack = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if(stack == MAP_FAILED)
  {
    BOOST_LOG_TRIVIAL(warning) << "Could not allocate the alternate signal stack; a stack overflow will not be reported";
    return;
  }
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = Size;
  if(::sigaltstack(&alternate, nullptr) != 0)
  {
    ::munmap(stack, Size);
    BOOST_LOG_TRIVIAL(warning) << "Could not install the alternate signal stack; a stack overflow will not be reported";
    return;
  }
  m_stack = stack;
}

ThreadSignalStack::~ThreadSignalStack()
{
  if(m_stack == nullptr)
    return;
  stack_t current{};
  if(::sigaltstack(nullptr, &current) != 0 || current.ss_sp != m_stack)
    return; // another stack took its place: this one must stay mapped
  // Disabling comes before unmapping, so the thread never holds an alternate stack that points at
  // unmapped memory.
  stack_t disabled{};
  disabled.ss_flags = SS_DISABLE;
  if(::sigaltstack(&disabled, nullptr) == 0)
    ::munmap(m_stack, Size);
}
} // namespace core
