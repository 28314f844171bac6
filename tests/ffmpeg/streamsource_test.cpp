/*
 * Tests the FFmpeg-backed stream sources: WAV data in memory, a byte range of a stream, files on
 * disk and tracks inside a WAD archive. Most inputs are WAV files built from a known sample ramp,
 * so decoded output is compared sample for sample. Compressed fixtures are checked by format,
 * length and loudness instead. readAll drains any source in fixed blocks, and makeWad lays out an
 * archive whose entries point at WAV tracks. Failure cases compare the exact exception text, log
 * output or exception type.
 */
#include "core/quoted.h"
#include "ffmpeg/ffmpegstreamsource.h"
#include "ffmpeg/wavfile.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>

// libavformat is a C library, so its header needs C linkage; it supplies AVSEEK_SIZE and
// AVSEEK_FORCE for the seek cases.
extern "C"
{
#include <libavformat/avio.h>
}

namespace
{
using namespace std::chrono_literals;
using testsupport::makeRamp;
using testsupport::makeWav;

// Resolved from a build-time path setting; the compressed and video fixtures are looked up here.
const std::filesystem::path FixtureDir{testsupport::buildPath("QE_FFMPEG_FIXTURE_DIR")};

// Reads the whole source in blocks; the real frames only.
std::vector<int16_t> readAll(audio::AbstractStreamSource& source, size_t block = 1000)
{
  // read returns the number of real frames and pads the rest of the buffer with silence, so only n
  // * channels samples are kept. A short count ends the loop, so an input whose length is an exact
  // multiple of the block takes one more read that returns zero.
  const auto channels = static_cast<size_t>(source.getChannels());
  std::vector<int16_t> all;
  std::vector<int16_t> buffer(block * channels);
  while(true)
  {
    const auto n = source.read(buffer.data(), block, false);
    all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n * channels));
    if(n < block)
      return all;
  }
}

TEST(FfmpegMemoryStreamSource, DecodesPcmExactly)
{
  struct Case
  {
    uint16_t channels;
    uint32_t rate;
    size_t frames;
  };
  for(const auto& c : {Case{1, 22050, 8192}, Case{2, 44100, 30000}, Case{1, 11025, 1}})
  {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.frames << " frames");
    const auto samples = makeRamp(c.frames, c.channels);
    const auto wav = makeWav(c.channels, c.rate, samples);
    audio::FfmpegMemoryStreamSource source{wav};
    EXPECT_EQ(source.getChannels(), c.channels);
    EXPECT_EQ(source.getSampleRate(), static_cast<int>(c.rate));
    // The duration is frames over rate, truncated to nanoseconds: 8192 frames at 22050 Hz give
    // 371519274 ns.
    EXPECT_EQ(source.getDuration(), std::chrono::nanoseconds{c.frames * 1'000'000'000ull / c.rate});
    // 777 divides none of the lengths, so the last block is always partial; the one-frame case
    // ends on the very first read.
    EXPECT_EQ(readAll(source, 777), samples);

    // At its end a non-looping source gives nothing but silence, every time.
    std::vector<int16_t> buffer(100 * c.channels, 0x5555);
    for(int i = 0; i < 2; ++i)
    {
      // The buffer is prefilled with a non-zero pattern, so each read past the end has to
      // overwrite it with zeros.
      EXPECT_EQ(source.read(buffer.data(), 100, false), 0u);
      EXPECT_THAT(buffer, testing::Each(0));
    }
  }
}

TEST(FfmpegMemoryStreamSource, ZeroFramesLeaveTheBufferUntouched)
{
  const auto wav = makeWav(1, 8000, makeRamp(100, 1));
  audio::FfmpegMemoryStreamSource source{wav};
  std::vector<int16_t> buffer(4, 0x5555);
  // A read of zero frames returns zero and writes nothing, whether or not it loops.
  EXPECT_EQ(source.read(buffer.data(), 0, false), 0u);
  EXPECT_EQ(source.read(buffer.data(), 0, true), 0u);
  EXPECT_THAT(buffer, testing::Each(0x5555));
}

TEST(FfmpegMemoryStreamSource, ShortReadPadsWithSilence)
{
  const auto samples = makeRamp(300, 2);
  const auto wav = makeWav(2, 8000, samples);
  audio::FfmpegMemoryStreamSource source{wav};
  std::vector<int16_t> buffer(1000 * 2, 0x5555);
  ASSERT_EQ(source.read(buffer.data(), 1000, false), 300u);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), buffer.begin()));
  // Only 300 of the 1000 stereo frames are real, so every sample from index 600 onward must be
  // silence.
  EXPECT_TRUE(std::all_of(buffer.begin() + 600, buffer.end(), [](int16_t s) { return s == 0; }));
}

