/*
 * Tests launcher::isSoundtrackMissing and launcher::extractSoundtrackZip against data folders laid
 * out under ImportFolders. Each extraction test writes tracks.zip under the user-data "data"
 * folder, either with makeZip or as a file that is no archive. It then extracts with a ScriptedUi
 * and checks the single message shown and the listing of each data folder. The archive's entries
 * land below AUDIO in every existing folder of the game flows in SoundtrackGameflowIds, never in a
 * custom one. Existing player files stay. A blocked move, a non-archive or a damaged archive must
 * leave the old tracks exactly as they were.
 */
#include "importfixture.h"
#include "launcher/soundtrack.h"
#include "scriptedui.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace launchertest;
using testsupport::readTextFile;
using testsupport::writeTextFile;
using Files = std::map<std::string, std::string>;

const ShownMessage SoundtrackDownloaded =
  information("Soundtrack Downloaded", "The Soundtrack has been downloaded successfully.");
// The warning shown when no data folder received any file: no built-in data folder exists, or the
// archive holds only folders.
const ShownMessage SoundtrackNotInstalled{launcher::MessageKind::Warning, "Soundtrack Not Installed",
  "No game data folder received the soundtrack. Import the game data first, then try again."};

// Only a regular file AUDIO/002.ogg counts. qx1 has it; qx1demo-part1 has only 003.ogg; qx1sq has
// no folder at all; custom has a directory named 002.ogg.
TEST(Soundtrack, IsMissingWithoutTheSecondTrack)
{
  ImportFolders folders;
  writeTextFile(folders.data("qx1") / "AUDIO" / "002.ogg", "track");
  writeTextFile(folders.data("qx1demo-part1") / "AUDIO" / "003.ogg", "track");
  fs::create_directories(folders.data("custom") / "AUDIO" / "002.ogg");
  EXPECT_FALSE(launcher::isSoundtrackMissing(folders.userData(), "qx1"));
  EXPECT_TRUE(launcher::isSoundtrackMissing(folders.userData(), "qx1demo-part1"));
  EXPECT_TRUE(launcher::isSoundtrackMissing(folders.userData(), "qx1sq"));
  // A folder of that name is no track.
  EXPECT_TRUE(launcher::isSoundtrackMissing(folders.userData(), "custom"));
}

