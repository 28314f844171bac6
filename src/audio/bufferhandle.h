// An OpenAL sample buffer, filled with 16-bit PCM or decoded from a RIFF/WAVE
// sample.
#pragma once

#include "handle.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace audio
{
class BufferHandle final : public Handle
{
public:
  BufferHandle();

  // Uploads frameCount frames of interleaved signed 16-bit samples; channels
  // must be 1 or 2. A byte size beyond a signed 32-bit int throws
  // gsl_lite::narrowing_error and uploads nothing.
  void fill(const int16_t* samples, size_t frameCount, int channels, int sampleRate);

  // Decodes the RIFF/WAVE file at the start of data and uploads all of its
  // sound. Its length comes from its RIFF header, cut to the bytes given. At
  // least 12 bytes with the "RIFF" and "WAVE" tags are preconditions.
  void fillFromWav(std::span<const uint8_t> data);

  // Of the last upload; 0 before the first.
  [[nodiscard]] uint64_t getSampleCount() const noexcept
  {
    return m_sampleCount;
  }
  [[nodiscard]] int getSampleRate() const noexcept
  {
    return m_sampleRate;
  }

private:
  uint64_t m_sampleCount = 0;
  int m_sampleRate = 0;
};
} // namespace audio
