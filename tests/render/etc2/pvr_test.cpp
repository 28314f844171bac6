/*
 * Checks the PVR 3 container used for ETC2 texture cache pages: the byte layout of the 52-byte
 * header, the reasons checkEtc2Pvr gives for rejecting a file, and the file writer and readers.
 * Helpers build files as the header's bytes followed by zeroed metadata and block data. failureOf
 * turns each check into a single string so that every case compares one message. The later tests
 * work in a fresh temporary directory: writeFileReplacing must replace the target whole and leave
 * nothing beside it, and the readers must refuse links and named pipes.
 */
#include "render/etc2/etc2.h"
#include "render/etc2/pvr.h"
#include "support/namedpipe.h"
#include "support/tempdir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using render::etc2::PvrHeader;

std::filesystem::path tempDir(const std::string& name)
{
  return testsupport::freshTempDir(name);
}

// Zero-filled metadata and block data follow the header, so the file is exactly as long as the
// check expects; an 8x4 header with metaDataSize 0 and 32 block bytes gives 52 + 0 + 32 = 84
// bytes.
std::vector<std::uint8_t> fileOf(const PvrHeader& header, std::size_t blockBytes)
{
  const auto bytes = header.toBytes();
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  file.resize(file.size() + header.metaDataSize + blockBytes);
  return file;
}

// Returns the exception text, or "accepted" when the check passes; only std::runtime_error is
// caught, so any other exception fails the test.
std::string failureOf(std::span<const std::uint8_t> file)
{
  try
  {
    (void)render::etc2::checkEtc2Pvr(file, "page.pvr");
  }
  catch(const std::runtime_error& e)
  {
    return e.what();
  }
  return "accepted";
}

TEST(Pvr, HeaderLayout)
{
  const auto header = render::etc2::etc2Header(3072, 1024);
  const auto bytes = header.toBytes();
  ASSERT_EQ(bytes.size(), 52u);
  const std::vector<std::uint8_t> start(bytes.begin(), bytes.begin() + 4);
  EXPECT_EQ(start, (std::vector<std::uint8_t>{'P', 'V', 'R', 3}));
  EXPECT_EQ(bytes[8], 23);                     // pixel format
  // Fields are little-endian, so 1024 is stored as bytes 0 and 4 at offsets 24 and 25.
  EXPECT_EQ(bytes[24] | bytes[25] << 8, 1024); // height first
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 3072); // then width
  EXPECT_EQ(bytes[32], 1);                     // depth
  EXPECT_EQ(bytes[36], 1);                     // surfaces
  EXPECT_EQ(bytes[40], 1);                     // faces
  EXPECT_EQ(bytes[44], 1);                     // mip levels
  EXPECT_EQ(bytes[48], 0);                     // metadata size
  EXPECT_EQ(PvrHeader::fromBytes(bytes), header);
  // A 3072x3072 image needs 768 x 768 blocks of 16 bytes, which is 9437184 bytes, plus the 52-byte
  // header.
  EXPECT_EQ(PvrHeader::Size + render::etc2::etc2DataSize(3072, 3072), 9437236u);

  // Distinct bytes in every field, including the 64-bit pixel format, make a swapped or truncated
  // field show up in the round trip.
  auto odd = header;
  odd.flags = 0xA1B2C3D4;
  odd.pixelFormat = 0x0102030405060708;
  odd.metaDataSize = 12;
  EXPECT_EQ(PvrHeader::fromBytes(odd.toBytes()), odd);
}

