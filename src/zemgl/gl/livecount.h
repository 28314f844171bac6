// A count of the live objects of one kind, for finding leaks: the owner holds a LiveCount member.
#pragma once

#include <atomic>
#include <cstddef>

namespace gl
{
// Kind: a tag type, one count per kind.
template <typename Kind> class LiveCount final
{
public:
  LiveCount() noexcept
  {
    ++s_count;
  }
  ~LiveCount()
  {
    --s_count;
  }
  LiveCount(const LiveCount&) = delete;
  LiveCount& operator=(const LiveCount&) = delete;
  LiveCount(LiveCount&&) = delete;
  LiveCount& operator=(LiveCount&&) = delete;

  // The number of objects of the kind alive now.
  [[nodiscard]] static std::size_t get() noexcept
  {
    return s_count.load();
  }

private:
  static inline std::atomic<std::size_t> s_count{0};
};
} // namespace gl
