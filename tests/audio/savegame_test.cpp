/*
 * Tests how the sound engine saves its stream slots to YAML and restores them. SavedAudio adapts a
 * SoundEngine, a data root and a music group to the serializer's serialize and deserialize calls,
 * and the fixture writes two WAVE files under a temporary folder for the streams to play. The
 * helpers build savegame text by hand as three maps keyed by slot: path, position and looping. The
 * tests cover what gets written, what a load restores, and that each broken savegame is rejected
 * with a clear message while the stream already playing keeps running.
 */
#include "audio/soundengine.h"
#include "audiotest.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// What the game audio engine saves: the sound engine's slots under its node.
struct SavedAudio
{
  // Raw pointers to members of the fixture, which outlives every SavedAudio.
  audio::SoundEngine* engine;
  std::filesystem::path root;
  audio::VoiceGroup* music;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    // The root is passed so stream paths are written relative to it, as music/long.wav.
    engine->serialize(ser, root);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    // Restored streams are placed in the given music group.
    engine->deserialize(ser, root, *music);
  }
};

class SoundEngineSavegame : public testing::Test
{
protected:
  void SetUp() override
  {
    // long.wav is ninety seconds of stereo and other.wav ten seconds of mono, both at 22050 Hz.
    std::filesystem::create_directories(root / "music");
    testsupport::writeWav(root / "music" / "long.wav", 2, 22050, 22050 * 90);
    testsupport::writeWav(root / "music" / "other.wav", 1, 22050, 22050 * 10);
  }

  std::string save()
  {
    return testsupport::saveYaml(SavedAudio{&engine, root, &music}, "audioEngine");
  }

  void load(const std::string& yaml)
  {
    SavedAudio saved{&engine, root, &music};
    testsupport::loadYaml(yaml, saved, "audioEngine");
  }

  // The declaration order is needed: root is initialised from folder, so folder must come first.
  const testsupport::TemporaryFolder folder;
  const std::filesystem::path root = folder.path() / "data";
  audio::SoundEngine engine;
  audio::VoiceGroup music{0.8f};
};

