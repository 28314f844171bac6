/*
 * Checks ReadOnlyArchive against archives that zip, tar and Python's zipfile and tarfile build
 * during the test. The tests cover listing entries with their stored names and types, extracting
 * them, refusing to open files that are no archive, and throwing with the archive's path on
 * corrupt data. extractAll pairs the reader with safeExtractionPath the way an extractor would: it
 * creates parent folders and records refused names. filesBelow lists the regular files that
 * result, so outcomes compare independently of directory order. The last test checks
 * safeExtractionPath alone on names that stay inside a folder or would leave it.
 */
#include "archive/readonlyarchive.h"
#include "fixtures.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"
#include "support/scopedlocale.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace
{
using namespace archivetest;
using archive::EntryType;
using archive::ReadOnlyArchive;
namespace fs = std::filesystem;

// Bytes that survive no text conversion: zeros, high bytes, more than one
// extraction buffer long.
std::string binaryContent()
{
  // Each byte is (i * 7919) % 251, so values stay below 251 and include zero: i = 0 gives 0, i = 1
  // gives 138.
  std::string content(20000, '\0');
  for(std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 7919) % 251);
  return content;
}

// A game folder with a subfolder, a binary file and a text file.
fs::path makeGameFolder(const fs::path& root)
{
  const auto source = root / "source";
  writeTextFile(source / "Game" / "DATA" / "LEVEL1.PHD", binaryContent());
  writeTextFile(source / "Game" / "readme.txt", "read me\n");
  return source;
}

// Extracts every entry below target through safeExtractionPath; returns the
// names of the entries that were refused.
std::vector<std::string> extractAll(const fs::path& file, const fs::path& target)
{
  ReadOnlyArchive reader{file};
  EXPECT_FALSE(reader.failed());
  std::vector<std::string> refused;
  while(reader.next())
  {
    // nullopt means the name would land outside target or names no place inside it; such entries
    // are recorded instead of extracted.
    const auto destination = archive::safeExtractionPath(target, reader.getPathname());
    if(!destination.has_value())
    {
      refused.push_back(reader.getPathname().string());
      continue;
    }
    // Parent folders are made first, since extractTo writes nothing into a folder that does not
    // exist.
    fs::create_directories(destination->parent_path());
    reader.extractTo(*destination);
  }
  return refused;
}

std::vector<std::string> filesBelow(const fs::path& folder)
{
  std::vector<std::string> files;
  // Only regular files are kept, as relative paths with "/" separators, sorted so the result does
  // not depend on directory order.
  for(const auto& item : fs::recursive_directory_iterator{folder})
    if(item.is_regular_file())
      files.push_back(fs::relative(item.path(), folder).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}
} // namespace

TEST(ReadOnlyArchive, ReadsEveryFormatEntryByEntry)
{
  struct Case
  {
    const char* file;
    const char* command;
  };
  // Each case names the file and the command: recursive quiet zip, then tar with gzip, xz and
  // bzip2 compression.
  const Case cases[] = {
    {"game.zip", "zip -qr"},
    {"game.tar.gz", "tar czf"},
    {"game.tar.xz", "tar cJf"},
    {"game.tar.bz2", "tar cjf"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    TemporaryFolder folder;
    const auto source = makeGameFolder(folder.path());
    const auto file = folder.path() / c.file;
    // Archiving from inside source makes every stored name start with "Game".
    run("cd " + shellQuoted(source) + " && " + c.command + " " + shellQuoted(file) + " Game");

    auto entries = listEntries(file);
    // Tools store entries in different orders, so names are sorted before comparing; folder
    // entries end in "/".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    const std::vector<Entry> expected{
      {"Game/", EntryType::Directory},
      {"Game/DATA/", EntryType::Directory},
      {"Game/DATA/LEVEL1.PHD", EntryType::File},
      {"Game/readme.txt", EntryType::File},
    };
    EXPECT_EQ(entries, expected);

    const auto target = folder.path() / "target";
    EXPECT_TRUE(extractAll(file, target).empty());
    // filesBelow lists files only, so these two paths show that the whole tree came out, folders
    // included.
    EXPECT_EQ(filesBelow(target), (std::vector<std::string>{"Game/DATA/LEVEL1.PHD", "Game/readme.txt"}));
    EXPECT_EQ(readTextFile(target / "Game" / "DATA" / "LEVEL1.PHD"), binaryContent());
    EXPECT_EQ(readTextFile(target / "Game" / "readme.txt"), "read me\n");
  }
}

