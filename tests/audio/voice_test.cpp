/*
 * Tests single voices, voice groups and streaming voices against a live audio::Device built at the
 * start of each test. A BufferVoice keeps pitch, gains, looping, position and play state itself
 * and replays them onto whatever OpenAL source it is associated with, so state set without a
 * source is checked both through its getters and through OpenAL source queries. StreamVoice is fed
 * by a recording test source whose seeks and read requests show how the voice fills and refills
 * its queued buffers.
 */
#include "audio/bufferhandle.h"
#include "audio/device.h"
#include "audio/sourcehandle.h"
#include "audio/streamvoice.h"
#include "audio/voice.h"
#include "audio/voicegroup.h"
#include "audiotest.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using testsupport::sourceFloat;
using testsupport::sourceInt;
using testsupport::sourceVec;

// Mono buffer of constant samples; its length in seconds is frames divided by rate, which the
// timing checks rely on.
std::shared_ptr<audio::BufferHandle> makeBuffer(size_t frames, int rate)
{
  const std::vector<int16_t> samples(frames, 100);
  auto buffer = std::make_shared<audio::BufferHandle>();
  buffer->fill(samples.data(), frames, 1, rate);
  return buffer;
}

TEST(Voice, LogarithmicGainScale)
{
  struct Case
  {
    float x, linear;
  };
  // The expected values fit 0.001 raised to 1 − x: 0.8 gives 10^−0.6 ≈ 0.25119 and 0.5 gives
  // 10^−1.5 ≈ 0.031623, while anything at or below 0 stays at the 0.001 floor; the tolerance is
  // relative, 1e-4 of each value.
  for(const auto& c :
    {Case{1.0f, 1.0f}, Case{0.0f, 0.001f}, Case{-3.0f, 0.001f}, Case{0.8f, 0.25119f}, Case{0.5f, 0.031623f}})
    EXPECT_NEAR(audio::logarithmicGain(c.x), c.linear, c.linear * 1e-4) << c.x;
  // At full scale the result must be exactly 1, not just near it.
  EXPECT_EQ(audio::logarithmicGain(1.0f), 1.0f);
}

TEST(Voice, ReplaysItsStateOntoANewSource)
{
  const audio::Device device;
  audio::BufferVoice voice{makeBuffer(1000, 8000)};
  voice.setPitch(1.2f);
  voice.setLocalGain(0.5f);
  voice.setGroupGainLogarithmic(0.8f);
  voice.setLooping(true);
  voice.setPosition({1, 2, 3});
  // The voice is played before it has a source, so the play request is itself part of the state to
  // replay.
  voice.play();
  EXPECT_FALSE(voice.hasSource());

  voice.associate(std::make_unique<audio::SourceHandle>(true));
  const auto name = voice.getSource()->get();
  EXPECT_FLOAT_EQ(sourceFloat(name, AL_PITCH), 1.2f);
  // The source gain is local gain times group gain: 0.5 × 0.25119 for a group level of 0.8.
  EXPECT_NEAR(sourceFloat(name, AL_GAIN), 0.5f * 0.25119f, 1e-4f);
  EXPECT_EQ(sourceInt(name, AL_LOOPING), AL_TRUE);
  EXPECT_EQ(sourceVec(name, AL_POSITION), glm::vec3(1, 2, 3));
  // Having a position set makes the source world-relative rather than listener-relative.
  EXPECT_EQ(sourceInt(name, AL_SOURCE_RELATIVE), AL_FALSE);
  EXPECT_EQ(sourceInt(name, AL_SOURCE_STATE), AL_PLAYING);

  // Changes reach the source; group gains multiply.
  voice.setGroupGainLogarithmic(1.0f);
  EXPECT_FLOAT_EQ(sourceFloat(name, AL_GAIN), 0.5f);

  // Losing the source keeps the state for the next one.
  voice.associate(nullptr);
  EXPECT_FALSE(voice.hasSource());
  voice.associate(std::make_unique<audio::SourceHandle>(true));
  EXPECT_FLOAT_EQ(sourceFloat(voice.getSource()->get(), AL_PITCH), 1.2f);
}

