// The recording and replay files of a level run: a fresh recording, the replay kept in step with a loaded
// savegame's frame counter, keeping the recording, and the clean-up of a recording that was not kept.
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmeta.h"
#include "engine/ghosting/ghostrecorder.h"
#include "shared/scopedenvironment.h"

#include <fstream>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <string>

namespace
{
using engine::ghosting::GhostFrame;
using engine::ghosting::GhostRecorder;

// A frame of n bones told apart by its room index.
GhostFrame frameOf(std::uint16_t room, std::size_t bones = 3)
{
  GhostFrame frame;
  frame.roomIndex = room;
  frame.modelMatrix[3] = glm::vec4{room, 2.0f * room, 0.5f, 1.0f};
  frame.bones.resize(bones);
  for(std::size_t i = 0; i < bones; ++i)
  {
    frame.bones[i].meshIndex = static_cast<std::uint16_t>(i);
    frame.bones[i].visible = i % 2 == 0;
  }
  return frame;
}

// A kept recording of frames 0..count-1 (frame k in room k).
void writeKept(const std::filesystem::path& path, std::uint16_t count)
{
  const auto writer = engine::ghosting::createGhostWriter(path);
  for(std::uint16_t k = 0; k < count; ++k)
    engine::ghosting::writeFrame(*writer, frameOf(k));
}

std::vector<GhostFrame> readAll(const std::filesystem::path& path)
{
  const auto reader = engine::ghosting::openGhostReader(path);
  std::vector<GhostFrame> frames;
  while(reader != nullptr && reader->peek() != std::char_traits<char>::eof())
    frames.emplace_back(engine::ghosting::readFrame(reader));
  return frames;
}

engine::ghosting::GhostMeta metaOf(core::Frame duration)
{
  return {duration, engine::ghosting::GhostFinishState::Completed, "LEVEL2", "qx1"};
}

class GhostRecording : public ::testing::Test
{
protected:
  testsupport::TemporaryFolder folder;
  const std::filesystem::path rec = folder.path() / "LEVEL2.rec";
  const std::filesystem::path bin = folder.path() / "LEVEL2.bin";
};

TEST_F(GhostRecording, NewLevelRecordsEveryTickAndAnUnkeptRecordingIsRemoved)
{
  constexpr std::size_t Bones = 15;
  {
    GhostRecorder recorder{rec, core::Frame{0}};
    EXPECT_TRUE(std::filesystem::is_regular_file(rec));
    EXPECT_FALSE(recorder.hasReplay());
    EXPECT_EQ(recorder.nextReplayFrame(), GhostFrame{});
    for(std::uint16_t tick = 0; tick < 900; ++tick)
      recorder.record(frameOf(tick, Bones));
  }
  // answered "No": the recording ends with the run
  EXPECT_FALSE(std::filesystem::exists(rec));
  EXPECT_FALSE(std::filesystem::exists(bin));

  // answered "Yes": the recording of 4 + 900 x 33 (n + 1) bytes becomes the kept one
  GhostRecorder recorder{rec, core::Frame{0}};
  for(std::uint16_t tick = 0; tick < 900; ++tick)
    recorder.record(frameOf(tick, Bones));
  ASSERT_TRUE(recorder.keep(metaOf(core::Frame{900})));
  EXPECT_FALSE(std::filesystem::exists(rec));
  EXPECT_EQ(std::filesystem::file_size(bin), 4u + 900u * 33u * (Bones + 1));
  const auto frames = readAll(bin);
  ASSERT_EQ(frames.size(), 900u);
  EXPECT_EQ(frames[899], frameOf(899, Bones));
  EXPECT_EQ(engine::ghosting::readMeta(folder.path() / "LEVEL2.yml"), metaOf(core::Frame{900}));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "LEVEL2.tar.xz"));

  // a kept recording takes no further frames
  recorder.record(frameOf(1, Bones));
  EXPECT_EQ(std::filesystem::file_size(bin), 4u + 900u * 33u * (Bones + 1));
}

TEST_F(GhostRecording, LoadedSavegameResumesRecordingAndReplayAtTheSavedTick)
{
  writeKept(bin, 2000);
  {
    GhostRecorder recorder{rec, core::Frame{500}};
    ASSERT_TRUE(recorder.hasReplay());
    EXPECT_EQ(recorder.nextReplayFrame(), frameOf(500));
    for(std::uint16_t tick = 500; tick < 600; ++tick)
      recorder.record(frameOf(tick + 10000));
    ASSERT_TRUE(recorder.keep(metaOf(core::Frame{600})));
  }
  const auto frames = readAll(bin);
  ASSERT_EQ(frames.size(), 600u);
  // the first part is the kept ghost's up to the savegame, then this run's
  EXPECT_EQ(frames[0], frameOf(0));
  EXPECT_EQ(frames[499], frameOf(499));
  EXPECT_EQ(frames[500], frameOf(10500));
}

TEST_F(GhostRecording, WithoutAUsableReplayTheSavedTicksAreEmptyFrames)
{
  struct Case
  {
    const char* name;
    std::function<void(const std::filesystem::path&)> makeBin;
  };
  const Case cases[] = {
    {"no .bin",
      [](const std::filesystem::path&) {
      }},
    {"version 1",
      [](const std::filesystem::path& p)
      {
        std::ofstream{p, std::ios::binary} << std::string{"\1\0\0\0", 4};
      }},
    {"a folder",
      [](const std::filesystem::path& p)
      {
        std::filesystem::create_directory(p);
      }},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const testsupport::TemporaryFolder caseFolder;
    const auto caseRec = caseFolder.path() / "LEVEL2.rec";
    c.makeBin(caseFolder.path() / "LEVEL2.bin");
    {
      GhostRecorder recorder{caseRec, core::Frame{500}};
      EXPECT_FALSE(recorder.hasReplay());
      EXPECT_EQ(recorder.nextReplayFrame(), GhostFrame{});
    }
    // the recording ended with the recorder; read it back from a second one kept right away
    GhostRecorder recorder{caseRec, core::Frame{500}};
    if(std::filesystem::is_directory(caseFolder.path() / "LEVEL2.bin"))
      continue; // nothing can be kept over a folder
    ASSERT_TRUE(recorder.keep(metaOf(core::Frame{500})));
    EXPECT_EQ(readAll(caseFolder.path() / "LEVEL2.bin"), std::vector<GhostFrame>(500));
  }
}

TEST_F(GhostRecording, AFailedKeepLeavesThePreviousKeptRecording)
{
  writeKept(bin, 10);
  const auto previous = readAll(bin);
  GhostRecorder recorder{rec, core::Frame{0}};
  recorder.record(frameOf(7));
  // the recording vanished before it could be kept: removing the old ".bin" first would lose it
  std::filesystem::remove(rec);
  EXPECT_FALSE(recorder.keep(metaOf(core::Frame{1})));
  EXPECT_EQ(readAll(bin), previous);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "LEVEL2.yml"));
}
// A resumed recording copies at most MaxResumedGhostFrames frames before play, whatever the count it is given.
TEST(GhostRecorder, AResumedRecordingIsBounded)
{
  testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "LEVEL1.rec";
  GhostRecorder recorder{path, core::Frame{std::numeric_limits<int32_t>::max()}};
  ASSERT_TRUE(recorder.keep(metaOf(engine::ghosting::MaxResumedGhostFrames)));
  // the version word and ten hours of empty frames at 30 per second
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "LEVEL1.bin"), 4u + 33u * 1'080'000u);
}

} // namespace
