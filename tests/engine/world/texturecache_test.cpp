/*
 * Checks the texture cache helpers of engine::world. It covers how a cache folder path is derived
 * from the user-data root, the flow name, an optional texture pack and the level file, and when
 * prepareTextureCache keeps, invalidates or empties an existing folder. It also covers which names
 * and folders are refused, and how the sizes file and the marker are written and read. Last, it
 * covers how ETC2 pages are compressed in parallel parts, read back and decoded in strips. Every
 * test works in its own folder from freshDir, and modification times are set by hand so the
 * validity rules compare known times.
 */
#include "engine/world/texturecache.h"
#include "loader/qxx/qxx.h"
#include "render/etc2/pvr.h"
#include "support/logcapture.h"
#include "texturetesting.h"
#include "util/md5.h"
#include "zemgl/gl/cimgwrapper.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace engine::world;
using engine::world::testing::freshDir;

// The temporary ofstream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the time is set; a later flush would move the time again.
void writeFile(const fs::path& path, const std::string& text, fs::file_time_type time)
{
  std::ofstream{path} << text;
  fs::last_write_time(path, time);
}

std::string readFile(const fs::path& path)
{
  std::ifstream in{path};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TextureCache, Directories)
{
  const auto root = freshDir("qe-cache-dirs");
  const auto packDir = root / "pack";
  fs::create_directories(packDir);
  // The pack folder is empty and its messages are ignored; the expectations below use only its
  // folder path.
  const loader::qxx::Glidos pack{packDir, [](const std::string&) {
                                 }};
  const auto packText = packDir.string();

  // Without a pack, the flow's folder gets a "base" level and only the level's file name ends the
  // path, so "/data/LEVEL1.PHD" maps to "/user/texturecache/qx1/base/LEVEL1.PHD".
  EXPECT_EQ(getTextureCacheDir("/user", "qx1", nullptr, "/data/LEVEL1.PHD"),
    fs::path{"/user/texturecache/qx1/base/LEVEL1.PHD"});
  // With a pack, "base" is replaced by the MD5 of the pack folder's path text, and a relative
  // level path still adds only "LEVEL1.PHD".
  EXPECT_EQ(getTextureCacheDir("/user", "demo", &pack, "data/LEVEL1.PHD"),
    fs::path{"/user/texturecache/demo"} / util::md5(packText.data(), packText.size()) / "LEVEL1.PHD");
  // The pack key is that digest as 32 characters.
  EXPECT_EQ(getTexturePackKey(&pack).size(), 32u);
  // Page n of a cache folder is "<folder>/<n>.pvr", so page 12 of "/c" is "/c/12.pvr".
  EXPECT_EQ(getCachePagePath("/c", 12), fs::path{"/c/12.pvr"});
}