TEST(Soundtrack, UnpacksIntoEveryExistingBuiltInDataFolder)
{
  struct Case
  {
    const char* name;
    std::vector<std::string> dataFolders;
    ZipEntries archive;
    Files audio; // of each built-in folder that exists
  };
  // Entry names are relative to AUDIO. "tracks/002.ogg" becomes AUDIO/tracks/002.ogg. Entries with
  // "..", a leading "/" or a drive letter are dropped, but the remaining 002.ogg still counts as a
  // success. An archive that holds only a folder entry installs nothing, so the warning is shown
  // and no AUDIO folder is made.
  const Case cases[] = {
    {"only the full game", {"qx1"}, {{"002.ogg", "two"}, {"003.ogg", "three"}},
      {{"002.ogg", "two"}, {"003.ogg", "three"}}},
    {"every built-in game flow, not a custom one", {"qx1", "qx1demo-part1", "qx1demo-part2", "qx1sq", "custom"},
      {{"002.ogg", "two"}}, {{"002.ogg", "two"}}},
    {"the archive's layout decides", {"qx1sq"}, {{"tracks/", ""}, {"tracks/002.ogg", "two"}},
      {{"tracks/", ""}, {"tracks/002.ogg", "two"}}},
    {"names leaving the folder are skipped", {"qx1"},
      {{"../../../evil.ogg", "evil"}, {"/absolute.ogg", "evil"}, {"C:\\drive.ogg", "evil"}, {"002.ogg", "two"}},
      {{"002.ogg", "two"}}},
    {"no built-in data folder", {"custom"}, {{"002.ogg", "two"}}, {}},
    {"an archive without files", {"qx1"}, {{"tracks/", ""}}, {}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ImportFolders folders;
    for(const auto& id : c.dataFolders)
      fs::create_directories(folders.data(id));
    // The archive lives inside the user-data folder, beside the data folders it fills.
    const auto zip = folders.userData() / "data" / "tracks.zip";
    makeZip(zip, c.archive);

    ScriptedUi ui;
    launcher::extractSoundtrackZip(ui, zip);

    // success only where a folder received a file
    EXPECT_EQ(ui.messages, std::vector<ShownMessage>{c.audio.empty() ? SoundtrackNotInstalled : SoundtrackDownloaded});
    // The expected listing holds "AUDIO/" only when a file arrived. So an archive without files
    // must not even create the folder.
    Files imported;
    if(!c.audio.empty())
      imported.emplace("AUDIO/", "");
    for(const auto& [name, content] : c.audio)
      imported.emplace("AUDIO/" + name, content);
    // Extraction creates no data folder. A built-in folder exists afterwards only when the case
    // made it, and each existing one gets the same AUDIO contents.
    for(const auto id : launcher::SoundtrackGameflowIds)
    {
      const auto folder = folders.data(std::string{id});
      const bool exists = std::find(c.dataFolders.begin(), c.dataFolders.end(), id) != c.dataFolders.end();
      EXPECT_EQ(fs::exists(folder), exists) << id;
      if(exists)
      {
        EXPECT_EQ(listFiles(folder), imported) << id;
      }
    }
    // A custom game flow's folder receives nothing, even when it exists.
    EXPECT_EQ(listFiles(folders.data("custom")), Files{});
    // A successful extraction keeps the downloaded archive.
    EXPECT_TRUE(fs::exists(zip));
    // From data/qx1/AUDIO, three ".." steps reach the user-data folder. This is where a followed
    // "../../../evil.ogg" would land.
    EXPECT_FALSE(fs::exists(folders.userData() / "evil.ogg"));
  }
}

// Extraction merges into AUDIO: 002.ogg is replaced and 003.ogg added, while a file and a
// subfolder of the player's own stay.
TEST(Soundtrack, ReplacesTracksAndKeepsOtherFiles)
{
  ImportFolders folders;
  writeTextFile(folders.data("qx1") / "AUDIO" / "002.ogg", "old two");
  writeTextFile(folders.data("qx1") / "AUDIO" / "own.txt", "own");
  writeTextFile(folders.data("qx1") / "AUDIO" / "mine" / "own.ogg", "own track");
  const auto zip = folders.userData() / "data" / "tracks.zip";
  makeZip(zip, {{"002.ogg", "two"}, {"003.ogg", "three"}});

  ScriptedUi ui;
  launcher::extractSoundtrackZip(ui, zip);

  EXPECT_EQ(ui.messages, std::vector<ShownMessage>{SoundtrackDownloaded});
  EXPECT_EQ(listFiles(folders.data("qx1")),
    (Files{{"AUDIO/", ""}, {"AUDIO/002.ogg", "two"}, {"AUDIO/003.ogg", "three"}, {"AUDIO/mine/", ""},
      {"AUDIO/mine/own.ogg", "own track"}, {"AUDIO/own.txt", "own"}}));
}

// The blocked 004.ogg must also keep 002.ogg and 003.ogg at their old contents. No track is
// replaced unless all of them can be.
TEST(Soundtrack, AFailingMoveIntoPlaceLeavesTheOldFiles)
{
  ImportFolders folders;
  const Files old{{"AUDIO/", ""}, {"AUDIO/002.ogg", "old two"}, {"AUDIO/003.ogg", "old three"},
    {"AUDIO/004.ogg/", ""}, {"AUDIO/004.ogg/own.txt", "own"}};
  writeTextFile(folders.data("qx1") / "AUDIO" / "002.ogg", "old two");
  writeTextFile(folders.data("qx1") / "AUDIO" / "003.ogg", "old three");
  // the player's folder stands where the archive has a file: the two cannot be merged
  writeTextFile(folders.data("qx1") / "AUDIO" / "004.ogg" / "own.txt", "own");
  const auto zip = folders.userData() / "data" / "tracks.zip";
  makeZip(zip, {{"002.ogg", "two"}, {"003.ogg", "three"}, {"004.ogg", "four"}});

  ScriptedUi ui;
  launcher::extractSoundtrackZip(ui, zip);

  ASSERT_EQ(ui.messages.size(), 1U);
  EXPECT_EQ(ui.messages[0].title, "Extraction Error");
  EXPECT_EQ(listFiles(folders.data("qx1")), old);
}

// A downloaded page instead of an archive: the critical box shows libarchive-style text after the
// path. The file is deleted so the next attempt downloads anew, and no AUDIO folder is made.
TEST(Soundtrack, AFileThatIsNoArchiveIsDeletedForANewDownload)
{
  ImportFolders folders;
  fs::create_directories(folders.data("qx1"));
  const auto zip = folders.userData() / "data" / "tracks.zip";
  writeTextFile(zip, "<html>Moved</html>");

  ScriptedUi ui;
  launcher::extractSoundtrackZip(ui, zip);

  EXPECT_EQ(ui.messages, std::vector<ShownMessage>{critical("Extraction Error", "Could not open " + zip.string() +
                                                                                  " as an archive: Failed to open "
                                                                                  "archive")});
  EXPECT_FALSE(fs::exists(zip));
  EXPECT_EQ(listFiles(folders.data("qx1")), Files{});
}

TEST(Soundtrack, ADamagedArchiveLeavesTheTracksAsTheyWere)
{
  ImportFolders folders;
  writeTextFile(folders.data("qx1") / "AUDIO" / "002.ogg", "old two");
  const auto zip = folders.userData() / "data" / "tracks.zip";
  // The second entry is 20000 't' bytes. The test needs a run of 100 of them to show up in the
  // file's bytes; if find returned npos, replace would throw std::out_of_range.
  makeZip(zip, {{"001.ogg", "one"}, {"002.ogg", std::string(20000, 't')}});
  auto bytes = readTextFile(zip);
  // Overwrites 100 bytes of the second entry's content with 'x' while the entry's header stays as
  // written.
  bytes.replace(bytes.find(std::string(100, 't')), 100, std::string(100, 'x'));
  writeTextFile(zip, bytes);

  ScriptedUi ui;
  launcher::extractSoundtrackZip(ui, zip);

  ASSERT_EQ(ui.messages.size(), 1U);
  EXPECT_EQ(ui.messages[0].title, "Extraction Error");
  // The failure while reading entries has its own prefix, distinct from the "Could not open" text
  // for a file that is no archive.
  EXPECT_TRUE(ui.messages[0].text.starts_with("The soundtrack could not be extracted: ")) << ui.messages[0];
  // Nothing of the damaged archive arrived, not even its intact first track.
  EXPECT_EQ(listFiles(folders.data("qx1")), (Files{{"AUDIO/", ""}, {"AUDIO/002.ogg", "old two"}}));
}
} // namespace