TEST(ReadOnlyArchive, ArchiveWithoutEntriesEndsAtOnce)
{
  TemporaryFolder folder;
  // An empty file list read from /dev/null gives a tar without members; the Python script gives a
  // ZIP without entries.
  run("tar cf " + shellQuoted(folder.path() / "empty.tar") + " -T /dev/null");
  runPython(folder.path(), "import zipfile\nzipfile.ZipFile('empty.zip', 'w').close()\n");
  for(const char* name : {"empty.tar", "empty.zip"})
  {
    SCOPED_TRACE(name);
    ReadOnlyArchive reader{folder.path() / name};
    ASSERT_FALSE(reader.failed());
    EXPECT_FALSE(reader.next());
    // A second next after the end stays false instead of restarting.
    EXPECT_FALSE(reader.next());
  }
}

TEST(ReadOnlyArchive, FileThatIsNoArchiveFailsToOpen)
{
  TemporaryFolder folder;
  writeTextFile(folder.path() / "notes.txt", "These are just some notes.\nNothing to unpack here.\n");
  writeTextFile(folder.path() / "noise.bin", binaryContent());
  // a named pipe under the archive's name is told, never waited on
  testsupport::makeNamedPipe(folder.path() / "pipe.zip");
  const testsupport::PipeWatchdog watchdog{{folder.path() / "pipe.zip"}};
  // Plain text, binary noise, a missing path and the named pipe must each fail the same way.
  for(const char* name : {"notes.txt", "noise.bin", "missing.zip", "pipe.zip"})
  {
    SCOPED_TRACE(name);
    testsupport::LogCapture log;
    {
      const ReadOnlyArchive reader{folder.path() / name};
      EXPECT_TRUE(reader.failed());
      EXPECT_EQ(reader.errorString(), std::optional<std::string>{"Failed to open archive"});
    }
    // Failing to open is reported only through failed() and errorString(), with nothing logged at
    // error level.
    EXPECT_TRUE(log.messages(boost::log::trivial::error).empty());
  }
  EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
}

// A service or a test runs in the C locale, whose character set is ASCII: names stored as Unicode still come as their
// UTF-8 bytes, and names stored as plain bytes as those bytes.
TEST(ReadOnlyArchive, NamesComeAsTheirBytesInTheCLocale)
{
  const testsupport::ScopedLocale cLocale{"C"};
  TemporaryFolder folder;
  // The bytes that the script's Unicode name must come back as, unchanged, in the C locale.
  const std::string levelName = "DATA/LEV\xc3\x89L.PHD";
  struct Case
  {
    const char* what;
    const char* file;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
    {"ZIP name flagged as UTF-8", "flagged.zip", {{levelName, EntryType::File}}},
    {"pax name", "pax.tar", {{levelName, EntryType::File}}},
    {"ZIP name of Latin-1 bytes without a flag", "latin1.zip",
      {{"DATA/", EntryType::Directory}, {"DATA/caf\xe9.txt", EntryType::File}}},
  };
  runPython(folder.path(), R"(import io, tarfile, zipfile
name = 'DATA/LEV\u00c9L.PHD'
with zipfile.ZipFile('flagged.zip', 'w') as z:
    z.writestr(name, 'level')
with tarfile.open('pax.tar', 'w', format=tarfile.PAX_FORMAT) as t:
    info = tarfile.TarInfo(name)
    info.size = 5
    t.addfile(info, io.BytesIO(b'level'))
)");
  writeTextFile(folder.path() / "latin1" / "DATA" / "caf\xe9.txt", "level");
  // Zipped under LC_ALL=C, for the case that expects the raw name bytes stored without a UTF-8
  // flag.
  run("cd " + shellQuoted(folder.path() / "latin1") + " && LC_ALL=C zip -qr ../latin1.zip DATA");

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto file = folder.path() / c.file;
    EXPECT_EQ(listEntries(file), c.entries);
    const auto target = folder.path() / (std::string{c.file} + "-out");
    EXPECT_TRUE(extractAll(file, target).empty());
    // The last expected entry is the only file in each case, so it is the only file extracted.
    EXPECT_EQ(filesBelow(target), std::vector<std::string>{c.entries.back().name});
    EXPECT_EQ(readTextFile(target / c.entries.back().name), "level");
  }
}

