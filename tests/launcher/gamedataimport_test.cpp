/*
 * These tests drive launcher::importGameData the way the launcher's "Import Data" button does, and
 * check what it shows, what it writes and what it asks for. Each test builds a throwaway user-data
 * folder with ImportFolders. It then makes a source: a ZIP written by makeZip, an installed game
 * folder, or a CD image built with xorriso. ImportRun queues the file to pick and the answers in a
 * ScriptedUi, calls the import, and records the soundtrack requests. The tests then compare the
 * dialogs, questions and messages the ui recorded, the requests, and listFiles of the game flow's
 * data folder against each case's expected values.
 */
#include "dosbox-cdrom/cdimage.h"
#include "importfixture.h"
#include "launcher/gamedataimport.h"
#include "scriptedui.h"
#include "support/logcapture.h"
#include "support/scopedlocale.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace launchertest;
using launcher::ArchiveLayout;
using testsupport::LogCapture;
using testsupport::readTextFile;
using testsupport::writeTextFile;
using Files = std::map<std::string, std::string>;

// The shown message for a complete import; it is the default in the archive cases and the one
// expected whenever nothing was skipped.
const ShownMessage DataImported = information("Data Imported", "Game Data has been imported.");
// The critical message expected when findArchiveRoot finds no single root: data in two places, too
// few folder names, two copies, or an empty archive.
const ShownMessage NoGameData = critical("Extraction Error", "Could not find game data in archive.");
// The warning expected when a source was read but held no file to copy, as distinct from a source
// that could not be read at all.
const ShownMessage NothingImported = {launcher::MessageKind::Warning, "No Data Imported",
  "No game data was found in the chosen source; nothing was imported."};

// Builds a Warning-kind message from a title and text, for cases whose text is put together
// inline, such as lists of skipped entries.
ShownMessage warning(std::string title, std::string text)
{
  return {launcher::MessageKind::Warning, std::move(title), std::move(text)};
}

// Runs the "Import Data" button's work for a game flow; the soundtrack
// requests it made are collected.
struct ImportRun
{
  // The scripted user interface; tests queue picked files and question answers in it before run
  // and read back the dialogs, questions and messages afterwards.
  ScriptedUi ui;
  // Each game flow id the import asked a soundtrack for, in order; it stays empty when the import
  // fails or copies nothing.
  std::vector<std::string> soundtrackRequests;
  // Folders searched for a storefront installation; empty unless a test sets them, so only the
  // file dialog is offered.
  std::vector<fs::path> steamInstallFolders;

  // Passes a callback that appends each requested id to soundtrackRequests, so tests can count and
  // compare the requests after the call returns.
  void run(const std::string& gameflowId)
  {
    launcher::importGameData(
      ui, gameflowId, [this](const std::string& id) { soundtrackRequests.emplace_back(id); }, steamInstallFolders);
  }
};

// By these cases, DataFolder needs exactly one folder named "data" in any letter case, optionally
// with an extension. GameFolders needs three of DATA, FMV, MUSIC and AUDIO under one parent.
// Either way, the root is that parent.
TEST(ArchiveRoot, FindsTheOneFolderHoldingTheGameData)
{
  struct Case
  {
    // Shown by SCOPED_TRACE, so a failing case can be told apart in the loop.
    const char* name;
    ArchiveLayout layout;
    // Folder paths as listed from an archive; the empty path stands for the archive's top level.
    std::set<fs::path> folders;
    // The expected root, or nullopt when no single root exists.
    std::optional<fs::path> root;
  };
  // "Demo/database" does not count as a data folder, while "Data.1" does, so the match is on the
  // name before an extension. In "two complete copies" each of A and B qualifies on its own, and
  // two candidates give no root.
  const Case cases[] = {
    {"demo in a folder", ArchiveLayout::DataFolder, {"Demo", "Demo/DATA"}, fs::path{"Demo"}},
    {"demo at the top", ArchiveLayout::DataFolder, {"", "DATA"}, fs::path{}},
    {"demo data folder with extension", ArchiveLayout::DataFolder, {"Demo/Data.1"}, fs::path{"Demo"}},
    {"demo data in two places", ArchiveLayout::DataFolder, {"a/data", "b/data"}, std::nullopt},
    {"demo without data", ArchiveLayout::DataFolder, {"Demo", "Demo/database"}, std::nullopt},
    {"demo, empty archive", ArchiveLayout::DataFolder, {}, std::nullopt},
    {"three of four names", ArchiveLayout::GameFolders, {"Game/DATA", "Game/FMV", "Game/MUSIC", "Game/SETUP"},
      fs::path{"Game"}},
    {"names in any case, with extensions", ArchiveLayout::GameFolders, {"g/Music.x", "g/audio", "g/Fmv.1"},
      fs::path{"g"}},
    {"game folders at the top", ArchiveLayout::GameFolders, {"DATA", "FMV", "AUDIO"}, fs::path{}},
    {"only two names", ArchiveLayout::GameFolders, {"Game/DATA", "Game/AUDIO", "Game/PICTURES"}, std::nullopt},
    {"two complete copies", ArchiveLayout::GameFolders, {"A/data", "A/fmv", "A/music", "B/data", "B/fmv", "B/audio"},
      std::nullopt},
    {"names spread over folders", ArchiveLayout::GameFolders, {"A/data", "B/fmv", "C/music"}, std::nullopt},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // std::optional compares equal only when both are empty or both hold equal paths, so a root
    // found where none is expected also fails.
    EXPECT_EQ(launcher::findArchiveRoot(c.folders, c.layout), c.root);
  }
}

