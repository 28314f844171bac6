// Counting the program's heap allocations, for tests of paths that must allocate nothing.
#pragma once

#include <cstddef>

namespace testsupport
{
// Allocations through the global operator new by the calling thread since it started. The object file
// that defines it replaces the global operator new and delete, so a binary counts once it calls this.
[[nodiscard]] std::size_t allocationCount() noexcept;
} // namespace testsupport