TEST(ReadOnlyArchive, HostileNamesAndLinksNeverWriteOutsideTheTarget)
{
  TemporaryFolder folder;
  const auto outside = folder.path() / "outside";
  fs::create_directories(outside);
  // The ZIP holds names that climb out with "..", an absolute name, a backslash name and a link
  // entry; the tar holds a link named "data" followed by a file stored below it.
  runPython(folder.path(), R"(import tarfile, zipfile, io
def link(name, target):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = 0o120777 << 16
    return info, target
with zipfile.ZipFile('hostile.zip', 'w') as z:
    z.writestr('../evil.txt', 'up')
    z.writestr('data/../../evil2.txt', 'up and up')
    z.writestr('/tmp/absolute-evil.txt', 'absolute')
    z.writestr('..\\windows-evil.txt', 'backslash')
    z.writestr(*link('data/link', '../../outside'))
    z.writestr('data/ok.txt', 'fine')
with tarfile.open('hostile.tar', 'w') as t:
    info = tarfile.TarInfo('data')
    info.type = tarfile.SYMTYPE
    info.linkname = '../outside'
    t.addfile(info)
    payload = b'through the link'
    info = tarfile.TarInfo('data/payload.txt')
    info.size = len(payload)
    t.addfile(info, io.BytesIO(payload))
)");

  // Names are listed as stored, before any check; the link shows as EntryType::Other.
  const std::vector<Entry> expectedZip{
    {"../evil.txt", EntryType::File},
    {"data/../../evil2.txt", EntryType::File},
    {"/tmp/absolute-evil.txt", EntryType::File},
    {"../windows-evil.txt", EntryType::File}, // libarchive reads "\\" in ZIP names as "/"
    {"data/link", EntryType::Other},
    {"data/ok.txt", EntryType::File},
  };
  EXPECT_EQ(listEntries(folder.path() / "hostile.zip"), expectedZip);

  const auto target = folder.path() / "target";
  // Exactly the four escaping names are refused; the link entry passes the name check but leaves
  // no file.
  EXPECT_EQ(extractAll(folder.path() / "hostile.zip", target),
    (std::vector<std::string>{"../evil.txt", "data/../../evil2.txt", "/tmp/absolute-evil.txt", "../windows-evil.txt"}));
  EXPECT_EQ(filesBelow(target), std::vector<std::string>{"data/ok.txt"});
  EXPECT_FALSE(fs::exists("/tmp/absolute-evil.txt"));

  // A link entry is never created, so a later entry "through" it lands in a
  // real folder inside the target.
  const auto tarTarget = folder.path() / "tar-target";
  EXPECT_TRUE(extractAll(folder.path() / "hostile.tar", tarTarget).empty());
  // data must be a real folder made by create_directories, so payload.txt stays inside tarTarget.
  EXPECT_FALSE(fs::is_symlink(tarTarget / "data"));
  EXPECT_EQ(filesBelow(tarTarget), std::vector<std::string>{"data/payload.txt"});
  EXPECT_TRUE(fs::is_empty(outside));
  // Nothing appears beside the targets either, under the plain names or under the literal
  // backslash name.
  for(const char* escaped : {"evil.txt", "evil2.txt", "windows-evil.txt", "..\\windows-evil.txt"})
    EXPECT_FALSE(fs::exists(folder.path() / escaped)) << escaped;
}

TEST(ReadOnlyArchive, ExtractToReplacesWholeFilesAndSkipsWhatItCannotWrite)
{
  TemporaryFolder folder;
  runPython(folder.path(), R"(import zipfile
with zipfile.ZipFile('data.zip', 'w') as z:
    z.writestr('DATA/', '')
    z.writestr('DATA/a.txt', 'new')
)");
  const auto file = folder.path() / "data.zip";
  const auto target = folder.path() / "target";
  fs::create_directories(target);
  // Longer than the entry's content, so a write that kept the old tail would fail the comparison.
  writeTextFile(target / "a.txt", "an older and much longer content");

  struct Case
  {
    const char* description;
    fs::path destination;
    bool written;
  };
  const Case cases[] = {
    {"existing file is replaced whole", target / "a.txt", true},
    {"missing folder writes nothing", target / "missing" / "a.txt", false},
    {"folder target writes nothing", target, false},
  };
  // Each case opens a fresh reader and walks both entries again.
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    ReadOnlyArchive reader{file};
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.getFileType(), EntryType::Directory);
    EXPECT_EQ(reader.getPathname(), fs::path{"DATA/"});
    // Extracting a folder entry creates neither a file nor a folder at the destination.
    reader.extractTo(target / "DATA");
    EXPECT_FALSE(fs::exists(target / "DATA")) << "a folder entry writes no file";

    ASSERT_TRUE(reader.next());
    // A missing parent folder, or a destination that is a folder, makes extractTo write nothing,
    // without throwing.
    EXPECT_NO_THROW(reader.extractTo(c.destination));
    EXPECT_EQ(fs::is_regular_file(c.destination), c.written);
    if(c.written)
    {
      EXPECT_EQ(readTextFile(c.destination), "new");
    }
    EXPECT_FALSE(reader.next());
  }
  // After all cases only the replaced file remains: no DATA folder, no missing folder and no stray
  // file.
  EXPECT_EQ(filesBelow(target), std::vector<std::string>{"a.txt"});
}

