#include "audio/device.h"
#include "ffmpeg/audiostreamdecoder.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "video/avdecoder.h"
#include "video/player.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavutil/frame.h>
}

namespace
{
using namespace std::chrono_literals;
const std::filesystem::path FixtureDir{testsupport::buildPath("QE_VIDEO_PLAYER_FIXTURE_DIR")};

TEST(VideoPlayer, PlaysEveryPictureOnTime)
{
  audio::Device device;
  std::vector<std::chrono::steady_clock::time_point> shown;
  std::vector<uint8_t> firstPixels;
  video::play(FixtureDir / "tiny.mkv", device,
    [&](const video::RgbFrame& frame)
    {
      EXPECT_EQ(frame.size, glm::ivec2(64, 48));
      EXPECT_EQ(frame.pixels.size(), 64u * 48u * 3u);
      if(shown.empty())
        firstPixels = frame.pixels;
      shown.emplace_back(std::chrono::steady_clock::now());
      return true;
    });
  ASSERT_EQ(shown.size(), 10u);
  // Pictures at 10 per second, following the clock.
  const auto span = shown.back() - shown.front();
  EXPECT_GE(span, 850ms);
  EXPECT_LE(span, 1500ms);
  // The test pattern's colour bars: the first rows hold bright, coloured pixels.
  EXPECT_GT(*std::max_element(firstPixels.begin(), firstPixels.end()), 150);
  EXPECT_NE(firstPixels[0 * 3], firstPixels[40 * 3 + 1]);
  EXPECT_EQ(device.getStreamCount(), 0u) << "the sound stream left the device";
}

TEST(VideoPlayer, StopsWhenTheCallbackSaysSo)
{
  audio::Device device;
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  video::play(FixtureDir / "tiny.mkv", device,
    [&calls](const video::RgbFrame&)
    {
      ++calls;
      return false;
    });
  EXPECT_EQ(calls, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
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
  video::AVDecoder decoder{(FixtureDir / "tiny.mkv").string()};
  // Pictures 0 and 1 (0.0 s, 0.1 s) are late; picture 2 is due in 50 ms.
  const auto start = std::chrono::steady_clock::now();
  decoder.startTime = start - 150ms;
  ASSERT_TRUE(decoder.takeFrame().has_value());
  ASSERT_TRUE(decoder.takeFrame().has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30ms);
  ASSERT_TRUE(decoder.takeFrame().has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
}
} // namespace