TEST(FfmpegMemoryStreamSource, LoopingRepeatsTheWholeSoundWithoutGaps)
{
  // Several lengths, so that the end of the input is reached with the queue
  // holding different amounts of undelivered sound.
  for(const size_t frames : {1000u, 4096u, 100000u, 300000u})
  {
    SCOPED_TRACE(frames);
    const auto samples = makeRamp(frames, 1);
    const auto wav = makeWav(1, 22050, samples);
    audio::FfmpegMemoryStreamSource source{wav};
    // Two whole passes plus 123 frames, so the output crosses the loop point twice and ends
    // partway into a third pass.
    const size_t wanted = frames * 2 + 123;
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(5000);
    while(out.size() < wanted)
    {
      // A looping read always delivers the full request; what is missing at the end of the input
      // comes from the restart.
      ASSERT_EQ(source.read(buffer.data(), buffer.size(), true), buffer.size());
      out.insert(out.end(), buffer.begin(), buffer.end());
    }
    for(size_t i = 0; i < wanted; ++i)
      ASSERT_EQ(out[i], samples[i % frames]) << "at frame " << i;
  }
}

TEST(FfmpegMemoryStreamSource, SeekRestartsDecodingThere)
{
  const auto samples = makeRamp(8000, 1);
  const auto wav = makeWav(1, 8000, samples);
  audio::FfmpegMemoryStreamSource source{wav};
  std::vector<int16_t> buffer(10);
  // At 8000 Hz mono one millisecond is 8 frames, so 500 ms is frame 4000 and 125 ms is frame 1000.
  // Returning to 0 in between shows that seeking works backwards too.
  for(const auto& [ms, frame] : {std::pair{500, 4000}, std::pair{0, 0}, std::pair{125, 1000}})
  {
    source.seek(std::chrono::milliseconds{ms});
    ASSERT_EQ(source.read(buffer.data(), buffer.size(), false), buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), samples.begin() + frame)) << "seek to " << ms << " ms";
  }
  // The position is that of the last packet decoded, which runs ahead of what
  // was read but never behind the seek target.
  source.seek(500ms);
  EXPECT_GE(source.getPosition(), 500ms);
  EXPECT_LE(source.getPosition(), 1000ms);
}

TEST(FfmpegSubStreamStreamSource, ReadsOnlyItsByteRange)
{
  const auto samples = makeRamp(5000, 2);
  const auto wav = makeWav(2, 16000, samples);
  // The WAV is wrapped in 1000 bytes before it and 777 after it. The source gets the range [1000,
  // 1000 + wav size), so any byte read outside that range would show as a broken header or as
  // extra samples.
  std::string bytes(1000, 'x');
  bytes.append(wav.begin(), wav.end());
  bytes.append(777, 'y');
  audio::FfmpegSubStreamStreamSource source{std::make_unique<std::istringstream>(bytes), 1000, 1000 + wav.size()};
  EXPECT_EQ(readAll(source), samples);
}

TEST(FfmpegStreamSource, DecodesCompressedFiles)
{
  struct Case
  {
    const char* file;
    int channels;
    int rate;
    std::chrono::milliseconds duration;
  };
  for(const auto& c : {Case{"tone_stereo.ogg", 2, 44100, 2000ms}, Case{"tone_mono.mp3", 1, 22050, 1000ms},
        Case{"picture_and_sound.mkv", 1, 8000, 1000ms}})
  {
    SCOPED_TRACE(c.file);
    audio::FfmpegStreamSource source{FixtureDir / c.file};
    EXPECT_EQ(source.getChannels(), c.channels);
    EXPECT_EQ(source.getSampleRate(), c.rate);
    EXPECT_NEAR(std::chrono::duration<double>(source.getDuration()).count(),
      std::chrono::duration<double>(c.duration).count(), 0.1);

    // All of the sound arrives (encoders add a little padding), and it is not silence.
    const auto all = readAll(source);
    const auto expectedFrames = static_cast<double>(c.rate) * std::chrono::duration<double>(c.duration).count();
    // A 5% tolerance on the frame count allows for encoder padding, and a peak above 2000 tells a
    // tone from silence.
    EXPECT_NEAR(static_cast<double>(all.size()) / c.channels, expectedFrames, expectedFrames * 0.05);
    EXPECT_GT(*std::max_element(all.begin(), all.end()), 2000);
  }
}