TEST(Pvr, RejectsBadFiles)
{
  const auto good = render::etc2::etc2Header(8, 4);
  const auto dataSize = render::etc2::etc2DataSize(8, 4);
  EXPECT_EQ(failureOf(fileOf(good, dataSize)), "accepted");
  auto withMeta = good;
  withMeta.metaDataSize = 20;
  // Metadata is skipped, not rejected, so 52 + 20 + 32 bytes pass.
  EXPECT_EQ(failureOf(fileOf(withMeta, dataSize)), "accepted");

  struct Case
  {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string message;
  };
  auto version = good;
  version.version = 0x50565203;
  auto format = good;
  format.pixelFormat = 22;
  auto noWidth = good;
  // A zero width fails with the same message as a size that is not a multiple of 4.
  noWidth.width = 0;
  auto oddHeight = good;
  oddHeight.height = 6;
  auto hugeMeta = good;
  hugeMeta.metaDataSize = 0xFFFFFFFF;
  auto hugeSize = good;
  // 0xFFFFFFFC is a multiple of 4, so the size check passes. The length check must then compute
  // 1073741823 x 1073741823 blocks x 16 + 52 = 18446744039349813316 bytes without overflowing 64
  // bits.
  hugeSize.width = 0xFFFFFFFC;
  hugeSize.height = 0xFFFFFFFC;
  // One byte short of the 84 bytes needed.
  auto shortData = fileOf(good, dataSize);
  shortData.pop_back();
  const std::vector<Case> cases{
    {"empty", {}, "truncated header (0 bytes)"},
    {"short header", std::vector<std::uint8_t>(51), "truncated header (51 bytes)"},
    {"version", fileOf(version, dataSize), "version 1347834371 is not PVR 3"},
    {"format", fileOf(format, dataSize), "pixel format 22 is not ETC2 RGBA"},
    {"no width", fileOf(noWidth, dataSize), "size 0x4 is not a multiple of 4"},
    {"odd height", fileOf(oddHeight, dataSize), "size 8x6 is not a multiple of 4"},
    {"short data", shortData, "truncated: 83 bytes, expected 84"},
    {"huge metadata", fileOf(good, dataSize), ""},
    {"huge size", fileOf(hugeSize, 0), "truncated: 52 bytes, expected 18446744039349813316"},
  };
  for(const auto& c : cases)
  {
    // The huge-metadata case carries no message here and is checked below, because building it
    // with fileOf would mean allocating the full 0xFFFFFFFF bytes of metadata.
    if(c.message.empty())
      continue;
    EXPECT_EQ(failureOf(c.file), "Texture cache page page.pvr: " + c.message) << c.name;
  }
  // the metadata size counts toward the needed bytes without wrapping around
  auto metaFile = fileOf(good, dataSize);
  const auto metaBytes = hugeMeta.toBytes();
  // Only the header bytes are copied over a normal 84-byte file, so the declared metadata size
  // gives 52 + 4294967295 + 32 = 4294967379 needed bytes.
  std::copy(metaBytes.begin(), metaBytes.end(), metaFile.begin());
  EXPECT_EQ(failureOf(metaFile), "Texture cache page page.pvr: truncated: 84 bytes, expected 4294967379");
}

TEST(Pvr, FilesRoundTripAndReplaceWhole)
{
  const auto dir = tempDir("qe-pvr");
  const auto path = dir / "0.pvr";
  std::vector<std::uint8_t> rgba;
  // Each of the 8x4 pixels takes four bytes. Columns 0 to 3 are opaque red and columns 4 to 7
  // opaque black, so each 4x4 block is one flat color.
  for(int i = 0; i < 8 * 4; ++i)
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i % 8 < 4 ? 255 : 0), 0, 0, 255});
  const auto header = render::etc2::etc2Header(8, 4);
  // fileOf with no block bytes gives the header alone; the resize then makes room for the encoded
  // blocks after it.
  auto file = fileOf(header, 0);
  file.resize(PvrHeader::Size + render::etc2::etc2DataSize(8, 4));
  render::etc2::encodeBlockRows(rgba, 8, 4, 0, 1, std::span{file}.subspan(PvrHeader::Size));

  // An existing file at the target shows that the write replaces it whole: afterwards the size
  // must match the new file.
  std::ofstream{path} << "old contents";
  render::etc2::writeFileReplacing(path, file);
  EXPECT_EQ(std::filesystem::file_size(path), file.size());
  // The directory must hold only the page, so nothing written along the way is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir}, {}), 1) << "no temporary file is left";

  const auto image = render::etc2::readEtc2Pvr(path);
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 4);
  EXPECT_EQ(image.rgba.size(), 8u * 4u * 4u);
  // the red left half and the black right half are exact in every row
  for(int y = 0; y < 4; ++y)
  {
    // A row is 8 pixels x 4 bytes = 32 bytes, so offset y*32 is the red byte of column 0 and
    // y*32+16 is the red byte of column 4.
    EXPECT_EQ(image.rgba[static_cast<std::size_t>(y * 32)], 255);
    EXPECT_EQ(image.rgba[static_cast<std::size_t>(y * 32 + 16)], 0);
  }

  EXPECT_THROW((void)render::etc2::readEtc2Pvr(dir / "missing.pvr"), std::runtime_error);
  // a target inside a missing folder fails cleanly
  EXPECT_THROW(render::etc2::writeFileReplacing(dir / "no" / "such.pvr", file), std::runtime_error);
}