// The archive layout is picked by game flow: the qx1demo ids extract only the data folder, while
// "custom" extracts the game folders. Only the folders below the root land in the data folder;
// loose files such as readme.txt and setup.exe do not.
TEST(ArchiveImport, ExtractsTheDataFoldersBelowTheRoot)
{
  // as a service or a test runs, whose locale has no letters beyond ASCII
  const testsupport::ScopedLocale cLocale{"C"};
  struct Case
  {
    // Named in SCOPED_TRACE so a failing case in the loop below can be identified.
    const char* name;
    // Chooses both the layout and the destination folder, data/<id>.
    std::string gameflowId;
    ZipEntries entries;
    // Expected listFiles output for the destination, excluding KEEP.TXT, which the loop adds.
    Files imported;
    ShownMessage message = DataImported;
  };
  // In "full game in a folder", PICTURES is extracted while SETUP and readme.txt are not. So the
  // set extracted differs from the names that decide the root. Backslash names come out as "/"
  // folders. "/abs/..." is treated as a root named abs, extracting below the data folder rather
  // than at the file system's top.
  const Case cases[] = {
    {"demo part", "qx1demo-part1", {{"Demo/DATA/LEVEL1.PHD", "level"}, {"Demo/readme.txt", "read me"}},
      {{"DATA/", ""}, {"DATA/LEVEL1.PHD", "level"}}},
    {"demo data at the top", "qx1demo-part2", {{"DATA/LEVEL2.PHD", "level 2"}, {"setup.exe", "x"}},
      {{"DATA/", ""}, {"DATA/LEVEL2.PHD", "level 2"}}},
    {"full game in a folder", "custom",
      {{"Game/DATA/LEVEL1.PHD", "level"}, {"Game/DATA/SUB/deep.bin", "deep"}, {"Game/FMV/INTRO.RPL", "intro"},
        {"Game/MUSIC/01.ogg", "music"}, {"Game/PICTURES/title.png", "picture"}, {"Game/SETUP/setup.exe", "setup"},
        {"Game/readme.txt", "read me"}},
      {{"DATA/", ""}, {"DATA/LEVEL1.PHD", "level"}, {"DATA/SUB/", ""}, {"DATA/SUB/deep.bin", "deep"}, {"FMV/", ""},
        {"FMV/INTRO.RPL", "intro"}, {"MUSIC/", ""}, {"MUSIC/01.ogg", "music"}, {"PICTURES/", ""},
        {"PICTURES/title.png", "picture"}}},
    {"folder entries count, an empty folder is created", "custom",
      {{"Game/", ""}, {"Game/DATA/", ""}, {"Game/FMV/", ""}, {"Game/AUDIO/", ""}, {"Game/DATA/a.phd", "a"}},
      {{"AUDIO/", ""}, {"DATA/", ""}, {"DATA/a.phd", "a"}, {"FMV/", ""}}},
    {"Windows separators", "custom",
      {{"Game\\DATA\\A.PHD", "a"}, {"Game\\FMV\\B.RPL", "b"}, {"Game\\Music\\c.ogg", "c"}},
      {{"DATA/", ""}, {"DATA/A.PHD", "a"}, {"FMV/", ""}, {"FMV/B.RPL", "b"}, {"Music/", ""}, {"Music/c.ogg", "c"}}},
    {"names leaving the data folder are skipped", "custom",
      {{"Game/DATA/A.PHD", "a"}, {"Game/FMV/B.RPL", "b"}, {"Game/MUSIC/c.ogg", "c"},
        {"Game/DATA/../../../../../evil.txt", "evil"}, {"Game/DATA/../../../escaped/DATA/x", "evil"}},
      {{"DATA/", ""}, {"DATA/A.PHD", "a"}, {"FMV/", ""}, {"FMV/B.RPL", "b"}, {"MUSIC/", ""}, {"MUSIC/c.ogg", "c"}},
      warning("Data Partly Imported", "Game Data has been imported, except for these entries, which "
                                      "were skipped:\nGame/DATA/../../../../../evil.txt\n"
                                      "Game/DATA/../../../escaped/DATA/x")},
    {"names in UTF-8", "custom",
      {{"Game/DATA/LEV\xc3\x89L.PHD", "level"}, {"Game/FMV/\xc3\x9c.RPL", "b"}, {"Game/MUSIC/c.ogg", "c"}},
      {{"DATA/", ""}, {"DATA/LEV\xc3\x89L.PHD", "level"}, {"FMV/", ""}, {"FMV/\xc3\x9c.RPL", "b"}, {"MUSIC/", ""},
        {"MUSIC/c.ogg", "c"}}},
    {"absolute names", "custom", {{"/abs/DATA/A.PHD", "a"}, {"/abs/FMV/B.RPL", "b"}, {"/abs/AUDIO/c.ogg", "c"}},
      {{"AUDIO/", ""}, {"AUDIO/c.ogg", "c"}, {"DATA/", ""}, {"DATA/A.PHD", "a"}, {"FMV/", ""}, {"FMV/B.RPL", "b"}}},
  };
  // Each case gets fresh folders, so one case's files cannot satisfy another's expectations.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Also switches the working directory to the work folder for the case's lifetime, so relative
    // escapes would land inside root().
    ImportFolders folders;
    // The archive sits outside the work folder, so it never shows up in listFiles of the
    // destination.
    const auto zip = folders.root() / "download" / "game.zip";
    // makeZip runs python3 through the shell; the test needs /usr/bin/python3.
    makeZip(zip, c.entries);
    // Files of an earlier import are replaced or left alone.
    writeTextFile(folders.data(c.gameflowId) / "KEEP.TXT", "kept");

    // A new ImportRun per case, with one queued archive to return from the file dialog.
    ImportRun import;
    import.ui.files.emplace_back(zip);
    import.run(c.gameflowId);

    // The dialog's title and filter as the ui records them, title and filter joined by " | ".
    EXPECT_EQ(import.ui.fileDialogs, std::vector<std::string>{"Select Archive | ZIP Archive (*.zip)"});
    // Exactly one message per run; a partial import is one warning, not an extra message.
    EXPECT_EQ(import.ui.messages, std::vector<ShownMessage>{c.message});
    // Even a partial import requests the soundtrack once, for the game flow being imported.
    EXPECT_EQ(import.soundtrackRequests, std::vector<std::string>{c.gameflowId});
    auto expected = c.imported;
    // The import neither clears the destination first nor removes files that the archive lacks.
    expected.emplace("KEEP.TXT", "kept");
    EXPECT_EQ(listFiles(folders.data(c.gameflowId)), expected);
    // Checks that the "../" entries in the escape case landed nowhere above the work folder.
    EXPECT_FALSE(fs::exists(folders.root() / "evil.txt"));
    EXPECT_FALSE(fs::exists(folders.root() / "escaped"));
  }
}

