/*
 * Runs engine::AudioEngine against a real audio::SoundEngine. Sound effect records pick a sample,
 * pitch and gain from util::rand15 draws, voices are shared per sample and emitter, and CD tracks
 * are switched by activation bits and saved to YAML. Each test gets a fresh fixture whose
 * SoundEngine holds eight copies of one WAV sample. The tests seed std::srand so that draws() can
 * predict, in order, the random values the engine will take. Track tests write two WAV files into
 * a temporary music folder and describe tracks through StandInTracks, while StandInWorld supplies
 * the player's state and counts level ends.
 */
#include "audio/device.h"
#include "audio/emitter.h"
#include "audio/soundengine.h"
#include "audio/streamvoice.h"
#include "audio/voice.h"
#include "engine/audioengine.h"
#include "ffmpeg/wavfile.h"
#include "serialization/exception.h"
#include "shared/scopedenvironment.h"
#include "support/allocationcount.h"
#include "support/logcapture.h"
#include "support/yamltext.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/log/core.hpp>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace
{
// Without a sound card the tests play into OpenAL Soft's null backend, unless the environment chose another one.
const bool nullBackendChosen = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

using namespace std::chrono_literals;
using engine::QX1SoundEffect;
using engine::QX1TrackId;
using engine::VeskStateId;
using Props = loader::file::SoundEffectProperties;
using ActivationSet = engine::floordata::ActivationState::ActivationSet;

// Number of samples the fixture adds, so valid sample indices are 0 to 7 and a record naming
// sample 8 is one past the end.
constexpr size_t SampleCount = 8;
// Restart and Loop are play modes in the low two bits of a record's characteristics, which is how
// PlayModesKeepOneVoicePerSampleAndEmitter passes them. RandomPitch and RandomVolume go into the
// flags argument of record().
constexpr uint8_t Restart = 1;
constexpr uint8_t Loop = 2;
constexpr uint8_t RandomPitch = 0x20;
constexpr uint8_t RandomVolume = 0x40;

// Places a sample count above the two mode bits, e.g. samples(3) is 3 << 2 = 12, which leaves mode
// 0.
constexpr uint8_t samples(uint8_t count)
{
  return static_cast<uint8_t>(count << 2u);
}

// Builds a record with only the fields the tests vary: characteristics holds the mode and sample
// count, and flags holds the random pitch and volume bits.
Props record(uint32_t sample, uint16_t volume, uint16_t chance = 0, uint8_t characteristics = 0, uint8_t flags = 0)
{
  Props p;
  p.sample = sample;
  p.volume = volume;
  p.chance = chance;
  p.characteristics = characteristics;
  p.flags = flags;
  return p;
}

// The first n random values that follow srand(seed).
std::vector<int> draws(unsigned seed, size_t n)
{
  std::srand(seed);
  std::vector<int> values;
  for(size_t i = 0; i < n; ++i)
    values.push_back(util::rand15());
  // Reseeds after drawing so that the engine, called next, takes the very same values in the same
  // order; without this the expectations would be built from values the engine never sees.
  std::srand(seed);
  return values;
}

// 5 s of mono sound, long enough to be still playing while a test looks at it.
const std::vector<uint8_t>& sampleWav()
{
  // A function-local static, built on first use and then reused for every sample of every fixture.
  static const auto wav = testsupport::makeWav(1, 8000, testsupport::makeRamp(40000, 1));
  return wav;
}

// AudioWorld whose player state the tests set directly and which counts finishLevel calls, so the
// armed-track test can count level ends.
struct StandInWorld final : engine::AudioWorld
{
  [[nodiscard]] std::optional<VeskStateId> getPlayerAnimState() const override
  {
    return playerState;
  }
  void finishLevel() override
  {
    ++finished;
  }

  // Empty means no player state; several special tracks then stay silent in
  // SpecialTracksFollowThePlayersState.
  std::optional<VeskStateId> playerState;
  int finished = 0;
};

// Soundtrack list backed by a map from track id to its Track and its candidate file paths,
// relative to the root the engine passes in.
struct StandInTracks final : engine::SoundtrackList
{
  [[nodiscard]] std::optional<Track> findTrack(QX1TrackId id) const override
  {
    const auto it = tracks.find(id);
    // An id missing from the map reads as not in the game flow, which the engine reports as a
    // warning instead of playing.
    if(it == tracks.end())
      return std::nullopt;
    return it->second.first;
  }
  [[nodiscard]] std::filesystem::path getFirstValidAlternative(
    QX1TrackId id, const std::filesystem::path& root) const override
  {
    // Returns the first candidate that exists as a regular file under root. tracks.at throws
    // std::out_of_range for an undefined id, and when no file exists this throws the runtime_error
    // that TrackErrorsLeaveWhatTheyMust expects.
    for(const auto& path : tracks.at(id).second)
      if(std::filesystem::is_regular_file(root / path))
        return root / path;
    throw std::runtime_error{"no valid alternative found"};
  }

  std::map<QX1TrackId, std::pair<Track, std::vector<std::filesystem::path>>> tracks;
};

// Emitter whose position the tests move between calls, to see whether a reused voice follows it.
struct FixedEmitter final : audio::Emitter
{
  FixedEmitter(audio::SoundEngine& engine, const glm::vec3& at) : audio::Emitter{&engine}, position{at}
  {
  }
  [[nodiscard]] glm::vec3 getPosition() const override
  {
    return position;
  }
  glm::vec3 position;
};

class AudioEngineTest : public testing::Test
{
protected:
  AudioEngineTest()
  {
    // Gives sample indices 0 to 7 before any test runs; the failing addWav inputs later are named
    // sample 8, the next index.
    for(size_t i = 0; i < SampleCount; ++i)
      audio.addWav(sampleWav());
  }

  // Installs the records; effect ids map to records by their position in byId.
  void init(const std::vector<Props>& records, const std::vector<std::pair<QX1SoundEffect, int16_t>>& byId)
  {
    // Every id starts at -1. Ids that byId leaves at -1 are the ones the tests expect the engine
    // to report as not found. at() throws for an id of 256 or more.
    std::vector<int16_t> soundMap(256, -1);
    for(const auto& [id, index] : byId)
      soundMap.at(static_cast<size_t>(id)) = index;
    audio.init(records, soundMap);
  }

  // The one effect VeskFootstep with the record.
  std::shared_ptr<audio::Voice> playOnly(const Props& props, audio::Emitter* emitter = nullptr)
  {
    // Re-initialises on every call, so each play starts from a fresh record table and a cleared
    // memory of missing effects.
    init({props}, {{QX1SoundEffect::VeskFootstep, 0}});
    return audio.playSoundEffect(QX1SoundEffect::VeskFootstep, emitter);
  }

  [[nodiscard]] bool inSfxGroup(const std::shared_ptr<audio::Voice>& voice)
  {
    // Membership is checked by pointer identity against the exact voice the engine returned.
    const auto voices = audio.getSfx().getVoices();
    return std::find(voices.begin(), voices.end(), voice) != voices.end();
  }

  // Declared before audio because members are built in declaration order, and audio's initialiser
  // reads folder, world and soundEngine.
  const testsupport::TemporaryFolder folder;
  StandInWorld world;
  gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> soundEngine = gsl_lite::make_shared<audio::SoundEngine>();
  engine::AudioEngine audio{world, folder.path(), soundEngine};
};

TEST_F(AudioEngineTest, ChanceTestTakesOneRandomValueAtMostTheChance)
{
  // Chance 0 and chances up to the largest draw are covered over 200 seeds: a voice exists exactly
  // when chance is 0 or the single draw is at most chance.
  for(const uint16_t chance : {0, 1, 16384, 32767})
  {
    for(unsigned seed = 0; seed < 200; ++seed)
    {
      const auto r = draws(seed, 2);
      const auto voice = playOnly(record(0, 32767, chance));
      // E.g. chance 16384 with r[0] = 20000 gives no voice, and the next rand15 call returns r[1],
      // which shows exactly one value was consumed.
      EXPECT_EQ(voice != nullptr, chance == 0 || r[0] <= chance) << "chance " << chance << ", seed " << seed;
      // chance 0 draws nothing
      EXPECT_EQ(util::rand15(), chance == 0 ? r[0] : r[1]) << "chance " << chance << ", seed " << seed;
      // Stops the voice before the next seed so playOnly cannot hand the same voice back.
      audio.stopSoundEffect(QX1SoundEffect::VeskFootstep, nullptr);
    }
  }
}

TEST_F(AudioEngineTest, SampleVariantPitchAndGainFollowTheRecord)
{
  struct Expected
  {
    bool plays;
    uint64_t sample;
    float pitch;
    float gain;
  };
  // r: the random values in the order they are taken
  struct Case
  {
    const char* name;
    Props props;
    std::function<Expected(const std::vector<int>& r)> expected;
  };
  // Scales a draw to a fraction of range, e.g. r = 16384 with range 0.2 gives 0.1.
  const auto part = [](int r, float range)
  {
    return static_cast<float>(r) * range / 32768.0f;
  };
  const std::vector<Case> cases{
    {"full volume, one sample", record(2, 32767, 0, samples(1)),
      [](auto&)
      {
        return Expected{true, 2, 1, 1};
      }},
    {"no sample count uses the first", record(2, 32767),
      [](auto&)
      {
        return Expected{true, 2, 1, 1};
      }},
    {"volume above full is clamped", record(2, 65535),
      [](auto&)
      {
        // 65535 is capped, so the gain stays 1 rather than going above full.
        return Expected{true, 2, 1, 1};
      }},
    {"half volume", record(2, 16384),
      [](auto&)
      {
        // Gain is volume / 32767, so 16384 gives just over 0.5.
        return Expected{true, 2, 1, 16384.0f / 32767.0f};
      }},
    {"volume 0 never plays", record(2, 0),
      [](auto&)
      {
        // plays false means no voice is returned and no random value needs to match.
        return Expected{false, 0, 0, 0};
      }},
    {"three variants", record(2, 32767, 0, samples(3)),
      [](auto& r)
      {
        // Variant offset is r * count / 32768, e.g. r = 20000 gives 60000 / 32768 = 1, so sample
        // 3.
        return Expected{true, 2 + static_cast<uint64_t>(r[0] * 3 / 32768), 1, 1};
      }},
    {"random pitch", record(2, 32767, 0, 0, RandomPitch),
      [&](auto& r)
      {
        // Pitch lies in [0.9, 1.1): r = 0 gives 0.9, and r = 32767 gives just under 1.1.
        return Expected{true, 2, 0.9f + part(r[0], 0.2f), 1};
      }},
    {"random volume", record(2, 16384, 0, 0, RandomVolume),
      [&](auto& r)
      {
        // Up to 0.25 is subtracted from the already scaled gain.
        return Expected{true, 2, 1, 16384.0f / 32767.0f - part(r[0], 0.25f)};
      }},
    {"random volume near 0 may silence", record(2, 3000, 0, 0, RandomVolume),
      [&](auto& r)
      {
        // 3000 / 32767 is about 0.0916, so any draw above about 12000 makes the gain zero or less
        // and no voice is returned.
        const float gain = 3000.0f / 32767.0f - part(r[0], 0.25f);
        return Expected{gain > 0, 2, 1, gain};
      }},
    {"chance, variants, pitch and volume in this order",
      record(1, 32767, 32767, samples(2), RandomPitch | RandomVolume),
      [&](auto& r)
      {
        // r[0] is spent on the chance test only; then the variant, pitch and volume take r[1] to
        // r[3] in that order.
        return Expected{
          true, 1 + static_cast<uint64_t>(r[1] * 2 / 32768), 0.9f + part(r[2], 0.2f), 1.0f - part(r[3], 0.25f)};
      }},
  };

  for(const auto& c : cases)
  {
    int silenced = 0;
    for(unsigned seed = 0; seed < 64; ++seed)
    {
      SCOPED_TRACE(std::string{c.name} + ", seed " + std::to_string(seed));
      // Four draws cover the most values any case takes.
      const auto expected = c.expected(draws(seed, 4));
      const auto voice = playOnly(c.props);
      ASSERT_EQ(voice != nullptr, expected.plays);
      if(voice == nullptr)
      {
        ++silenced;
        continue;
      }
      EXPECT_FLOAT_EQ(voice->getPitch(), expected.pitch);
      EXPECT_FLOAT_EQ(voice->getLocalGain(), expected.gain);
      EXPECT_TRUE(inSfxGroup(voice));
      // Voices without an emitter on the expected buffer confirm which sample the variant chose.
      const auto onSample = soundEngine->getVoicesForBuffer(nullptr, expected.sample);
      EXPECT_NE(std::find(onSample.begin(), onSample.end(), voice), onSample.end());
      audio.stopSoundEffect(QX1SoundEffect::VeskFootstep, nullptr);
    }
    // Sixty-four seeds must both play and silence this case, so that both outcomes of the random
    // volume are exercised.
    if(std::string_view{c.name} == "random volume near 0 may silence")
    {
      EXPECT_TRUE(silenced > 0 && silenced < 64) << silenced;
    }
  }
}

TEST_F(AudioEngineTest, VariantsSpreadOverTheRecordsSamples)
{
  // Over 64 seeds, a three-sample record starting at 3 must reach each of samples 3, 4 and 5 and
  // no other.
  std::set<uint64_t> used;
  for(unsigned seed = 0; seed < 64; ++seed)
  {
    std::srand(seed);
    const auto voice = playOnly(record(3, 32767, 0, samples(3)));
    ASSERT_NE(voice, nullptr);
    for(uint64_t sample = 0; sample < SampleCount; ++sample)
    {
      const auto voices = soundEngine->getVoicesForBuffer(nullptr, sample);
      if(std::find(voices.begin(), voices.end(), voice) != voices.end())
        used.insert(sample);
    }
    audio.stopSoundEffect(QX1SoundEffect::VeskFootstep, nullptr);
  }
  EXPECT_EQ(used, (std::set<uint64_t>{3, 4, 5}));
}

TEST_F(AudioEngineTest, PlayModesKeepOneVoicePerSampleAndEmitter)
{
  struct Case
  {
    uint8_t mode;
    bool looping;
  };
  // Mode 3 is expected to behave like mode 0: no restart and no looping.
  for(const auto& c : {Case{0, false}, Case{Restart, false}, Case{Loop, true}, Case{3, false}})
  {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    FixedEmitter emitter{*soundEngine, {1, 2, 3}};
    const auto props = record(4, 32767, 0, c.mode, RandomPitch);
    // Seed 1 fixes the first pitch. draws(2, 1) then reseeds, so the second call's pitch draw is
    // r[0], which the Restart expectation uses.
    std::srand(1);
    const auto first = playOnly(props, &emitter);
    ASSERT_NE(first, nullptr);
    const float firstPitch = first->getPitch();

    emitter.position = {7, 8, 9};
    const auto r = draws(2, 1);
    const auto second = audio.playSoundEffect(QX1SoundEffect::VeskFootstep, &emitter);
    EXPECT_EQ(second, first);
    // Whatever the mode, a repeated play keeps exactly one voice for this sample and emitter.
    EXPECT_EQ(soundEngine->getVoicesForBuffer(&emitter, 4).size(), 1u);
    EXPECT_EQ(first->isLooping(), c.looping);
    EXPECT_FALSE(first->isPaused());
    EXPECT_TRUE(inSfxGroup(first));
    if(c.mode == Restart)
    {
      // restarted with the new pitch where the emitter is now
      EXPECT_FLOAT_EQ(first->getPitch(), 0.9f + static_cast<float>(r[0]) * 0.2f / 32768.0f);
      EXPECT_EQ(first->getPosition(), (std::optional{glm::vec3{7, 8, 9}}));
    }
    else
    {
      EXPECT_FLOAT_EQ(first->getPitch(), firstPitch);
      EXPECT_EQ(first->getPosition(), (std::optional{glm::vec3{1, 2, 3}}));
    }
    // another emitter gets a voice of its own
    FixedEmitter other{*soundEngine, {0, 0, 0}};
    // Sharing is per emitter, so a second emitter cannot get the first voice back.
    EXPECT_NE(audio.playSoundEffect(QX1SoundEffect::VeskFootstep, &other), first);
  }
}

TEST_F(AudioEngineTest, PositionalCallsShareTheVoicesWithoutEmitter)
{
  init({record(1, 32767)}, {{QX1SoundEffect::Ricochet, 0}});
  // Positional calls use the voices that have no emitter, so the later position moves the same
  // voice instead of adding one.
  const auto first = audio.playSoundEffect(QX1SoundEffect::Ricochet, glm::vec3{1, 2, 3});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getPosition(), (std::optional{glm::vec3{1, 2, 3}}));

  const auto again = audio.playSoundEffect(QX1SoundEffect::Ricochet, glm::vec3{4, 5, 6});
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->getPosition(), (std::optional{glm::vec3{4, 5, 6}}));
  // An emitterless call with no position finds that same voice.
  EXPECT_EQ(audio.playSoundEffect(QX1SoundEffect::Ricochet, nullptr), first);
  EXPECT_EQ(soundEngine->getVoicesForBuffer(nullptr, 1).size(), 1u);
}

