/*
 * Tests the ghost metadata and the naming of ghost files. It covers the finish-state enum's name
 * table and how a level's end picks a state, and the four file paths derived from a level file. It
 * checks that the YAML metadata is written, then packed with the kept recording into one archive,
 * with the log messages in order. A missing recording or a link in place of the metadata must
 * leave earlier files untouched. The read tests feed readMeta a valid text and variants of it with
 * one line changed.
 */
#include "archive/readonlyarchive.h"
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmeta.h"
#include "serialization/exception.h"
#include "serialization/yamldocument.h"
#include "shared/scopedenvironment.h"
#include "support/enumtablechecks.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

using engine::ghosting::GhostFinishState;
using engine::ghosting::GhostMeta;

namespace
{
using Util = engine::ghosting::EnumUtil<GhostFinishState>;

// The reference metadata with every field tagged as readMeta requires; the "valid" case below
// expects it to read as 3600 frames, Death, LEVEL2 and qx1.
const char* const ValidMeta = "ghost:\n"
                              "  duration: !<frame> 3600\n"
                              "  finishState: !<GhostFinishState> Death\n"
                              "  level: !<path> LEVEL2\n"
                              "  gameflow: qx1\n";

// ValidMeta with one line replaced (or removed, with an empty replacement).
std::string withLine(const std::string& from, const std::string& to)
{
  std::string text = ValidMeta;
  const auto found = text.find(from);
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
  // returning void; a key that is not found is reported but the text is still built.
  EXPECT_NE(found, std::string::npos) << from;
  // When the key is on the first line, rfind returns npos and npos + 1 wraps to 0, so the line
  // start is found either way.
  const auto at = text.rfind('\n', found) + 1;
  const auto end = text.find('\n', at);
  // The replaced span runs through the line's own newline, so an empty replacement removes the
  // line without leaving a blank one behind.
  text.replace(at, end + 1 - at, to.empty() ? "" : to + "\n");
  return text;
}
} // namespace

TEST(GhostFinishState, NameTable)
{
  testsupport::checkNameTable<Util>({3, 0, 2, {}});
  EXPECT_STREQ(Util::toString(GhostFinishState::Unfinished), "Unfinished");
  EXPECT_STREQ(Util::toString(GhostFinishState::Death), "Death");
  EXPECT_STREQ(Util::toString(GhostFinishState::Completed), "Completed");
  // An unknown name must throw std::domain_error whose message names both the value and the enum.
  try
  {
    (void)Util::fromString("Won");
    FAIL() << "no exception";
  }
  catch(const std::domain_error& e)
  {
    EXPECT_STREQ(e.what(), "Value 'Won' invalid for enum 'GhostFinishState'");
  }
}

TEST(GhostFinishState, FromLevelFinishedAndHealth)
{
  struct Case
  {
    bool finished;
    std::int32_t health;
    GhostFinishState expected;
  };
  // Health at or below zero gives Death whether or not the level ended. Above zero, the finished
  // flag picks between the other two states: {true, 1} is Completed and {false, 1} is Unfinished.
  const Case cases[] = {
    {true, 1, GhostFinishState::Completed},
    {true, 1000, GhostFinishState::Completed},
    {true, 0, GhostFinishState::Death},
    {true, -5, GhostFinishState::Death},
    {false, 0, GhostFinishState::Death},
    {false, -1, GhostFinishState::Death},
    {false, 1, GhostFinishState::Unfinished},
  };
  for(const auto& c : cases)
    EXPECT_EQ(engine::ghosting::getFinishState(c.finished, core::Health{c.health}), c.expected)
      << c.finished << " " << c.health;
}

TEST(GhostFiles, NamesInTheGameflowFolder)
{
  const std::filesystem::path userData{"/home/p/.local/share/queltengine"};
  // The ghost folder is the user-data folder, then "ghosts", then the gameflow name.
  const auto folder = engine::ghosting::getGhostFolder(userData, "qx1");
  EXPECT_EQ(folder, userData / "ghosts" / "qx1");

  struct Case
  {
    const char* levelFile;
    const char* base;
  };
  // The base name is the file name up to its first dot, so folder parts are dropped, "city.v2.PHD"
  // gives "city", and a name with no dot stays whole.
  const Case cases[] = {
    {"data/qx1/DATA/LEVEL2.PHD", "LEVEL2"},
    {"LEVEL2.PHD", "LEVEL2"},
    {"data/LEVEL10A.QXS", "LEVEL10A"},
    // the stem's own extension is replaced as well
    {"data/city.v2.PHD", "city"},
    {"data/NOEXT", "NOEXT"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.levelFile);
    // Each path is the base name in the ghost folder with its own suffix: .rec for the running
    // recording, .bin for the kept one, .yml for the metadata and .tar.xz for the package.
    const auto paths = engine::ghosting::getGhostFilePaths(folder, c.levelFile);
    EXPECT_EQ(paths.recording, folder / (std::string{c.base} + ".rec"));
    EXPECT_EQ(paths.kept, folder / (std::string{c.base} + ".bin"));
    EXPECT_EQ(paths.meta, folder / (std::string{c.base} + ".yml"));
    EXPECT_EQ(paths.package, folder / (std::string{c.base} + ".tar.xz"));
  }
}

