/*
 * Checks getFiles and readFile on data tracks. IsoBuilder lays out ISO 9660 structures byte by
 * byte in a zeroed buffer, writeDataTrack wraps the buffer in a cue sheet of the chosen sector
 * layout, and DiscImage opens that sheet for the functions under test. The tests cover an image
 * made by xorriso in all three layouts, directory records spread across sectors, damaged file
 * systems that must throw naming the sheet, and reads past the image's end.
 */
#include "cdimage.h"
#include "dosbox-cdrom/discfs.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <span>
#include <stdexcept>
#include <string_view>

namespace
{
using namespace cdimagetest;
using image::DiscImage;
using image::fileMap;
using image::IsoFileEntry;
namespace fs = std::filesystem;

// Bits of a directory record's flags byte at offset 25: a directory, and an associated file that
// the walk leaves out.
constexpr std::uint8_t Directory = 0x02;
constexpr std::uint8_t Associated = 0x04;
// Every ".." record written by selfAndParent points here, so directories made by it name the root
// as their parent.
constexpr std::uint32_t RootSector = 20;

// A hand-made ISO 9660 image: a primary volume descriptor in sector 16 and
// directory records placed where a case needs them.
class IsoBuilder
{
public:
  explicit IsoBuilder(std::size_t sectors) : m_bytes(sectors * BlockSize, 0)
  {
  }

  // Writes the primary volume descriptor into sector 16: type 1, the identifier at byte 1, and the
  // root directory record at byte 156; a wrong id lets a case make the image unrecognisable.
  IsoBuilder& volume(std::uint32_t rootSector, std::uint32_t rootLength, std::string_view id = "CD001")
  {
    auto* pvd = at(16, 0);
    pvd[0] = 1;
    std::copy(id.begin(), id.end(), pvd + 1);
    writeRecord(pvd + 156, std::string_view{"\0", 1}, rootSector, rootLength, Directory);
    return *this;
  }

  // A directory's "." and ".." records; returns the offset after them.
  std::size_t selfAndParent(std::uint32_t sector, std::uint32_t self, std::uint32_t length)
  {
    // The "." record has identifier byte 0 and points at the directory itself; ".." has byte 1 and
    // always names the root, one block long. Each is 34 bytes, so the next record begins at 68.
    auto offset = record(sector, 0, std::string_view{"\0", 1}, self, length, Directory);
    return record(sector, offset, std::string_view{"\1", 1}, RootSector, BlockSize, Directory);
  }

  // One record at offset of sector; returns the offset after it.
  std::size_t record(std::uint32_t sector, std::size_t offset, std::string_view identifier, std::uint32_t extent,
    std::uint32_t length, std::uint8_t flags = 0)
  {
    return offset + writeRecord(at(sector, offset), identifier, extent, length, flags);
  }

  // File records of long names from offset up to exactly end.
  std::size_t fillTo(std::uint32_t sector, std::size_t offset, std::size_t end, int& counter)
  {
    // An even record length leaves an odd identifier and no padding byte, so end - offset must be
    // even for the loop to stop exactly at end; filling 0 to 2028 writes seven 254-byte records
    // and one of 250.
    while(offset < end)
    {
      const auto length = std::min<std::size_t>(254, end - offset);
      std::string name = "FILLER" + std::to_string(counter++);
      // The 33 bytes of fixed fields and the two characters of ";1" are subtracted, so the
      // identifier fills the record to length.
      name.resize(length - 33 - 2, 'X');
      offset = record(sector, offset, name + ";1", 40, 1);
    }
    return offset;
  }

  void data(std::uint32_t sector, const std::string& text)
  {
    std::copy(text.begin(), text.end(), at(sector, 0));
  }

  std::uint8_t* at(std::uint32_t sector, std::size_t offset)
  {
    return m_bytes.data() + sector * BlockSize + offset;
  }

