#include "audio/device.h"
#include "ffmpeg/audiostreamdecoder.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "video/avdecoder.h"
#include "video/clock.h"
#include "video/player.h"

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

extern "C"
{
#include <libavutil/frame.h>
}

namespace
{
using namespace std::chrono_literals;
const std::filesystem::path FixtureDir{testsupport::buildPath("QE_VIDEO_PLAYER_FIXTURE_DIR")};

// A clock that moves only when the player waits on it, to the time it waits for: pictures are shown at exactly the
// times the player meant, however fast the machine runs.
class WaitingClock final : public video::Clock
{
public:
  [[nodiscard]] TimePoint now() const override
  {
    const std::lock_guard lock{m_mutex};
    return m_now;
  }
  void sleepUntil(const TimePoint time) override
  {
    const std::lock_guard lock{m_mutex};
    m_waits.emplace_back(time - Start);
    m_now = std::max(m_now, time);
  }
  // What the player waited for, from Start.
  [[nodiscard]] std::vector<std::chrono::nanoseconds> waits() const
  {
    const std::lock_guard lock{m_mutex};
    return m_waits;
  }

  static constexpr TimePoint Start{std::chrono::hours{1}};

private:
  mutable std::mutex m_mutex;
  TimePoint m_now = Start;
  std::vector<std::chrono::nanoseconds> m_waits;
};

TEST(VideoPlayer, PlaysEveryPictureOnTime)
{
  audio::Device device;
  WaitingClock clock;
  std::vector<std::chrono::nanoseconds> shown;
  std::vector<uint8_t> firstPixels;
  std::vector<uint8_t> lastPixels;
  video::play(
    FixtureDir / "tiny.mkv", device,
    [&](const video::RgbFrame& frame)
    {
      EXPECT_EQ(frame.size, glm::ivec2(64, 48));
      EXPECT_EQ(frame.pixels.size(), 64u * 48u * 3u);
      if(shown.empty())
        firstPixels = frame.pixels;
      EXPECT_NE(frame.pixels, lastPixels) << "picture " << shown.size() << " is a picture of its own";
      lastPixels = frame.pixels;
      shown.emplace_back(clock.now() - WaitingClock::Start);
      return true;
    },
    clock);
  // Pictures at 10 per second, each shown when its time came and none before.
  EXPECT_EQ(
    shown, (std::vector<std::chrono::nanoseconds>{0ms, 100ms, 200ms, 300ms, 400ms, 500ms, 600ms, 700ms, 800ms, 900ms}));
  EXPECT_EQ(clock.waits(), std::vector<std::chrono::nanoseconds>(shown.begin() + 1, shown.end()))
    << "one wait for each picture after the first";
  // The test pattern's colour bars: the first rows hold bright, coloured pixels.
  EXPECT_GT(*std::max_element(firstPixels.begin(), firstPixels.end()), 150);
  EXPECT_NE(firstPixels[0 * 3], firstPixels[40 * 3 + 1]);
  EXPECT_EQ(device.getStreamCount(), 0u) << "the sound stream left the device";
}

TEST(VideoPlayer, StopsWhenTheCallbackSaysSo)
{
  audio::Device device;
  WaitingClock clock;
  int calls = 0;
  video::play(
    FixtureDir / "tiny.mkv", device,
    [&calls](const video::RgbFrame&)
    {
      ++calls;
      return false;
    },
    clock);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(clock.waits().empty()) << "no wait for the next picture";
  EXPECT_EQ(device.getStreamCount(), 0u);
}

TEST(VideoPlayer, RefusesWhatItCannotPlay)
{
  audio::Device device;
  struct Case
  {
    std::filesystem::path file;
    std::string message;
  };
  for(const auto& c :
    {Case{FixtureDir / "missing.mkv", "Video file not found"}, Case{FixtureDir, "Video file not found"},
      Case{FixtureDir / "silent.mkv", "Could not find stream in input file"}})
  {
    SCOPED_TRACE(c.file);
    try
    {
      video::play(c.file, device, [](const video::RgbFrame&) { return true; });
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message);
    }
    EXPECT_EQ(device.getStreamCount(), 0u);
  }
}

// Drains the decoder's sound as the audio thread would, returning the frames
// reported per read.
std::vector<size_t> readSound(video::AVDecoder& decoder, int reads)
{
  std::vector<int16_t> buffer(735 * static_cast<size_t>(decoder.getChannels()));
  std::vector<size_t> counts;
  for(int i = 0; i < reads; ++i)
    counts.push_back(decoder.read(buffer.data(), 735, false));
  return counts;
}

TEST(AVDecoder, SoundShorterThanPicturesReportsSilenceUntilThePicturesAreShown)
{
  video::AVDecoder decoder{(FixtureDir / "sound_short.mkv").string()};
  // All pictures are due at once: they are late.
  decoder.startTime = std::chrono::steady_clock::now() - 10s;
  EXPECT_EQ(decoder.getPosition(), 0ms);
  decoder.seek(500ms);
  EXPECT_EQ(decoder.getPosition(), 0ms);
  EXPECT_NEAR(std::chrono::duration<double>(decoder.getDuration()).count(), 1.0, 0.1);

  // 0.3 s of sound is 9 reads of 735 frames; after that, full silent reads.
  const auto counts = readSound(decoder, 20);
  EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](size_t n) { return n == 735; }));

  int pictures = 0;
  while(decoder.takeFrame().has_value())
    ++pictures;
  EXPECT_EQ(pictures, 10);
  EXPECT_TRUE(decoder.isStopped());
  EXPECT_EQ(readSound(decoder, 1), std::vector<size_t>{0});
}

TEST(AVDecoder, PicturesShorterThanSoundEndOnlyWithTheSound)
{
  video::AVDecoder decoder{(FixtureDir / "pictures_short.mkv").string()};
  decoder.startTime = std::chrono::steady_clock::now() - 10s;
  int pictures = 0;
  while(decoder.takeFrame().has_value())
    ++pictures;
  EXPECT_EQ(pictures, 3);
  EXPECT_FALSE(decoder.isStopped()) << "sound remains";
  EXPECT_FALSE(decoder.takeFrame().has_value());

  const auto counts = readSound(decoder, 40);
  EXPECT_EQ(counts.back(), 0u);
  EXPECT_FALSE(decoder.takeFrame().has_value());
  EXPECT_TRUE(decoder.isStopped());
}

TEST(AVDecoder, LatePicturesAreShownAtOnceAndTheRestOnTime)
{
  WaitingClock clock;
  video::AVDecoder decoder{(FixtureDir / "tiny.mkv").string(), clock};
  // Pictures 0 and 1 (0.0 s, 0.1 s) are late; picture 2 is due in 50 ms.
  decoder.startTime = WaitingClock::Start - 150ms;
  ASSERT_TRUE(decoder.takeFrame().has_value());
  ASSERT_TRUE(decoder.takeFrame().has_value());
  EXPECT_TRUE(clock.waits().empty());
  ASSERT_TRUE(decoder.takeFrame().has_value());
  EXPECT_EQ(clock.waits(), std::vector<std::chrono::nanoseconds>{50ms});
  EXPECT_EQ(clock.now(), WaitingClock::Start + 50ms);
}
} // namespace
