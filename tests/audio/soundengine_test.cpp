/*
 * Exercises audio::SoundEngine through small Emitter and Listener subclasses whose positions the
 * tests set directly, then checks what engine.update() pushes to OpenAL sources and to the OpenAL
 * listener. Voices start with playBuffer, either tied to an emitter or fixed at a point, and the
 * engine tracks them per emitter and buffer id; streams come from createStream and are parked in
 * numbered slots. Tests that wait on real playback poll with update and short sleeps under a 60 s
 * deadline, so a slow mixer only delays them. Every engine is a local, so the order in which it
 * and the emitters and listeners it served are destroyed is part of what is checked.
 */
#include "audio/bufferhandle.h"
#include "audio/soundengine.h"
#include "audio/sourcehandle.h"
#include "audiotest.h"
#include "shared/scopedenvironment.h"
#include "support/allocationcount.h"
#include "support/logcapture.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Emitter whose position the test sets; the defaulted move constructor and copy assignment run
// Emitter's own, which the tests below show carrying voices to the new object and rebinding to
// another engine.
class TestEmitter final : public audio::Emitter
{
public:
  TestEmitter(audio::SoundEngine& engine, const glm::vec3& position) : Emitter{&engine}, position{position}
  {
  }
  TestEmitter(TestEmitter&&) noexcept = default;
  TestEmitter& operator=(const TestEmitter&) = default;

  [[nodiscard]] glm::vec3 getPosition() const override
  {
    return position;
  }

  glm::vec3 position;
};

// Listener at a settable position that always faces -z with +y up, giving the OpenAL listener a
// fixed orientation.
class TestListener final : public audio::Listener
{
public:
  explicit TestListener(audio::SoundEngine& engine) : Listener{&engine}
  {
  }
  [[nodiscard]] glm::vec3 getPosition() const override
  {
    return position;
  }
  [[nodiscard]] glm::vec3 getFrontVector() const override
  {
    return {0, 0, -1};
  }
  [[nodiscard]] glm::vec3 getUpVector() const override
  {
    return {0, 1, 0};
  }

  glm::vec3 position{0};
};

// Builds a mono buffer of constant samples at 8000 Hz; the default 80000 frames last 10 s, long
// enough to keep playing through a test, while makeBuffer(8) lasts 1 ms.
std::shared_ptr<audio::BufferHandle> makeBuffer(size_t frames = 80000)
{
  const std::vector<int16_t> samples(frames, 100);
  auto buffer = std::make_shared<audio::BufferHandle>();
  buffer->fill(samples.data(), frames, 1, 8000);
  return buffer;
}

// Reads back the position the engine last wrote to the OpenAL listener.
glm::vec3 listenerPosition()
{
  glm::vec3 position{-1};
  alGetListener3f(AL_POSITION, &position.x, &position.y, &position.z);
  return position;
}

