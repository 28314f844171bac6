// Demuxes a video file: its sound is the stream source of a stream voice, its
// pictures (with film grain) wait in a queue until their time comes.
#pragma once

#include "clock.h"
#include "ffmpeg/abstractstreamsource.h"
#include "ffmpeg/avframeptr.h"
#include "filtergraph.h"

#include <chrono>
#include <deque>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

extern "C"
{
  struct AVFormatContext;
  struct AVPacket;
}

namespace audio
{
class AudioStreamDecoder;
}

namespace ffmpeg
{
struct Stream;
}

namespace video
{
// Demuxing and decoding run on the thread that reads the sound (the audio
// device's updater thread once playing); pictures are taken on the main
// thread. queueMutex guards imgQueue and stopped; lock order: device mutex,
// queueMutex, the sound decoder's mutex.
class AVDecoder final : public audio::AbstractStreamSource
{
public:
  // Both queues stop filling at this many entries.
  static constexpr size_t MaxQueued = 60;

  // Opens the file, which needs a picture and a sound stream, and decodes
  // the first pictures and sound; pictures are shown by the clock, which
  // must outlive the decoder. Throws std::runtime_error (core::FileError
  // naming the file when it is missing or no regular file: a named pipe is
  // never waited on).
  explicit AVDecoder(const std::string& filename, Clock& clock = steadyClock());
  ~AVDecoder() override;

  // Reads packets into the queues until one of them is full or the input ends.
  void fillQueues();
  // Decodes the current packet's pictures through the filter graph.
  void decodeVideoPacket();
  // The oldest picture, once its time has come (waiting on the clock until
  // then; a picture whose time has passed comes at once); empty
  // when stopped or when no picture is queued. Finding both queues empty stops
  // the decoder.
  [[nodiscard]] std::optional<ffmpeg::AVFramePtr> takeFrame();
  // When the oldest queued picture is due; needs a queued picture.
  [[nodiscard]] Clock::TimePoint getNextPresentationTime() const;
  [[nodiscard]] bool isStopped() const;
  void stop();

  // The queued sound, then silence while pictures remain; looping is ignored.
  size_t read(int16_t* buffer, size_t frameCount, bool looping) override;
  [[nodiscard]] int getChannels() const override;
  [[nodiscard]] int getSampleRate() const override;
  // Always 0.
  [[nodiscard]] std::chrono::milliseconds getPosition() const override;
  // Does nothing: videos play straight through.
  void seek(std::chrono::milliseconds position) override;
  // Of the picture stream.
  [[nodiscard]] std::chrono::nanoseconds getDuration() const override;

private:
  struct FormatContextCloser
  {
    void operator()(AVFormatContext* context) const;
  };
  struct PacketDeleter
  {
    void operator()(AVPacket* packet) const;
  };

public:
  std::unique_ptr<AVFormatContext, FormatContextCloser> fmtContext;
  std::unique_ptr<audio::AudioStreamDecoder> audioDecoder;
  std::unique_ptr<ffmpeg::Stream> videoStream;
  FilterGraph filterGraph;

private:
  gsl_lite::not_null<Clock*> clock;
  bool stopped = false;
  std::unique_ptr<AVPacket, PacketDeleter> packet;
  std::deque<ffmpeg::AVFramePtr> imgQueue;
  mutable std::mutex queueMutex;

public:
  // Presentation times count from here, by the clock; set when playback
  // starts.
  Clock::TimePoint startTime;
};
} // namespace video