TEST(FfmpegStreamSource, StereoIsInterleavedLeftFirst)
{
  // A left-only stereo file: every odd sample (the right channel) is silent.
  std::vector<int16_t> samples = makeRamp(2000, 2);
  for(size_t i = 1; i < samples.size(); i += 2)
    samples[i] = 0;
  const auto wav = makeWav(2, 8000, samples);
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "left.wav";
  // The WAV is written to a file so that the path-based source is the one under test.
  std::ofstream{path, std::ios::binary}.write(
    reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  audio::FfmpegStreamSource source{path};
  EXPECT_EQ(readAll(source), samples);
}

TEST(FfmpegStreamSource, BadInputFailsWithAClearError)
{
  const testsupport::TemporaryFolder folder;
  const auto garbage = folder.path() / "garbage.ogg";
  // The content matches no container format, so opening fails.
  std::ofstream{garbage} << std::string(5000, '\x01');
  const auto threeChannels = folder.path() / "three.wav";
  const auto wav = makeWav(3, 8000, makeRamp(100, 3));
  std::ofstream{threeChannels, std::ios::binary}.write(
    reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));

  struct Case
  {
    std::filesystem::path file;
    std::string message;
  };
  for(const auto& c : {Case{folder.path() / "missing.ogg",
                         "Cannot read " + core::quoted(folder.path() / "missing.ogg") + ": No such file or directory"},
        Case{garbage, "Could not open source file"},
        Case{FixtureDir / "picture_only.mkv", "Could not find stream in input file"}})
  {
    SCOPED_TRACE(c.file);
    testsupport::LogCapture log;
    try
    {
      audio::FfmpegStreamSource source{c.file};
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message);
    }
  }

  testsupport::LogCapture log;
  // Three channels trip a precondition, which throws gsl_lite::fail_fast rather than
  // runtime_error; the capture shows that the log names the failed condition.
  EXPECT_THROW(audio::FfmpegStreamSource{threeChannels}, gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("nb_channels == 1"));
}

TEST(FfmpegStreamSource, SeekTargetsFollowWhenceAndClamp)
{
  struct Case
  {
    size_t position;
    int64_t offset;
    int whence;
    int64_t expected;
  };
  // A byte range of 500 bytes, read up to byte 100.
  for(const auto& c : {Case{100, 0, AVSEEK_SIZE, 500}, Case{100, 42, SEEK_SET, 42}, Case{100, 42, SEEK_CUR, 142},
        Case{100, -20, SEEK_END, 480}, Case{100, -200, SEEK_CUR, 0}, Case{100, 600, SEEK_SET, 500},
        Case{100, 10, SEEK_END, 500}, Case{100, 7, SEEK_SET | AVSEEK_FORCE, 7}})
  {
    // With a size of 500 and a position of 100: AVSEEK_SIZE reports 500; SEEK_END -20 gives 480;
    // SEEK_CUR -200 would be -100 and clamps to 0; SEEK_SET 600 and SEEK_END +10 clamp to 500; and
    // the AVSEEK_FORCE flag does not change a SEEK_SET target of 7.
    EXPECT_EQ(audio::detail::seekTarget(c.position, 500, c.offset, c.whence), c.expected)
      << "offset " << c.offset << ", whence " << c.whence;
  }
  // A whence value outside the handled modes throws domain_error.
  EXPECT_THROW((void)audio::detail::seekTarget(0, 500, 0, 7), std::domain_error);
}

