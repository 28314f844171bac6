// RIFF/WAVE files of 16-bit PCM built in memory, for tests of decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{
inline void appendU16(std::vector<uint8_t>& out, uint16_t value)
{
  out.push_back(static_cast<uint8_t>(value & 0xffu));
  out.push_back(static_cast<uint8_t>(value >> 8u));
}

inline void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
  appendU16(out, static_cast<uint16_t>(value & 0xffffu));
  appendU16(out, static_cast<uint16_t>(value >> 16u));
}

inline void appendTag(std::vector<uint8_t>& out, const char (&tag)[5])
{
  for(size_t i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(tag[i]));
}

// A complete WAVE file of interleaved signed 16-bit samples.
[[nodiscard]] inline std::vector<uint8_t> makeWav(
  uint16_t channels, uint32_t sampleRate, const std::vector<int16_t>& samples)
{
  std::vector<uint8_t> out;
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  appendTag(out, "RIFF");
  appendU32(out, 36 + dataBytes);
  appendTag(out, "WAVE");
  appendTag(out, "fmt ");
  appendU32(out, 16);
  appendU16(out, 1); // PCM
  appendU16(out, channels);
  appendU32(out, sampleRate);
  appendU32(out, sampleRate * channels * 2);
  appendU16(out, static_cast<uint16_t>(channels * 2));
  appendU16(out, 16);
  appendTag(out, "data");
  appendU32(out, dataBytes);
  for(const auto sample : samples)
    appendU16(out, static_cast<uint16_t>(sample));
  return out;
}

// frames * channels samples: sample i is (i * 7 + channel) folded into 16 bits,
// so every frame and channel is recognisable.
[[nodiscard]] inline std::vector<int16_t> makeRamp(size_t frames, uint16_t channels)
{
  std::vector<int16_t> samples;
  samples.reserve(frames * channels);
  for(size_t i = 0; i < frames; ++i)
    for(uint16_t c = 0; c < channels; ++c)
      samples.push_back(static_cast<int16_t>(static_cast<uint16_t>((i * 7 + c * 1000) & 0xffffu)));
  return samples;
}
} // namespace testsupport