// Reads the whole file as raw bytes, following links the way any ordinary open does.
std::string bytesOf(const std::filesystem::path& path)
{
  std::ifstream in{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, {}};
}

// A page is the program's own file: another writer's temporary beside it is left alone, a link in its place is
// replaced (the player's file it points to stays as it was) and never read through, and a named pipe there is told,
// never waited on.
TEST(Pvr, PagesAreNeverWrittenOrReadThroughEntriesOfOthers)
{
  namespace fs = std::filesystem;
  const auto dir = tempDir("qe-pvr");
  const auto page = dir / "0.pvr";
  const auto file = fileOf(render::etc2::etc2Header(4, 4), render::etc2::etc2DataSize(4, 4));
  const std::string pageBytes(file.begin(), file.end());

  // another copy's file under the name a temporary file once had, and a link to the player's file as the page
  std::ofstream{dir / "0.pvr.tmp"} << "another writer's";
  std::ofstream{dir / "players.file"} << "mine";
  // The link target is relative, so it resolves inside dir to the player's file.
  fs::create_symlink("players.file", page);
  render::etc2::writeFileReplacing(page, file);
  EXPECT_EQ(bytesOf(dir / "0.pvr.tmp"), "another writer's");
  EXPECT_EQ(bytesOf(dir / "players.file"), "mine");
  // symlink_status looks at the entry itself, so this shows the link was replaced by a regular
  // file rather than written through.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page)));
  EXPECT_EQ(bytesOf(page), pageBytes);
  // Three entries remain: the other writer's file, the player's file and the page.
  EXPECT_EQ(std::distance(fs::directory_iterator{dir}, {}), 3) << "no temporary file is left";

  // a link to a valid page is not read through; a named pipe is not waited on
  fs::rename(page, dir / "elsewhere.pvr");
  fs::create_symlink("elsewhere.pvr", dir / "link.pvr");
  testsupport::makeNamedPipe(dir / "pipe.pvr");
  // The watchdog is set on the pipe before the reads; its fired() is checked after the loop to
  // catch a load that blocked on the pipe.
  const testsupport::PipeWatchdog watchdog{{dir / "pipe.pvr"}};
  for(const auto* name : {"link.pvr", "pipe.pvr"})
  {
    SCOPED_TRACE(name);
    try
    {
      (void)render::etc2::loadEtc2Pvr(dir / name);
      ADD_FAILURE() << "read";
    }
    catch(const std::runtime_error& e)
    {
      // Each rejection must name the path it was given.
      EXPECT_NE(std::string{e.what()}.find((dir / name).string()), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
  // The same page reached directly still loads, so the failures above come from the link and the
  // pipe, not from the contents.
  EXPECT_EQ(render::etc2::loadEtc2Pvr(dir / "elsewhere.pvr").header.width, 4u);
}
} // namespace
