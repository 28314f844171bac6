/*
 * Checks how DiscImage turns a cue sheet into physical tracks and reads them. writeLayout puts
 * files of given sizes beside the sheet, DiscImage builds its tracks when constructed, and the
 * tests compare each track's start sector, sector count, file offset, sector size, XA flag and
 * file. They also check which tracks share an open file, which sheets and files are refused, and
 * reading user data from cooked, raw mode 1 and XA mode 2 sectors, including reads that fail part
 * way.
 */
#include "cdimage.h"
#include "dosbox-cdrom/formatutils.h"
#include "dosbox-cdrom/physicaltrackbuilder.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
using namespace cdimagetest;
using image::DiscImage;
namespace fs = std::filesystem;
using boost::log::trivial::error;
using boost::log::trivial::warning;

// Expected values of one track, compared field by field with image.tracks().
struct ExpectedTrack
{
  std::uint64_t startSector;
  std::uint64_t totalSectors;
  std::uint64_t fileOffset;
  std::uint64_t sectorSize;
  bool mode2xa;
  const char* file;
};

// Files of the given sizes (sparse where large), then the cue sheet.
fs::path writeLayout(
  const fs::path& folder, const std::vector<std::pair<const char*, std::uint64_t>>& files, const std::string& cue)
{
  for(const auto& [name, size] : files)
  {
    // An empty write creates or truncates the file, then resize_file extends it with zero bytes to
    // the requested size.
    writeBytes(folder / name, {});
    fs::resize_file(folder / name, size);
  }
  writeTextFile(folder / "GAME.CUE", cue);
  return folder / "GAME.CUE";
}

// User data whose every byte tells its sector and position.
Bytes userData(std::uint64_t sector, std::size_t size)
{
  Bytes data(size);
  // Byte i is sector * 31 + i * 7 modulo 256, so sector 2 starts 62, 69; it does not depend on
  // size, so a shorter run is a prefix of a longer one.
  for(std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<std::uint8_t>(sector * 31 + i * 7);
  return data;
}

// Constructing DiscImage reads the sheet and opens its files, so a refused sheet throws here; the
// message is returned, or an empty string after recording a failure.
std::string expectRuntimeError(const fs::path& cue)
{
  try
  {
    DiscImage image{cue};
  }
  catch(const std::runtime_error& e)
  {
    return e.what();
  }
  ADD_FAILURE() << "no exception";
  return {};
}
} // namespace

