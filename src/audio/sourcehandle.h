// OpenAL sources: the plain source a sample voice plays through, and the
// streaming source whose buffer queue a stream voice keeps filled.
#pragma once

#include "handle.h"
#include "sourceptr.h"

#include <cstddef>
#include <glm/vec3.hpp>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace audio
{
class BufferHandle;
class FilterHandle;

class SourceHandle : public Handle
{
public:
  // A positional source fades with distance (reference distance 3072, roll-off
  // 4, air absorption 1); a non-positional one does not.
  explicit SourceHandle(bool positional);
  ~SourceHandle() override;

  // The distance properties of a new source of that kind, and not listener-relative.
  void setPositional(bool positional);

  void play();
  void pause();
  void rewind();
  virtual void stop();
  [[nodiscard]] virtual bool isStopped() const;

  void setLooping(bool looping);
  // Negative gains are sent as 0.
  void setGain(float gain);
  // Clamped to 0.5 .. 2.0.
  void setPitch(float pitch);
  void setPosition(const glm::vec3& position);
  // Null removes the filter.
  void setDirectFilter(const std::shared_ptr<FilterHandle>& filter);

  // Raw property setters: an OpenAL enum and its value.
  void set(int param, int value);
  void set(int param, float value);
  void set(int param, float x, float y, float z);
};

// A source fed through a queue of buffers; it records the buffers it queued
// so they stay alive until OpenAL is done with them. Used by the device's
// updater thread and the main thread; its mutex is taken after the device's.
class StreamingSourceHandle final : public SourceHandle
{
public:
  StreamingSourceHandle();
  // Stops the source and waits (in 10 ms steps) until OpenAL reports it
  // stopped; a source that never played needs no wait.
  ~StreamingSourceHandle() override;

  // Throws std::runtime_error "Buffer enqueued more than once" for a buffer
  // already queued, leaving the source as it was.
  void queueBuffer(const std::shared_ptr<BufferHandle>& buffer);
  // The next processed buffer; throws std::runtime_error "Unqueued buffer not
  // in queue" when OpenAL returns a buffer this source did not queue.
  [[nodiscard]] std::shared_ptr<BufferHandle> unqueueBuffer();
  [[nodiscard]] int getBuffersProcessed() const;

  // Stops and detaches (forgets) every queued buffer.
  void stop() override;
  // True when no buffer is recorded as queued and OpenAL reports the stop.
  [[nodiscard]] bool isStopped() const override;

private:
  mutable std::mutex m_mutex;
  std::unordered_set<std::shared_ptr<BufferHandle>> m_queuedBuffers;
};

// Sample sources made once and handed out again and again, so that giving a voice a source and taking it away
// makes no OpenAL source and allocates nothing. A source given back is rewound (stopped, at its start), without a
// buffer and without a direct filter. Out of sources, take makes a new one; a source given back to a full pool is
// deleted. Either thread may give a source back (a voice dies where its last owner lets go).
class SourcePool final : public std::enable_shared_from_this<SourcePool>
{
public:
  // A pool of count sources; needs the device's context.
  [[nodiscard]] static std::shared_ptr<SourcePool> create(size_t count);

  SourcePool(const SourcePool&) = delete;
  SourcePool& operator=(const SourcePool&) = delete;
  ~SourcePool();

  // A source set up as a new one of that kind (see SourceHandle).
  [[nodiscard]] SourcePtr take(bool positional);
  // The sources waiting in the pool.
  [[nodiscard]] size_t getFreeCount() const;

private:
  friend class SourceRelease;
  explicit SourcePool(size_t count);
  void giveBack(SourceHandle* source) noexcept;

  mutable std::mutex m_mutex;
  size_t m_capacity;
  std::vector<SourceHandle*> m_free;
};
} // namespace audio
