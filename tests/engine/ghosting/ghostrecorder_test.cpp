// The recording and replay files of a level run: a fresh recording, the replay kept in step with a loaded
// savegame's frame counter, keeping the recording, and the clean-up of a recording that was not kept.
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmeta.h"
#include "engine/ghosting/ghostrecorder.h"
#include "serialization/settingsfile.h"
#include "shared/scopedenvironment.h"
#include "support/asplayer.h"
#include "support/folderentries.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
    GhostRecorder recorder{rec, core::Frame{0}, true};
    EXPECT_TRUE(std::filesystem::is_regular_file(recorder.getRecordingPath()));
    EXPECT_FALSE(recorder.hasReplay());
    EXPECT_EQ(recorder.nextReplayFrame(), GhostFrame{});
    for(std::uint16_t tick = 0; tick < 900; ++tick)
      recorder.record(frameOf(tick, Bones));
  }
  // answered "No": the recording ends with the run
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  EXPECT_FALSE(std::filesystem::exists(bin));

  // answered "Yes": the recording of 4 + 900 x 33 (n + 1) bytes becomes the kept one
  GhostRecorder recorder{rec, core::Frame{0}, true};
  for(std::uint16_t tick = 0; tick < 900; ++tick)
    recorder.record(frameOf(tick, Bones));
  const auto recording = recorder.getRecordingPath();
  ASSERT_TRUE(recorder.keep(metaOf(core::Frame{900})));
  EXPECT_FALSE(std::filesystem::exists(recording));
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

TEST_F(GhostRecording, WithoutRecordingNothingIsTriedAndAFailureIsLoggedOnlyWhereOneHappened)
{
  // a recorder that is not to record (a level start with "Ghost" off and no ghost folder): in a folder that is not
  // there, or in one with the level's kept ghost, whose replay plays on, and a recording an earlier version left,
  // nothing is made, removed or logged
  writeKept(bin, 4);
  testsupport::writeTextFile(rec, "left");
  const auto before = testsupport::entriesOf(folder.path());
  for(const auto& recording : {folder.path() / "ghosts" / "LEVEL2.rec", rec})
  {
    SCOPED_TRACE(recording);
    const testsupport::LogCapture log;
    {
      GhostRecorder recorder{recording, core::Frame{3}, false};
      EXPECT_TRUE(recorder.getRecordingPath().empty());
      recorder.record(frameOf(1));
      EXPECT_EQ(recorder.hasReplay(), recording == rec);
      EXPECT_EQ(testsupport::entriesOf(folder.path()), before);
    }
    EXPECT_EQ(testsupport::entriesOf(folder.path()), before);
    EXPECT_EQ(log.records(), std::vector<testsupport::LogRecord>{});
  }

  // with "Ghost" on in a folder that takes no files the failure is logged
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    const testsupport::LogCapture log;
    const testsupport::AsPlayer asPlayer;
    const GhostRecorder recorder{rec, core::Frame{0}, true};
    EXPECT_TRUE(recorder.getRecordingPath().empty());
    const auto warnings = log.messages(boost::log::trivial::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("The ghost is not recorded: ")) << warnings[0];
    EXPECT_NE(warnings[0].find("Permission denied"), std::string::npos) << warnings[0];
  }
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
}