TEST(GhostMeta, WrittenBesideTheKeptRecordingAndPacked)
{
  const testsupport::TemporaryFolder folder;
  const auto paths = engine::ghosting::getGhostFilePaths(folder.path(), "LEVEL2.PHD");
  {
    // Scoped so that the writer is gone before the file is packed; the 100 empty frames give the
    // kept recording some bytes to compare after extraction.
    const auto writer = engine::ghosting::createGhostWriter(paths.kept);
    for(int i = 0; i < 100; ++i)
      engine::ghosting::writeFrame(*writer, engine::ghosting::GhostFrame{});
  }

  const GhostMeta meta{core::Frame{3600}, GhostFinishState::Completed, "LEVEL2", "qx1"};
  // Log records are captured from here on, so only the messages of writeMetaAndPackage are
  // compared.
  const testsupport::LogCapture log;
  engine::ghosting::writeMetaAndPackage(paths.kept, meta);
  // Expected order: open the metadata, create the archive, then add the recording and the
  // metadata, each under its bare file name. The messages are joined with '|'.
  std::ostringstream expectedLog;
  expectedLog << "Opening " << paths.meta << ", Loading=0|Create archive " << paths.package << "|Add archive file "
              << paths.kept << " as \"LEVEL2.bin\"|Add archive file " << paths.meta << " as \"LEVEL2.yml\"";
  std::string messages;
  for(const auto& record : log.records())
    messages += (messages.empty() ? "" : "|") + record.message;
  EXPECT_EQ(messages, expectedLog.str());

  const auto text = testsupport::readTextFile(paths.meta);
  EXPECT_NE(text.find("duration: !<frame> 3600"), std::string::npos) << text;
  EXPECT_NE(text.find("finishState: !<GhostFinishState> Completed"), std::string::npos) << text;
  EXPECT_NE(text.find("level: !<path> LEVEL2"), std::string::npos) << text;
  EXPECT_NE(text.find("gameflow: qx1"), std::string::npos) << text;
  // The keys must appear in the order duration, finishState, level, gameflow, not merely be
  // present.
  EXPECT_LT(text.find("duration"), text.find("finishState"));
  EXPECT_LT(text.find("finishState"), text.find("level"));
  EXPECT_LT(text.find("level"), text.find("gameflow"));
  EXPECT_EQ(engine::ghosting::readMeta(paths.meta), meta);

  // the package: the recording, then the metadata, without folders
  archive::ReadOnlyArchive package{paths.package};
  ASSERT_FALSE(package.failed());
  // Entries must come in this order; each is extracted to the same scratch path and compared with
  // its source, which checks the bytes that were packed.
  const std::filesystem::path sources[] = {paths.kept, paths.meta};
  for(const auto& source : sources)
  {
    ASSERT_TRUE(package.next());
    EXPECT_EQ(package.getPathname(), source.filename());
    EXPECT_EQ(package.getFileType(), archive::EntryType::File);
    const auto extracted = folder.path() / "extracted";
    package.extractTo(extracted);
    EXPECT_EQ(testsupport::readTextFile(extracted), testsupport::readTextFile(source));
  }
  // Exactly two entries, nothing more.
  EXPECT_FALSE(package.next());
}