TEST(SoundEngine, VoicesFollowTheirEmitters)
{
  audio::SoundEngine engine;
  const auto buffer = makeBuffer();
  TestEmitter emitter{engine, {1, 2, 3}};
  const auto follower = engine.playBuffer(buffer, 7, 1.0f, 0.5f, &emitter);
  // This playBuffer overload pins the voice at a point rather than tying it to an emitter.
  const auto fixed = engine.playBuffer(buffer, 7, 1.0f, 0.5f, glm::vec3{9, 9, 9});
  EXPECT_EQ(follower->getPosition(), glm::vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(follower->getLocalGain(), 0.5f) << "the volume is linear";
  EXPECT_FALSE(follower->isPaused());

  emitter.position = {4, 5, 6};
  // The follower only takes the emitter's new position when update runs, while the fixed voice
  // keeps its point.
  engine.update();
  EXPECT_EQ(follower->getPosition(), glm::vec3(4, 5, 6));
  EXPECT_EQ(fixed->getPosition(), glm::vec3(9, 9, 9));
  EXPECT_TRUE(follower->hasSource()) << "the device gave it a source";
  // The position reached the OpenAL source itself, not just the voice's stored copy.
  EXPECT_EQ(testsupport::sourceVec(follower->getSource()->get(), AL_POSITION), glm::vec3(4, 5, 6));

  // A moved emitter takes its voices along; the moved-from one is unbound.
  TestEmitter moved{std::move(emitter)};
  EXPECT_EQ(emitter.getEngine(), nullptr);
  moved.position = {7, 7, 7};
  engine.update();
  EXPECT_EQ(follower->getPosition(), glm::vec3(7, 7, 7));
  // Lookups go by emitter address, so after the move the voices are listed under the new object
  // and under none for the old one.
  EXPECT_EQ(engine.getVoicesForBuffer(&moved, 7).size(), 1u);
  EXPECT_TRUE(engine.getVoicesForBuffer(&emitter, 7).empty());
}

TEST(SoundEngine, VoicesPerEmitterAndBuffer)
{
  audio::SoundEngine engine;
  const auto buffer = makeBuffer();
  TestEmitter emitter{engine, {0, 0, 0}};
  const auto first = engine.playBuffer(buffer, 1, 1.0f, 1.0f, &emitter);
  const auto second = engine.playBuffer(buffer, 1, 1.0f, 1.0f, &emitter);
  const auto other = engine.playBuffer(buffer, 2, 1.0f, 1.0f, &emitter);
  const auto global = engine.playBuffer(buffer, 1, 1.0f, 1.0f, nullptr);

  using Voices = audio::SoundEngine::BufferVoices;
  // Voices of one emitter and buffer id are listed in start order; a null emitter keys the voices
  // that follow none, kept apart from the emitter's own.
  EXPECT_EQ(engine.getVoicesForBuffer(&emitter, 1), (Voices{first.get(), second.get()}));
  EXPECT_EQ(engine.getVoicesForBuffer(nullptr, 1), (Voices{global.get()}));
  EXPECT_TRUE(engine.getVoicesForBuffer(&emitter, 3).empty());

  // stopBuffer returns true only when the pair had an entry; it stops every voice in it and
  // removes the entry, so a second call and a call for an emitter that never played anything both
  // return false, and buffer id 2 of the same emitter is untouched.
  EXPECT_TRUE(engine.stopBuffer(1, &emitter));
  EXPECT_TRUE(first->isStopped());
  EXPECT_TRUE(second->isStopped());
  EXPECT_FALSE(other->isStopped());
  EXPECT_TRUE(engine.getVoicesForBuffer(&emitter, 1).empty());
  EXPECT_FALSE(engine.stopBuffer(1, &emitter)) << "the entry is gone";
  TestEmitter silent{engine, {0, 0, 0}};
  EXPECT_FALSE(engine.stopBuffer(1, &silent));

  // Voices that finished leave the lists at once; stopBuffer then finds none
  // alive. The blip lasts 1 ms, but OpenAL's mixer plays it whenever it gets
  // to run: its source tells when it has (the deadline only guards a hang).
  const auto shortBuffer = makeBuffer(8);
  {
    // The handle is released at the end of this block, before the update that must drop the
    // finished voice from the emitter's list.
    const auto blip = engine.playBuffer(shortBuffer, 5, 1.0f, 1.0f, &emitter);
    // update hands the voice a source; without one it could never reach OpenAL's mixer and finish.
    engine.update();
    ASSERT_TRUE(blip->hasSource());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while(!blip->isStopped() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(blip->isStopped());
  }
  engine.update();
  EXPECT_TRUE(engine.getVoicesForBuffer(&emitter, 5).empty());
  EXPECT_FALSE(engine.stopBuffer(5, &emitter));

  // Destroying the emitter stops all of its voices.
  auto doomed = std::make_unique<TestEmitter>(engine, glm::vec3{0, 0, 0});
  const auto a = engine.playBuffer(buffer, 1, 1.0f, 1.0f, doomed.get());
  const auto b = engine.playBuffer(buffer, 2, 1.0f, 1.0f, doomed.get());
  doomed.reset();
  EXPECT_TRUE(a->isStopped());
  EXPECT_TRUE(b->isStopped());
}

TEST(SoundEngine, FeedsTheCurrentListener)
{
  audio::SoundEngine engine;
  TestListener listener{engine};
  listener.position = {10, 20, 30};
  engine.update();
  // A listener that was constructed but never passed to setListener is not fed to OpenAL.
  EXPECT_NE(listenerPosition(), glm::vec3(10, 20, 30)) << "bound is not current";

  engine.setListener(&listener);
  engine.update();
  EXPECT_EQ(listenerPosition(), glm::vec3(10, 20, 30));

  // Destroying any bound listener clears the current one.
  {
    TestListener other{engine};
  }
  EXPECT_EQ(engine.getListener(), nullptr);
  listener.position = {1, 1, 1};
  engine.update();
  // With no current listener, update leaves the OpenAL listener where it was, so the later move of
  // this listener is not seen.
  EXPECT_EQ(listenerPosition(), glm::vec3(10, 20, 30));
}

TEST(SoundEngine, SlotsHoldStreamsWeakly)
{
  const testsupport::TemporaryFolder folder;
  // Two 5 s stereo tracks at 22050 Hz and a 10 ms mono blip of 80 frames at 8000 Hz.
  testsupport::writeWav(folder.path() / "a.wav", 2, 22050, 22050 * 5);
  testsupport::writeWav(folder.path() / "b.wav", 2, 22050, 22050 * 5);
  testsupport::writeWav(folder.path() / "blip.wav", 1, 8000, 80);
  audio::SoundEngine engine;

  const auto a = engine.createStream(folder.path() / "a.wav", 0ms);
  EXPECT_TRUE(a->isPaused()) << "created, not played";
  a->play();
  // The slot is given the stream together with its path; tryGetStream returns the raw pointer of
  // whatever the slot holds.
  engine.setStream(3, a, folder.path() / "a.wav");
  EXPECT_EQ(engine.tryGetStream(3), a.get());

  // Replacing a slot's stream does not stop the old one.
  const auto b = engine.createStream(folder.path() / "b.wav", 1000ms);
  b->play();
  engine.setStream(3, b, folder.path() / "b.wav");
  EXPECT_EQ(engine.tryGetStream(3), b.get());
  EXPECT_FALSE(a->isStopped());

  // Freeing a slot leaves its stream playing.
  engine.freeSlot(3);
  EXPECT_EQ(engine.tryGetStream(3), nullptr);
  EXPECT_FALSE(b->isStopped());
  // A slot number that never held a stream can be freed too; nothing beyond not throwing is
  // expected of it.
  engine.freeSlot(99);

  // A slot whose stream ended and was dropped gives null.
  {
    // The only strong reference leaves with this block, so once parked the stream is held by the
    // slot alone.
    const auto blip = engine.createStream(folder.path() / "blip.wav", 0ms);
    blip->play();
    engine.setStream(4, blip, folder.path() / "blip.wav");
  }
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while(engine.tryGetStream(4) != nullptr && std::chrono::steady_clock::now() < deadline)
  {
    // update runs on each pass so the ended stream can be dropped and the slot can report null.
    engine.update();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(engine.tryGetStream(4), nullptr);
}

TEST(SoundEngine, LoopingTheSlotStreamsKeepsAShortTrackPlaying)
{
  const testsupport::TemporaryFolder folder;
  testsupport::writeWav(folder.path() / "blip.wav", 1, 8000, 400);
  audio::SoundEngine engine;

  // 50 ms each; only the one in a slot is switched to looping
  const auto inSlot = engine.createStream(folder.path() / "blip.wav", 0ms);
  const auto outside = engine.createStream(folder.path() / "blip.wav", 0ms);
  engine.setStream(1, inSlot, folder.path() / "blip.wav");
  ASSERT_FALSE(inSlot->isLooping());
  // loopSlotStreams switches only streams held in slots at the time of the call, and it runs
  // before play, so the slotted stream loops from its start.
  engine.loopSlotStreams();
  EXPECT_TRUE(inSlot->isLooping());
  EXPECT_FALSE(outside->isLooping());

  inSlot->play();
  outside->play();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while(!outside->isStopped() && std::chrono::steady_clock::now() < deadline)
  {
    engine.update();
    std::this_thread::sleep_for(2ms);
  }
  // After the unslotted copy stops, another 100 updates with 2 ms sleeps add at least 200 ms, four
  // times the 50 ms track, so the slotted one must have wrapped to still be playing.
  for(int i = 0; i < 100; ++i)
  {
    engine.update();
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(outside->isStopped());
  EXPECT_FALSE(inSlot->isStopped()) << "the looping stream plays on past its end";
}

TEST(SoundEngine, MissingStreamFilesRegisterNothing)
{
  audio::SoundEngine engine;
  testsupport::LogCapture log;
  try
  {
    (void)engine.createStream("/nonexistent/track.ogg", 0ms);
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "required file not found");
  }
  EXPECT_TRUE(log.contains("Could not find required file"));
  // The failing file left no stream registered with the device.
  EXPECT_EQ(engine.getDevice().getStreamCount(), 0u);
}

TEST(SoundEngine, ResetStopsAndForgetsEverything)
{
  const testsupport::TemporaryFolder folder;
  testsupport::writeWav(folder.path() / "a.wav", 2, 22050, 22050 * 5);
  audio::SoundEngine engine;
  const auto stream = engine.createStream(folder.path() / "a.wav", 0ms);
  stream->play();
  engine.setStream(0, stream, folder.path() / "a.wav");
  TestEmitter emitter{engine, {0, 0, 0}};
  TestListener listener{engine};
  engine.setListener(&listener);
  const auto voice = engine.playBuffer(makeBuffer(), 1, 1.0f, 1.0f, &emitter);

  testsupport::LogCapture log;
  // Everything made before the reset is expected gone afterwards, even though the test still holds
  // the stream and voice handles, so reset does not wait for their owners to let go.
  engine.reset();
  EXPECT_TRUE(log.contains("Resetting sound engine"));
  EXPECT_TRUE(stream->isStopped());
  EXPECT_EQ(engine.tryGetStream(0), nullptr);
  EXPECT_EQ(engine.getListener(), nullptr);
  EXPECT_TRUE(engine.getVoicesForBuffer(&emitter, 1).empty());
  EXPECT_TRUE(engine.getDevice().getVoices().empty());
  EXPECT_EQ(engine.getDevice().getStreamCount(), 0u);
  // Emitters and listeners alive across the reset stay bound and can still
  // be destroyed safely.
  EXPECT_EQ(emitter.getEngine(), &engine);
}

TEST(SoundEngine, AnEmitterJoiningAnotherEngineLeavesNoVoicesBehind)
{
  audio::SoundEngine first;
  audio::SoundEngine second;
  TestEmitter emitter{first, {0, 0, 0}};
  const TestEmitter other{second, {0, 0, 0}};
  const auto voice = first.playBuffer(makeBuffer(), 1, 1.0f, 1.0f, &emitter);
  // Copy assignment binds emitter to the engine of other; the voices it had in the first engine
  // are stopped there and its entries removed.
  emitter = other;
  EXPECT_EQ(emitter.getEngine(), &second);
  EXPECT_EQ(other.getEngine(), &second);
  EXPECT_TRUE(voice->isStopped());
  EXPECT_TRUE(first.getVoicesForBuffer(&emitter, 1).empty());
  // Its position is never read again by the engine it left.
  first.update();
}

TEST(SoundEngine, DetachesWhatOutlivesIt)
{
  auto engine = std::make_unique<audio::SoundEngine>();
  TestEmitter emitter{*engine, {0, 0, 0}};
  TestListener listener{*engine};
  const auto voice = engine->playBuffer(makeBuffer(), 1, 1.0f, 1.0f, &emitter);
  engine->update();
  // This is unique_ptr::reset: the engine dies while the emitter, listener and voice handle live
  // on, and both report no engine afterwards, so their destructors later run with none.
  engine.reset();
  EXPECT_EQ(emitter.getEngine(), nullptr);
  EXPECT_EQ(listener.getEngine(), nullptr);
}

// A level plays sounds all the time: starting one, stopping it, restarting it and letting it finish take the voices
// and their sources from pools made with the engine. Rounds of more voices than there are sources (followers of a
// near and a far emitter, and voices that follow none), more voices in all than the voice pool holds; each round
// stops some, drops an emitter's, restarts some and waits until every voice has finished and gone.
TEST(SoundEngine, StartingStoppingRestartingAndFinishingSoundsAllocatesNothing)
{
  audio::SoundEngine engine;
  const auto blip = makeBuffer(8);
  TestEmitter nearby{engine, {0, 0, 0}};
  TestEmitter distant{engine, {0, 0, 5000}};
  TestEmitter dropped{engine, {0, 0, 100}};
  TestListener listener{engine};
  engine.setListener(&listener);
  // Nine more voices per round than the device has sample sources, so some voices always wait
  // without one.
  constexpr size_t PerRound = audio::Device::MaxSampleSources + 9;
  // Rounds × PerRound is at least VoicePoolSize + PerRound + 1, so the voices started in all
  // exceed the pool by more than a round, as the static_assert at the end checks.
  constexpr size_t Rounds = audio::SoundEngine::VoicePoolSize / PerRound + 2;
  // The null entry starts voices that follow no emitter.
  const std::array<TestEmitter*, 4> emitters{&nearby, &distant, &dropped, nullptr};

  size_t allocations = 0;
  for(size_t round = 0; round < Rounds; ++round)
  {
    // Counting starts after setup, so allocations made at engine construction for its pools are
    // not counted.
    const auto before = testsupport::allocationCount();
    for(size_t i = 0; i < PerRound; ++i)
      (void)engine.playBuffer(blip, i % 3, 1.0f, 1.0f, emitters[i % emitters.size()]);
    engine.update();
    const auto& voices = engine.getDevice().getVoices();
    // After update every source is in use, since there are more voices than sources.
    EXPECT_EQ(std::count_if(voices.begin(), voices.end(), [](const auto& voice) { return voice->hasSource(); }),
      audio::Device::MaxSampleSources)
      << "round " << round;
    EXPECT_TRUE(engine.stopBuffer(0, &nearby));
    engine.dropEmitter(&dropped);
    // Pausing, rewinding and playing again restarts distant's id-1 voices from their start without
    // starting new voices.
    for(const auto& voice : engine.getVoicesForBuffer(&distant, 1))
    {
      voice->pause();
      voice->rewind();
      voice->play();
    }
    // stopped voices that never had a source play once they get one, so that every voice finishes
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Waiting on the device's voice list covers every voice, including those still waiting for a
    // source.
    while(!engine.getDevice().getVoices().empty() && std::chrono::steady_clock::now() < deadline)
    {
      engine.update();
      std::this_thread::sleep_for(1ms);
    }
    // One more update after the list emptied, so its bookkeeping also runs inside this round's
    // count.
    engine.update();
    allocations += testsupport::allocationCount() - before;
    ASSERT_TRUE(engine.getDevice().getVoices().empty()) << "round " << round;
    // Lists for every emitter, the null one included, and every id used must be empty, so no entry
    // outlives its voices.
    for(const auto* emitter : emitters)
      for(uint64_t id = 0; id < 3; ++id)
        EXPECT_TRUE(engine.getVoicesForBuffer(emitter, id).empty()) << "round " << round;
  }
  EXPECT_EQ(allocations, 0u);
  static_assert(Rounds * PerRound > audio::SoundEngine::VoicePoolSize);
}

// Beyond the pool voices still start: the heap serves them.
TEST(SoundEngine, MoreVoicesThanThePoolHoldsAllPlay)
{
  audio::SoundEngine engine;
  const auto buffer = makeBuffer();
  std::vector<std::shared_ptr<audio::BufferVoice>> voices;
  for(size_t i = 0; i < audio::SoundEngine::VoicePoolSize + 10; ++i)
    voices.emplace_back(engine.playBuffer(buffer, 1, 1.0f, 1.0f, nullptr).get());
  engine.update();
  // Voices past VoicePoolSize are counted with the rest, so the pool size is not a cap on how many
  // play.
  EXPECT_EQ(engine.getDevice().getVoices().size(), voices.size());
  EXPECT_EQ(engine.getVoicesForBuffer(nullptr, 1).size(), voices.size());
  EXPECT_TRUE(std::none_of(voices.begin(), voices.end(), [](const auto& voice) { return voice->isPaused(); }));
}
} // namespace