TEST(PhysicalTracks, PlaceTracksByIndexesPregapsAndFiles)
{
  struct Case
  {
    const char* description;
    std::vector<std::pair<const char*, std::uint64_t>> files;
    std::string cue;
    std::vector<ExpectedTrack> expected;
  };
  // Times are frames at 75 per second. The first file of 10 * 2352 + 1 bytes rounds up to 11
  // sectors. The second case starts at 15, its 10-frame pregap plus INDEX 01 at frame 5, with data
  // 5 - 1 = 4 sectors into the file. In the third, INDEX 00 at 10:00:00 is 45000 and INDEX 01 at
  // 10:02:00 is 45150. In the fourth, B's track starts at 11 + 150 = 161. In the fifth, track 3
  // starts at 11 + 2 + 10 = 23, its data 10 sectors into B.
  const Case cases[] = {
    {"a data track covers its file rounded up", {{"A.BIN", 10 * 2352 + 1}},
      "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", {{0, 11, 0, 2352, false, "A.BIN"}}},
    {"the first track's pregap shifts it, its INDEX 00 skips file bytes", {{"A.BIN", 100 * 2336}},
      "FILE A.BIN BINARY\nTRACK 01 MODE2/2336\nPREGAP 00:00:10\nINDEX 00 00:00:01\nINDEX 01 00:00:05\n",
      {{15, 100, 4 * 2336, 2336, true, "A.BIN"}}},
    {"two tracks in one file, frames between INDEX 00 and 01 belong to none", {{"A.BIN", 46000ull * 2352}},
      "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 10:00:00\n"
      "INDEX 01 10:02:00\n",
      {{0, 45000, 0, 2352, false, "A.BIN"}, {45150, 46000, 45150ull * 2352, 2352, false, "A.BIN"}}},
    {"a track in a second file starts after the first file's end and its pregap",
      {{"A.BIN", 11 * 2352}, {"B.BIN", 20 * 2352}},
      "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE B.BIN BINARY\nTRACK 02 AUDIO\n"
      "PREGAP 00:02:00\nINDEX 01 00:00:00\n",
      {{0, 11, 0, 2352, false, "A.BIN"}, {161, 20, 0, 2352, false, "B.BIN"}}},
    {"tracks after a second file count from the earlier files' ends", {{"A.BIN", 11 * 2352}, {"B.BIN", 30 * 2352}},
      "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nFILE B.BIN BINARY\nTRACK 02 AUDIO\n"
      "INDEX 01 00:00:00\nTRACK 03 AUDIO\nPREGAP 00:00:02\nINDEX 01 00:00:10\n",
      {{0, 11, 0, 2352, false, "A.BIN"}, {11, 10, 0, 2352, false, "B.BIN"}, {23, 30, 10 * 2352, 2352, false, "B.BIN"}}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    TemporaryFolder folder;
    const DiscImage image{writeLayout(folder.path(), c.files, c.cue)};
    ASSERT_EQ(image.tracks().size(), c.expected.size());
    for(std::size_t i = 0; i < c.expected.size(); ++i)
    {
      SCOPED_TRACE(i + 1);
      const auto& t = image.tracks()[i];
      const auto& e = c.expected[i];
      EXPECT_EQ(t.startSector, e.startSector);
      EXPECT_EQ(t.totalSectors, e.totalSectors);
      EXPECT_EQ(t.fileOffset, e.fileOffset);
      EXPECT_EQ(t.sectorSize, e.sectorSize);
      EXPECT_EQ(t.mode2xa, e.mode2xa);
      EXPECT_EQ(t.file->path(), folder.path() / e.file);
    }
  }
}

TEST(PhysicalTracks, FilesAreSharedOnlyByConsecutiveTracks)
{
  TemporaryFolder folder;
  const DiscImage image{writeLayout(folder.path(), {{"A.BIN", 10 * 2352}, {"B.BIN", 10 * 2352}},
    "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n"
    "FILE B.BIN BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:00\nFILE A.BIN BINARY\nTRACK 04 AUDIO\nINDEX 01 00:00:00\n")};
  // Tracks 1 and 2 share one file object; track 4 names A.BIN again after B.BIN and gets an object
  // of its own with the same path.
  const auto& tracks = image.tracks();
  ASSERT_EQ(tracks.size(), 4u);
  EXPECT_EQ(tracks[0].file, tracks[1].file);
  EXPECT_NE(tracks[1].file, tracks[2].file);
  EXPECT_NE(tracks[0].file, tracks[3].file) << "a file named again is opened again";
  EXPECT_EQ(tracks[3].file->path(), tracks[0].file->path());
}

// Each refused sheet logs exactly its reason as an error, while the exception carries only the
// generic message with the sheet's path.
TEST(PhysicalTracks, RejectedSheetsThrowNamingTheSheet)
{
  struct Case
  {
    const char* description;
    std::string cue;
    std::string message; // after the sheet's quoted path
    std::string logged;
  };
  // INDEX 00 at 00:05:00 is frame 375, after INDEX 01 at frame 150; in the last case track 2
  // starts at frame 2, before track 1's frame 5.
  const Case cases[] = {
    {"tracks numbered 1 and 3",
      "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:00:05\n", "",
      "invalid track number 3, expected 2"},
    {"a first track numbered 2", "FILE A.BIN BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\n", "",
      "invalid track number 2, expected 1"},
    {"INDEX 00 after INDEX 01", "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:05:00\nINDEX 01 00:02:00\n", "",
      "invalid pregap start of track 1"},
    {"sector size 0", "FILE A.BIN BINARY\nTRACK 01 MODE1/0\nINDEX 01 00:00:00\n", "",
      "invalid sector size 0 of track 1"},
    {"a track before the one before it",
      "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:05\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n", "",
      "overlapping tracks: track 2 starts before track 1"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    TemporaryFolder folder;
    const auto cue = writeLayout(folder.path(), {{"A.BIN", 10 * 2352}}, c.cue);
    testsupport::LogCapture log;
    EXPECT_EQ(expectRuntimeError(cue), "could not add track from cue sheet \"" + cue.string() + "\"");
    EXPECT_EQ(log.messages(error), std::vector<std::string>{c.logged});
  }

  TemporaryFolder folder;
  const auto missing = writeLayout(folder.path(), {}, "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  // A missing file gives no reason after the path, while a folder and a named pipe both add ": not
  // a regular file".
  EXPECT_EQ(expectRuntimeError(missing), "failed to open binary file \"" + (folder.path() / "A.BIN").string() + "\"");

  std::filesystem::create_directories(folder.path() / "FOLDER.BIN");
  const auto folderFile =
    writeLayout(folder.path(), {}, "FILE FOLDER.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  EXPECT_EQ(expectRuntimeError(folderFile),
    "failed to open binary file \"" + (folder.path() / "FOLDER.BIN").string() + "\": not a regular file");

  // a named pipe is told, never waited on
  testsupport::makeNamedPipe(folder.path() / "PIPE.BIN");
  // The watchdog is set up before the image is opened and asked afterwards whether it fired, so
  // opening must refuse the pipe by its type.
  const testsupport::PipeWatchdog watchdog{{folder.path() / "PIPE.BIN"}};
  const auto pipeFile =
    writeLayout(folder.path(), {}, "FILE PIPE.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  EXPECT_EQ(expectRuntimeError(pipeFile),
    "failed to open binary file \"" + (folder.path() / "PIPE.BIN").string() + "\": not a regular file");
  EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";

  // A TRACK line whose FILE line only comes after it is refused when the image is built, with the
  // sheet named.
  const auto noFile = writeLayout(folder.path(), {{"A.BIN", 2352}}, "TRACK 01 MODE1/2352\nFILE A.BIN BINARY\n");
  EXPECT_EQ(expectRuntimeError(noFile), "track 1 of cue sheet \"" + noFile.string() + "\" has no FILE line before it");
}

TEST(PhysicalTracks, ReadSectorTakesTheUserDataOfEachLayout)
{
  struct Case
  {
    const char* description;
    const char* mode;
    int rawMode; // 0: cooked sectors
    std::uint8_t submode;
    std::uint8_t submodeCopy;
    std::size_t dataSize; // 0: the sector is refused
  };
  // In these cases submodes with bit 0x20 give 2324 data bytes and the others 2048, while bits
  // 0x80 and 0x01 do not change the size; copies 0x08 and 0x28 differ, so that sector is refused
  // and logged in decimal as 8 and 40.
  const Case cases[] = {
    {"cooked", "MODE1/2048", 0, 0, 0, 2048},
    {"cooked mode 2: no sub-header to look at", "MODE2/2048", 0, 0, 0, 2048},
    {"raw mode 1", "MODE1/2352", 1, 0, 0, 2048},
    {"raw mode 1 as audio", "AUDIO", 1, 0, 0, 2048},
    {"XA form 1", "MODE2/2352", 2, 0x08, 0x08, 2048},
    {"XA form 2", "MODE2/2352", 2, 0x28, 0x28, 2324},
    {"XA form 1, last sector of a file", "MODE2/2352", 2, 0x89, 0x89, 2048},
    {"XA form 2, end of record", "MODE2/2352", 2, 0x29, 0x29, 2324},
    {"XA sub-header copies differ", "MODE2/2352", 2, 0x08, 0x28, 0},
  };
  constexpr std::uint64_t Sectors = 20;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    TemporaryFolder folder;
    Bytes file;
    for(std::uint64_t s = 0; s < Sectors; ++s)
    {
      // Raw mode 2 sectors carry 2324 bytes of user data; a form 1 read compares only their first
      // 2048, which userData makes the same bytes.
      const auto data = userData(s, c.rawMode == 0 ? 2048 : 2324);
      const auto sector = c.rawMode == 0
                            ? data
                            : rawSector(data.data(), c.rawMode == 1 ? 2048 : 2324, c.rawMode, c.submode, c.submodeCopy);
      file.insert(file.end(), sector.begin(), sector.end());
    }
    writeBytes(folder.path() / "A.BIN", file);
    writeTextFile(
      folder.path() / "A.CUE", std::string{"FILE A.BIN BINARY\nTRACK 01 "} + c.mode + "\nINDEX 01 00:00:00\n");
    DiscImage image{folder.path() / "A.CUE"};
    testsupport::LogCapture log;
    // The first sector, sector 16 and the last.
    for(const std::uint64_t s : {std::uint64_t{0}, std::uint64_t{16}, Sectors - 1})
      EXPECT_EQ(image.readSector(s), c.dataSize == 0 ? Bytes{} : userData(s, c.dataSize)) << "sector " << s;
    if(c.dataSize == 0)
    {
      EXPECT_EQ(log.messages(error).at(0), "invalid XA sub-header in sector 0: submode 8, copy 40");
    }

    log.clear();
    // Sector 20 is one past the 20 sectors the track holds.
    EXPECT_TRUE(image.readSector(Sectors).empty());
    EXPECT_EQ(log.messages(error), std::vector<std::string>{"no track found for sector 20"});
  }
}

TEST(PhysicalTracks, ReadFailuresAreLoggedAndGiveNothing)
{
  TemporaryFolder folder;
  // Ten whole sectors and a stump: the last sector's head reads, its data does not.
  Bytes file;
  // Ten raw sectors of 2352 bytes end at 23520; the 100-byte stump counts as an eleventh sector,
  // whose 16-byte header reads but whose data at 23536 has only 84 bytes left.
  for(std::uint64_t s = 0; s < 10; ++s)
  {
    const auto data = userData(s, 2048);
    const auto sector = rawSector(data.data(), data.size(), 1);
    file.insert(file.end(), sector.begin(), sector.end());
  }
  file.resize(file.size() + 100, 0);
  writeBytes(folder.path() / "A.BIN", file);
  writeTextFile(folder.path() / "A.CUE", "FILE A.BIN BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  DiscImage image{folder.path() / "A.CUE"};
  ASSERT_EQ(image.tracks().at(0).totalSectors, 11u);

  testsupport::LogCapture log;
  EXPECT_TRUE(image.readSector(10).empty());
  const auto errors = log.messages(error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("read operation failed (partial read): 84 of 2048 bytes at offset 23536 of ", 0), 0u)
    << errors[0];
  EXPECT_EQ(errors[1], "failed to read sector data of sector 10");

  // The file stays usable after a failed read.
  EXPECT_EQ(image.readSector(9), userData(9, 2048));

  struct ReadCase
  {
    std::uint64_t first;
    std::uint64_t count;
    Bytes expected;
  };
  // Starting at sector 2, 5000 bytes take 2048 + 2048 + 904.
  Bytes threeSectors = userData(2, 2048);
  const auto second = userData(3, 2048);
  const auto third = userData(4, 904);
  threeSectors.insert(threeSectors.end(), second.begin(), second.end());
  threeSectors.insert(threeSectors.end(), third.begin(), third.end());
  // Sector 8 with 5000 bytes needs sectors 8, 9 and 10, and the unreadable sector 10 makes the
  // whole read empty rather than partial.
  const ReadCase reads[] = {
    {2, 5000, threeSectors}, {9, 1, Bytes{userData(9, 1)}}, {3, 0, {}}, {8, 5000, {}}, // sector 10 cannot be read
  };
  for(const auto& r : reads)
    EXPECT_EQ(image.read(r.first, r.count), r.expected) << r.first << " " << r.count;
  // The failed range read is also logged with the sector it stopped at.
  EXPECT_TRUE(log.contains("failed to read sector 10"));
}