TEST(Voice, WithoutPositionItFollowsTheListener)
{
  const audio::Device device;
  audio::BufferVoice voice{makeBuffer(1000, 8000)};
  voice.associate(std::make_unique<audio::SourceHandle>(false));
  const auto name = voice.getSource()->get();
  EXPECT_EQ(sourceInt(name, AL_SOURCE_RELATIVE), AL_TRUE);
  EXPECT_EQ(sourceVec(name, AL_POSITION), glm::vec3(0));
  EXPECT_EQ(sourceVec(name, AL_VELOCITY), glm::vec3(0));
  // A voice never played does not start on association.
  EXPECT_NE(sourceInt(name, AL_SOURCE_STATE), AL_PLAYING);
}

TEST(Voice, PlayStateWithoutASource)
{
  const audio::Device device;
  audio::BufferVoice voice{makeBuffer(44100, 22050)};
  // 44100 frames at 22050 Hz give exactly 2 s.
  EXPECT_EQ(voice.getDuration(), 2'000'000'000ns);
  EXPECT_TRUE(voice.isPaused());
  EXPECT_TRUE(voice.isStopped());
  // isDone stays false for a voice that never had a source, as the end of the test also shows.
  EXPECT_FALSE(voice.isDone());

  voice.play();
  EXPECT_FALSE(voice.isPaused());
  EXPECT_FALSE(voice.isStopped());
  voice.pause();
  EXPECT_TRUE(voice.isPaused());
  EXPECT_FALSE(voice.isStopped()) << "paused, it waits to be played on";
  voice.stop();
  EXPECT_TRUE(voice.isStopped()) << "paused and stopped";
  voice.play();
  voice.stop();
  EXPECT_FALSE(voice.isPaused()) << "stop keeps the play state";
  EXPECT_TRUE(voice.isStopped());

  // A short sample counts as stopped once its duration has passed, and not
  // before (1600 frames at 8000 Hz: 200 ms); a looping one never does. A busy
  // machine may hold the test up anywhere, so each look is judged by the time
  // known to have passed at most (before it) or at least (after it).
  audio::BufferVoice shortVoice{makeBuffer(1600, 8000)};
  audio::BufferVoice looping{makeBuffer(1600, 8000)};
  looping.setLooping(true);
  const auto played = std::chrono::steady_clock::now();
  shortVoice.play();
  looping.play();
  const bool stoppedAtOnce = shortVoice.isStopped();
  if(std::chrono::steady_clock::now() - played < 200ms)
  {
    EXPECT_FALSE(stoppedAtOnce);
  }
  const auto deadline = played + 60s;
  while(!shortVoice.isStopped() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_GE(std::chrono::steady_clock::now() - played, 200ms);
  EXPECT_TRUE(shortVoice.isStopped());
  // Same length but looping, so it is still not stopped after the other has ended.
  EXPECT_FALSE(looping.isStopped());
  EXPECT_FALSE(shortVoice.isDone()) << "never had a source";
}

TEST(VoiceGroup, ScalesAndForgetsItsVoices)
{
  const audio::Device device;
  // A base gain of 0.8 gives each voice a group gain of 0.25119 on the same logarithmic scale.
  audio::VoiceGroup group{0.8f};
  auto a = std::make_shared<audio::BufferVoice>(makeBuffer(80000, 8000));
  auto b = std::make_shared<audio::BufferVoice>(makeBuffer(80000, 8000));
  auto c = std::make_shared<audio::BufferVoice>(makeBuffer(80000, 8000));
  for(const auto& voice : {a, b, c})
    voice->play();
  group.add(a);
  group.add(b);
  // Adding a voice already in the group leaves one entry, in its first place.
  group.add(a);
  group.add(c);
  EXPECT_EQ(group.getVoices(), (std::vector<std::shared_ptr<audio::Voice>>{a, b, c}));
  EXPECT_NEAR(a->getGroupGain(), 0.25119f, 1e-4f);

  // The group gain drops to the 0.001 floor while the voices' local gains stay at 1.
  group.setBaseGain(0.0f);
  for(const auto& voice : {a, b, c})
    EXPECT_FLOAT_EQ(voice->getGroupGain(), 0.001f);
  EXPECT_FLOAT_EQ(a->getLocalGain(), 1.0f);

  // Expired and stopped voices leave, the rest keep their order.
  b->stop();
  group.cleanup();
  EXPECT_EQ(group.getVoices(), (std::vector<std::shared_ptr<audio::Voice>>{a, c}));
  // Dropping the test's only reference leaves the group's entry expired, so the group does not
  // keep its voices alive.
  a.reset();
  group.cleanup();
  EXPECT_EQ(group.getVoices(), (std::vector<std::shared_ptr<audio::Voice>>{c}));
}

// The stream voice's reads go through a recording stand-in.
struct StreamSetup
{
  // Points into the source that the voice owns; valid only while voice lives.
  testsupport::RecordingStreamSource* source;
  std::unique_ptr<audio::StreamVoice> voice;
};

// Defaults: 8192 per buffer, 4 buffers and a start at 250 ms, over a 44100 Hz source of the given
// channels and length.
StreamSetup makeStream(int channels, size_t totalFrames, size_t bufferSize = 8192, size_t bufferCount = 4,
  std::chrono::milliseconds initialPosition = 250ms)
{
  auto source = std::make_unique<testsupport::RecordingStreamSource>(channels, 44100, totalFrames);
  auto* raw = source.get();
  // The source is moved into the voice only after its raw pointer was taken.
  auto voice = std::make_unique<audio::StreamVoice>(
    std::make_unique<audio::StreamingSourceHandle>(), std::move(source), bufferSize, bufferCount, initialPosition);
  return {raw, std::move(voice)};
}

TEST(StreamVoice, QueuesItsBuffersAtConstruction)
{
  const audio::Device device;
  struct Case
  {
    int channels;
    size_t framesPerBuffer;
  };
  for(const auto& c : {Case{2, 8192}, Case{1, 16384}})
  {
    SCOPED_TRACE(c.channels);
    auto [source, voice] = makeStream(c.channels, 1'000'000);
    // One seek to the initial position happens before any read.
    EXPECT_EQ(source->seeks, std::vector<std::chrono::milliseconds>{250ms});
    // Each buffer asks for bufferSize × 2 / channels frames: 8192 for stereo and 16384 for mono
    // with a bufferSize of 8192.
    EXPECT_EQ(source->requests, std::vector<size_t>(4, c.framesPerBuffer));
    const auto name = voice->getSource()->get();
    EXPECT_EQ(sourceInt(name, AL_BUFFERS_QUEUED), 4);
    EXPECT_EQ(sourceInt(name, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_TRUE(voice->isPaused()) << "not playing until played";
  }

  // A stream shorter than its buffers still queues every buffer.
  auto [source, voice] = makeStream(2, 100);
  EXPECT_EQ(sourceInt(voice->getSource()->get(), AL_BUFFERS_QUEUED), 4);
}

TEST(StreamVoice, RefusesBadSetups)
{
  const audio::Device device;
  testsupport::LogCapture log;
  // A single buffer and a zero buffer size each fail a contract whose expression text is logged.
  EXPECT_THROW(makeStream(2, 100, 8192, 1), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("bufferCount >= 2"));
  EXPECT_THROW(makeStream(2, 100, 0, 4), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("bufferSize > 0"));

  auto [source, voice] = makeStream(2, 100);
  try
  {
    // A stream voice builds its own streaming source at construction, so handing it another one
    // throws.
    voice->associate(std::make_unique<audio::SourceHandle>(false));
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Re-association of streams not supported");
  }
}

TEST(StreamVoice, PlaysToItsEndAndStops)
{
  const audio::Device device;
  // 0.15 s in buffers of 1024 frames: the refills must keep it going to the end.
  auto [source, voice] = makeStream(1, 6615, 512, 2, 0ms);
  voice->play();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while(!voice->isStopped() && std::chrono::steady_clock::now() < deadline)
  {
    // Only two buffers are queued at a time, so the voice must be updated while playing for the
    // remaining frames to be read.
    voice->update();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(voice->isStopped());
  EXPECT_TRUE(voice->isDone());
  EXPECT_EQ(source->getPosition(), 150ms) << "every frame was read";
  // Two buffers cover 2048 frames; more than seven requests shows they were refilled several
  // times.
  EXPECT_GT(source->requests.size(), 7u) << "buffers were refilled";
  // Stopped and not looping: no more reads.
  const auto reads = source->requests.size();
  voice->update();
  EXPECT_EQ(source->requests.size(), reads);
}
} // namespace