  [[nodiscard]] const Bytes& bytes() const
  {
    return m_bytes;
  }

private:
  // Writes a directory record: its size at byte 0, the extent at 2-5 little-endian and 6-9
  // big-endian, the data length likewise at 10-17, flags at 25, identifier length at 32 and the
  // identifier from 33.
  static std::size_t writeRecord(
    std::uint8_t* r, std::string_view identifier, std::uint32_t extent, std::uint32_t length, std::uint8_t flags)
  {
    // An even-length identifier gets one padding byte: "DATA" makes 33 + 4 + 1 = 38 bytes, while
    // "." as a single byte 0 makes 34.
    const auto size = 33 + identifier.size() + (identifier.size() % 2 == 0 ? 1 : 0);
    r[0] = static_cast<std::uint8_t>(size);
    for(int i = 0; i < 4; ++i)
    {
      r[2 + i] = static_cast<std::uint8_t>(extent >> (8 * i));
      r[9 - i] = static_cast<std::uint8_t>(extent >> (8 * i));
      r[10 + i] = static_cast<std::uint8_t>(length >> (8 * i));
      r[17 - i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    r[25] = flags;
    r[32] = static_cast<std::uint8_t>(identifier.size());
    std::copy(identifier.begin(), identifier.end(), r + 33);
    return size;
  }

  Bytes m_bytes;
};

std::string quoted(const fs::path& path)
{
  return "\"" + path.string() + "\"";
}

// Opens the bytes as a cooked track and returns getFiles' error text with the sheet's quoted path
// replaced by <cue>, so cases need not know the temporary folder; a call that does not throw
// returns text no case expects.
std::string getFilesError(const Bytes& iso)
{
  TemporaryFolder folder;
  DiscImage image{writeDataTrack(folder.path(), iso, Layout::Cooked)};
  try
  {
    (void)image::getFiles(image);
  }
  catch(const std::runtime_error& e)
  {
    std::string text = e.what();
    const auto cue = quoted(folder.path() / "GAME.DAT");
    if(const auto at = text.find(cue); at != std::string::npos)
      text.replace(at, cue.size(), "<cue>");
    return text;
  }
  return "no exception";
}
} // namespace

TEST(DiscFs, ListsAndReadsTheFilesOfAnImageMadeByXorriso)
{
  TemporaryFolder folder;
  const auto source = folder.path() / "source";
  // Byte values repeat every 249 bytes, which does not divide 2048, so a block taken from the
  // wrong sector would not match.
  std::string big(5000, '\0');
  for(std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i % 249);
  writeTextFile(source / "DATA" / "LEVEL1.PHD", big);
  writeTextFile(source / "DATA" / "MAIN.SFX", "sounds");
  writeTextFile(source / "DATA" / "EMPTY.DAT", "");
  writeTextFile(source / "FMV" / "INTRO.RPL", "video");
  writeTextFile(source / "FMV" / "DEEP" / "END.RPL", "the end");
  writeTextFile(source / "SETUP.EXE", "setup");
  const auto iso = folder.path() / "game.iso";
  ASSERT_EQ(
    std::system(("xorriso -as mkisofs -quiet -o '" + iso.string() + "' '" + source.string() + "' 2>/dev/null").c_str()),
    0);

  // The loop walks this list and the returned map side by side, so the list must follow the map's
  // iteration order.
  const std::vector<std::pair<fs::path, std::string>> expected{
    {fs::path{"DATA"} / "EMPTY.DAT", ""},
    {fs::path{"DATA"} / "LEVEL1.PHD", big},
    {fs::path{"DATA"} / "MAIN.SFX", "sounds"},
    {fs::path{"FMV"} / "DEEP" / "END.RPL", "the end"},
    {fs::path{"FMV"} / "INTRO.RPL", "video"},
    {"SETUP.EXE", "setup"},
  };
  for(const auto layout : {Layout::Cooked, Layout::Mode1Raw, Layout::Mode2Form1})
  {
    SCOPED_TRACE(trackMode(layout));
    TemporaryFolder imageFolder;
    DiscImage image{writeDataTrack(imageFolder.path(), readBytes(iso), layout)};
    const auto files = image::getFiles(image);
    ASSERT_EQ(files.size(), expected.size());
    auto it = files.begin();
    for(const auto& [path, content] : expected)
    {
      EXPECT_EQ(it->first, path);
      EXPECT_EQ(it->second.size, content.size());
      const auto bytes = image::readFile(image, it->second);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content) << path;
      // streamed: the same bytes, at most one sector's worth at a time
      std::string streamed;
      std::size_t pieces = 0;
      image::readFile(image, it->second,
        [&](std::span<const std::uint8_t> piece)
        {
          EXPECT_LE(piece.size(), BlockSize);
          streamed.append(piece.begin(), piece.end());
          ++pieces;
        });
      EXPECT_EQ(streamed, content) << path;
      // Pieces are whole sectors rounded up: 5000 bytes arrive in 3, "sounds" in 1 and the empty
      // file in none.
      EXPECT_EQ(pieces, (content.size() + BlockSize - 1) / BlockSize) << path;
      ++it;
    }
  }
}

TEST(DiscFs, WalksDirectoryRecordsAcrossSectors)
{
  IsoBuilder iso{40};
  iso.volume(RootSector, BlockSize);
  // Root: names as stored, the records that are skipped.
  auto offset = iso.selfAndParent(RootSector, RootSector, BlockSize);
  offset = iso.record(RootSector, offset, "DATA", 21, 3 * BlockSize, Directory);
  offset = iso.record(RootSector, offset, "A", 30, BlockSize, Directory);
  // The associated file, the one-character directory A and anything inside it are absent from the
  // expected map.
  offset = iso.record(RootSector, offset, "ASSOC.DAT;1", 35, 10, Associated);
  offset = iso.record(RootSector, offset, "README.;1", 35, 5);
  offset = iso.record(RootSector, offset, "NOVERSION", 36, 6);
  // Thirteen bytes with two trailing zero bytes; the expected name is lower.txt with version and
  // zeros dropped, while README.;1 keeps its dot.
  offset = iso.record(RootSector, offset, std::string_view{"lower.txt;1\0\0", 13}, 37, 7);
  // DATA: a first sector ending in zero padding, a second whose last record
  // ends 20 bytes before its end (followed by bytes that are no record),
  // and a third.
  offset = iso.selfAndParent(21, 21, 3 * BlockSize);
  // The rest of sector 21 stays zero, yet the expected map still holds LEVEL2.PHD from sector 23,
  // so a zero record length must move the walk on to the next sector.
  iso.record(21, offset, "LEVEL1.PHD;1", 38, 100);
  int filler = 0;
  offset = iso.fillTo(22, 0, 2028, filler);
  // From byte 2028 to the sector's end: 20 bytes, fewer than the 33 a record header needs, which
  // the expected result requires the walk to pass over without an error.
  std::fill(iso.at(22, offset), iso.at(23, 0), std::uint8_t{0xFF});
  iso.record(23, 0, "LEVEL2.PHD;1", 39, 200);
  // A: one-character name, skipped with its content.
  iso.record(30, iso.selfAndParent(30, 30, BlockSize), "HIDDEN.TXT;1", 35, 5);

  TemporaryFolder folder;
  DiscImage image{writeDataTrack(folder.path(), iso.bytes(), Layout::Cooked)};
  const auto files = image::getFiles(image);
  fileMap expected{
    {"README.", {35, 5}},
    {"NOVERSION", {36, 6}},
    {"lower.txt", {37, 7}},
    {fs::path{"DATA"} / "LEVEL1.PHD", {38, 100}},
    {fs::path{"DATA"} / "LEVEL2.PHD", {39, 200}},
  };
  for(auto i = 0; i < filler; ++i)
  {
    std::string name = "FILLER" + std::to_string(i);
    // Names lose the identifier's 33 record bytes and the two of ";1": 254 - 35 = 219 characters
    // for full records, and for the last of eight, 2028 - 254 * 7 - 35 = 215.
    name.resize(i < filler - 1 ? 254 - 35 : 2028 - 254 * (filler - 1) - 35, 'X');
    expected.emplace(fs::path{"DATA"} / name, IsoFileEntry{40, 1});
  }
  EXPECT_EQ(files, expected);
}

TEST(DiscFs, DamagedFileSystemsThrowNamingTheImage)
{
  struct Case
  {
    const char* description;
    std::function<void(IsoBuilder&)> build;
    std::string message;
  };
  // Writes the volume and the root's "." and ".." records and returns 68, the byte where each
  // case's own record lands, as the messages show.
  const auto root = [](IsoBuilder& iso)
  {
    iso.volume(RootSector, BlockSize);
    return iso.selfAndParent(RootSector, RootSector, BlockSize);
  };
  const auto damaged = std::string{"damaged ISO 9660 file system in <cue>: "};
  const Case cases[] = {
    {"no volume descriptor", [](IsoBuilder& iso) { iso.volume(RootSector, BlockSize, "CD002"); },
      "not an ISO 9660 image: <cue>"},
    {"a directory that leads back to its parent",
      [&](IsoBuilder& iso) { iso.record(RootSector, root(iso), "LOOP", RootSector, BlockSize, Directory); },
      damaged + "directory \"LOOP\" leads back to sector 20, which was read before"},
    {"a directory inside a file's sectors",
      [&](IsoBuilder& iso)
      {
        // DIR starts one sector before the root and is two blocks long, so its second sector is
        // the root's sector 20.
        iso.record(RootSector, root(iso), "DIR", RootSector - 1, 2 * BlockSize, Directory);
        iso.selfAndParent(RootSector - 1, RootSector - 1, 2 * BlockSize);
      },
      damaged + "directory \"DIR\" leads back to sector 20, which was read before"},
    {"the name ..", [&](IsoBuilder& iso) { iso.record(RootSector, root(iso), "..", 30, 1); },
      damaged + "the record at byte 68 of sector 20 has the invalid name \"..\""},
    {"a name leaving its folder", [&](IsoBuilder& iso) { iso.record(RootSector, root(iso), "../EVIL.TXT;1", 30, 1); },
      damaged + "the record at byte 68 of sector 20 has the invalid name \"../EVIL.TXT\""},
    {"a name with a backslash", [&](IsoBuilder& iso) { iso.record(RootSector, root(iso), "A\\B;1", 30, 1); },
      damaged + "the record at byte 68 of sector 20 has the invalid name \"A\\B\""},
    {"a name with a drive", [&](IsoBuilder& iso) { iso.record(RootSector, root(iso), "C:EVIL;1", 30, 1); },
      damaged + "the record at byte 68 of sector 20 has the invalid name \"C:EVIL\""},
    {"a name of only a version", [&](IsoBuilder& iso) { iso.record(RootSector, root(iso), ";1", 30, 1); },
      damaged + "the record at byte 68 of sector 20 has the invalid name \"\""},
    {"two versions of one file",
      [&](IsoBuilder& iso)
      {
        const auto offset = iso.record(RootSector, root(iso), "FILE.TXT;1", 30, 1);
        iso.record(RootSector, offset, "FILE.TXT;2", 31, 1);
      },
      damaged + "two records give the file \"FILE.TXT\""},
    {"a record running past its sector",
      [&](IsoBuilder& iso)
      {
        int filler = 0;
        // 2000 - 68 = 1932 is even, as fillTo needs. The record then claims 48 bytes, ending
        // exactly at 2048, but an identifier of 60 bytes would end at 2000 + 33 + 60 = 2093.
        const auto offset = iso.fillTo(RootSector, root(iso), 2000, filler);
        auto* r = iso.at(RootSector, offset);
        r[0] = 48;
        r[32] = 60;
      },
      damaged + "the record at byte 2000 of sector 20 runs past the end of the sector"},
    {"directories nested too deep",
      [&](IsoBuilder& iso)
      {
        iso.record(RootSector, root(iso), "D0", RootSector + 1, BlockSize, Directory);
        // A chain with D0 in sector 21, D1 in 22 and so on, one level past MaxDirectoryDepth;
        // these sectors hold no "." or ".." records.
        for(std::uint32_t level = 1; level <= image::MaxDirectoryDepth + 1; ++level)
          iso.record(RootSector + level, 0, "D" + std::to_string(level), RootSector + level + 1, BlockSize, Directory);
      },
      damaged + "directory \"D0/D1/D2/D3/D4/D5/D6/D7/D8/D9/D10/D11/D12/D13/D14/D15/D16/D17/D18/D19/D20/D21/D22/D23/D24/"
                "D25/D26/D27/D28/D29/D30/D31/D32/D33/D34/D35/D36/D37/D38/D39/D40/D41/D42/D43/D44/D45/D46/D47/D48/"
                "D49/D50/D51/D52/D53/D54/D55/D56/D57/D58/D59/D60/D61/D62/D63/D64\" is nested deeper than 64 levels"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    IsoBuilder iso{100};
    c.build(iso);
    EXPECT_EQ(getFilesError(iso.bytes()), c.message);
  }
}

TEST(DiscFs, UnreadableSectorsGiveNothingOrFailTheRead)
{
  TemporaryFolder folder;
  {
    SCOPED_TRACE("an image too short for a volume descriptor");
    // Ten sectors of zeros end before sector 16, so getFiles gives an empty map after logging
    // instead of throwing.
    DiscImage image{writeDataTrack(folder.path(), Bytes(10 * BlockSize, 0), Layout::Mode1Raw)};
    testsupport::LogCapture log;
    EXPECT_TRUE(image::getFiles(image).empty());
    EXPECT_TRUE(log.contains("no track found for sector 16"));
  }
  {
    SCOPED_TRACE("a directory beyond the image's end ends its walk");
    IsoBuilder iso{30};
    iso.volume(RootSector, BlockSize);
    auto offset = iso.selfAndParent(RootSector, RootSector, BlockSize);
    // Extent 500 lies far past the 30-sector image; the records after it in the root must still be
    // listed.
    offset = iso.record(RootSector, offset, "GONE", 500, BlockSize, Directory);
    // Three blocks from sector 28, but only sectors 28 and 29 exist, so reading its 6144 bytes
    // fails.
    offset = iso.record(RootSector, offset, "TAIL.BIN;1", 28, 3 * BlockSize);
    iso.record(RootSector, offset, "ZERO.BIN;1", 29, 0);
    iso.data(28, "tail");
    DiscImage image{writeDataTrack(folder.path(), iso.bytes(), Layout::Mode1Raw)};
    const auto files = image::getFiles(image);
    EXPECT_EQ(files, (fileMap{{"TAIL.BIN", {28, 3 * BlockSize}}, {"ZERO.BIN", {29, 0}}}));

    // A zero-length file reads as empty and streams nothing.
    EXPECT_TRUE(image::readFile(image, files.at("ZERO.BIN")).empty());
    std::size_t streamed = 0;
    const auto count = [&](std::span<const std::uint8_t> piece) { streamed += piece.size(); };
    image::readFile(image, files.at("ZERO.BIN"), count);
    EXPECT_EQ(streamed, 0u);
    const auto message = "could not read file at sector 28 (6144 bytes) of " + quoted(folder.path() / "GAME.DAT");
    for(const bool streaming : {false, true})
    {
      try
      {
        if(streaming)
          image::readFile(image, files.at("TAIL.BIN"), count);
        else
          (void)image::readFile(image, files.at("TAIL.BIN"));
        ADD_FAILURE() << "no exception";
      }
      catch(const std::runtime_error& e)
      {
        EXPECT_EQ(std::string{e.what()}, message);
      }
    }
    // the two sectors in the image were handed over before the failure
    EXPECT_EQ(streamed, 2 * BlockSize);
  }
}
