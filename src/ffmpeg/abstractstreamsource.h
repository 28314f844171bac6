// The interface of every decoded sound stream: interleaved signed 16-bit
// frames, a block at a time, with position, duration, seeking and looping.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace audio
{
// A frame is one sample per channel; a buffer of n frames holds
// n * getChannels() samples, left first for stereo. Stream voices pull from a
// source on the audio thread while the main thread may ask its position.
class AbstractStreamSource
{
public:
  AbstractStreamSource() = default;
  AbstractStreamSource(const AbstractStreamSource&) = delete;
  AbstractStreamSource& operator=(const AbstractStreamSource&) = delete;
  virtual ~AbstractStreamSource() = default;

  // Writes up to frameCount frames of sound into buffer and fills the rest of
  // the frameCount frames with silence. Returns the frames of real sound
  // written. A looping source starts again from its beginning at its end.
  virtual size_t read(int16_t* buffer, size_t frameCount, bool looping) = 0;

  // 1 or 2.
  [[nodiscard]] virtual int getChannels() const = 0;
  // Frames per second.
  [[nodiscard]] virtual int getSampleRate() const = 0;
  [[nodiscard]] virtual std::chrono::milliseconds getPosition() const = 0;
  virtual void seek(std::chrono::milliseconds position) = 0;
  [[nodiscard]] virtual std::chrono::nanoseconds getDuration() const = 0;
};
} // namespace audio
