/*
 * Checks parseCueSheet against cue sheets written into a temporary folder. Well-formed sheets must
 * yield the expected CueTrack list with no error logged. Unknown, malformed or overlong lines and
 * unreadable files must yield an empty list and exactly the expected error messages. Lines that
 * contradict each other must throw a runtime_error whose text names the sheet and the line.
 */
#include "cdimage.h"
#include "dosbox-cdrom/cueparser.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace image
{
// Names the fields of a track in failure messages.
void PrintTo(const CueTrack& t, std::ostream* out)
{
  *out << "{" << t.number << " audio=" << t.audio << " mode2=" << t.mode2 << " size=" << t.sectorSize
       << " start=" << t.start << " pregapStart=" << t.pregapStart << " file=" << t.filepath << " type=" << t.filetype
       << " pregap=" << t.pregap << "}";
}
} // namespace image

namespace
{
using namespace cdimagetest;
using image::CueTrack;
using image::parseCueSheet;
namespace fs = std::filesystem;
using boost::log::trivial::error;

struct SheetCase
{
  const char* description;
  std::string text;
  std::vector<CueTrack> expected;
};
} // namespace

TEST(CueSheet, ReadsTracksFilesIndexesAndPregaps)
{
  TemporaryFolder folder;
  const auto dir = folder.path();
  // Both lines are exactly MaxCueLineLength characters long and must still be accepted; the
  // overlong case in the next test adds four more.
  const std::string longBlank(image::MaxCueLineLength, ' ');
  const std::string longRem = "REM " + std::string(image::MaxCueLineLength - 4, 'x');
  // Times are minutes:seconds:frames at 75 frames per second: in the second case INDEX 00 00:99:99
  // is 99 * 75 + 99 = 7524, and track 2's start holds its later INDEX 02 00:10:00 (750) rather
  // than INDEX 01 at 01:02:03.
  const SheetCase cases[] = {
    {"one data track", "FILE \"GAME.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
      {{1, false, false, 2352, 0, 0, dir / "GAME.BIN", "BINARY", 0}}},
    {"lower case, modes, indexes, pregap, CRLF",
      "REM a comment\r\nTITLE \"Zorvanek\"\r\n\r\nFILE \"GAME.BIN\" BINARY\r\n  TRACK 01 MODE2/2336\r\n"
      "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n  track 2 audio\r\n    PREGAP 00:02:00\r\n"
      "    index 01 01:02:03\r\n    INDEX 02 00:10:00\r\n  TRACK 3 AUDIO\r\n    FLAGS DCP\r\n"
      "    INDEX 00 00:99:99\r\n    INDEX 01 01:00:00",
      {{1, false, true, 2336, 150, 0, dir / "GAME.BIN", "BINARY", 0},
        {2, true, false, 2352, 750, 0, dir / "GAME.BIN", "BINARY", 150},
        {3, true, false, 2352, 4500, 7524, dir / "GAME.BIN", "BINARY", 0}}},
    {"bare file names, a track keeps the file of its TRACK line",
      "FILE my image.bin BINARY\nTRACK 01 MODE1/2048\nFILE \"track 2.wav\" WAVE\nINDEX 01 00:00:00\n"
      "TRACK 02 AUDIO\nINDEX 01 00:00:00\n",
      {{1, false, false, 2048, 0, 0, dir / "my image.bin", "BINARY", 0},
        {2, true, false, 2352, 0, 0, dir / "track 2.wav", "WAVE", 0}}},
    {"an absolute file name replaces the sheet's folder",
      "FILE \"/images/GAME.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
      {{1, false, false, 2352, 0, 0, "/images/GAME.BIN", "BINARY", 0}}},
    {"blank and comment lines of the longest length are ignored",
      "FILE \"GAME.BIN\" BINARY\n" + longBlank + "\n" + longRem + "\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
      {{1, false, false, 2352, 0, 0, dir / "GAME.BIN", "BINARY", 0}}},
    {"a FILE without TRACK gives no tracks", "FILE \"GAME.BIN\" BINARY\n", {}},
    {"an empty sheet gives no tracks", "", {}},
  };
  // Every case rewrites the same GAME.CUE, and the expected paths are the sheet's folder joined
  // with the names the sheet gives, unless a name is absolute.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    const auto cue = dir / "GAME.CUE";
    writeTextFile(cue, c.text);
    testsupport::LogCapture log;
    EXPECT_EQ(parseCueSheet(cue), c.expected);
    EXPECT_TRUE(log.messages(error).empty());
  }
}