TEST(TextureCache, ValidityDecisions)
{
  const auto root = freshDir("qe-cache-validity");
  const auto level = root / "LEVEL.PHD";
  // An hour in the past, so the offsets of up to 40 minutes below stay in the past and lie far
  // apart compared with file-system timestamp resolution.
  const auto levelTime = fs::file_time_type::clock::now() - std::chrono::hours{1};
  writeFile(level, "level", levelTime);

  const auto packDir = root / "pack";
  fs::create_directories(packDir / "0123456789ABCDEF0123456789ABCDEF");
  const auto packImage = packDir / "0123456789ABCDEF0123456789ABCDEF" / "(0--8)(0--8).png";
  // The pack's only image is 30 minutes newer than the level, so a sizes file 10 minutes newer
  // falls before it and one 40 minutes newer falls after it.
  writeFile(packImage, "png", levelTime + std::chrono::minutes{30});
  const loader::qxx::Glidos pack{packDir, [](const std::string&) {
                                 }};

  // The state of the marker in a case's folder: absent, an empty file, a file with contents, or a
  // folder under the marker's name.
  enum class Marker
  {
    None,
    Empty,
    Filled,
    Folder
  };
  struct Case
  {
    const char* name;
    Marker marker;
    std::optional<std::chrono::minutes> sizesAge; // relative to the level file
    bool withPack;
    bool valid;
    bool removed;
  };
  // Read together, the rows say a folder is valid only with an empty marker file and a sizes file
  // strictly newer than the level and, with a pack, than the pack's images. A stale or missing
  // sizes file leaves the files in place but invalid. A missing, non-empty or folder marker gets
  // the folder emptied.
  const std::vector<Case> cases{
    {"no directory", Marker::None, std::nullopt, false, false, true},
    {"complete and newer", Marker::Empty, std::chrono::minutes{10}, false, true, false},
    {"sizes missing", Marker::Empty, std::nullopt, false, false, false},
    {"sizes as old as the level", Marker::Empty, std::chrono::minutes{0}, false, false, false},
    {"sizes older than the pack", Marker::Empty, std::chrono::minutes{10}, true, false, false},
    {"sizes newer than the pack", Marker::Empty, std::chrono::minutes{40}, true, true, false},
    {"no marker", Marker::None, std::chrono::minutes{10}, false, false, true},
    {"marker with contents", Marker::Filled, std::chrono::minutes{10}, false, false, true},
    {"marker is a folder", Marker::Folder, std::chrono::minutes{10}, false, false, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, named after the case, of the flow/base shape that the removal
    // guard accepts.
    const auto dir = root / "texturecache" / "flow" / "base" / c.name;
    // Only cases with a marker or a sizes file get a folder and a page; "no directory" leaves the
    // folder absent.
    if(c.marker != Marker::None || c.sizesAge.has_value())
    {
      fs::create_directories(dir);
      writeFile(dir / "0.pvr", "page", levelTime);
    }
    if(c.marker == Marker::Empty)
      writeFile(dir / TextureCacheMarkerFileName, "", levelTime);
    else if(c.marker == Marker::Filled)
      writeFile(dir / TextureCacheMarkerFileName, "x", levelTime);
    else if(c.marker == Marker::Folder)
      fs::create_directories(dir / TextureCacheMarkerFileName);
    if(c.sizesAge.has_value())
      writeFile(dir / TextureSizesFileName, "sizes: !<map> []\n", levelTime + *c.sizesAge);

    // Captures the log of this case only, so the removal message is checked per case.
    testsupport::LogCapture log;
    EXPECT_EQ(prepareTextureCache(dir, level, c.withPack ? &pack : nullptr), c.valid);
    // The folder exists afterwards in every case, created when it was missing.
    EXPECT_TRUE(fs::is_directory(dir));
    // A removed folder must have lost its page.
    EXPECT_EQ(fs::exists(dir / "0.pvr"), !c.removed && fs::exists(dir / "0.pvr"));
    EXPECT_EQ(log.contains("Removing invalid/outdated cache directory "), c.removed);
    // only a valid cache keeps its marker through the build
    EXPECT_EQ(fs::exists(dir / TextureCacheMarkerFileName), c.valid);
    // Removal empties the folder but keeps the folder itself.
    if(c.removed)
    {
      EXPECT_TRUE(fs::is_empty(dir));
    }
  }

  testsupport::LogCapture log;
  (void)prepareTextureCache(root / "texturecache" / "flow" / "base" / "fresh", level, nullptr);
  // A folder that does not exist yet is removed with nothing to delete, and the count says so.
  EXPECT_TRUE(log.contains("Deleted 0 files and directories"));
  // Without a level file there is no time to compare against, and the error comes out as
  // filesystem_error instead of a false result.
  EXPECT_THROW(
    (void)prepareTextureCache(root / "texturecache" / "flow" / "base" / "x", root / "MISSING.PHD", nullptr),
    fs::filesystem_error);
}

TEST(TextureCache, NamesThatWouldLeaveTheCacheAreRejected)
{
  // Flow names that are empty, dot names, or hold either kind of separator throw invalid_argument
  // instead of giving a path.
  for(const std::string flow : {"", ".", "..", "a/b", "a\\b"})
  {
    SCOPED_TRACE(flow);
    EXPECT_THROW((void)getTextureCacheDir("/user", flow, nullptr, "/data/LEVEL1.PHD"), std::invalid_argument);
  }
  // Level paths whose file name is empty, a dot name, or holds a backslash are refused the same
  // way.
  for(const fs::path level : {"", "/data/", "/data/.", "/data/..", "/data/A\\B.PHD"})
  {
    SCOPED_TRACE(level);
    EXPECT_THROW((void)getTextureCacheDir("/user", "qx1", nullptr, level), std::invalid_argument);
  }

  // a folder not shaped like a cache folder is never removed, whatever it holds
  const auto root = freshDir("qe-cache-guard");
  const auto level = root / "LEVEL.PHD";
  writeFile(level, "level", fs::file_time_type::clock::now() - std::chrono::hours{1});
  const auto cacheRoot = root / "user" / "texturecache";
  // The user folder, the cache root, a flow folder, its base folder, and a path that resolves back
  // to the base folder through "..": none has the shape of a level's cache folder, so both prepare
  // and reset must throw and leave keep.txt in place.
  for(const auto& dir : {root / "user", cacheRoot, cacheRoot / "flow", cacheRoot / "flow" / "base",
        cacheRoot / "flow" / "base" / "LEVEL.PHD" / ".."})
  {
    SCOPED_TRACE(dir);
    fs::create_directories(dir);
    writeFile(dir / "keep.txt", "user data", fs::file_time_type::clock::now());
    EXPECT_THROW((void)prepareTextureCache(dir, level, nullptr), std::invalid_argument);
    EXPECT_THROW(resetTextureCache(dir), std::invalid_argument);
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
  }
  // A folder from getTextureCacheDir passes the guard; being new, it is reported invalid, reset
  // leaves it a directory, and the user data further up survives.
  const auto cacheDir = getTextureCacheDir(root / "user", "flow", nullptr, level);
  EXPECT_FALSE(prepareTextureCache(cacheDir, level, nullptr));
  resetTextureCache(cacheDir);
  EXPECT_TRUE(fs::is_directory(cacheDir));
  EXPECT_TRUE(fs::exists(root / "user" / "keep.txt"));
}

TEST(TextureCache, SizesFileAndMarker)
{
  const auto dir = freshDir("qe-cache-sizes");
  // Two image paths with their sizes, so the round trip covers more than one entry.
  const TextureSizes sizes{{"pack/A/(0--8)(0--8).png", {16, 32}}, {"pack/B/(8--16)(0--8).png", {8, 8}}};
  saveTextureSizes(dir, sizes);
  const auto text = readFile(dir / TextureSizesFileName);
  // Only the top key and the path tag are checked, not the full layout.
  EXPECT_NE(text.find("sizes:"), std::string::npos) << text;
  EXPECT_NE(text.find("!<path>"), std::string::npos) << text;
  EXPECT_EQ(loadTextureSizes(dir), sizes);

  // An empty map round trips as well.
  saveTextureSizes(dir, {});
  EXPECT_EQ(loadTextureSizes(dir), TextureSizes{});

  // An unterminated list, a file without the sizes key, and an entry whose value is not a size:
  // each must throw TextureCacheError naming the sizes file, and loading without a throw counts as
  // a failure.
  for(const std::string broken : {"sizes: [", "other: 1\n", "sizes: !<map>\n  - key: !<path> a\n    value: 3\n"})
  {
    // The temporary stream truncates the file and closes at the end of the statement, before
    // loading reads it.
    std::ofstream{dir / TextureSizesFileName} << broken;
    try
    {
      (void)loadTextureSizes(dir);
      ADD_FAILURE() << "accepted " << broken;
    }
    catch(const TextureCacheError& e)
    {
      EXPECT_NE(std::string{e.what()}.find(TextureSizesFileName), std::string::npos) << e.what();
    }
  }

  // writeTextureCacheMarker truncates a marker with stale contents to zero bytes, the only marker
  // state the validity check accepts.
  std::ofstream{dir / TextureCacheMarkerFileName} << "stale";
  writeTextureCacheMarker(dir);
  EXPECT_EQ(fs::file_size(dir / TextureCacheMarkerFileName), 0u);
}

TEST(TextureCache, PagesRoundTripThroughParallelParts)
{
  const auto dir = freshDir("qe-cache-pages");
  // 8 x 520 texels: 260 blocks, so two parts, the second of 4 blocks; each block row its own grey
  gl::CImgWrapper image{8, 520};
  // Worked values: y = 4 is block row 1, giving 255 / 129 = 1; y = 516 is block row 129, giving
  // 255.
  for(int y = 0; y < 520; ++y)
  {
    for(int x = 0; x < 8; ++x)
      image.pixel(x, y) = engine::world::testing::rgba(static_cast<uint8_t>(y / 4 * 255 / 129), 0, 0, 255);
  }
  const auto path = dir / "0.pvr";
  testsupport::LogCapture log;
  // The log of compressEtc2 reports how many parts the page was split into.
  compressEtc2(image, path);
  EXPECT_TRUE(log.contains("parts: 2"));
  // An 8 x 520 page is 2 x 130 = 260 blocks of 16 bytes, 4160 bytes after the header, so the parts
  // are joined with nothing between them.
  EXPECT_EQ(fs::file_size(path), render::etc2::PvrHeader::Size + 2u * 130u * 16u);

  const auto decoded = render::etc2::readEtc2Pvr(path);
  ASSERT_EQ(decoded.height, 520);
  // The first texel of each block row sits at byte y * 8 * 4; ETC2 is lossy, so a margin of 2 is
  // allowed.
  for(int y = 0; y < 520; y += 4)
    EXPECT_NEAR(decoded.rgba[static_cast<std::size_t>(y * 8 * 4)], y / 4 * 255 / 129, 2) << y;

  // a page of the wrong size, a truncated page and a missing page are cache errors
  EXPECT_THROW((void)readCachePage(path, 8).get(), TextureCacheError);
  // Alpha is 255 in the left half and 0 in the right, so the page has both opaque and transparent
  // blocks.
  gl::CImgWrapper square{16, 16};
  for(int y = 0; y < 16; ++y)
  {
    for(int x = 0; x < 16; ++x)
      square.pixel(x, y) = engine::world::testing::rgba(static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 9,
        static_cast<uint8_t>(x < 8 ? 255 : 0));
  }
  compressEtc2(square, dir / "1.pvr");
  // decoded on several cores in strips handed on in order, texel for texel as one thread decodes the page
  std::vector<std::uint8_t> texels;
  decodeCachePage(readCachePage(dir / "1.pvr", 16).get(),
    [&texels](int firstRow, std::span<const std::uint8_t> strip)
    {
      // Strips arrive in row order without gaps: before a strip starting at row 8, 8 x 16 x 4 =
      // 512 bytes are already collected.
      EXPECT_EQ(texels.size(), static_cast<std::size_t>(firstRow) * 16u * 4u);
      texels.insert(texels.end(), strip.begin(), strip.end());
    });
  // The strips joined must equal a single-threaded decode of the same file.
  EXPECT_EQ(texels, render::etc2::readEtc2Pvr(dir / "1.pvr").rgba);
  // Cut to 60 bytes, the file is truncated well short of a 16 x 16 page.
  fs::resize_file(dir / "1.pvr", 60);
  EXPECT_THROW((void)readCachePage(dir / "1.pvr", 16).get(), TextureCacheError);
  // No file was ever written for page 2.
  EXPECT_THROW((void)readCachePage(dir / "2.pvr", 16).get(), TextureCacheError);
}
} // namespace
