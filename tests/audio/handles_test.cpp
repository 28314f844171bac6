/*
 * Tests the OpenAL wrapper handles: buffers filled from raw samples and from WAVE bytes, source
 * gain, pitch and distance settings, the pooled reuse of sources, the bookkeeping of queued
 * buffers on streaming sources, and the wording of OpenAL error reports. Each test first
 * constructs a Device and keeps it for its whole length. Results are read back through the raw
 * OpenAL queries from audiotest.h instead of the handles' own getters, so the checks see what
 * OpenAL itself holds.
 */
#include "audio/bufferhandle.h"
#include "audio/device.h"
#include "audio/sourcehandle.h"
#include "audio/utils.h"
#include "audio/voice.h"
#include "audiotest.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using testsupport::bufferInt;
using testsupport::sourceFloat;
using testsupport::sourceInt;
using testsupport::sourceVec;

TEST(BufferHandle, FillsFromWaveSamples)
{
  const audio::Device device;
  struct Case
  {
    uint16_t channels;
    uint32_t rate;
    size_t frames;
  };
  // 8192 frames are exactly one block of the decoding loop; the others are
  // short of, and beyond, one block.
  for(const auto& c : {Case{1, 22050, 8192}, Case{2, 44100, 10000}, Case{1, 11025, 17}})
  {
    SCOPED_TRACE(c.frames);
    // AL_SIZE below is two bytes per sample and channel: 10000 stereo frames give 40000 bytes.
    const auto wav = testsupport::makeWav(c.channels, c.rate, testsupport::makeRamp(c.frames, c.channels));
    audio::BufferHandle buffer;
    buffer.fillFromWav(wav);
    // The count is in frames, not samples: the stereo case expects 10000, not 20000.
    EXPECT_EQ(buffer.getSampleCount(), c.frames);
    EXPECT_EQ(buffer.getSampleRate(), static_cast<int>(c.rate));
    EXPECT_EQ(bufferInt(buffer.get(), AL_SIZE), static_cast<ALint>(c.frames * c.channels * 2));
    EXPECT_EQ(bufferInt(buffer.get(), AL_CHANNELS), c.channels);
    EXPECT_EQ(bufferInt(buffer.get(), AL_BITS), 16);
    EXPECT_EQ(bufferInt(buffer.get(), AL_FREQUENCY), static_cast<ALint>(c.rate));
  }
}

TEST(BufferHandle, WaveBytesAreCheckedAndNeverOverread)
{
  const audio::Device device;
  auto riffx = testsupport::makeWav(1, 8000, testsupport::makeRamp(100, 1));
  // One letter of the RIFF tag is broken here; the AVI copy replaces the form type in bytes 8 to
  // 11, and the third case is shorter than the 12-byte header.
  riffx[3] = 'X';
  auto avi = testsupport::makeWav(1, 8000, testsupport::makeRamp(100, 1));
  std::copy_n("AVI ", 4, avi.begin() + 8);
  struct Case
  {
    std::vector<uint8_t> bytes;
    const char* expression;
  };
  for(const auto& c : {Case{riffx, "data[0] == 'R' && data[1] == 'I' && data[2] == 'F' && data[3] == 'F'"},
        Case{avi, "data[8] == 'W' && data[9] == 'A' && data[10] == 'V' && data[11] == 'E'"},
        Case{{'R', 'I', 'F', 'F'}, "data.size() >= 12"}})
  {
    // A fresh capture for each case, so the expression check sees only this case's messages.
    testsupport::LogCapture log;
    audio::BufferHandle buffer;
    EXPECT_THROW(buffer.fillFromWav(c.bytes), gsl_lite::fail_fast);
    // The failed check is logged as its source expression, after the prefix "  - expression ".
    EXPECT_TRUE(log.contains(std::string{"  - expression "} + c.expression)) << c.expression;
  }

  // A header that claims far more bytes than are given decodes only those.
  auto wav = testsupport::makeWav(1, 8000, testsupport::makeRamp(1000, 1));
  // Bytes 4 to 7 hold the little-endian RIFF size; it is set to 0x0fffffff, far beyond the real
  // length.
  wav[4] = wav[5] = wav[6] = 0xff;
  wav[7] = 0x0f;
  wav[40] = wav[41] = wav[42] = 0xff; // data chunk size
  wav[43] = 0x0f;
  audio::BufferHandle buffer;
  buffer.fillFromWav(wav);
  // The sample count stays at the 1000 frames really present.
  EXPECT_EQ(buffer.getSampleCount(), 1000u);
}