TEST_F(AudioEngineTest, StopSoundEffectStopsEverySampleOfTheEffectOnTheEmitter)
{
  // BearGrowl's record spans samples 2 to 4, while WolfGrowl's record has no sample count.
  init({record(2, 32767, 0, samples(3)), record(5, 32767)},
    {{QX1SoundEffect::BearGrowl, 0}, {QX1SoundEffect::WolfGrowl, 1}});
  FixedEmitter emitter{*soundEngine, {0, 0, 0}};
  FixedEmitter bystander{*soundEngine, {0, 0, 0}};
  std::vector<std::shared_ptr<audio::Voice>> voices;
  // Thirty-two seeds leave voices on the emitter across BearGrowl's samples.
  for(unsigned seed = 0; seed < 32; ++seed)
  {
    std::srand(seed);
    voices.push_back(audio.playSoundEffect(QX1SoundEffect::BearGrowl, &emitter));
  }
  // A voice on another emitter, which stopping the effect on the first emitter must leave playing.
  const auto kept = audio.playSoundEffect(QX1SoundEffect::BearGrowl, &bystander);

  testsupport::LogCapture log;
  audio.stopSoundEffect(QX1SoundEffect::BearGrowl, &emitter);
  for(const auto& voice : voices)
    EXPECT_TRUE(voice->isStopped());
  for(uint64_t sample = 2; sample < 5; ++sample)
    EXPECT_TRUE(soundEngine->getVoicesForBuffer(&emitter, sample).empty());
  EXPECT_FALSE(kept->isStopped());

  // Nothing is left to stop, which produces the second debug message below.
  audio.stopSoundEffect(QX1SoundEffect::BearGrowl, &emitter);
  // an effect without a sample count plays its first sample, and stopping it stops that one
  const auto single = audio.playSoundEffect(QX1SoundEffect::WolfGrowl, nullptr);
  audio.stopSoundEffect(QX1SoundEffect::WolfGrowl, nullptr);
  EXPECT_TRUE(single->isStopped());
  audio.stopSoundEffect(QX1SoundEffect::WolfGrowl, nullptr);
  // absent effects are ignored
  audio.stopSoundEffect(QX1SoundEffect::VeskScream, nullptr);
  // The sample range in the messages runs from the record's sample to sample plus count minus one:
  // 2..4 for three samples, and 5..5 when no count is given.
  EXPECT_EQ(log.messages(boost::log::trivial::debug),
    (std::vector<std::string>{
      "Stopped samples of sound effect BearGrowl",
      "Attempting to stop sound effect BearGrowl (samples 2..4) didn't stop any sample",
      "Stopped samples of sound effect WolfGrowl",
      "Attempting to stop sound effect WolfGrowl (samples 5..5) didn't stop any sample",
    }));
}