// The time that passed since start, which is as long as a stream can have played since then.
std::chrono::milliseconds sinceStart(std::chrono::steady_clock::time_point start)
{
  // Rounding up keeps the bound at or above the time that really passed.
  return std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

std::string slotYaml(const std::string& names, const std::string& positions, const std::string& looping)
{
  // Each map holds the entries that are passed in, so tests can leave a map empty or drop one
  // entirely.
  return "audioEngine:\n  streamNames: !<map>\n" + names + "  streamPositions: !<map>\n" + positions +
         "  streamLooping: !<map>\n" + looping;
}

std::string nameEntry(int slot, const std::string& name)
{
  return "    - key: " + std::to_string(slot) + "\n      value: !<path> " + name + "\n";
}

std::string positionEntry(int slot, int64_t ms, int n = 1, int d = 1000)
{
  // The duration's period is the ratio n/d, with 1/1000 (milliseconds) by default; other ratios
  // serve to provoke load failures.
  return "    - key: " + std::to_string(slot) + "\n      value: !<duration>\n        count: " + std::to_string(ms) +
         "\n        period: !<ratio>\n          n: " + std::to_string(n) + "\n          d: " + std::to_string(d) + "\n";
}

std::string loopingEntry(int slot, bool looping)
{
  // Looping is written as 1 or 0.
  return "    - key: " + std::to_string(slot) + "\n      value: " + (looping ? "1" : "0") + "\n";
}

TEST_F(SoundEngineSavegame, WritesTheLiveSlotsAndForgetsTheRest)
{
  // Even with no slots, all three maps are written.
  EXPECT_EQ(testsupport::mapKeys(save(), {"audioEngine"}),
    (std::vector<std::string>{"streamNames", "streamPositions", "streamLooping"}));

  const auto started = std::chrono::steady_clock::now();
  const auto playing = engine.createStream(root / "music" / "long.wav", 12500ms);
  playing->setLooping(true);
  playing->play();
  // Slots are set in the order 3, 1, 7, yet the checks below expect the entries sorted by key.
  engine.setStream(3, playing, root / "music" / "long.wav");
  const auto paused = engine.createStream(root / "music" / "other.wav", 0ms);
  paused->play();
  paused->pause();
  engine.setStream(1, paused, root / "music" / "other.wav");
  const auto stopped = engine.createStream(root / "music" / "other.wav", 0ms);
  stopped->play();
  stopped->stop();
  // A stopped stream's slot is not saved.
  engine.setStream(7, stopped, root / "music" / "other.wav");

  const auto yaml = save();
  SCOPED_TRACE(yaml);
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  const auto node = doc.root().find_child("audioEngine");
  const auto names = node.find_child("streamNames");
  // Only slot 1 (paused) and slot 3 (playing) remain.
  ASSERT_EQ(names.num_children(), 2u);
  EXPECT_EQ(names.first_child().find_child("key").val(), "1");
  const auto slot3 = names.first_child().next_sibling();
  EXPECT_EQ(slot3.find_child("key").val(), "3");
  EXPECT_EQ(slot3.find_child("value").val(), "music/long.wav");
  // The second entry is slot 3, the playing stream that started at 12500 ms.
  const auto position = node.find_child("streamPositions").first_child().next_sibling().find_child("value");
  const auto count = std::stoll(std::string{position.find_child("count").val()});
  EXPECT_GE(count, 12500);
  // the decoder runs a few seconds ahead of what was heard, and the sound plays on however long the test is held up
  EXPECT_LE(std::chrono::milliseconds{count}, 18000ms + sinceStart(started)) << "no further than the time played";
  EXPECT_EQ(position.find_child("period").find_child("d").val(), "1000");
  EXPECT_EQ(node.find_child("streamLooping").first_child().next_sibling().find_child("value").val(), "1");
  // The paused stream in slot 1 was not set to loop.
  EXPECT_EQ(node.find_child("streamLooping").first_child().find_child("value").val(), "0");

  // The stopped stream's slot is gone from the running engine too.
  EXPECT_EQ(engine.tryGetStream(7), nullptr);
  // The engine hands out raw pointers, so they are compared with the owner's get().
  EXPECT_EQ(engine.tryGetStream(3), playing.get());
  EXPECT_EQ(testsupport::mapKeys(save(), {"audioEngine"}).size(), 3u) << "saving twice works";
}

TEST_F(SoundEngineSavegame, LoadingRestoresPlayingStreams)
{
  const auto old = engine.createStream(root / "music" / "other.wav", 0ms);
  old->play();
  engine.setStream(0, old, root / "music" / "other.wav");

  const auto loading = std::chrono::steady_clock::now();
  // Slot 5 has only a position, and slot 0 has two looping entries, true first.
  load(slotYaml(nameEntry(0, "music/long.wav"), positionEntry(0, 61000) + positionEntry(5, 1000),
    loopingEntry(0, true) + loopingEntry(0, false)));

  // The load replaced the stream playing in slot 0 and stopped it.
  EXPECT_TRUE(old->isStopped()) << "the stream of the slot before loading";
  const auto restored = engine.tryGetStream(0);
  ASSERT_NE(restored, nullptr);
  EXPECT_NE(restored, old.get());
  EXPECT_FALSE(restored->isPaused());
  EXPECT_TRUE(restored->isLooping()) << "the first of two entries counts";
  EXPECT_GE(restored->getPosition(), 61000ms);
  // 66000 ms allows five seconds beyond the saved 61000 ms, plus the time spent since loading.
  EXPECT_LE(restored->getPosition(), 66000ms + sinceStart(loading)) << "no further than the time played";
  EXPECT_NEAR(restored->getGroupGain(), 0.25119f, 1e-4f) << "plays at the music gain";
  EXPECT_EQ(music.getVoices().size(), 1u);
  EXPECT_EQ(engine.tryGetStream(5), nullptr) << "positions without a name are ignored";

  // A round trip gives the same slot back.
  const auto yaml = save();
  // A second engine with a different group gain shows that the saved text alone is enough.
  audio::SoundEngine other;
  audio::VoiceGroup otherMusic{1.0f};
  SavedAudio saved{&other, root, &otherMusic};
  testsupport::loadYaml(yaml, saved, "audioEngine");
  ASSERT_NE(other.tryGetStream(0), nullptr);
  EXPECT_TRUE(other.tryGetStream(0)->isLooping());
}

TEST_F(SoundEngineSavegame, BrokenSavegamesFailClearly)
{
  struct Case
  {
    std::string yaml;
    std::string failure;
  };
  const auto name = nameEntry(2, "music/long.wav");
  const auto position = positionEntry(2, 1000);
  const auto looping = loopingEntry(2, true);
  for(const auto& c : {
        // The first case leaves out the streamLooping map entirely.
        Case{"audioEngine:\n  streamNames: !<map>\n" + name + "  streamPositions: !<map>\n" + position,
          "Node streamLooping not defined"},
        Case{slotYaml(name, positionEntry(2, 1000, 1, 100), looping), "expected the ratio 1/1000, but got 1/100"},
        Case{slotYaml(name, positionEntry(2, 1000, 2, 1000), looping), "expected the ratio 1/1000, but got 2/1000"},
        Case{slotYaml(name, position, loopingEntry(3, true)), "Slot 2 of streamNames has no entry in streamLooping"},
        Case{slotYaml(name, positionEntry(3, 1000), looping), "Slot 2 of streamNames has no entry in streamPositions"},
        Case{slotYaml(nameEntry(2, "music/gone.wav"), position, looping), "required file not found"},
        Case{slotYaml("    - key: 2\n      value: music/long.wav\n", position, looping),
          "Expected tag \"!<path>\", but got no tag"},
      })
  {
    SCOPED_TRACE(c.yaml);
    // the savegame is checked whole before the stream of the game so far stops
    const auto old = engine.createStream(root / "music" / "other.wav", 0ms);
    old->play();
    engine.setStream(0, old, root / "music" / "other.wav");
    testsupport::LogCapture log;
    try
    {
      load(c.yaml);
      ADD_FAILURE() << "no exception";
    }
    catch(const std::exception& e)
    {
      // failureText takes both the exception and the captured log, as a failure's message may end
      // up in either.
      EXPECT_THAT(testsupport::failureText(e, log), testing::HasSubstr(c.failure));
    }
    EXPECT_FALSE(old->isStopped());
    EXPECT_EQ(engine.tryGetStream(0), old.get());
    // A failed load leaves no half-restored stream playing.
    EXPECT_EQ(engine.getDevice().getStreamCount(), 1u) << "no stream plays outside a slot";
    // The engine is reset between cases, which clears the slot and its stream.
    engine.reset();
  }
}
} // namespace