TEST(BufferHandle, OversizedUploadsThrowBeforeTouchingData)
{
  const audio::Device device;
  audio::BufferHandle buffer;
  // 1 << 31 frames is one more than the largest 32-bit signed int, so the narrowing check throws
  // before the null data pointer would be read.
  EXPECT_THROW(buffer.fill(nullptr, size_t{1} << 31u, 1, 8000), gsl_lite::narrowing_error);
  testsupport::LogCapture log;
  const int16_t sample = 0;
  // Only mono and stereo are accepted, and the failed precondition is logged.
  EXPECT_THROW(buffer.fill(&sample, 1, 3, 8000), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("channels == 1 || channels == 2"));
}

TEST(SourceHandle, ClampsPitchAndGain)
{
  const audio::Device device;
  // The argument picks the kind: with true the source gets reference distance 3072 and rolloff 4,
  // with false reference distance 0, as checked below.
  audio::SourceHandle source{true};
  struct Case
  {
    float pitch, expectedPitch, gain, expectedGain;
  };
  // Pitch is clamped to 0.5 to 2 (3 becomes 2, 0.1 becomes 0.5, 1.2 stays), while gain is only
  // kept from going below 0 (-1 becomes 0, 2 stays 2).
  for(const auto& c : {Case{3.0f, 2.0f, -1.0f, 0.0f}, Case{0.1f, 0.5f, 0.25f, 0.25f}, Case{1.2f, 1.2f, 2.0f, 2.0f}})
  {
    source.setPitch(c.pitch);
    source.setGain(c.gain);
    EXPECT_FLOAT_EQ(sourceFloat(source.get(), AL_PITCH), c.expectedPitch);
    EXPECT_FLOAT_EQ(sourceFloat(source.get(), AL_GAIN), c.expectedGain);
  }
  EXPECT_FLOAT_EQ(sourceFloat(source.get(), AL_REFERENCE_DISTANCE), 3072.0f);
  EXPECT_FLOAT_EQ(sourceFloat(source.get(), AL_ROLLOFF_FACTOR), 4.0f);
  const audio::SourceHandle flat{false};
  EXPECT_FLOAT_EQ(sourceFloat(flat.get(), AL_REFERENCE_DISTANCE), 0.0f);
}