TEST_F(AudioEngineTest, UnknownEffectsAndBadLevelDataAreReported)
{
  // The only record names sample 8, one past the fixture's samples, so VeskGrunt throws later,
  // while every other id is missing.
  init({record(SampleCount, 32767)}, {{QX1SoundEffect::VeskGrunt, 0}});
  {
    testsupport::LogCapture log;
    EXPECT_EQ(audio.playSoundEffect(QX1SoundEffect::VeskFootstep, nullptr), nullptr);
    // Ids without a name are reported by their number.
    EXPECT_EQ(audio.playSoundEffect(static_cast<QX1SoundEffect>(15), nullptr), nullptr);
    EXPECT_EQ(audio.playSoundEffect(static_cast<QX1SoundEffect>(100000), glm::vec3{}), nullptr);
    EXPECT_EQ(
      log.messages(boost::log::trivial::warning), (std::vector<std::string>{"Sound effect VeskFootstep not found",
                                                    "Sound effect 15 not found", "Sound effect 100000 not found"}));

    // each once per level: asked for again on every tick, they stay silent until the next init
    log.clear();
    // Three ticks of three calls, including a repeated id within one tick, must add no warning.
    for(int tick = 0; tick < 3; ++tick)
      for(const auto id : {QX1SoundEffect::VeskFootstep, static_cast<QX1SoundEffect>(15), QX1SoundEffect::VeskFootstep})
        EXPECT_EQ(audio.playSoundEffect(id, nullptr), nullptr);
    EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());
    // A new init clears the memory, so the first call warns again.
    init({record(SampleCount, 32767)}, {{QX1SoundEffect::VeskGrunt, 0}});
    EXPECT_EQ(audio.playSoundEffect(QX1SoundEffect::VeskFootstep, nullptr), nullptr);
    EXPECT_EQ(
      log.messages(boost::log::trivial::warning), (std::vector<std::string>{"Sound effect VeskFootstep not found"}));
  }

  // Passes only when f throws std::out_of_range with exactly this text; returning normally fails
  // the test.
  const auto expectOutOfRange = [](auto&& f, const char* message)
  {
    try
    {
      f();
      FAIL() << "no exception";
    }
    catch(const std::out_of_range& e)
    {
      EXPECT_STREQ(e.what(), message);
    }
  };
  // the record's sample is past the level's samples
  expectOutOfRange([&] { (void)audio.playSoundEffect(QX1SoundEffect::VeskGrunt, nullptr); },
    "sound effect 1 uses sample 8 of 8");
  // a sound map entry past the records
  expectOutOfRange([&] { init({record(0, 32767)}, {{QX1SoundEffect::VeskGrunt, 1}}); },
    "the sound map's entry 1 names sound details 1 of 1");

  const std::vector<uint8_t> notWave{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0};
  // Each malformed input is rejected under the index it would have taken. Every message names 8,
  // so a failed addWav does not add a sample.
  for(const auto& bytes : {notWave, std::vector<uint8_t>{'R', 'I', 'F', 'F'}, std::vector<uint8_t>{}})
  {
    try
    {
      audio.addWav(bytes);
      FAIL() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), "Sample 8 of the level is not a RIFF/WAVE file");
    }
  }
}

