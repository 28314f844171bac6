// Decodes the packets of one sound stream into a bounded queue of signed
// 16-bit chunks.
#pragma once

#include "avframeptr.h"
#include "stream.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

extern "C"
{
  struct AVFormatContext;
  struct AVPacket;
  struct SwrContext;
}

namespace audio
{
// The best sound stream of an opened container, decoded and converted to
// interleaved signed 16-bit samples at the stream's own rate and channel
// count (1 or 2). Each decoded frame becomes one chunk of the queue.
//
// push, read, seek, getPosition, isFull and isEmpty are safe against each
// other (one mutex); the demuxer itself is not guarded: callers never read
// from it concurrently.
class AudioStreamDecoder
{
public:
  // push refuses packets while this many chunks wait.
  static constexpr size_t MaxQueuedChunks = 60;

  // fmtContext is not owned and must outlive the decoder. Throws
  // std::runtime_error when there is no usable sound stream or converter.
  AudioStreamDecoder(AVFormatContext* fmtContext, bool substituteVidc);
  ~AudioStreamDecoder();
  AudioStreamDecoder(const AudioStreamDecoder&) = delete;
  AudioStreamDecoder& operator=(const AudioStreamDecoder&) = delete;

  // Decodes a packet of this stream into the queue and returns the number of
  // chunks (decoded frames) it added: 0 for a packet of another stream, while
  // the queue is full, or when the decoder gave no frame for it. One packet
  // may add several chunks, so the queue can briefly hold a few more than the
  // limit.
  size_t push(const AVPacket& packet);

  // Copies up to frames frames from the queue and fills the rest of the
  // frames * channels samples with zeros; returns the frames copied.
  size_t read(int16_t* buffer, size_t frames);

  // Repositions the demuxer (a failure is only logged) and empties the queue.
  void seek(std::chrono::milliseconds position);

  // Repositions the demuxer to the start and keeps the queue: what is queued
  // is heard before the restart. A failure is only logged.
  void rewind();

  // The time of the last packet accepted: ahead of what is audible by the
  // queued chunks.
  [[nodiscard]] std::chrono::milliseconds getPosition() const;
  [[nodiscard]] std::chrono::nanoseconds getDuration() const;
  [[nodiscard]] int getSampleRate() const;
  [[nodiscard]] int getChannels() const;
  [[nodiscard]] int getStreamIndex() const;

  [[nodiscard]] bool isFull() const;
  [[nodiscard]] bool isEmpty() const;

private:
  struct SwrDeleter
  {
    void operator()(SwrContext* context) const;
  };

  void handleSendPacketError(int code);
  bool seekDemuxer(std::chrono::milliseconds position);
  [[nodiscard]] size_t queuedChunks() const;

  mutable std::mutex m_mutex;
  AVFormatContext* m_fmtContext;
  ffmpeg::AVFramePtr m_frame;
  std::unique_ptr<ffmpeg::Stream> m_stream;
  std::unique_ptr<SwrContext, SwrDeleter> m_swrContext;
  // Chunks of interleaved samples, oldest first; m_frontOffset samples of the
  // oldest one were read already.
  std::deque<std::vector<int16_t>> m_queue;
  size_t m_frontOffset = 0;
  // In stream time-base units.
  int64_t m_pts = 0;
};
} // namespace audio
