// A voice fed from a decoded stream through a queue of OpenAL buffers.
#pragma once

#include "voice.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

namespace audio
{
class AbstractStreamSource;
class BufferHandle;
class StreamingSourceHandle;

// Keeps its streaming source for life (it never competes for the device's
// sample sources). The device's updater thread refills it under the device
// mutex; everything else runs on the main thread.
class StreamVoice final : public Voice
{
public:
  // Seeks the stream to initialPosition and queues bufferCount (at least 2)
  // buffers of bufferSize (at least 1) stereo frames each; a mono stream
  // fills twice as many frames per buffer. Not playing until play().
  StreamVoice(std::unique_ptr<StreamingSourceHandle>&& source, std::unique_ptr<AbstractStreamSource>&& stream,
    size_t bufferSize, size_t bufferCount, std::chrono::milliseconds initialPosition);
  ~StreamVoice() override;

  // Whether the stream starts again at its end; the OpenAL source never loops.
  void setLooping(bool looping) override;
  [[nodiscard]] bool isLooping() const override;
  // Always throws: a stream keeps its source.
  void associate(SourcePtr&& source) override;
  [[nodiscard]] std::chrono::nanoseconds getDuration() const override;
  // Of the stream source: the time of the last decoded packet.
  [[nodiscard]] std::chrono::milliseconds getPosition() const;

  // Refills the buffers OpenAL has played (updater thread, device mutex held).
  void update();

private:
  // Reads the next block into the buffer; false when nothing was read.
  bool fillBuffer(BufferHandle& buffer);

  gsl_lite::not_null<StreamingSourceHandle*> m_streamingSource;
  std::unique_ptr<AbstractStreamSource> m_stream;
  std::vector<std::shared_ptr<BufferHandle>> m_buffers;
  std::vector<int16_t> m_sampleBuffer;
  std::atomic<bool> m_loopStream{false};
};
} // namespace audio
