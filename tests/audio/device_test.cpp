#include "audio/bufferhandle.h"
#include "audio/device.h"
#include "audio/sourcehandle.h"
#include "audio/streamvoice.h"
#include "audio/voice.h"
#include "audiotest.h"
#include "support/logcapture.h"

#include <atomic>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

std::shared_ptr<audio::BufferHandle> makeBuffer(size_t frames)
{
  const std::vector<int16_t> samples(frames, 100);
  auto buffer = std::make_shared<audio::BufferHandle>();
  buffer->fill(samples.data(), frames, 1, 8000);
  return buffer;
}

std::shared_ptr<audio::BufferVoice> startVoice(
  audio::Device& device, const std::shared_ptr<audio::BufferHandle>& buffer, std::optional<glm::vec3> position)
{
  auto voice = std::make_shared<audio::BufferVoice>(buffer);
  if(position.has_value())
    voice->setPosition(*position);
  voice->play();
  device.registerVoice(voice);
  return voice;
}

// Waits for the condition, which the updater thread makes true; the deadline only guards against a hang, so it is
// generous for a busy machine.
template <typename F> bool eventually(F&& condition)
{
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while(!condition())
  {
    if(std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(Device, GivesSourcesToTheNearestPlayingVoices)
{
  audio::Device device;
  const auto buffer = makeBuffer(80000);
  // 37 positional voices registered farthest first, 3 without position among them.
  std::vector<std::shared_ptr<audio::BufferVoice>> positional;
  std::vector<std::shared_ptr<audio::BufferVoice>> flat;
  for(int i = 0; i < 37; ++i)
  {
    positional.insert(positional.begin(), startVoice(device, buffer, glm::vec3{0, 0, 100.0f * float(37 - i)}));
    if(i % 12 == 5)
      flat.emplace_back(startVoice(device, buffer, std::nullopt));
  }
  ASSERT_EQ(flat.size(), 3u);
  device.updateVoices();

  // The flat voices first in registration order, then the 28 nearest.
  ASSERT_EQ(device.getVoices().size(), 40u);
  for(size_t i = 0; i < 3; ++i)
    EXPECT_EQ(device.getVoices()[i].get(), flat[i]);
  for(size_t i = 0; i < positional.size(); ++i)
    EXPECT_EQ(positional[i]->hasSource(), i < 28) << "voice at " << 100 * (i + 1);
  for(const auto& voice : flat)
    EXPECT_TRUE(voice->hasSource());

  // A paused voice among the nearest gives up its source and does not count.
  positional[0]->pause();
  device.updateVoices();
  EXPECT_FALSE(positional[0]->hasSource());
  EXPECT_TRUE(positional[28]->hasSource());
  EXPECT_FALSE(positional[29]->hasSource());

  // Moving the ear to the far end gives the farthest voice a source.
  device.setListenerTransform({0, 0, 3700}, {0, 0, -1}, {0, 1, 0});
  device.updateVoices();
  EXPECT_TRUE(positional[36]->hasSource());
  EXPECT_FALSE(positional[1]->hasSource());
}

TEST(Device, EqualDistancesKeepTheirOrder)
{
  audio::Device device;
  const auto buffer = makeBuffer(80000);
  std::vector<std::shared_ptr<audio::BufferVoice>> voices;
  for(int i = 0; i < 5; ++i)
    voices.emplace_back(startVoice(device, buffer, glm::vec3{i % 2 == 0 ? 10.0f : -10.0f, 0, 0}));
  for(int round = 0; round < 3; ++round)
  {
    device.updateVoices();
    for(size_t i = 0; i < voices.size(); ++i)
      EXPECT_EQ(device.getVoices()[i].get(), voices[i]);
  }
}

TEST(Device, DropsVoicesOnlyOnceTheyHadASourceAndStopped)
{
  audio::Device device;
  // Never played: never a source, never dropped.
  auto idle = std::make_shared<audio::BufferVoice>(makeBuffer(8));
  device.registerVoice(idle);
  const auto shortVoice = startVoice(device, makeBuffer(8), std::nullopt);
  device.updateVoices();
  EXPECT_FALSE(idle->hasSource());
  EXPECT_TRUE(shortVoice->hasSource());
  EXPECT_TRUE(eventually([&]() { return shortVoice->isStopped(); }));
  device.updateVoices();
  ASSERT_EQ(device.getVoices().size(), 1u);
  EXPECT_EQ(device.getVoices()[0].get(), idle);
}

// A paused voice gives its source up, as the nearest playing voices take them, but waits to be played on (a room
// swap pauses a level's ambient sound and plays it again when the rooms swap back); stopped, it is dropped.
TEST(Device, KeepsAPausedVoiceUntilItIsStopped)
{
  audio::Device device;
  const auto looping = startVoice(device, makeBuffer(8000), std::nullopt);
  looping->setLooping(true);
  device.updateVoices();
  ASSERT_TRUE(looping->hasSource());
  looping->pause();
  device.updateVoices();
  device.updateVoices();
  EXPECT_FALSE(looping->hasSource());
  EXPECT_FALSE(looping->isStopped());
  ASSERT_EQ(device.getVoices().size(), 1u);

  looping->play();
  device.updateVoices();
  EXPECT_TRUE(looping->hasSource());
  EXPECT_FALSE(looping->isPaused());

  looping->pause();
  device.updateVoices();
  looping->stop();
  EXPECT_TRUE(looping->isStopped());
  device.updateVoices();
  EXPECT_TRUE(device.getVoices().empty());
}

TEST(Device, DropsFinishedStreams)
{
  audio::Device device;
  const auto stream =
    device.createStream(std::make_unique<testsupport::RecordingStreamSource>(2, 44100, 2205), 1024, 0ms);
  EXPECT_EQ(device.getStreamCount(), 1u);
  stream->play();
  EXPECT_TRUE(eventually(
    [&]()
    {
      device.updateVoices();
      return device.getStreamCount() == 0;
    }));

  // A stream that never played stays.
  const auto idle = device.createStream(std::make_unique<testsupport::RecordingStreamSource>(2, 44100, 10), 1024, 0ms);
  std::this_thread::sleep_for(20ms);
  device.updateVoices();
  EXPECT_EQ(device.getStreamCount(), 1u);
  device.removeStream(idle);
  EXPECT_EQ(device.getStreamCount(), 0u);
}

TEST(FadeVolumeCallback, StepsTheGainLogarithmically)
{
  const audio::Device device;
  const auto voice = std::make_shared<audio::BufferVoice>(makeBuffer(10));
  int done = 0;
  audio::FadeVolumeCallback fade{0.0f, 100ns, voice,
    [&done]()
    {
      ++done;
    }};
  struct Step
  {
    std::chrono::nanoseconds elapsed;
    float gain;
    bool goesOn;
  };
  for(const auto& step :
    {Step{0ns, 1.0f, true}, Step{50ns, 0.031623f, true}, Step{100ns, 0.001f, true}, Step{101ns, 0.001f, false}})
  {
    EXPECT_EQ(fade(step.elapsed), step.goesOn) << step.elapsed.count();
    EXPECT_NEAR(voice->getLocalGain(), step.gain, step.gain * 1e-4f) << step.elapsed.count();
  }
  EXPECT_EQ(done, 1);

  // A fade of no length sets its target at once.
  audio::FadeVolumeCallback instant{0.5f, 0ns, voice};
  EXPECT_TRUE(instant(0ns));
  EXPECT_NEAR(voice->getLocalGain(), 0.031623f, 1e-6f);
  EXPECT_FALSE(instant(1ns));

  // A fade whose voice died only completes.
  auto dying = std::make_shared<audio::BufferVoice>(makeBuffer(10));
  audio::FadeVolumeCallback orphan{1.0f, 100ns, dying,
    [&done]()
    {
      ++done;
    }};
  dying.reset();
  EXPECT_FALSE(orphan(10ns));
  EXPECT_EQ(done, 2);
}

TEST(Device, TimedCallbacksOfOneCycleShareOneReadingOfTheClock)
{
  audio::Device device;
  std::atomic<int64_t> firstElapsed{-1};
  std::atomic<int64_t> secondElapsed{-1};
  // Both are added within one cycle, so both run in the next; the first holds the thread up for 50 ms there. The
  // second started no earlier, so it has run no longer: with a clock read per callback it would be 50 ms further on.
  device.addTimedCallback(
    [&](const std::chrono::nanoseconds&)
    {
      device.addTimedCallback(
        [&](const std::chrono::nanoseconds& elapsed)
        {
          firstElapsed = elapsed.count();
          std::this_thread::sleep_for(50ms);
          return false;
        });
      device.addTimedCallback(
        [&](const std::chrono::nanoseconds& elapsed)
        {
          secondElapsed = elapsed.count();
          return false;
        });
      return false;
    });
  ASSERT_TRUE(eventually([&]() { return secondElapsed >= 0; }));
  EXPECT_GE(firstElapsed.load(), secondElapsed.load());
}

TEST(Device, RunsTimedCallbacksOnItsThread)
{
  audio::Device device;
  std::atomic<int> counted{0};
  device.addTimedCallback([&counted](const std::chrono::nanoseconds&) { return ++counted < 3; });
  // A failing callback is dropped without taking the thread down.
  testsupport::LogCapture log;
  device.addTimedCallback([](const std::chrono::nanoseconds&) -> bool { throw std::runtime_error{"boom"}; });
  device.addTimedCallback(audio::TimedCallback{});
  EXPECT_TRUE(eventually([&]() { return counted == 3; }));
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(counted, 3);
  EXPECT_TRUE(log.contains("Timed callback failed, dropping it: boom"));

  // A completion may remove a stream from within the updater cycle.
  const auto stream =
    device.createStream(std::make_unique<testsupport::RecordingStreamSource>(2, 44100, 441000), 1024, 0ms);
  stream->play();
  std::atomic<bool> removed{false};
  std::weak_ptr<audio::StreamVoice> weak = stream.get();
  device.addTimedCallback(audio::FadeVolumeCallback{0.0f, 5ms, stream,
    [&]()
    {
      device.removeStream(weak);
      removed = true;
    }});
  EXPECT_TRUE(eventually([&]() { return removed.load(); }));
  EXPECT_EQ(device.getStreamCount(), 0u);
  EXPECT_NEAR(stream->getLocalGain(), 0.001f, 1e-6f);
}

TEST(Device, ResetDropsCallbacksUnrunAndEverything)
{
  audio::Device device;
  std::atomic<bool> completed{false};
  const auto stream =
    device.createStream(std::make_unique<testsupport::RecordingStreamSource>(2, 44100, 441000), 1024, 0ms);
  stream->play();
  device.addTimedCallback(audio::FadeVolumeCallback{0.0f, 10s, stream,
    [&]()
    {
      completed = true;
    }});
  const auto voice = startVoice(device, makeBuffer(80000), std::nullopt);
  device.setFilter(device.getUnderwaterFilter());
  device.updateVoices();

  device.reset();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(completed);
  EXPECT_EQ(device.getStreamCount(), 0u);
  EXPECT_TRUE(device.getVoices().empty());
  EXPECT_TRUE(stream->isStopped());
  EXPECT_FALSE(stream->isLooping());
}

TEST(Device, ChecksItsArgumentsAndLoadsExtensionsOnce)
{
  const audio::Device first;
  testsupport::LogCapture log;
  audio::Device second;
  EXPECT_FALSE(log.contains("OpenAL device extensions: "));
  EXPECT_TRUE(log.contains("OpenAL: Frequency "));
  EXPECT_GT(second.getFrequency(), 0);

  EXPECT_THROW(second.setListenerGain(-1.0f), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("gain >= 0"));
  second.setListenerGain(0.5f);
  ALfloat gain = 0;
  alGetListenerf(AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.5f);
}
} // namespace
