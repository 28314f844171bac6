// The owner of a voice's OpenAL source: a unique pointer that gives a pooled source back to its pool.
#pragma once

#include <memory>

namespace audio
{
class SourceHandle;
class SourcePool;

// What a voice does with the source it lets go of: gives it back to the pool it came from, or deletes a source that
// came from none (a streaming source, or one made by hand).
class SourceRelease
{
public:
  SourceRelease() noexcept = default;
  explicit SourceRelease(std::shared_ptr<SourcePool> pool) noexcept;
  // A plainly owned source (made by hand, or a streaming source) becomes one that is deleted.
  template <typename T>
  SourceRelease(std::default_delete<T> /*unused*/) noexcept // NOLINT(google-explicit-constructor)
  {
  }

  void operator()(SourceHandle* source) const noexcept;

private:
  // Kept alive by the sources out of it, so that a voice may outlive the device.
  std::shared_ptr<SourcePool> m_pool;
};

using SourcePtr = std::unique_ptr<SourceHandle, SourceRelease>;
} // namespace audio