// A WAD archive: a table of 268-byte entries, then the tracks.
std::string makeWad(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tracks)
{
  // Each entry is 268 bytes: the zero-padded name from byte 0, then at byte 260 two 32-bit fields,
  // the track's offset from the start of the file and its length. Offsets begin after the whole
  // table, so with two tracks the first starts at byte 536 and the second at 536 plus the first
  // track's size.
  std::vector<uint8_t> out(tracks.size() * 268, 0);
  std::vector<uint8_t> data;
  auto offset = static_cast<uint32_t>(out.size());
  for(size_t i = 0; i < tracks.size(); ++i)
  {
    std::copy(tracks[i].first.begin(), tracks[i].first.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 268));
    std::vector<uint8_t> fields;
    testsupport::appendU32(fields, offset);
    testsupport::appendU32(fields, static_cast<uint32_t>(tracks[i].second.size()));
    std::copy(fields.begin(), fields.end(), out.begin() + static_cast<std::ptrdiff_t>(i * 268 + 260));
    data.insert(data.end(), tracks[i].second.begin(), tracks[i].second.end());
    offset += static_cast<uint32_t>(tracks[i].second.size());
  }
  out.insert(out.end(), data.begin(), data.end());
  return {out.begin(), out.end()};
}

TEST(WadStream, OpensEachTrackByItsEntry)
{
  const auto first = makeRamp(3000, 1);
  const auto second = makeRamp(1234, 2);
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "cdaudio.wad";
  std::ofstream{path, std::ios::binary} << makeWad(
    {{"first", makeWav(1, 8000, first)}, {"second", makeWav(2, 11025, second)}});

  testsupport::LogCapture log;
  // Tracks are numbered from zero, so track 1 is the second entry, the stereo WAV, and the log
  // line names it.
  auto track1 = audio::createWadStream(path, 1);
  EXPECT_EQ(track1->getChannels(), 2);
  EXPECT_EQ(readAll(*track1), second);
  EXPECT_TRUE(log.contains("Loading WAD track 1: second"));
  auto track0 = audio::createWadStream(path, 0);
  EXPECT_EQ(readAll(*track0), first);
}

TEST(WadStream, BadArchivesFailClearly)
{
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "cdaudio.wad";
  std::ofstream{path, std::ios::binary} << makeWad({{"only", makeWav(1, 8000, makeRamp(100, 1))}});
  // An entry whose offset plus length runs past 32 bits and past the file.
  const auto hostile = folder.path() / "hostile.wad";
  {
    std::vector<uint8_t> entry(260, 0);
    // The offset plus the length exceeds 32 bits, and the file is only 268 bytes, so none of the
    // track's bytes exist; the expected result is the same error as for unreadable data.
    testsupport::appendU32(entry, 0xffffff00u);
    testsupport::appendU32(entry, 0x200u);
    std::ofstream{hostile, std::ios::binary}.write(
      reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
  }

  testsupport::LogCapture log;
  try
  {
    (void)audio::createWadStream(folder.path() / "missing.wad", 0);
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()},
      "Cannot read " + core::quoted(folder.path() / "missing.wad") + ": No such file or directory");
  }
  try
  {
    (void)audio::createWadStream(path, 5);
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "WAD file " + core::quoted(path) + " has no entry for track 5");
  }
  // A negative track number fails a narrowing check rather than being reported as a missing entry.
  EXPECT_THROW((void)audio::createWadStream(path, -1), gsl_lite::narrowing_error);
  try
  {
    (void)audio::createWadStream(hostile, 0);
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Could not open source file");
  }
}

// A named pipe under the soundtrack's name (a WAD archive or a sound file) is told naming it, never waited on.
TEST(FfmpegStreamSource, NamedPipesAreToldNotWaitedOn)
{
  const testsupport::TemporaryFolder folder;
  const auto wad = folder.path() / "cdaudio.wad";
  const auto track = folder.path() / "track.ogg";
  // Opening a pipe for reading blocks until a writer appears, so both kinds of source must detect
  // the pipe from its file type before opening it; the watchdog over both paths reports any wait
  // through fired().
  testsupport::makeNamedPipe(wad);
  testsupport::makeNamedPipe(track);
  const testsupport::PipeWatchdog watchdog{{wad, track}};
  const std::pair<std::filesystem::path, std::function<void()>> cases[] = {
    {wad,
      [&]
      {
        (void)audio::createWadStream(wad, 0);
      }},
    {track,
      [&]
      {
        audio::FfmpegStreamSource{track};
      }},
  };
  for(const auto& [path, open] : cases)
  {
    SCOPED_TRACE(path);
    try
    {
      open();
      ADD_FAILURE() << "opened";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(
        std::string{e.what()}, "Cannot read " + core::quoted(path) + ": it is a named pipe, not a regular file");
    }
  }
  EXPECT_FALSE(watchdog.fired()) << "waited on a named pipe";
}
} // namespace