TEST_F(GhostRecording, LoadedSavegameResumesRecordingAndReplayAtTheSavedTick)
{
  writeKept(bin, 2000);
  {
    GhostRecorder recorder{rec, core::Frame{500}, true};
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
      GhostRecorder recorder{caseRec, core::Frame{500}, true};
      EXPECT_FALSE(recorder.hasReplay());
      EXPECT_EQ(recorder.nextReplayFrame(), GhostFrame{});
    }
    // the recording ended with the recorder; read it back from a second one kept right away
    GhostRecorder recorder{caseRec, core::Frame{500}, true};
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
  GhostRecorder recorder{rec, core::Frame{0}, true};
  recorder.record(frameOf(7));
  // the recording vanished before it could be kept: removing the old ".bin" first would lose it
  std::filesystem::remove(recorder.getRecordingPath());
  EXPECT_FALSE(recorder.keep(metaOf(core::Frame{1})));
  EXPECT_EQ(readAll(bin), previous);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "LEVEL2.yml"));
}
// A resumed recording copies at most MaxResumedGhostFrames frames before play, whatever the count it is given.
TEST(GhostRecorder, AResumedRecordingIsBounded)
{
  testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "LEVEL1.rec";
  GhostRecorder recorder{path, core::Frame{std::numeric_limits<int32_t>::max()}, true};
  ASSERT_TRUE(recorder.keep(metaOf(engine::ghosting::MaxResumedGhostFrames)));
  // the version word and ten hours of empty frames at 30 per second
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "LEVEL1.bin"), 4u + 33u * 1'080'000u);
}

std::string bytesOf(const std::filesystem::path& path)
{
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, {}};
}

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
  std::set<std::string> names;
  for(const auto& entry : std::filesystem::directory_iterator{folder})
    names.emplace(entry.path().filename().string());
  return names;
}

// This process as a copy of the game that does not hold the user-data folder, for the object's life.
struct AsSecondCopy
{
  AsSecondCopy()
  {
    serialization::setSettingsFilesLeftAsTheyAre(true);
  }
  ~AsSecondCopy()
  {
    serialization::setSettingsFilesLeftAsTheyAre(false);
  }
  AsSecondCopy(const AsSecondCopy&) = delete;
  AsSecondCopy& operator=(const AsSecondCopy&) = delete;
};

// Two copies of the game playing the same level: the second (which does not hold the folder) records on its own and
// keeps nothing, and the first one's recording and kept ghost stay whole.
TEST_F(GhostRecording, ASecondCopyLeavesTheFirstOnesRecordingAndKeptGhostAsTheyAre)
{
  writeKept(bin, 10);
  const auto keptBefore = bytesOf(bin);
  GhostRecorder first{rec, core::Frame{0}, true};
  for(std::uint16_t tick = 0; tick < 100; ++tick)
    first.record(frameOf(tick));
  const auto recordedBefore = bytesOf(first.getRecordingPath());
  {
    const AsSecondCopy asSecondCopy;
    GhostRecorder second{rec, core::Frame{5}, true};
    EXPECT_NE(second.getRecordingPath(), first.getRecordingPath());
    EXPECT_EQ(second.getRecordingPath().parent_path(), folder.path());
    EXPECT_TRUE(second.hasReplay()) << "the kept ghost is read";
    second.record(frameOf(5));
    EXPECT_FALSE(second.keep(metaOf(core::Frame{6})));
    EXPECT_TRUE(second.keepingLeftToTheHolder());
  }
  EXPECT_EQ(bytesOf(first.getRecordingPath()), recordedBefore);
  EXPECT_EQ(bytesOf(bin), keptBefore);
  EXPECT_FALSE(first.keepingLeftToTheHolder());

  // and the first copy's "Yes" keeps its whole run
  first.record(frameOf(100));
  ASSERT_TRUE(first.keep(metaOf(core::Frame{101})));
  const auto frames = readAll(bin);
  ASSERT_EQ(frames.size(), 101u);
  EXPECT_EQ(frames[100], frameOf(100));
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"LEVEL2.bin", "LEVEL2.tar.xz", "LEVEL2.yml"}));
}