TEST(ReadOnlyArchive, CorruptArchivesThrowNamingTheArchive)
{
  TemporaryFolder folder;
  const auto source = makeGameFolder(folder.path());
  // 300000 random bytes barely compress, so the gzip file is over 150000 bytes and the cut below
  // falls inside its data.
  run("head -c 300000 /dev/urandom > " + shellQuoted(source / "Game" / "noise.bin"));
  run("cd " + shellQuoted(source) + " && tar czf ../truncated.tar.gz Game");
  fs::resize_file(folder.path() / "truncated.tar.gz", 150000);
  // A stored (uncompressed) entry whose data no longer matches its checksum.
  runPython(folder.path(), R"(import zipfile
with zipfile.ZipFile('badcrc.zip', 'w', zipfile.ZIP_STORED) as z:
    z.writestr('DATA/LEVEL1.PHD', 'level data ' * 100)
raw = bytearray(open('badcrc.zip', 'rb').read())
at = raw.index(b'level data')
raw[at] = ord('L')
open('badcrc.zip', 'wb').write(raw)
)");

  // truncated.tar.gz ends mid-stream; in badcrc.zip one byte of the stored entry changed from 'l'
  // to 'L', so its checksum no longer matches.
  for(const char* name : {"truncated.tar.gz", "badcrc.zip"})
  {
    SCOPED_TRACE(name);
    const auto file = folder.path() / name;
    const auto target = folder.path() / (std::string{name} + "-out");
    fs::create_directories(target);
    try
    {
      ReadOnlyArchive reader{file};
      ASSERT_FALSE(reader.failed());
      // Each entry goes flat under target by its file name, so the checks below know where a
      // leftover would be.
      while(reader.next())
        reader.extractTo(target / reader.getPathname().filename());
      // Reached only when every entry was read without an exception.
      FAIL() << "corrupt archive read without error";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_NE(std::string{e.what()}.find(file.string()), std::string::npos) << e.what();
    }
    // No file with the .partial extension may remain after the failure.
    for(const auto& item : fs::directory_iterator{target})
      EXPECT_NE(item.path().extension(), ".partial") << item.path();
    EXPECT_FALSE(fs::exists(target / "noise.bin")) << "a corrupt entry leaves no file";
    EXPECT_FALSE(fs::exists(target / "LEVEL1.PHD")) << "a corrupt entry leaves no file";
  }
}

// Accepted names are joined below the folder with "." parts and doubled separators dropped, a
// backslash read as a separator and ".." allowed inside a name part. Refused: any ".." part, a
// leading "/", "\" or drive letter, a colon in a part, and names that resolve to the folder
// itself, such as empty, "." or "DATA/..".
TEST(SafeExtractionPath, KeepsEntriesInsideTheFolder)
{
  const fs::path folder{"/data/qx1"};
  struct Case
  {
    const char* entry;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
    {"DATA/LEVEL1.PHD", folder / "DATA" / "LEVEL1.PHD"},
    {"DATA/", folder / "DATA"},
    {"./DATA//a.txt", folder / "DATA" / "a.txt"},
    {"DATA\\LEVEL1.PHD", folder / "DATA" / "LEVEL1.PHD"},
    {"a..b/c..", folder / "a..b" / "c.."},
    {"../evil", std::nullopt},
    {"DATA/../../evil", std::nullopt},
    {"DATA/..", std::nullopt},
    {"..\\evil", std::nullopt},
    {"/etc/passwd", std::nullopt},
    {"\\evil", std::nullopt},
    {"C:/evil", std::nullopt},
    {"DATA/c:evil", std::nullopt},
    {"", std::nullopt},
    {".", std::nullopt},
    {"./", std::nullopt},
  };
  for(const auto& c : cases)
    EXPECT_EQ(archive::safeExtractionPath(folder, c.entry), c.expected) << '"' << c.entry << '"';
}