// A single unhandled line empties the whole result even though the lines before it describe a
// complete track; the logged line number counts from 1.
TEST(CueSheet, UnknownLinesGiveNoTracks)
{
  TemporaryFolder folder;
  const std::string header = "FILE \"GAME.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
  struct Case
  {
    const char* description;
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
    {"unknown command", header + "FOO BAR\n", "Unhandled line FOO BAR (line 4 of "},
    {"time code of two parts", header + "INDEX 01 1:2\n", "Unhandled line INDEX 01 1:2 (line 4 of "},
    {"pregap without time code", header + "PREGAP soon\n", "Unhandled line PREGAP soon (line 4 of "},
    {"keyword without text", header + "TITLE\n", "Unhandled line TITLE (line 4 of "},
    {"line too long", header + "REM " + std::string(image::MaxCueLineLength, 'x') + "\n",
      "Unhandled line longer than 1024 characters (line 4 of "},
    {"binary file without line breaks", std::string(1 << 20, '\x7f'),
      "Unhandled line longer than 1024 characters (line 1 of "},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    const auto cue = folder.path() / "GAME.CUE";
    writeTextFile(cue, c.text);
    testsupport::LogCapture log;
    EXPECT_TRUE(parseCueSheet(cue).empty());
    const auto errors = log.messages(error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message names the sheet's path.
    EXPECT_EQ(errors[0].rfind(c.logged, 0), 0u) << errors[0];
  }

  // One capture covers both reads, so exactly these two messages must appear, in this order.
  testsupport::LogCapture log;
  EXPECT_TRUE(parseCueSheet(folder.path() / "missing.cue").empty());
  // a named pipe is told, never waited on
  testsupport::makeNamedPipe(folder.path() / "pipe.cue");
  // The watchdog is set up on the pipe before parsing and asked afterwards whether it fired, so
  // parseCueSheet must refuse the pipe by its file type.
  const testsupport::PipeWatchdog watchdog{{folder.path() / "pipe.cue"}};
  EXPECT_TRUE(parseCueSheet(folder.path() / "pipe.cue").empty());
  EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
  EXPECT_EQ(log.messages(error),
    (std::vector<std::string>{
      "Cannot read \"" + (folder.path() / "missing.cue").string() + "\": No such file or directory",
      "Cannot read \"" + (folder.path() / "pipe.cue").string() + "\": it is a named pipe, not a regular file"}));
}

TEST(CueSheet, LinesThatDoNotFitTogetherThrowNamingTheSheet)
{
  TemporaryFolder folder;
  struct Case
  {
    const char* description;
    std::string text;
    std::string message;
  };
  // 4294967296 is 2^32, one past the largest 32-bit value; the time code 999999:00:00 is 999999 *
  // 60 * 75 = 4,499,995,500 frames, also past it.
  const Case cases[] = {
    {"INDEX before TRACK", "FILE \"A.BIN\" BINARY\nINDEX 01 00:00:00\n", ", line 2: INDEX before the first TRACK"},
    {"PREGAP before TRACK", "PREGAP 00:02:00\n", ", line 1: PREGAP before the first TRACK"},
    {"TRACK without FILE", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", ", line 2: track 1 has no FILE line before it"},
    {"track number beyond 32 bits", "FILE A.BIN BINARY\nTRACK 4294967296 AUDIO\n",
      ", line 2: number 4294967296 does not fit in 32 bits"},
    {"sector size beyond 32 bits", "FILE A.BIN BINARY\nTRACK 1 MODE1/99999999999\n",
      ", line 2: number 99999999999 does not fit in 32 bits"},
    {"time code beyond 32 bits", "FILE A.BIN BINARY\nTRACK 1 AUDIO\nINDEX 1 999999:00:00\n",
      ", line 3: time code 999999:00:00 does not fit in 32 bits"},
    {"frame number beyond 32 bits", "FILE A.BIN BINARY\nTRACK 1 AUDIO\nINDEX 01 00:00:4294967296\n",
      ", line 3: number 4294967296 does not fit in 32 bits"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    const auto cue = folder.path() / "GAME.CUE";
    writeTextFile(cue, c.text);
    // The message is the sheet's quoted path followed by the case's line number and reason.
    const auto expected = "cue sheet \"" + cue.string() + "\"" + c.message;
    try
    {
      (void)parseCueSheet(cue);
      // Reached only when parseCueSheet returns normally, which no case here may do.
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(e.what(), expected);
    }
  }
}