// Skipped entries are named by their stored name, or by their 1-based position when the name is
// empty. Names that would not print are shown with escapes. At most ten names are listed after a
// count.
TEST(ArchiveImport, SkippedEntriesAreNamedInTheResult)
{
  // Three empty folders that make "Game" the root under the GameFolders layout, so skipped-entry
  // cases still have a root.
  const ZipEntries gameFolders{{"Game/DATA/", ""}, {"Game/FMV/", ""}, {"Game/MUSIC/", ""}};
  ZipEntries manyEscapes = gameFolders;
  std::string manyShown;
  // Twelve escaping names, of which only the first ten go into the expected text, so the message
  // must say "12 entries" and cut the list.
  for(int i = 1; i <= 12; ++i)
  {
    const auto name = "Game/DATA/../../evil" + std::to_string(i);
    manyEscapes.emplace_back(name, "evil");
    if(i <= 10)
      manyShown += "\n" + name;
  }
  // A real file after the escapes, so this case is a partial import rather than a failed one.
  manyEscapes.emplace_back("Game/DATA/A.PHD", "a");

  struct Case
  {
    const char* name;
    ZipEntries entries;
    // Symbolic link entries written after the plain ones; a link is skipped rather than followed.
    ZipEntries links;
    ShownMessage message;
    Files imported;
  };
  // In the first case the empty name is the sixth entry, counting from one, so it shows as "#6".
  // "Game/DATA/BLOCKED" is a file in the archive but a folder on disk, so it is skipped and the
  // folder stays. The link is listed last because makeZip writes links after the entries.
  const Case cases[] = {
    {"a name leaving the data folder, a file with a folder in its place, an empty name (by its position), a link",
      {{"Game/DATA/A.PHD", "a"}, {"Game/FMV/B.RPL", "b"}, {"Game/MUSIC/c.ogg", "c"}, {"Game/DATA/../../evil", "evil"},
        {"Game/DATA/BLOCKED", "blocked"}, {"", "nameless"}},
      {{"Game/DATA/link", "../../outside"}},
      warning("Data Partly Imported", "Game Data has been imported, except for these entries, which "
                                      "were skipped:\nGame/DATA/../../evil\nGame/DATA/BLOCKED\n#6\nGame/DATA/link"),
      {{"DATA/", ""}, {"DATA/A.PHD", "a"}, {"DATA/BLOCKED/", ""}, {"FMV/", ""}, {"FMV/B.RPL", "b"}, {"MUSIC/", ""},
        {"MUSIC/c.ogg", "c"}}},
    {"every file skipped, a name that does not print",
      [&gameFolders]()
      {
        // A copy of the three folders plus one escaping name holding control characters; the
        // expected text shows each such byte as an uppercase \x hex escape.
        auto entries = gameFolders;
        entries.emplace_back("Game/DATA/../../\x1b[2J\n.txt", "evil");
        return entries;
      }(),
      {},
      warning("No Data Imported", "No game data could be imported; these entries were "
                                  "skipped:\nGame/DATA/../../\\x1B[2J\\x0A.txt"),
      {{"DATA/", ""}, {"DATA/BLOCKED/", ""}, {"FMV/", ""}, {"MUSIC/", ""}}},
    {"more than ten skipped: the first ten", manyEscapes, {},
      warning("Data Partly Imported",
        "Game Data has been imported, except for 12 entries, which were skipped. The first ones:" +
          manyShown),
      {{"DATA/", ""}, {"DATA/A.PHD", "a"}, {"DATA/BLOCKED/", ""}, {"FMV/", ""}, {"MUSIC/", ""}}},
  };
  // Fresh folders per case, so the BLOCKED folder and any extracted files start from the same
  // state each time.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ImportFolders folders;
    const auto zip = folders.root() / "download" / "game.zip";
    // Links are passed separately, so makeZip gives them the symbolic-link mode bits.
    makeZip(zip, c.entries, c.links);
    // an earlier import's folder where the archive has a file
    fs::create_directories(folders.data("custom") / "DATA" / "BLOCKED");

    ImportRun import;
    import.ui.files.emplace_back(zip);
    import.run("custom");

    // One message whose kind and wording depend on whether any file was written and how many
    // entries were skipped.
    EXPECT_EQ(import.ui.messages, std::vector<ShownMessage>{c.message});
    // Only the cases that wrote DATA/A.PHD count as imported, and only those request the
    // soundtrack; the all-skipped case requests none.
    EXPECT_EQ(import.soundtrackRequests.size(), c.imported.contains("DATA/A.PHD") ? 1U : 0U);
    EXPECT_EQ(listFiles(folders.data("custom")), c.imported);
    // nothing beside the game flow's folder
    std::vector<fs::path> beside;
    // Lists the data root so that any folder created next to "custom", for example by a "../"
    // name, fails the comparison below.
    for(const auto& item : fs::directory_iterator{folders.userData() / "data"})
      beside.push_back(item.path().filename());
    EXPECT_EQ(beside, std::vector<fs::path>{"custom"});
  }
}

