// Shared pieces of the audio tests: sound files written from code and the
// OpenAL properties the tests read back.
#pragma once

#include "ffmpeg/abstractstreamsource.h"
#include "ffmpeg/wavfile.h"

#include <AL/al.h>
#include <AL/efx.h>
#include <filesystem>
#include <fstream>
#include <glm/vec3.hpp>
#include <vector>

namespace testsupport
{
// The temporary stream is closed at the end of this statement, so the whole file is on disk by the
// time the function returns, and any file already at the path is truncated.
inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream{path, std::ios::binary}.write(
    reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A WAVE file of the given length of a quiet ramp.
inline void writeWav(const std::filesystem::path& path, uint16_t channels, uint32_t rate, size_t frames)
{
  // Frames count per channel, so 22050 * 90 frames at 22050 Hz give ninety seconds whatever the
  // channel count.
  writeFile(path, makeWav(channels, rate, makeRamp(frames, channels)));
}

inline float sourceFloat(uint32_t source, ALenum param)
{
  // The -1 start value is what the caller sees if OpenAL does not write the result, so a failed
  // query shows up in the test.
  ALfloat value = -1;
  alGetSourcef(source, param, &value);
  return value;
}

inline ALint sourceInt(uint32_t source, ALenum param)
{
  ALint value = -1;
  alGetSourcei(source, param, &value);
  return value;
}

inline glm::vec3 sourceVec(uint32_t source, ALenum param)
{
  // The single-value constructor sets all three components to -1, so a query that writes nothing
  // is visible.
  glm::vec3 value{-1};
  alGetSource3f(source, param, &value.x, &value.y, &value.z);
  return value;
}

inline ALint bufferInt(uint32_t buffer, ALenum param)
{
  ALint value = -1;
  alGetBufferi(buffer, param, &value);
  return value;
}

// A stream of silence-free frames that records the reads it was asked for.
class RecordingStreamSource final : public audio::AbstractStreamSource
{
public:
  // The stream holds totalFrames frames and starts at frame 0.
  RecordingStreamSource(int channels, int rate, size_t totalFrames)
      : m_channels{channels}, m_rate{rate}, m_totalFrames{totalFrames}
  {
  }

  // Each request is recorded, then up to the frames left are filled with 1000 in every channel and
  // the rest of the request with zeros, and only the real frames are counted. For example, with
  // 2205 frames in total, 2048 read and 1024 asked for stereo, n is 157: 314 samples of 1000, 1734
  // zeros, 157 returned. The looping flag is ignored, so at the end every read returns 0.
  size_t read(int16_t* buffer, size_t frameCount, bool /*looping*/) override
  {
    requests.push_back(frameCount);
    const size_t n = std::min(frameCount, m_totalFrames - m_position);
    std::fill_n(buffer, n * static_cast<size_t>(m_channels), int16_t{1000});
    std::fill_n(
      buffer + n * static_cast<size_t>(m_channels), (frameCount - n) * static_cast<size_t>(m_channels), int16_t{0});
    m_position += n;
    return n;
  }
  [[nodiscard]] int getChannels() const override
  {
    return m_channels;
  }
  [[nodiscard]] int getSampleRate() const override
  {
    return m_rate;
  }
  [[nodiscard]] std::chrono::milliseconds getPosition() const override
  {
    // The position in milliseconds is truncated: 2205 frames at 44100 Hz give 50 ms.
    return std::chrono::milliseconds{static_cast<int64_t>(m_position * 1000 / static_cast<size_t>(m_rate))};
  }
  void seek(std::chrono::milliseconds position) override
  {
    seeks.push_back(position);
    // The target frame is clamped to the total, which keeps m_position within range for the
    // subtraction in read. For example, 1000 ms at 44100 Hz is frame 44100.
    m_position = std::min(m_totalFrames, static_cast<size_t>(position.count()) * static_cast<size_t>(m_rate) / 1000);
  }
  [[nodiscard]] std::chrono::nanoseconds getDuration() const override
  {
    // Computing in nanoseconds keeps short streams exact: 2205 frames at 44100 Hz give 50000000
    // ns.
    return std::chrono::nanoseconds{
      static_cast<int64_t>(m_totalFrames * 1'000'000'000ull / static_cast<size_t>(m_rate))};
  }

  // Both lists are public so tests can check the sizes of the reads and the seek targets the
  // engine asked for.
  std::vector<size_t> requests;
  std::vector<std::chrono::milliseconds> seeks;

private:
  int m_channels;
  int m_rate;
  size_t m_totalFrames;
  size_t m_position = 0;
};
} // namespace testsupport
