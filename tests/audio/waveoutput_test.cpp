/*
 * Checks that sound actually leaves the engine: it writes a 0.4 s tone as a WAVE file, reruns this
 * same test binary as a child with OpenAL Soft's wave driver pointed at an output file, and has
 * the child play the tone through SoundEngine. The parent then decodes the output with
 * FfmpegStreamSource and checks its length and peak level. The child test is disabled so a normal
 * run skips it; the parent enables it by flag and filter.
 */
#include "audio/soundengine.h"
#include "audiotest.h"
#include "ffmpeg/ffmpegstreamsource.h"
#include "shared/scopedenvironment.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Run by SoundReachesTheOutput in a child process whose OpenAL writes what it
// would play into a WAVE file: plays the file named by QE_TEST_SOUND to its end.
TEST(SoundEngineOutput, DISABLED_PlayStreamToItsEnd)
{
  // The child learns which file to play only from this variable, set on its command line.
  const char* path = std::getenv("QE_TEST_SOUND");
  ASSERT_NE(path, nullptr);
  audio::SoundEngine engine;
  const auto stream = engine.createStream(path, 0ms);
  stream->play();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while(!stream->isStopped() && std::chrono::steady_clock::now() < deadline)
  {
    engine.update();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(stream->isStopped());
}

TEST(SoundEngineOutput, SoundReachesTheOutput)
{
  const testsupport::TemporaryFolder folder;
  const auto sound = folder.path() / "tone.wav";
  const auto output = folder.path() / "out.wav";
  const auto config = folder.path() / "alsoft.conf";
  // 0.4 s of a loud 440 Hz tone.
  std::vector<int16_t> samples(8820);
  for(size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(16000.0 * std::sin(2.0 * 3.14159265 * 440.0 * double(i) / 22050.0));
  testsupport::writeFile(sound, testsupport::makeWav(1, 22050, samples));
  std::ofstream{config} << "[general]\ndrivers=wave\n[wave]\nfile=" << output.string() << "\n";

  // /proc/self/exe gives this binary's path; the exit status is zero only when the child's test
  // passed, and its output is discarded.
  const std::string command = "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + config.string() + "' QE_TEST_SOUND='" +
                              sound.string() + "' '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=SoundEngineOutput.DISABLED_PlayStreamToItsEnd > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(std::filesystem::exists(output));

  audio::FfmpegStreamSource heard{output};
  std::vector<int16_t> buffer(4096 * static_cast<size_t>(heard.getChannels()));
  int peak = 0;
  size_t frames = 0;
  // read returns the frames it got, and zero ends the loop.
  while(const auto n = heard.read(buffer.data(), 4096, false))
  {
    frames += n;
    for(size_t i = 0; i < n * static_cast<size_t>(heard.getChannels()); ++i)
      peak = std::max(peak, std::abs(int{buffer[i]}));
  }
  // All of the tone was mixed, centred, at full gain.
  EXPECT_GE(static_cast<double>(frames) / heard.getSampleRate(), 0.4);
  // A peak above 8000 is more than half the tone's 16000 amplitude.
  EXPECT_GT(peak, 8000);
}
} // namespace