// Remembering which effects the level lacks, asked for one after another in a running level, allocates nothing
// (the log is off here: a warning's record is the logger's to make).
TEST_F(AudioEngineTest, RememberingTheMissingEffectsAllocatesNothing)
{
  init({record(0, 32767)}, {{QX1SoundEffect::VeskGrunt, 0}});
  // Scoped switch, so logging is turned back on when the block ends, even if a check inside it
  // fails.
  struct LogOff
  {
    LogOff()
    {
      boost::log::core::get()->set_logging_enabled(false);
    }
    ~LogOff()
    {
      boost::log::core::get()->set_logging_enabled(true);
    }
  };
  std::size_t allocations = 0;
  {
    const LogOff logOff;
    // Only allocations between the two readings count. The loop sends every named effect except
    // the mapped one down the missing path, including its first warning call.
    const auto before = testsupport::allocationCount();
    for(const auto& entry : engine::detail::qx1SoundEffectNames)
      if(entry.value != QX1SoundEffect::VeskGrunt)
      {
        EXPECT_EQ(audio.playSoundEffect(entry.value, nullptr), nullptr);
      }
    allocations = testsupport::allocationCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
}

TEST_F(AudioEngineTest, UnderwaterSwitchesFilterAndLoopingAmbience)
{
  auto& device = soundEngine->getDevice();
  init({record(6, 32767)}, {{QX1SoundEffect::UnderwaterAmbience, 0}});

  // Leaving underwater while not underwater keeps the filter cleared.
  audio.setUnderwater(false);
  EXPECT_EQ(device.getFilter(), nullptr);
  EXPECT_FALSE(audio.isUnderwater());

  audio.setUnderwater(true);
  // Setting it twice still leaves a single ambience voice, as the size check below requires.
  audio.setUnderwater(true);
  EXPECT_EQ(device.getFilter(), device.getUnderwaterFilter());
  const auto voices = soundEngine->getVoicesForBuffer(nullptr, 6);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_TRUE(voices.front()->isLooping());

  audio.setUnderwater(false);
  EXPECT_EQ(device.getFilter(), nullptr);
  // Leaving stops the looping ambience and removes it from the sample's voices.
  EXPECT_TRUE(voices.front()->isStopped());
  EXPECT_TRUE(soundEngine->getVoicesForBuffer(nullptr, 6).empty());
  EXPECT_FALSE(audio.isUnderwater());
}

TEST_F(AudioEngineTest, UnderwaterWithoutAmbienceStillClearsItsFilter)
{
  auto& device = soundEngine->getDevice();
  // the ambience is missing, then its chance fails
  for(const auto& props : std::vector<Props>{record(6, 32767, 0), record(6, 32767, 1)})
  {
    // With chance 0 the record is mapped to another effect, so UnderwaterAmbience is missing. With
    // chance 1 it is mapped, and the draw after srand(3) exceeds 1, so it does not play.
    init({props}, {{props.chance == 0 ? QX1SoundEffect::VeskFootstep : QX1SoundEffect::UnderwaterAmbience, 0}});
    testsupport::LogCapture log;
    std::srand(3); // a first value above 1
    audio.setUnderwater(true);
    // The filter is applied even though no ambience plays.
    EXPECT_EQ(device.getFilter(), device.getUnderwaterFilter());
    EXPECT_TRUE(audio.isUnderwater());
    EXPECT_TRUE(soundEngine->getVoicesForBuffer(nullptr, 6).empty());

    // tried again on the next call, and warned of once
    audio.setUnderwater(true);
    // Only the missing case warns, and only once across the two calls.
    if(props.chance == 0)
    {
      EXPECT_EQ(log.messages(boost::log::trivial::warning),
        std::vector<std::string>{"Sound effect UnderwaterAmbience not found"});
    }

    audio.setUnderwater(false);
    EXPECT_EQ(device.getFilter(), nullptr);
    EXPECT_FALSE(audio.isUnderwater());
  }
}

// Soundtrack tests: every track plays one of two files in the folder "music".
class AudioEngineTrackTest : public AudioEngineTest
{
protected:
  AudioEngineTrackTest()
  {
    std::filesystem::create_directories(folder.path() / "music");
    for(const auto* name : {"a.wav", "b.wav"})
    {
      // At 8000 samples per second the files last 30 s, longer than the fade test waits.
      const auto wav = testsupport::makeWav(1, 8000, testsupport::makeRamp(8000 * 30, 1));
      std::ofstream{folder.path() / "music" / name, std::ios::binary}.write(
        reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    // Tracks 2 to 60 all use slot 1 and list a missing file first, so every play falls through to
    // music/a.wav. Ids 1 and above 60 stay undefined.
    for(int32_t id = 2; id <= 60; ++id)
      define(static_cast<QX1TrackId>(id), 1, "missing.ogg", "a.wav");
    // A level with no records and no sound map entries.
    init({}, {});
  }

  // Replaces the track's entry. The Track is built as {slot, true, fade}; the fade test sees the
  // slot stream looping and logs "looping 1" for it.
  void define(QX1TrackId id, uint64_t slot, const std::string& first, const std::string& second = {}, int32_t fade = 0)
  {
    std::vector<std::filesystem::path> paths{"music/" + first};
    if(!second.empty())
      paths.emplace_back("music/" + second);
    tracks.tracks[id] = {{slot, true, fade}, paths};
  }

  // bits fill the five-bit activation set, where 31 sets all five.
  static engine::floordata::ActivationState request(unsigned bits, bool oneshot = false)
  {
    engine::floordata::ActivationState state;
    state.activationSet = ActivationSet{bits};
    state.oneshot = oneshot;
    return state;
  }

  void trigger(QX1TrackId id, unsigned bits = 31, bool oneshot = false, uint8_t type = 0)
  {
    audio.triggerCdTrack(tracks, id, request(bits, oneshot), type);
  }

  // A track with no recorded state reads as an empty set.
  [[nodiscard]] ActivationSet bitsOf(QX1TrackId id) const
  {
    const auto state = audio.findCdTrackActivationState(id);
    return state.has_value() ? state->activationSet : ActivationSet{};
  }

  StandInTracks tracks;
};

TEST_F(AudioEngineTrackTest, SpecialTracksFollowThePlayersState)
{
  struct Case
  {
    QX1TrackId track;
    std::optional<VeskStateId> playerState;
    bool armFirst;
    std::optional<QX1TrackId> plays;
  };
  const std::vector<Case> cases{
    {QX1TrackId::Ambience0, std::nullopt, false, QX1TrackId::Ambience0},
    {QX1TrackId::Secret, VeskStateId::Hang, false, QX1TrackId::Secret},
    {QX1TrackId::VeskTalk2, VeskStateId::JumpUp, false, QX1TrackId::VeskTalk2},
    {QX1TrackId::VeskTalk2, VeskStateId::JumpUp, true, QX1TrackId::VeskTalk3},
    {QX1TrackId::VeskTalk2, VeskStateId::Hang, true, std::nullopt},
    {QX1TrackId::VeskTalk11, std::nullopt, false, std::nullopt},
    {QX1TrackId::VeskTalk15, VeskStateId::Hang, false, QX1TrackId::VeskTalk15},
    {QX1TrackId::VeskTalk15, VeskStateId::JumpUp, false, std::nullopt},
    {QX1TrackId::VeskTalk15, std::nullopt, false, std::nullopt},
    {QX1TrackId::VeskTalk16, VeskStateId::Hang, false, QX1TrackId::VeskTalk17},
    {QX1TrackId::VeskTalk16, VeskStateId::JumpUp, false, QX1TrackId::VeskTalk16},
    {QX1TrackId::VeskTalk23, VeskStateId::OnWaterStop, false, QX1TrackId::VeskTalk23},
    {QX1TrackId::VeskTalk23, VeskStateId::Hang, false, std::nullopt},
    {QX1TrackId::VeskTalk24, VeskStateId::OnWaterExit, false, QX1TrackId::VeskTalk24},
    {QX1TrackId::VeskTalk24, VeskStateId::OnWaterStop, false, std::nullopt},
    {QX1TrackId::Sentinel, std::nullopt, false, std::nullopt},
    {static_cast<QX1TrackId>(70), std::nullopt, false, std::nullopt},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE("track " + std::to_string(static_cast<int>(c.track)));
    // Re-initialised per case so that earlier activation states and the current track do not carry
    // over.
    init({}, {});
    if(c.armFirst)
    {
      // a one-shot full activation arms the track and plays it; stopping forgets it as the current track
      world.playerState = std::nullopt;
      trigger(c.track, 31, true);
      ASSERT_EQ(audio.getCurrentTrack(), c.track);
      // The last argument true stops the track, so only the arming is left.
      audio.playStopCdTrack(tracks, c.track, true);
    }
    world.playerState = c.playerState;
    trigger(c.track);
    EXPECT_EQ(audio.getCurrentTrack(), c.plays);
    // When nothing played, the trigger must not have recorded any bits either; armed cases are
    // excluded because the one-shot already set theirs.
    if(!c.plays.has_value() && !c.armFirst)
    {
      EXPECT_FALSE(bitsOf(c.track).any());
    }
  }
}

TEST_F(AudioEngineTrackTest, TriggerTypesSetToggleOrClearTheActivationBits)
{
  struct Step
  {
    unsigned bits;
    uint8_t type;
    const char* expected;
    bool playing;
  };
  // Bits print highest first. Type 0 adds bits: 00011 then 01000 gives 01011. Type 2 flips them:
  // 11111 with 00001 gives 11110, and flips back. Type 6 clears them: 11111 without 00110 gives
  // 11001. The track plays only while all five bits are set.
  const std::vector<Step> steps{
    {0b00011, 0, "00011", false},
    {0b01000, 0, "01011", false},
    {0b10100, 1, "11111", true},
    {0b11111, 0, "11111", true}, // the current track is not restarted
    {0b00001, 2, "11110", false},
    {0b00001, 2, "11111", true},
    {0b00110, 6, "11001", false},
    {0b00110, 3, "11111", true},
  };
  const auto id = QX1TrackId::Thor;
  testsupport::LogCapture log;
  std::shared_ptr<audio::StreamVoice> lastStream;
  for(const auto& step : steps)
  {
    SCOPED_TRACE(step.expected);
    audio.triggerNormalCdTrack(tracks, id, request(step.bits), step.type);
    EXPECT_EQ(bitsOf(id).to_string(), step.expected);
    EXPECT_TRUE(log.contains(std::string{"Track activation #6 changed to "} + step.expected));
    EXPECT_EQ(audio.getCurrentTrack().has_value(), step.playing);
    // Thor uses slot 1, whose stream exists exactly while the track plays.
    const auto stream = soundEngine->tryGetStream(1);
    EXPECT_EQ(stream != nullptr, step.playing);
    // A repeated full activation must keep the same stream object, not start a new one.
    if(step.playing && step.bits == 0b11111)
    {
      EXPECT_EQ(stream, lastStream);
    }
    lastStream = stream;
  }
}

TEST_F(AudioEngineTrackTest, OneShotTracksNeverTriggerAgainUntilInit)
{
  const auto id = QX1TrackId::Danger;
  trigger(id, 31, true);
  ASSERT_EQ(audio.getCurrentTrack(), id);
  const auto stream = soundEngine->tryGetStream(1);

  // Once a one-shot full activation has fired, triggers of any type change neither the bits nor
  // the stream.
  for(const uint8_t type : {0, 2, 6})
    trigger(id, 0b00111, false, type);
  EXPECT_EQ(bitsOf(id).to_string(), "11111");
  EXPECT_TRUE(audio.findCdTrackActivationState(id)->oneshot);
  EXPECT_EQ(soundEngine->tryGetStream(1), stream);

  // init forgets both the activation states and the current track.
  init({}, {});
  EXPECT_FALSE(audio.findCdTrackActivationState(id).has_value());
  EXPECT_EQ(audio.getCurrentTrack(), std::nullopt);
  trigger(id, 0b00001);
  EXPECT_EQ(bitsOf(id).to_string(), "00001");
}

TEST_F(AudioEngineTrackTest, PartialActivationStopsTheSlotWhoeverPlaysThere)
{
  trigger(QX1TrackId::Thor);
  ASSERT_EQ(audio.getCurrentTrack(), QX1TrackId::Thor);
  // Midas also uses slot 1, so its partial trigger stops Thor's stream.
  trigger(QX1TrackId::Midas, 0b00001);
  EXPECT_EQ(soundEngine->tryGetStream(1), nullptr);
  EXPECT_EQ(audio.getCurrentTrack(), std::nullopt);
}

TEST_F(AudioEngineTrackTest, ArmedTrack50EndsTheLevelEvery120Triggers)
{
  // OnWaterExit lets VeskTalk24 play, as in the special track cases.
  world.playerState = VeskStateId::OnWaterExit;
  trigger(QX1TrackId::VeskTalk24, 31, true);
  ASSERT_EQ(audio.getCurrentTrack(), QX1TrackId::VeskTalk24);

  world.playerState = VeskStateId::Hang;
  for(int i = 1; i <= 240; ++i)
  {
    trigger(QX1TrackId::VeskTalk24);
    // Integer division: 119 gives 0, 120 gives 1, and 240 gives 2, so the level ends once per 120
    // triggers.
    EXPECT_EQ(world.finished, i / 120) << "trigger " << i;
  }
  EXPECT_EQ(audio.getCurrentTrack(), QX1TrackId::VeskTalk24);
}

TEST_F(AudioEngineTrackTest, NewTrackStartsAtOnceWhileTheSlotsOldStreamFadesOut)
{
  // Both tracks share slot 2, and Midas gets the 3 s fade.
  define(QX1TrackId::Thor, 2, "a.wav");
  define(QX1TrackId::Midas, 2, "b.wav", {}, 3);
  testsupport::LogCapture log;
  audio.playStopCdTrack(tracks, QX1TrackId::Thor, false);
  const auto old = soundEngine->tryGetStream(2);
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(old->isPaused());
  EXPECT_TRUE(old->isLooping());
  EXPECT_FLOAT_EQ(old->getLocalGain(), 1.0f);

  const auto start = std::chrono::steady_clock::now();
  audio.playStopCdTrack(tracks, QX1TrackId::Midas, false);
  const auto fresh = soundEngine->tryGetStream(2);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(fresh->isPaused());
  EXPECT_EQ(audio.getCurrentTrack(), QX1TrackId::Midas);
  const auto music = audio.getMusic().getVoices();
  // During the fade both the old and the new stream belong to the music group.
  EXPECT_EQ(music.size(), 2u);
  EXPECT_NE(std::find(music.begin(), music.end(), fresh), music.end());

  // Gains are 1000^(x - 1) of a linear x: the old one goes down from 1 over 2 s, the new one up from 1/1000 over 3 s.
  // They are sampled until the old stream is gone, checking only what holds however late the updater thread runs:
  // neither fade is ahead of the time passed, and, as the new gain is read first (the updater sets both in one
  // cycle), the new fade is never further on than the old gain says the old fade is.
  const auto log1000 = [](float gain) { return std::log(gain) / std::log(1000.0f); };
  bool fadedMidway = false;
  float lastOld = 1.0f;
  float lastFresh = 0.0f;
  // Ends when the old stream has been removed, with 30 s as a guard against a fade that never
  // finishes.
  while(soundEngine->getDevice().getStreamCount() > 1 && std::chrono::steady_clock::now() - start < 30s)
  {
    const bool oldStopped = old->isStopped();
    const float freshGain = fresh->getLocalGain();
    const float oldGain = old->getLocalGain();
    const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    // Neither gain may move backwards between readings.
    ASSERT_LE(oldGain, lastOld) << seconds;
    ASSERT_GE(freshGain, lastFresh) << seconds;
    lastOld = oldGain;
    lastFresh = freshGain;
    // E.g. at 1 s the old gain must still be at least 1000^-0.5, about 0.032, and at 1.5 s the new
    // gain may be at most the same value.
    ASSERT_GE(log1000(oldGain), -seconds / 2 - 0.001f) << seconds;
    ASSERT_LE(log1000(freshGain), seconds / 3 - 1 + 0.001f) << seconds;
    // The window skips both ends of the fade, where single-precision rounding dominates.
    if(oldGain > 0.01f && oldGain < 0.9f)
    {
      fadedMidway = true;
      EXPECT_FALSE(oldStopped) << "the old stream plays on while it fades";
      // E.g. an old gain of 0.1 has log1000 of -1/3, so the old fade has run 0.667 s.
      const float oldFadeSeconds = -2 * log1000(oldGain);
      // the new fade started after the old one, and the updater steps both with one reading of the clock, however
      // long it is held up between them: a margin for the rounding of single-precision gains only
      ASSERT_LE(log1000(freshGain), (oldFadeSeconds + 0.001f) / 3 - 1) << oldFadeSeconds;
    }
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(fadedMidway) << "the old stream fades out gradually";
  // The 2 s fade-out cannot have finished sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(soundEngine->getDevice().getStreamCount(), 1u);
  EXPECT_FALSE(old->isLooping());
  EXPECT_TRUE(old->isStopped());
  EXPECT_TRUE(log.contains("playStopCdTrack - fade out slot 2 done, removing stream"));
  EXPECT_TRUE(log.contains("playStopCdTrack - play Midas, slot 2, looping 1"));
}

TEST_F(AudioEngineTrackTest, TrackErrorsLeaveWhatTheyMust)
{
  // not in the game flow: logged, the current track stays
  audio.playStopCdTrack(tracks, QX1TrackId::Thor, false);
  // Danger is removed from the game flow, and id 1 was never defined.
  tracks.tracks.erase(QX1TrackId::Danger);
  {
    testsupport::LogCapture log;
    audio.playStopCdTrack(tracks, QX1TrackId::Danger, false);
    audio.playStopCdTrack(tracks, static_cast<QX1TrackId>(1), false);
    EXPECT_EQ(log.messages(boost::log::trivial::warning),
      (std::vector<std::string>{
        "Track Danger is not defined in the gameflow", "Track 1 is not defined in the gameflow"}));
  }
  // Both failures leave the playing track untouched.
  EXPECT_EQ(audio.getCurrentTrack(), QX1TrackId::Thor);

  // no file: the slot is already free and the current track forgotten
  define(QX1TrackId::Midas, 1, "missing.ogg");
  EXPECT_THROW(
    {
      try
      {
        audio.playStopCdTrack(tracks, QX1TrackId::Midas, false);
      }
      catch(const std::runtime_error& e)
      {
        EXPECT_STREQ(e.what(), "no valid alternative found");
        throw;
      }
    },
    std::runtime_error);
  // The slot is freed before the lookup throws.
  EXPECT_EQ(soundEngine->tryGetStream(1), nullptr);
  EXPECT_EQ(audio.getCurrentTrack(), std::nullopt);
}

TEST_F(AudioEngineTrackTest, SavegameKeepsTracksStatesAndSlotStreams)
{
  // Covers a one-shot state, a partial state, an unnamed track and a stream on slot 3.
  trigger(QX1TrackId::Danger, 31, true);
  trigger(QX1TrackId::Thor, 0b00101, false);
  audio.triggerNormalCdTrack(tracks, static_cast<QX1TrackId>(1), request(0b00011), 0);
  define(QX1TrackId::Midas, 3, "b.wav");
  audio.playStopCdTrack(tracks, QX1TrackId::Midas, false);

  const auto yaml = testsupport::saveYaml(audio, "audioEngine");
  EXPECT_EQ(
    testsupport::mapKeys(yaml, {"audioEngine"}), (std::vector<std::string>{"currentTrack", "cdTrackActivationStates",
                                                   "streamNames", "streamPositions", "streamLooping"}));
  // tracks by name, activation bits with bit 0 first
  for(const auto* text : {"currentTrack: !<QX1TrackId> Midas", "key: !<QX1TrackId> Thor", "oneshot: 0", "inverted: 0",
        "locked: 0", "activationSet: !<bitset> 10100", "activationSet: !<bitset> 11111"})
    EXPECT_NE(yaml.find(text), std::string::npos) << text << " in\n" << yaml;

  StandInWorld otherWorld;
  // Shares the same SoundEngine, so the restored slot stream can be looked up in it directly.
  engine::AudioEngine loaded{otherWorld, folder.path(), soundEngine};
  testsupport::loadYaml(yaml, loaded, "audioEngine");
  EXPECT_EQ(loaded.getCurrentTrack(), QX1TrackId::Midas);
  for(const auto id : {QX1TrackId::Danger, QX1TrackId::Thor, QX1TrackId::Midas})
    EXPECT_EQ(loaded.findCdTrackActivationState(id), audio.findCdTrackActivationState(id));
  // a track without a name cannot play, and its state is not saved
  EXPECT_FALSE(loaded.findCdTrackActivationState(static_cast<QX1TrackId>(1)).has_value());
  EXPECT_TRUE(loaded.findCdTrackActivationState(QX1TrackId::Danger)->oneshot);

  const auto stream = soundEngine->tryGetStream(3);
  ASSERT_NE(stream, nullptr);
  const auto music = loaded.getMusic().getVoices();
  EXPECT_NE(std::find(music.begin(), music.end(), stream), music.end());

  // no current track round-trips as well
  loaded.playStopCdTrack(tracks, QX1TrackId::Midas, true);
  const auto stopped = testsupport::saveYaml(loaded, "audioEngine");
  // Plays another track first, so that loading must clear it.
  audio.playStopCdTrack(tracks, QX1TrackId::Danger, false);
  testsupport::loadYaml(stopped, audio, "audioEngine");
  EXPECT_EQ(audio.getCurrentTrack(), std::nullopt);
}

TEST_F(AudioEngineTrackTest, SavegameKeysAreRequired)
{
  const auto yaml = testsupport::saveYaml(audio, "audioEngine");
  for(const std::string key : {"currentTrack", "cdTrackActivationStates"})
  {
    std::string text = yaml;
    const auto at = text.find("  " + key + ":");
    ASSERT_NE(at, std::string::npos) << yaml;
    // key.size() + 3 covers the two spaces, the key and the colon, e.g. 15 characters for "
    // currentTrack:".
    text.replace(at, key.size() + 3, "  unrelated:");
    testsupport::LogCapture log;
    try
    {
      testsupport::loadYaml(text, audio, "audioEngine");
      FAIL() << "no exception for " << key;
    }
    catch(const serialization::Exception& e)
    {
      // Renaming either key makes loading fail with a serialization::Exception that names it.
      EXPECT_EQ(std::string{e.what()}, "Node " + key + " not defined");
    }
  }
}
} // namespace
