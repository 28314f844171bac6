/*
 * Wraps an OpenAL buffer name in Handle through three plain functions for generating, testing and
 * deleting names. fill uploads interleaved 16-bit PCM and records the frame count and rate.
 * fillFromWav decodes a RIFF/WAVE image through the ffmpeg memory source, gathers every frame it
 * yields, and then calls fill once.
 */
#include "bufferhandle.h"

#include "ffmpeg/ffmpegstreamsource.h"

#include <AL/al.h>
#include <algorithm>
#include <gsl/gsl-lite.hpp>
#include <span>
#include <vector>

namespace audio
{
namespace
{
// These wrappers give Handle's constructor plain function pointers over the OpenAL calls.
void genBuffers(int count, unsigned int* names)
{
  alGenBuffers(count, names);
}
char isBuffer(unsigned int name)
{
  return alIsBuffer(name);
}
void deleteBuffers(int count, const unsigned int* names)
{
  alDeleteBuffers(count, names);
}

constexpr size_t WavReadBlock = 8192;
} // namespace

BufferHandle::BufferHandle() : Handle{&genBuffers, &isBuffer, &deleteBuffers}
{
}

void BufferHandle::fill(const int16_t* samples, size_t frameCount, int channels, int sampleRate)
{
  gsl_Expects(channels == 1 || channels == 2);
  // The byte size is frames × channels × 2, so 1000 stereo frames make 4000 bytes.
  const auto bytes = gsl_lite::narrow<ALsizei>(frameCount * static_cast<size_t>(channels) * sizeof(int16_t));
  m_sampleCount = frameCount;
  m_sampleRate = sampleRate;
  alBufferData(get(), channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples, bytes, sampleRate);
}

void BufferHandle::fillFromWav(std::span<const uint8_t> data)
{
  gsl_Expects(data.size() >= 12);
  gsl_Expects(data[0] == 'R' && data[1] == 'I' && data[2] == 'F' && data[3] == 'F');
  gsl_Expects(data[8] == 'W' && data[9] == 'A' && data[10] == 'V' && data[11] == 'E');
  // The RIFF size is stored little-endian and excludes the 8 bytes of the "RIFF" tag and the size
  // field itself, which is why 8 is added below.
  const uint32_t riffSize =
    uint32_t{data[4]} | (uint32_t{data[5]} << 8u) | (uint32_t{data[6]} << 16u) | (uint32_t{data[7]} << 24u);

  // A header that claims more bytes than there are must not make the decoder
  // read past them.
  FfmpegMemoryStreamSource source{data.first(std::min(size_t{riffSize} + 8, data.size()))};
  const auto channels = static_cast<size_t>(source.getChannels());
  std::vector<int16_t> samples;
  while(true)
  {
    // Each pass grows the vector by 8192 frames and then shrinks it to the frames actually read. A
    // 20000-frame sample reads 8192, 8192 and then 3616 frames, and that short read ends the loop.
    const auto offset = samples.size();
    samples.resize(offset + WavReadBlock * channels);
    const auto read = source.read(samples.data() + offset, WavReadBlock, false);
    samples.resize(offset + read * channels);
    if(read < WavReadBlock)
      break;
  }
  // The frame count is the sample count divided by the channel count, because the samples are
  // interleaved.
  fill(samples.data(), samples.size() / channels, source.getChannels(), source.getSampleRate());
}
} // namespace audio