// Entries the game did not make under the names of its ghost files: a link to a player's file is neither read nor
// written through and stays, and a named pipe is never waited on.
TEST(GhostRecorder, LinksAndPipesUnderTheGhostNamesAreLeftAsTheyAre)
{
  struct Case
  {
    const char* name;
    const char* entry; // the name of the entry that is no file of the game's
    bool pipe;         // a named pipe, else a link to the player's file
  };
  const Case cases[] = {
    {"a link as the kept ghost", "LEVEL2.bin", false},
    {"a link as the metadata", "LEVEL2.yml", false},
    {"a link as the package", "LEVEL2.tar.xz", false},
    {"a named pipe as the kept ghost", "LEVEL2.bin", true},
    {"a named pipe as the recording", "LEVEL2.rec", true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const testsupport::TemporaryFolder folder;
    const auto entry = folder.path() / c.entry;
    // the player's file: a ghost stream of 3 frames, so that a replay through the link would be seen
    const auto players = folder.path() / "players.file";
    writeKept(players, 3);
    const auto playersBytes = bytesOf(players);
    if(c.pipe)
      testsupport::makeNamedPipe(entry);
    else
      std::filesystem::create_symlink(players, entry);

    const testsupport::PipeWatchdog watchdog{{entry}};
    {
      GhostRecorder recorder{folder.path() / "LEVEL2.rec", core::Frame{2}, true};
      EXPECT_FALSE(recorder.hasReplay());
      recorder.record(frameOf(2));
      const bool kept = recorder.keep(metaOf(core::Frame{3}));
      // a recording has nothing to do with a pipe under ".rec"
      EXPECT_EQ(kept, std::string{c.entry} == "LEVEL2.rec");
    }
    EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
    EXPECT_EQ(bytesOf(players), playersBytes);
    const auto kind = std::filesystem::symlink_status(entry).type();
    EXPECT_EQ(kind, c.pipe ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
  }
}

// A recording (or a keep's metadata or package) that a run left when it ended midway (a kill) is removed by the next
// run of the folder's holder on that level; a running copy's recording, a link and other names stay, and a second
// copy removes nothing.
TEST(GhostRecorder, RecordingsOfRunsThatEndedAreRemovedByTheHolder)
{
  const testsupport::TemporaryFolder folder;
  // a process id that no longer runs
  const ::pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if(ended == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const auto endedName = "LEVEL2.rec.queltengine-" + std::to_string(ended) + "-0.tmp";
  const auto runningName = "LEVEL2.rec.queltengine-" + std::to_string(::getppid()) + "-0.tmp";
  const auto endedLinkName = "LEVEL2.rec.queltengine-" + std::to_string(ended) + "-1.tmp";
  const auto otherLevelName = "LEVEL3.rec.queltengine-" + std::to_string(ended) + "-0.tmp";
  // the metadata and package of a keep that was killed midway
  const auto endedMetaName = "LEVEL2.yml.queltengine-" + std::to_string(ended) + "-2.tmp";
  const auto endedPackageName = "LEVEL2.tar.xz.queltengine-" + std::to_string(ended) + "-3.tmp";
  // and the recording of an earlier version, which recorded under the plain name
  for(const auto& name :
    {endedName, runningName, otherLevelName, endedMetaName, endedPackageName, std::string{"LEVEL2.rec"}})
    std::ofstream{folder.path() / name} << "frames";
  std::ofstream{folder.path() / "players.file"} << "mine";
  std::filesystem::create_symlink("players.file", folder.path() / endedLinkName);
  const auto before = namesIn(folder.path());

  {
    const AsSecondCopy asSecondCopy;
    const GhostRecorder second{folder.path() / "LEVEL2.rec", core::Frame{0}, true};
  }
  EXPECT_EQ(namesIn(folder.path()), before) << "a second copy removes nothing";

  {
    const GhostRecorder holder{folder.path() / "LEVEL2.rec", core::Frame{0}, true};
  }
  auto expected = before;
  expected.erase(endedName);
  expected.erase("LEVEL2.rec");
  expected.erase(endedMetaName);
  expected.erase(endedPackageName);
  EXPECT_EQ(namesIn(folder.path()), expected);
  EXPECT_EQ(bytesOf(folder.path() / "players.file"), "mine");
}
} // namespace
