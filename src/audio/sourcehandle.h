// OpenAL sources: the plain source a sample voice plays through, and the
// streaming source whose buffer queue a stream voice keeps filled.
#pragma once

#include "handle.h"

#include <glm/vec3.hpp>
#include <memory>
#include <mutex>
#include <unordered_set>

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
} // namespace audio
