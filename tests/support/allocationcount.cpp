#include "allocationcount.h"

#include <cstdlib>
#include <new>

namespace
{
// per thread: the audio and driver threads allocate on their own clocks, and a test measures the work of its own
// thread
thread_local std::size_t allocations = 0;
} // namespace

namespace testsupport
{
std::size_t allocationCount() noexcept
{
  return allocations;
}
} // namespace testsupport

// The array and nothrow forms forward to these by default; the aligned forms keep their own pair.
void* operator new(std::size_t size)
{
  ++allocations;
  if(void* memory = std::malloc(size == 0 ? 1 : size))
    return memory;
  throw std::bad_alloc{};
}

void operator delete(void* memory) noexcept
{
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
  std::free(memory);
}