// A pooled source serves voices of either kind in turn: whatever the voice before did to it, it comes back as a new
// source of the kind asked for, stopped at its start and without a buffer.
TEST(SourcePool, ASourceComesBackAsANewOneOfTheKindAskedFor)
{
  audio::Device device;
  // With one source in the pool, the take after the handover must return the same OpenAL name.
  const auto pool = audio::SourcePool::create(1);
  const std::vector<int16_t> samples(80000, 100);
  const auto buffer = std::make_shared<audio::BufferHandle>();
  // 80000 frames at 8000 Hz last ten seconds, so the voice is still playing when its state is
  // checked.
  buffer->fill(samples.data(), samples.size(), 1, 8000);
  const auto filter = device.getUnderwaterFilter();

  struct Kind
  {
    bool positional;
    float referenceDistance, rolloff, airAbsorption;
  };
  constexpr Kind Positional{true, 3072.0f, 4.0f, 1.0f};
  constexpr Kind Flat{false, 0.0f, 1.0f, 0.0f};
  // Both orders are run, so leftovers of either kind must be undone on the way back.
  for(const auto& [before, after] : {std::pair{Flat, Positional}, std::pair{Positional, Flat}})
  {
    audio::BufferVoice voice{buffer};
    if(before.positional)
      voice.setPosition({1, 2, 3});
    voice.setLooping(true);
    voice.play();
    voice.associate(pool->take(before.positional));
    // The filter stays attached, so the handover starts from a filtered, looping, playing source.
    voice.getSource()->setDirectFilter(filter);
    const auto name = voice.getSource()->get();
    ASSERT_EQ(sourceInt(name, AL_SOURCE_STATE), AL_PLAYING);
    // Associating nothing hands the source back to the pool.
    voice.associate(nullptr);
    EXPECT_EQ(pool->getFreeCount(), 1u);

    auto source = pool->take(after.positional);
    EXPECT_EQ(pool->getFreeCount(), 0u);
    ASSERT_EQ(source->get(), name) << "the one source of the pool";
    // AL_INITIAL shows the source was rewound, not merely stopped, and buffer 0 shows the buffer
    // was detached.
    EXPECT_EQ(sourceInt(name, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(sourceInt(name, AL_BUFFER), 0);
    EXPECT_EQ(sourceInt(name, AL_SOURCE_RELATIVE), AL_FALSE);
    // The position is back at the origin, even after the positional voice set it to {1, 2, 3}.
    EXPECT_EQ(sourceVec(name, AL_POSITION), glm::vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(sourceFloat(name, AL_REFERENCE_DISTANCE), after.referenceDistance);
    EXPECT_FLOAT_EQ(sourceFloat(name, AL_ROLLOFF_FACTOR), after.rolloff);
    EXPECT_FLOAT_EQ(sourceFloat(name, AL_AIR_ABSORPTION_FACTOR), after.airAbsorption);

    // out of sources, the pool makes one; given back to a full pool, a source is deleted
    auto extra = pool->take(after.positional);
    const auto extraName = extra->get();
    EXPECT_NE(extraName, name);
    extra.reset();
    source.reset();
    EXPECT_EQ(pool->getFreeCount(), 1u);
    EXPECT_EQ(alIsSource(extraName), AL_TRUE);
    EXPECT_EQ(alIsSource(name), AL_FALSE);
  }
}

TEST(StreamingSourceHandle, RecordsQueuedBuffersOnce)
{
  const audio::Device device;
  audio::StreamingSourceHandle source;
  const auto samples = testsupport::makeRamp(100, 1);
  const auto buffer = std::make_shared<audio::BufferHandle>();
  buffer->fill(samples.data(), 100, 1, 8000);
  source.queueBuffer(buffer);
  try
  {
    // A second queueing of the same buffer throws, and OpenAL still holds only one buffer.
    source.queueBuffer(buffer);
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Buffer enqueued more than once");
  }
  EXPECT_EQ(sourceInt(source.get(), AL_BUFFERS_QUEUED), 1);

  // With a recorded buffer the source does not count as stopped, whatever
  // OpenAL reports.
  source.play();
  // Stopping through OpenAL directly bypasses the handle, so its record of the queued buffer
  // remains.
  alSourceStop(source.get());
  EXPECT_EQ(sourceInt(source.get(), AL_SOURCE_STATE), AL_STOPPED);
  EXPECT_FALSE(source.isStopped());
  // Stopping through the handle unqueues the buffers and clears the record.
  source.stop();
  EXPECT_TRUE(source.isStopped());
  EXPECT_EQ(sourceInt(source.get(), AL_BUFFERS_QUEUED), 0);
  // Stopping released the record: the buffer can be queued again, and comes
  // back once played.
  source.queueBuffer(buffer);
  source.play();
  // the mixer plays the buffer whenever it gets to run; the deadline only guards a hang
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{60};
  // Polls every 5 ms until the mixer has processed the buffer.
  while(source.getBuffersProcessed() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  // The buffer comes back as the same shared object that was queued.
  EXPECT_EQ(source.unqueueBuffer(), buffer);
  // The queue is now empty, so another unqueue finds no recorded buffer.
  try
  {
    (void)source.unqueueBuffer();
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Unqueued buffer not in queue");
  }
}
TEST(OpenAlErrors, AreReportedWithTheirNames)
{
  const audio::Device device;
  struct Case
  {
    void (*provoke)();
    const char* message;
  };
  // Each case leaves exactly one OpenAL error pending for checkALError to pick up.
  for(const auto& c : {Case{[]() { alSourcePlay(0xdeadbeef); }, "OpenAL error: INVALID_NAME"},
        Case{[]() { alDistanceModel(0x1234); }, "OpenAL error: INVALID_VALUE"},
        Case{[]() { alListenerf(0x1234, 0.0f); }, "OpenAL error: INVALID_ENUM"}})
  {
    testsupport::LogCapture log;
    c.provoke();
    try
    {
      // The statement, function and line passed here appear in the log; the thrown message carries
      // only the error's name.
      audio::checkALError("the statement", "theFunction", 42);
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(log.contains("(in theFunction:42) in statement 'the statement'"));
  }
  // With no error pending, the asserted call goes through without throwing.
  EXPECT_NO_THROW(AL_ASSERT(alListenerf(AL_GAIN, 1.0f)));
}
} // namespace