// When the archive cannot be opened or has no single root, the import shows one critical message,
// requests no soundtrack and never creates the game flow's data folder.
TEST(ArchiveImport, ImportsNothingWithoutOneClearRoot)
{
  struct Case
  {
    const char* name;
    std::string gameflowId;
    std::optional<ZipEntries> entries; // none: a file that is no archive
    std::vector<ShownMessage> messages;
  };
  // "ARCHIVE" marks where the archive's path goes in the expected text; the loop below fills it
  // in, since the path changes with each temporary folder.
  const Case cases[] = {
    {"not an archive", "custom", std::nullopt,
      {critical("Extraction Error", "Could not open ARCHIVE as an archive: Failed to open archive")}},
    {"demo data in two places", "qx1demo-part1", ZipEntries{{"a/data/x", "1"}, {"b/DATA/y", "2"}}, {NoGameData}},
    {"only two game folders", "custom", ZipEntries{{"Game/DATA/x", "1"}, {"Game/AUDIO/y", "2"}}, {NoGameData}},
    {"two complete copies", "custom",
      ZipEntries{{"A/DATA/x", "1"}, {"A/FMV/y", "2"}, {"A/MUSIC/z", "3"}, {"B/DATA/x", "1"}, {"B/FMV/y", "2"},
        {"B/AUDIO/z", "3"}},
      {NoGameData}},
    {"empty archive", "custom", ZipEntries{}, {NoGameData}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ImportFolders folders;
    const auto zip = folders.root() / "download" / "game.zip";
    // A case without entries gets a text file at the same path, so the import fails on opening,
    // not on picking.
    if(c.entries.has_value())
      makeZip(zip, *c.entries);
    else
      writeTextFile(zip, "this is no archive");

    ImportRun import;
    import.ui.files.emplace_back(zip);
    import.run(c.gameflowId);

    auto messages = c.messages;
    for(auto& message : messages)
      if(const auto at = message.text.find("ARCHIVE"); at != std::string::npos)
        message.text.replace(at, 7, zip.string());
    EXPECT_EQ(import.ui.messages, messages);
    EXPECT_TRUE(import.soundtrackRequests.empty());
    // Failing before extraction leaves not even an empty destination folder.
    EXPECT_FALSE(fs::exists(folders.data(c.gameflowId)));
  }
}

// No file is queued in ui.files, which these tests treat as a cancelled dialog. For each layout
// the import opens one dialog and then stops without a message.
TEST(ArchiveImport, CancellingTheFileDialogDoesNothing)
{
  ImportFolders folders;
  // Covers the full game, a demo part and the custom flow, which differ in how they import.
  for(const std::string id : {"qx1", "qx1demo-part1", "custom"})
  {
    ImportRun import;
    import.run(id);
    EXPECT_EQ(import.ui.fileDialogs.size(), 1U);
    EXPECT_TRUE(import.ui.messages.empty());
    EXPECT_TRUE(import.soundtrackRequests.empty());
  }
  // After all three runs the data root is still empty: no game flow folder was created.
  EXPECT_EQ(listFiles(folders.userData() / "data"), Files{});
}

// A stored entry whose bytes no longer match its checksum must fail the import with a message and
// a log line, leaving neither the file nor its temporary copy.
TEST(ArchiveImport, ADamagedArchiveIsReported)
{
  ImportFolders folders;
  const auto zip = folders.root() / "game.zip";
  // Twenty thousand 'a' bytes give a run of 100 to find in the raw file, since Python's zipfile
  // stores entries uncompressed unless told otherwise.
  makeZip(zip, {{"Game/DATA/A.PHD", std::string(20000, 'a')}, {"Game/FMV/B", "b"}, {"Game/MUSIC/C", "c"}});
  // Keep the directory at the end intact but damage the first entry's data.
  auto bytes = readTextFile(zip);
  // Only data bytes change, so the archive still opens and lists its entries; the failure comes
  // while extracting A.PHD.
  bytes.replace(bytes.find(std::string(100, 'a')), 100, std::string(100, 'z'));
  writeTextFile(zip, bytes);

  ImportRun import;
  import.ui.files.emplace_back(zip);
  // Captures log output from here on, for the check at the end.
  LogCapture log;
  import.run("custom");

  // ASSERT stops the test before messages[0] is read when the count is wrong.
  ASSERT_EQ(import.ui.messages.size(), 1U);
  EXPECT_EQ(import.ui.messages[0].title, "Extraction Error");
  // The text after the prefix comes from the underlying error, so only the prefix is fixed; the
  // streamed message shows the full text on failure.
  EXPECT_TRUE(import.ui.messages[0].text.starts_with("The game data could not be imported: ")) << import.ui.messages[0];
  EXPECT_TRUE(import.soundtrackRequests.empty());
  EXPECT_FALSE(fs::exists(folders.data("custom") / "DATA" / "A.PHD"));
  // The ".partial" name is the temporary file a copy writes first; it must be gone after the
  // failure as well.
  EXPECT_FALSE(fs::exists(folders.data("custom") / "DATA" / "A.PHD.partial"));
  EXPECT_TRUE(log.contains("Data import failed: "));
}

// An installed game: the data folders beside its executable.
void writeInstalledGame(const fs::path& folder)
{
  // The executable the file dialog picks; it stays behind, as do SETUP and its contents.
  writeTextFile(folder / "ZORV.EXE", "exe");
  writeTextFile(folder / "DATA" / "LEVEL1.PHD", "level");
  writeTextFile(folder / "DATA" / "SUB" / "nested.bin", "nested");
  writeTextFile(folder / "FMV" / "INTRO.RPL", "intro");
  writeTextFile(folder / "Music" / "01.ogg", "music");
  writeTextFile(folder / "SETUP" / "setup.exe", "setup");
}

// What importing writeInstalledGame's folder yields: DATA with its nested folder, FMV and Music
// under their own letter case, and an empty "pictures" folder that the import creates even though
// the source has none.
const Files InstalledGameImport{{"DATA/", ""}, {"DATA/LEVEL1.PHD", "level"}, {"FMV/", ""}, {"FMV/INTRO.RPL", "intro"},
  {"Music/", ""}, {"Music/01.ogg", "music"}, {"pictures/", ""}};

TEST(GameFilesImport, CopiesTheDataFoldersBesideThePickedFile)
{
  // "qx1sq" imports into qx1's folder and requests qx1's soundtrack, so both ids must give the
  // same result.
  for(const std::string id : {"qx1", "qx1sq"})
  {
    SCOPED_TRACE(id);
    ImportFolders folders;
    writeInstalledGame(folders.root() / "Zorvanek");

    ImportRun import;
    import.ui.files.emplace_back(folders.root() / "Zorvanek" / "ZORV.EXE");
    import.run(id);

    // The filter names the files that identify a source: the executables and the image's cue
    // sheet.
    EXPECT_EQ(import.ui.fileDialogs, std::vector<std::string>{"Select Zorvanek 1 Data | Game Data Files (zorv.exe "
                                                              "ZORV.EXE zorvati.exe GAME.DAT)"});
    // No storefront folders are set, so no question precedes the file dialog.
    EXPECT_TRUE(import.ui.questions.empty());
    EXPECT_EQ(import.ui.messages, std::vector<ShownMessage>{DataImported});
    // The expansion shares the full game's data and soundtrack.
    EXPECT_EQ(import.soundtrackRequests, std::vector<std::string>{"qx1"});
    EXPECT_EQ(listFiles(folders.data("qx1")), InstalledGameImport);
    // The expansion never gets a data folder of its own.
    EXPECT_FALSE(fs::exists(folders.data("qx1sq")));
  }
}

// An existing file is deleted before the copy replaces it, as the log order shows. A file the
// source lacks, OWN.TXT, stays.
TEST(GameFilesImport, CopyingAgainReplacesEveryFile)
{
  ImportFolders folders;
  writeInstalledGame(folders.root() / "Zorvanek");
  writeTextFile(folders.data("qx1") / "DATA" / "LEVEL1.PHD", "old");
  writeTextFile(folders.data("qx1") / "DATA" / "OWN.TXT", "own");

  ImportRun import;
  import.ui.files.emplace_back(folders.root() / "Zorvanek" / "ZORV.EXE");
  LogCapture log;
  import.run("qx1");

  EXPECT_EQ(readTextFile(folders.data("qx1") / "DATA" / "LEVEL1.PHD"), "level");
  EXPECT_EQ(readTextFile(folders.data("qx1") / "DATA" / "OWN.TXT"), "own");
  const auto destination = folders.data("qx1") / "DATA" / "LEVEL1.PHD";
  // Only info-level lines, in the order they were logged.
  const auto lines = log.messages(boost::log::trivial::info);
  // The path format matches quoted(), which writes a path the way operator<< does, in double
  // quotes.
  const auto deleted = std::find(lines.begin(), lines.end(), "Delete " + quoted(destination));
  ASSERT_NE(deleted, lines.end());
  // The copy line must come right after the delete line for the same destination.
  EXPECT_EQ(*std::next(deleted),
    "Copy " + quoted(folders.root() / "Zorvanek" / "DATA" / "LEVEL1.PHD") + " to " + quoted(destination));
}

// A directory at LEVEL1.PHD.partial blocks the copy's temporary file. The copy fails with a
// critical message and the old file stays. FMV and Music still copy, and the final warning names
// the failed entry by its path relative to the data folder.
TEST(GameFilesImport, AFailingCopyKeepsTheEarlierFileAndStopsOnlyItsFolder)
{
  ImportFolders folders;
  writeInstalledGame(folders.root() / "Zorvanek");
  const auto level = folders.data("qx1") / "DATA" / "LEVEL1.PHD";
  // The earlier content, which must survive the failed copy.
  writeTextFile(level, "old");
  // Something in the way of the copy's temporary file.
  writeTextFile(folders.data("qx1") / "DATA" / "LEVEL1.PHD.partial" / "blocker", "");

  ImportRun import;
  import.ui.files.emplace_back(folders.root() / "Zorvanek" / "ZORV.EXE");
  import.run("qx1");

  // Two messages, in order: the copy failure as it happens, then the summary at the end of the
  // import.
  EXPECT_EQ(import.ui.messages,
    (std::vector<ShownMessage>{
      critical("Copy Failed",
        "Failed to copy " + (folders.root() / "Zorvanek" / "DATA" / "LEVEL1.PHD").string() + " to " + level.string()),
      // the end of the import names what its failure left out, never "has been imported" alone
      warning("Data Partly Imported",
        "Game Data has been imported, except for these entries, which were skipped:\nDATA/LEVEL1.PHD")}));
  // The failed copy never touched the existing file, because it writes to the temporary name
  // first.
  EXPECT_EQ(readTextFile(level), "old");
  // The other folders are still copied.
  EXPECT_EQ(readTextFile(folders.data("qx1") / "FMV" / "INTRO.RPL"), "intro");
  EXPECT_EQ(readTextFile(folders.data("qx1") / "Music" / "01.ogg"), "music");
}

// An ISO image of a game CD, wrapped as a cue sheet "GAME.DAT" with its
// binary track in folder.
fs::path writeGameCd(const fs::path& folder)
{
  // The ISO source tree and image live in a temporary folder removed on return; only the track and
  // cue sheet in folder remain.
  testsupport::TemporaryFolder work;
  const auto source = work.path() / "source";
  // 5000 bytes, so the file spans more than two 2048-byte sectors.
  writeTextFile(source / "DATA" / "LEVEL1.PHD", std::string(5000, 'L'));
  writeTextFile(source / "FMV" / "INTRO.RPL", "intro");
  writeTextFile(source / "SETUP" / "SETUP.EXE", "setup");
  writeTextFile(source / "README.TXT", "read me");
  const auto iso = work.path() / "game.iso";
  // Paths are single-quoted for the shell and xorriso's errors are discarded; the test needs
  // xorriso installed.
  const auto command = "xorriso -as mkisofs -quiet -o '" + iso.string() + "' '" + source.string() + "' 2>/dev/null";
  // A non-zero exit fails the test, though the function still goes on to wrap the image.
  EXPECT_EQ(std::system(command.c_str()), 0);
  // Wraps the ISO bytes as a data track with the Mode1Raw layout and returns the cue sheet's path.
  return cdimagetest::writeDataTrack(folder, cdimagetest::readBytes(iso), cdimagetest::Layout::Mode1Raw);
}

// What a CD image import yields: only DATA and FMV, so SETUP and README.TXT from writeGameCd never
// appear.
const Files GameCdImport{
  {"DATA/", ""}, {"DATA/LEVEL1.PHD", std::string(5000, 'L')}, {"FMV/", ""}, {"FMV/INTRO.RPL", "intro"}};

// Picking the cue sheet extracts only the DATA and FMV roots of the image and logs each root it
// skips.
TEST(GameFilesImport, ExtractsTheDataAndVideoFoldersOfAPickedCdImage)
{
  ImportFolders folders;
  const auto cue = writeGameCd(folders.root() / "cd");
  // Any letter case names a CD image.
  const auto picked = cue.parent_path() / "Game.Dat";
  // Renaming to "Game.Dat" checks that the image is recognised whatever the name's letter case.
  fs::rename(cue, picked);

  ImportRun import;
  import.ui.files.emplace_back(picked);
  LogCapture log;
  import.run("qx1");

  EXPECT_EQ(import.ui.messages, std::vector<ShownMessage>{DataImported});
  EXPECT_EQ(listFiles(folders.data("qx1")), GameCdImport);
  // Roots other than DATA and FMV are logged as skipped by their name on the disc.
  EXPECT_TRUE(log.contains("Skipping root \"SETUP\""));
  EXPECT_TRUE(log.contains("Skipping root \"README.TXT\""));
  EXPECT_TRUE(log.contains("Extracting \"DATA/LEVEL1.PHD\" to " + quoted(folders.data("qx1") / "DATA" / "LEVEL1.PHD") +
                           " from " + quoted(picked)));
}

// A file of the image that cannot be written (a folder in its place) is named at the end of the import, which the
// player once read as a whole success.
TEST(GameFilesImport, AFileOfACdImageThatCannotBeWrittenIsNamed)
{
  // Fresh folders, with the image in "cd" outside the work folder.
  ImportFolders folders;
  const auto cue = writeGameCd(folders.root() / "cd");
  // A non-empty folder where LEVEL1.PHD should go makes that file impossible to write.
  fs::create_directories(folders.data("qx1") / "DATA" / "LEVEL1.PHD" / "in the way");

  ImportRun import;
  import.ui.files.emplace_back(cue);
  import.run("qx1");

  // A single warning, with no critical message before it, unlike the copy failure from an
  // installed game.
  EXPECT_EQ(import.ui.messages,
    std::vector<ShownMessage>{warning("Data Partly Imported",
      "Game Data has been imported, except for these entries, which were skipped:\nDATA/LEVEL1.PHD")});
  // The other root is still extracted after the failure.
  EXPECT_EQ(readTextFile(folders.data("qx1") / "FMV" / "INTRO.RPL"), "intro");
}

// A cue sheet that points at a missing, non-file or non-ISO track, or holds a number too big,
// fails with a critical message naming the cause. A sheet without a usable track only yields the
// nothing-imported warning.
TEST(GameFilesImport, CdImagesThatCannotBeReadAreReported)
{
  struct Case
  {
    const char* name;
    std::string cueSheet;
    // The GAME.BIN content, if any; 40 * 2048 is 81920 bytes, forty sectors of 2048 bytes that
    // hold no ISO 9660 file system.
    std::optional<std::string> track;
    // Exact messages expected, used only when error is null.
    std::vector<ShownMessage> messages;
    // A piece the single critical message must contain, or null to compare messages exactly.
    const char* error;
  };
  // 4294967296 is 2 to the power 32, one past the largest 32-bit unsigned value, so reading the
  // frame must reject it rather than wrap around. The last two sheets are read as images without
  // tracks, so they give the warning rather than an error.
  const Case cases[] = {
    {"a track that is no ISO 9660 file system", "FILE \"GAME.BIN\" BINARY\nTRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n",
      std::string(40 * 2048, 'x'), {}, "not an ISO 9660 image"},
    {"a missing track file", "FILE \"GAME.BIN\" BINARY\nTRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n", std::nullopt, {},
      "GAME.BIN"},
    {"a frame number beyond 32 bits", "FILE \"GAME.BIN\" BINARY\nTRACK 01 MODE1/2048\n  INDEX 01 00:00:4294967296\n",
      std::string(40 * 2048, 'x'), {}, "number 4294967296 does not fit in 32 bits"},
    {"a FILE line naming a folder", "FILE \"FOLDER\" BINARY\nTRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n", std::nullopt,
      {}, "FOLDER\": not a regular file"},
    {"no cue sheet: an image without tracks", "just some text\n", std::nullopt, {NothingImported}, nullptr},
    {"an unknown keyword: an image without tracks",
      "FILE \"GAME.BIN\" BINARY\nTRACK 01 MODE1/2048\n  INDEX 01 00:00:00\nSPIN 3\n", std::string(40 * 2048, 'x'),
      {NothingImported}, nullptr},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ImportFolders folders;
    writeTextFile(folders.root() / "cd" / "GAME.DAT", c.cueSheet);
    if(c.track.has_value())
      writeTextFile(folders.root() / "cd" / "GAME.BIN", *c.track);
    // Every case gets FOLDER, which only the "FILE \"FOLDER\"" case uses, to name a folder instead
    // of a file.
    fs::create_directories(folders.root() / "cd" / "FOLDER");

    ImportRun import;
    import.ui.files.emplace_back(folders.root() / "cd" / "GAME.DAT");
    import.run("qx1");

    EXPECT_TRUE(import.soundtrackRequests.empty());
    // Cases with exact messages stop here; the rest check kind, title and the cause substring.
    if(c.error == nullptr)
    {
      EXPECT_EQ(import.ui.messages, c.messages);
      continue;
    }
    // Guards the indexing below against a missing message.
    ASSERT_EQ(import.ui.messages.size(), 1U);
    EXPECT_EQ(import.ui.messages[0].kind, launcher::MessageKind::Critical);
    EXPECT_EQ(import.ui.messages[0].title, "Extraction Error");
    EXPECT_NE(import.ui.messages[0].text.find(c.error), std::string::npos) << import.ui.messages[0];
    EXPECT_TRUE(import.soundtrackRequests.empty());
  }
}

// With storefront folders set, the import offers what it finds before any file dialog: the image
// first, then the ZorvATI installation. Answer 0 uses the offer, 1 continues manually, and a
// closed box counts as declining. Declining everything leads to the file dialog.
TEST(GameFilesImport, OffersTheStorefrontInstallation)
{
  struct Case
  {
    const char* name;
    bool withImage;
    // The button index chosen for each question in turn; nullopt answers as if the box were
    // closed.
    std::vector<std::optional<std::size_t>> answers;
    std::vector<std::string> questions;
    // Whether the file dialog opens; with no file queued it then imports nothing.
    bool fileDialog;
    Files imported;
  };
  const Case cases[] = {
    {"image used", true, {0}, {"Image Found"}, false, GameCdImport},
    {"image declined, ZorvATI used", true, {1, 0}, {"Image Found", "ZorvATI Found"}, false, InstalledGameImport},
    {"image box closed, ZorvATI used", true, {std::nullopt, 0}, {"Image Found", "ZorvATI Found"}, false,
      InstalledGameImport},
    {"only ZorvATI, declined", false, {1}, {"ZorvATI Found"}, true, {}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ImportFolders folders;
    const auto steam = folders.root() / "steam";
    // The installation sits under the library that libraryfolders.vdf names, in steamapps/common
    // plus the installdir from the manifest.
    const auto game = folders.root() / "library" / "steamapps" / "common" / "Zorvanek";
    writeTextFile(steam / "steamapps" / "libraryfolders.vdf",
      "\"libraryfolders\" { \"0\" { \"path\" \"" + (folders.root() / "library").string() + "\" } }");
    writeTextFile(folders.root() / "library" / "steamapps" / "appmanifest_871305.acf",
      "\"AppState\" { \"installdir\" \"Zorvanek\" }");
    writeInstalledGame(game);
    // The renamed executable is what lets the import offer the folder as a ZorvATI installation.
    fs::rename(game / "ZORV.EXE", game / "zorvati.exe");
    if(c.withImage)
      writeGameCd(game);

    ImportRun import;
    import.steamInstallFolders = {steam};
    import.ui.answers.assign(c.answers.begin(), c.answers.end());
    import.run("qx1");

    // Questions are compared by window title only; the next test checks their texts.
    std::vector<std::string> asked;
    for(const auto& question : import.ui.questions)
      asked.emplace_back(question.windowTitle);
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(import.ui.fileDialogs.size(), c.fileDialog ? 1U : 0U);
    EXPECT_EQ(listFiles(folders.data("qx1")), c.imported);
    // When the file dialog opened, no file was queued, so there is no message to check.
    if(!c.fileDialog)
    {
      EXPECT_EQ(import.ui.messages, std::vector<ShownMessage>{DataImported});
    }
  }
}

// Empty GAME.DAT and zorvati.exe files are enough for both offers. Answering 1 twice declines both
// and opens the file dialog. The texts name the image by its file path and the installation by its
// folder.
TEST(GameFilesImport, StorefrontQuestionsNameWhatWasFound)
{
  ImportFolders folders;
  const auto steam = folders.root() / "steam";
  const auto game = folders.root() / "library" / "steamapps" / "common" / "Zorvanek";
  writeTextFile(steam / "steamapps" / "libraryfolders.vdf",
    "\"libraryfolders\" { \"0\" { \"path\" \"" + (folders.root() / "library").string() + "\" } }");
  writeTextFile(folders.root() / "library" / "steamapps" / "appmanifest_871305.acf",
    "\"AppState\" { \"installdir\" \"Zorvanek\" }");
  // An empty cue sheet still counts as a found image for the offer, before anything is read.
  writeTextFile(game / "GAME.DAT", "");
  writeTextFile(game / "zorvati.exe", "");

  ImportRun import;
  import.steamInstallFolders = {steam};
  import.ui.answers = {1, 1};
  import.run("qx1");

  // ASSERT guards the indexing of both questions.
  ASSERT_EQ(import.ui.questions.size(), 2U);
  const auto& image = import.ui.questions[0];
  EXPECT_EQ(image.text, "Import from found image?");
  EXPECT_EQ(image.informativeText, "A game data image has been found at " + (game / "GAME.DAT").string() +
                                     ". Do you want to use this image or continue manually?");
  EXPECT_EQ(image.buttons, (std::vector<std::string>{"Use Image", "Continue Manually"}));
  const auto& zorvAti = import.ui.questions[1];
  EXPECT_EQ(zorvAti.text, "Import from found ZorvATI installation?");
  EXPECT_EQ(zorvAti.informativeText, "A ZorvATI installation has been found at " + game.string() +
                                       ". Do you want to use this installation or continue manually?");
  EXPECT_EQ(zorvAti.buttons, (std::vector<std::string>{"Use ZorvATI installation", "Continue Manually"}));
  EXPECT_EQ(import.ui.fileDialogs.size(), 1U);
}
// A source that was read but gave no file, whether an executable without data folders or an
// archive with only empty data folders, yields the nothing-imported warning and no soundtrack
// request.
TEST(GameFilesImport, ASourceWithoutGameDataIsNoSuccess)
{
  // a picked executable with no data folders beside it
  ImportFolders folders;
  writeTextFile(folders.root() / "Zorvanek" / "ZORV.EXE", "exe");
  // Separate runs, so each has its own ui and requests while sharing one set of folders.
  ImportRun games;
  games.ui.files.emplace_back(folders.root() / "Zorvanek" / "ZORV.EXE");
  games.run("qx1");
  EXPECT_EQ(games.ui.messages, std::vector<ShownMessage>{NothingImported});
  EXPECT_TRUE(games.soundtrackRequests.empty());

  // an archive whose data folders hold no file
  const auto zip = folders.root() / "game.zip";
  // The three empty folders make Game the root, so the archive is not rejected; it just holds
  // nothing to write.
  makeZip(zip, {{"Game/DATA/", ""}, {"Game/FMV/", ""}, {"Game/MUSIC/", ""}});
  ImportRun archive;
  archive.ui.files.emplace_back(zip);
  archive.run("custom");
  EXPECT_EQ(archive.ui.messages, std::vector<ShownMessage>{NothingImported});
  EXPECT_TRUE(archive.soundtrackRequests.empty());
}
} // namespace