TEST(GhostMeta, MissingRecordingLeavesTheMetadataAndPackageAsTheyWere)
{
  const testsupport::TemporaryFolder folder;
  const auto paths = engine::ghosting::getGhostFilePaths(folder.path(), "LEVEL2.PHD");
  // A package and metadata from an earlier keep, written straight through the YAML serializer,
  // which a failed call must leave as they are.
  testsupport::writeTextFile(paths.package, "earlier package");
  const GhostMeta earlier{core::Frame{20}, GhostFinishState::Completed, "LEVEL2", "qx1"};
  {
    serialization::YAMLDocument<false> document{paths.meta};
    document.serialize("ghost", &earlier, earlier);
    document.write();
  }
  const GhostMeta meta{core::Frame{10}, GhostFinishState::Death, "LEVEL2", "qx1"};

  try
  {
    // The kept recording was never written, so this must throw with its path in the message.
    engine::ghosting::writeMetaAndPackage(paths.kept, meta);
    FAIL() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "Cannot pack the kept ghost: " + paths.kept.string() + " is missing");
  }
  EXPECT_EQ(testsupport::readTextFile(paths.package), "earlier package");
  EXPECT_EQ(engine::ghosting::readMeta(paths.meta), earlier);
}

TEST(GhostMeta, ALinkUnderTheMetadataNameIsNeitherFollowedNorReplaced)
{
  const testsupport::TemporaryFolder folder;
  const auto paths = engine::ghosting::getGhostFilePaths(folder.path(), "LEVEL2.PHD");
  {
    const auto writer = engine::ghosting::createGhostWriter(paths.kept);
    engine::ghosting::writeFrame(*writer, engine::ghosting::GhostFrame{});
  }
  const auto playersFile = folder.path() / "players.txt";
  testsupport::writeTextFile(playersFile, "the player's own words");
  // The metadata name is a symlink to a file that is not the game's; writing must fail with
  // FileError rather than write through the link or replace it.
  std::filesystem::create_symlink(playersFile, paths.meta);

  const GhostMeta meta{core::Frame{10}, GhostFinishState::Death, "LEVEL2", "qx1"};
  EXPECT_THROW(engine::ghosting::writeMetaAndPackage(paths.kept, meta), serialization::FileError);
  EXPECT_EQ(testsupport::readTextFile(playersFile), "the player's own words");
  EXPECT_TRUE(std::filesystem::is_symlink(paths.meta)) << "left as it is";
  // symlink_status makes even a dangling link count as existing, so no entry of any kind may
  // appear under the package name.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(paths.package))) << "nothing is packed";
}

TEST(GhostMeta, ReadingRejectsBrokenFiles)
{
  struct Case
  {
    const char* name;
    std::string text;
    const char* error; // empty: reads
  };
  // Each broken case changes one line of ValidMeta, and the error only has to contain the given
  // text. "Expected tag " covers both a missing tag and a tag of another unit, and the broken-YAML
  // case expects the file name in the message.
  const Case cases[] = {
    {"valid", ValidMeta, ""},
    {"no gameflow", withLine("gameflow", ""), "Node gameflow not defined"},
    {"no duration", withLine("duration", ""), "Node duration not defined"},
    {"duration untagged", withLine("duration", "  duration: 3600"), "Expected tag "},
    {"duration of another unit", withLine("duration", "  duration: !<u> 3600"), "Expected tag "},
    {"finish state untagged", withLine("finishState", "  finishState: Death"), "Expected tag "},
    {"unknown finish state", withLine("finishState", "  finishState: !<GhostFinishState> Won"),
      "expected one of the names: Unfinished, Death, Completed"},
    {"finish state not a scalar", withLine("finishState", "  finishState: [Death]"),
      "expected one of the names: Unfinished, Death, Completed, but got a sequence"},
    {"level untagged", withLine("level", "  level: LEVEL2"), "Expected tag "},
    {"broken YAML", "ghost: [\n", "ghost.yml"},
  };
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "ghost.yml";
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::writeTextFile(path, c.text);
    if(std::string_view{c.error}.empty())
    {
      EXPECT_EQ(
        engine::ghosting::readMeta(path), (GhostMeta{core::Frame{3600}, GhostFinishState::Death, "LEVEL2", "qx1"}));
      continue;
    }
    const testsupport::LogCapture log;
    try
    {
      (void)engine::ghosting::readMeta(path);
      ADD_FAILURE() << "no exception";
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_NE(std::string{e.what()}.find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(GhostMeta, NullTextsReadAsEmpty)
{
  const testsupport::TemporaryFolder folder;
  const auto path = folder.path() / "ghost.yml";
  // A null scalar for gameflow, a text field, must read as an empty string rather than fail.
  testsupport::writeTextFile(path, withLine("gameflow", "  gameflow: !!null ~"));
  EXPECT_EQ(engine::ghosting::readMeta(path).gameflow, "");
}
