#include "engine/world/texturebuilding.h"
#include "engine/world/texturecache.h"
#include "render/etc2/pvr.h"
#include "render/texture/atlastile.h"
#include "render/texture/sprite.h"
#include "render/texture/textureatlas.h"
#include "support/levelfile/level.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"
#include "texturetesting.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace engine::world;
using namespace engine::world::testing;

TEST(AtlasTile, Remap)
{
  struct Case
  {
    const char* name;
    std::array<glm::vec2, 4> uv;
    std::array<glm::vec2, 4> expected;
  };
  const glm::vec2 newMin{0.5f, 0.25f};
  const glm::vec2 newMax{0.75f, 0.75f};
  const std::vector<Case> cases{
    {"quad", {{{0.25f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.5f}}},
      {{{0.5f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.75f}}}},
    {"triangle keeps its empty corner", {{{0.25f, 0.25f}, {0.5f, 0.25f}, {0.5f, 0.5f}, {0, 0}}},
      {{{0.5f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0, 0}}}},
    {"one u above 0 keeps its coordinates", {{{0.5f, 0.25f}, {0.5f, 0.5f}, {0, 0}, {0, 0}}},
      {{{0.5f, 0.25f}, {0.5f, 0.5f}, {0, 0}, {0, 0}}}},
    {"u at 0 moves onto newMin", {{{0, 0.25f}, {0, 0.5f}, {0, 0}, {0, 0}}},
      {{{0.5f, 0.25f}, {0.5f, 0.75f}, {0, 0}, {0, 0}}}},
    {"no used corner", {}, {}},
  };
  for(const auto& c : cases)
  {
    AtlasTile tile;
    tile.textureKey.tileAndFlag = 0x8005;
    tile.uv = c.uv;
    tile.remap(3, newMin, newMax);
    EXPECT_EQ(tile.textureKey.tileAndFlag, 0x8003) << c.name;
    for(std::size_t i = 0; i < 4; ++i)
    {
      EXPECT_FLOAT_EQ(tile.uv[i].x, c.expected[i].x) << c.name << " " << i;
      EXPECT_FLOAT_EQ(tile.uv[i].y, c.expected[i].y) << c.name << " " << i;
    }
  }

  const auto none = UvBox::of({});
  EXPECT_EQ(none.min, glm::vec2{0});
  EXPECT_EQ(none.max, glm::vec2{0});
  EXPECT_EQ(UvBox::of({{{0, 0.5f}, {0, 0}, {0, 0}, {0, 0}}}).max.x, FLT_MIN);
}

TEST(Sprite, Remap)
{
  struct Case
  {
    const char* name;
    glm::vec2 uv0, uv1;
    glm::vec2 expected0, expected1;
  };
  const glm::vec2 newMin{0.5f, 0.25f};
  const glm::vec2 newMax{0.75f, 0.75f};
  const std::vector<Case> cases{
    {"texel corners", {0.25f, 0.25f}, {0.5f, 0.75f}, newMin, newMax},
    // the corners start from their texels: 64.25 starts at texel 64
    {"between texels", {64.25f / 256, 0.25f}, {128.0f / 256, 0.75f}, {0.5f + 0.25f / 256, 0.25f}, newMax},
    {"no width", {0.25f, 0.25f}, {0.25f, 0.75f}, newMin, {0.5f, 0.75f}},
  };
  for(const auto& c : cases)
  {
    Sprite sprite;
    sprite.uv0 = c.uv0;
    sprite.uv1 = c.uv1;
    sprite.remap(7, newMin, newMax);
    EXPECT_EQ(sprite.textureId, 7) << c.name;
    EXPECT_FLOAT_EQ(sprite.uv0.x, c.expected0.x) << c.name;
    EXPECT_FLOAT_EQ(sprite.uv0.y, c.expected0.y) << c.name;
    EXPECT_FLOAT_EQ(sprite.uv1.x, c.expected1.x) << c.name;
    EXPECT_FLOAT_EQ(sprite.uv1.y, c.expected1.y) << c.name;
  }
}

TEST(TextureBuilding, ThrottledStatus)
{
  using Clock = std::chrono::steady_clock;
  Clock::time_point now{};
  std::vector<std::string> drawn;
  const auto status =
    makeThrottledStatus([&](const std::string& text) { drawn.emplace_back(text); }, [&now] { return now; });
  status("at once"); // within the interval after the callback was made
  now += std::chrono::nanoseconds{33'333'334};
  status("later");
  now += std::chrono::nanoseconds{33'333'333};
  status("exactly one interval after");
  now += std::chrono::nanoseconds{1};
  status("just over");
  EXPECT_EQ(drawn, (std::vector<std::string>{"later", "just over"}));
}

struct PackedLevel
{
  std::unique_ptr<TextureLevel> level = std::make_unique<TextureLevel>();
  std::vector<AtlasTile> tiles;
  std::vector<Sprite> sprites;
};

// Page 0 tells texel positions; page 1 is half transparent. Tiles: A and its twin B, the blended C; sprites: one
// over A's region and one of its own on page 1. No rectangle starts at texel (0, 0), which marks an empty corner.
PackedLevel packedLevel()
{
  PackedLevel p;
  p.level->addPage(positionTexel);
  p.level->addPage([](int, int) { return rgba(200, 100, 50, 128); });
  p.level->addTile(0, 4, 4, 36, 36);
  p.level->addTile(0, 4, 4, 36, 36);
  p.level->addTile(1, 2, 2, 18, 18, 2);
  p.level->addSprite(0, 4, 4, 36, 36);
  p.level->addSprite(1, 100, 100, 110, 120);
  p.tiles = atlasTilesOf(*p.level);
  p.sprites = spritesOf(*p.level);
  return p;
}

TEST(TextureBuilding, PackAtlasTiles)
{
  auto p = packedLevel();
  render::MultiTextureAtlas atlas{256, false};
  DoneTiles doneTiles;
  DoneSprites doneSprites;
  std::vector<std::string> messages;
  packAtlasTiles(*p.level, atlas, p.tiles, p.sprites, doneTiles, doneSprites,
    [&](const std::string& text) { messages.emplace_back(text); });

  EXPECT_EQ(
    messages, (std::vector<std::string>{"Building atlases (5%)", "Building atlases (28%)", "Building atlases (51%)"}));
  EXPECT_EQ(doneTiles.size(), 3u);
  EXPECT_EQ(doneSprites.size(), 2u);

  // the largest region comes first, at the first free place inside its border; A and B share it, the sprite over
  // it, whose texels are premultiplied, has a copy of its own
  const auto& a = p.tiles[0];
  EXPECT_EQ(a.textureKey.getPage(), 0);
  EXPECT_EQ(a.uv[0], glm::vec2{16.0f / 256});
  EXPECT_EQ(a.uv[2], glm::vec2{48.0f / 256});
  EXPECT_EQ(p.tiles[1].uv, a.uv);
  EXPECT_NE(p.sprites[0].uv0, a.uv[0]);
  EXPECT_EQ(p.sprites[0].uv1 - p.sprites[0].uv0, a.uv[2] - a.uv[0]);

  // an opaque region keeps its texels; blended tiles and sprites are premultiplied in linear light: 200, 100 and 50
  // at alpha 128 become the sRGB encoding of their linear values times 128 / 255, opaque texels stay as they are
  auto& image = *atlas.getAtlases()[0].getImage();
  EXPECT_EQ(image.pixel(16 + 5, 16 + 3), positionTexel(4 + 5, 4 + 3));
  EXPECT_EQ(image.pixel(16 + 32, 16 + 32), positionTexel(36, 36));
  const auto texelAt = [&atlas](std::size_t page, const glm::vec2& uv, const glm::ivec2& offset)
  {
    const auto first = glm::ivec2{uv * 256.0f};
    return atlas.getAtlases()[page].getImage()->pixel(first.x + offset.x, first.y + offset.y);
  };
  const auto& spriteOverA = p.sprites[0];
  EXPECT_EQ(texelAt(spriteOverA.textureId, spriteOverA.uv0, {5, 3}), positionTexel(4 + 5, 4 + 3));
  const auto& c = p.tiles[2];
  EXPECT_EQ(texelAt(c.textureKey.getPage(), c.uv[0], {0, 0}), rgba(147, 72, 34, 128));
  const auto& s = p.sprites[1];
  EXPECT_EQ(texelAt(s.textureId, s.uv0, {0, 0}), rgba(147, 72, 34, 128));
  EXPECT_FLOAT_EQ((s.uv1.y - s.uv0.y) * 256, 20.0f);

  // a layout-only run of the same requests places everything alike
  auto again = packedLevel();
  render::MultiTextureAtlas layout{256, true};
  DoneTiles moreTiles;
  DoneSprites moreSprites;
  packAtlasTiles(*again.level, layout, again.tiles, again.sprites, moreTiles, moreSprites, [](const std::string&) {});
  for(std::size_t i = 0; i < p.tiles.size(); ++i)
  {
    EXPECT_EQ(again.tiles[i].uv, p.tiles[i].uv) << i;
    EXPECT_EQ(again.tiles[i].textureKey, p.tiles[i].textureKey) << i;
  }
  for(std::size_t i = 0; i < p.sprites.size(); ++i)
  {
    EXPECT_EQ(again.sprites[i].uv0, p.sprites[i].uv0) << i;
    EXPECT_EQ(again.sprites[i].uv1, p.sprites[i].uv1) << i;
    EXPECT_EQ(again.sprites[i].textureId, p.sprites[i].textureId) << i;
  }
  EXPECT_EQ(layout.getAtlases().size(), atlas.getAtlases().size());
}

TEST(TextureBuilding, PackAtlasTilesRejectsBadRegions)
{
  const auto failureOf = [](auto&& edit)
  {
    auto p = packedLevel();
    edit(p);
    render::MultiTextureAtlas atlas{256, false};
    DoneTiles doneTiles;
    DoneSprites doneSprites;
    try
    {
      packAtlasTiles(*p.level, atlas, p.tiles, p.sprites, doneTiles, doneSprites, [](const std::string&) {});
    }
    catch(const std::exception& e)
    {
      return std::string{e.what()};
    }
    return std::string{"accepted"};
  };
  EXPECT_EQ(failureOf([](PackedLevel& p) { p.tiles[2].textureKey.tileAndFlag = 2; }), "texture tile 2 uses page 2 of 2");
  EXPECT_EQ(failureOf([](PackedLevel& p) { p.sprites[1].textureId = 9; }), "sprite texture 1 uses page 9 of 2");
  EXPECT_EQ(failureOf([](PackedLevel& p) { std::swap(p.sprites[1].uv0, p.sprites[1].uv1); }),
    "Sprite texture 1 has its last corner before its first");
}

// The sample level saved as a file, built through the cache as the world does it.
class CachedBuild : public ::testing::Test
{
protected:
  void SetUp() override
  {
    using namespace testsupport::levelfile;
    m_dir = freshDir("qe-texture-build");
    m_levelPath = saveLevel(m_dir, "SAMPLE.PHD", makeSampleLevel(Generation::Qx1), Generation::Qx1);
    fs::last_write_time(m_levelPath, fs::file_time_type::clock::now() - std::chrono::hours{1});
    m_level = loader::file::level::Level::createLoader(m_levelPath, loader::file::level::Game::Unknown);
    m_level->loadFileData();
    m_cacheDir = getTextureCacheDir(m_dir, "flow", nullptr, m_levelPath);
  }

  struct Result
  {
    bool fromCache = false;
    std::vector<AtlasTile> tiles;
    std::vector<Sprite> sprites;
    std::vector<std::vector<AtlasTexels>> pages;
    std::vector<std::string> messages;
  };

  // keep: whether this copy holds the user-data folder (and then writes the marker, as the world geometry does)
  Result build(bool keep = true)
  {
    Result result;
    result.tiles = atlasTilesOf(*m_level);
    result.sprites = spritesOf(*m_level);
    const TextureSetup setup{*m_level, nullptr, m_cacheDir,
      [](render::MultiTextureAtlas& atlas)
      {
        if(atlas.isOnlyLayout())
          (void)atlas.put(glm::ivec2{20, 20});
        else
          (void)atlas.put(gl::CImgWrapper{20, 20});
      },
      256, {}, keep};
    result.fromCache = buildWithTextureCache(setup, result.tiles, result.sprites,
      [&](render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& tiles, std::vector<Sprite>& sprites,
        const fs::path& cacheDir)
      {
        result.pages.clear();
        result.messages.clear();
        buildAtlasPages(*m_level, nullptr, atlas, tiles, sprites,
          [&](const std::string& text) { result.messages.emplace_back(text); }, cacheDir,
          {[&](std::size_t count) { result.pages.resize(count); },
            [&](std::size_t page, std::size_t firstRow, std::span<const AtlasTexels> texels)
            {
              // the rows come in order, top to bottom, and the pages one after another
              auto& texelsOfPage = result.pages[page];
              EXPECT_EQ(texelsOfPage.size(), firstRow * 256);
              texelsOfPage.insert(texelsOfPage.end(), texels.begin(), texels.end());
            }});
      });
    if(keep)
      writeTextureCacheMarker(m_cacheDir);
    return result;
  }

  static void expectSameLayout(const Result& a, const Result& b)
  {
    ASSERT_EQ(a.tiles.size(), b.tiles.size());
    for(std::size_t i = 0; i < a.tiles.size(); ++i)
    {
      EXPECT_EQ(a.tiles[i].uv, b.tiles[i].uv) << i;
      EXPECT_EQ(a.tiles[i].textureKey, b.tiles[i].textureKey) << i;
    }
    ASSERT_EQ(a.sprites.size(), b.sprites.size());
    for(std::size_t i = 0; i < a.sprites.size(); ++i)
    {
      EXPECT_EQ(a.sprites[i].uv0, b.sprites[i].uv0) << i;
      EXPECT_EQ(a.sprites[i].uv1, b.sprites[i].uv1) << i;
      EXPECT_EQ(a.sprites[i].textureId, b.sprites[i].textureId) << i;
    }
    EXPECT_EQ(a.pages.size(), b.pages.size());
  }

  // The texels of a page file as the cache holds them.
  std::vector<AtlasTexels> cachedPage(std::size_t page) const
  {
    const auto image = render::etc2::readEtc2Pvr(getCachePagePath(m_cacheDir, page));
    std::vector<AtlasTexels> texels(image.rgba.size() / 4);
    std::memcpy(texels.data(), image.rgba.data(), image.rgba.size());
    return texels;
  }

  fs::path m_dir;
  fs::path m_levelPath;
  fs::path m_cacheDir;
  std::unique_ptr<loader::file::level::Level> m_level;
};

TEST_F(CachedBuild, FirstBuildThenCache)
{
  testsupport::LogCapture log;
  const auto first = build();
  EXPECT_FALSE(first.fromCache);
  EXPECT_TRUE(log.contains("Deleted 0 files and directories"));
  ASSERT_FALSE(first.pages.empty());
  for(std::size_t i = 0; i < first.pages.size(); ++i)
    EXPECT_TRUE(fs::is_regular_file(getCachePagePath(m_cacheDir, i))) << i;
  EXPECT_EQ(loadTextureSizes(m_cacheDir), TextureSizes{});
  EXPECT_TRUE(fs::is_regular_file(m_cacheDir / TextureCacheMarkerFileName));
  // every tile and sprite now addresses an atlas page
  for(const auto& tile : first.tiles)
    EXPECT_LT(tile.textureKey.getPage(), first.pages.size());

  // progress: packing from 5, pages from 75 percent, never backwards and never 100
  ASSERT_FALSE(first.messages.empty());
  EXPECT_EQ(first.messages.front(), "Building atlases");
  EXPECT_EQ(first.messages[1], "Building atlases (5%)");
  EXPECT_NE(std::find(first.messages.begin(), first.messages.end(), "Building atlases (75%)"), first.messages.end());
  int previous = 0;
  for(std::size_t i = 1; i < first.messages.size(); ++i)
  {
    const int percent = std::stoi(first.messages[i].substr(std::string{"Building atlases ("}.size()));
    EXPECT_GE(percent, previous) << first.messages[i];
    EXPECT_LT(percent, 100) << first.messages[i];
    previous = percent;
  }

  const auto second = build();
  EXPECT_TRUE(second.fromCache);
  EXPECT_NE(std::find(second.messages.begin(), second.messages.end(), "Building atlases (75%)"), second.messages.end());
  expectSameLayout(first, second);
  for(std::size_t i = 0; i < second.pages.size(); ++i)
    EXPECT_EQ(second.pages[i], cachedPage(i)) << i;
}

TEST_F(CachedBuild, UnusableCacheIsRebuilt)
{
  const auto first = build();
  struct Case
  {
    const char* name;
    std::function<void()> damage;
    bool rebuilt;
  };
  const std::vector<Case> cases{
    {"nothing", [] {}, false},
    {"truncated page", [&] { fs::resize_file(getCachePagePath(m_cacheDir, 0), 100); }, true},
    {"missing page", [&] { fs::remove(getCachePagePath(m_cacheDir, 0)); }, true},
    {"page of another size",
      [&]
      {
        gl::CImgWrapper small{8, 8};
        compressEtc2(small, getCachePagePath(m_cacheDir, 0));
      },
      true},
    {"broken sizes file",
      [&]
      {
        const auto path = m_cacheDir / TextureSizesFileName;
        const auto time = fs::last_write_time(path);
        std::ofstream{path} << "sizes: [";
        fs::last_write_time(path, time);
      },
      true},
    {"level file touched", [&] { fs::last_write_time(m_levelPath, fs::file_time_type::clock::now()); }, true},
    {"marker removed", [&] { fs::remove(m_cacheDir / TextureCacheMarkerFileName); }, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    c.damage();
    testsupport::LogCapture log;
    const auto again = build();
    EXPECT_EQ(again.fromCache, !c.rebuilt);
    expectSameLayout(first, again);
    // the rebuilt cache is whole again
    const auto next = build();
    EXPECT_TRUE(next.fromCache);
    expectSameLayout(first, next);
  }
}

// Everything in a folder: each entry's kind, bytes (of a regular file) and time of the last write.
std::map<std::string, std::string> snapshotOf(const fs::path& folder)
{
  std::map<std::string, std::string> snapshot;
  for(const auto& entry : fs::recursive_directory_iterator{folder})
  {
    const auto status = fs::symlink_status(entry.path());
    auto& item = snapshot[fs::relative(entry.path(), folder).string()];
    item = std::to_string(static_cast<int>(status.type())) + " " +
           std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
    if(fs::is_regular_file(status))
    {
      std::ifstream in{entry.path(), std::ios::binary};
      item += " " + std::string{std::istreambuf_iterator<char>{in}, {}};
    }
  }
  return snapshot;
}

// A copy of the game that does not hold the user-data folder reads a valid cache and builds an outdated one for
// itself, but creates, removes and writes nothing there.
TEST_F(CachedBuild, ASecondCopyReadsAValidCacheAndWritesNothing)
{
  const auto first = build();
  const auto before = snapshotOf(m_dir);

  const auto read = build(false);
  EXPECT_TRUE(read.fromCache);
  expectSameLayout(first, read);
  for(std::size_t i = 0; i < read.pages.size(); ++i)
    EXPECT_EQ(read.pages[i], cachedPage(i)) << i;
  EXPECT_EQ(snapshotOf(m_dir), before);

  // outdated by a changed level file: built in memory, the holder's cache stays as it is
  fs::last_write_time(m_levelPath, fs::file_time_type::clock::now());
  const auto touched = snapshotOf(m_dir);
  const auto rebuilt = build(false);
  EXPECT_FALSE(rebuilt.fromCache);
  expectSameLayout(first, rebuilt);
  EXPECT_EQ(rebuilt.pages, first.pages);
  EXPECT_EQ(snapshotOf(m_dir), touched);

  // without any cache folder, none is made
  fs::remove_all(m_dir / TextureCacheFolderName);
  EXPECT_FALSE(build(false).fromCache);
  EXPECT_FALSE(fs::exists(m_dir / TextureCacheFolderName));
}

// Entries the game did not make in the cache (a link to a player's file, a named pipe): none is read through, none
// is waited on, the player's file stays as it was, and the cache is rebuilt whole.
TEST_F(CachedBuild, LinksAndPipesInTheCacheAreNeitherFollowedNorWaitedOn)
{
  const auto first = build();
  const auto players = m_dir / "players.file";
  struct Case
  {
    const char* name;
    fs::path entry;
    bool pipe;
  };
  const Case cases[] = {
    {"a link as a page", getCachePagePath(m_cacheDir, 0), false},
    {"a link as the sizes file", m_cacheDir / TextureSizesFileName, false},
    {"a link as the marker", m_cacheDir / TextureCacheMarkerFileName, false},
    {"a named pipe as a page", getCachePagePath(m_cacheDir, 0), true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // the player's file holds what the cache's own did, so that a read through the link would pass for the cache
    fs::copy_file(c.entry, players, fs::copy_options::overwrite_existing);
    fs::last_write_time(players, fs::last_write_time(c.entry));
    const auto playersBefore = snapshotOf(m_dir).at("players.file");
    fs::remove(c.entry);
    if(c.pipe)
      testsupport::makeNamedPipe(c.entry);
    else
      fs::create_symlink(players, c.entry);

    const testsupport::PipeWatchdog watchdog{{c.entry}};
    const auto again = build();
    EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
    EXPECT_FALSE(again.fromCache) << "read through the entry";
    expectSameLayout(first, again);
    EXPECT_EQ(again.pages, first.pages);
    EXPECT_EQ(snapshotOf(m_dir).at("players.file"), playersBefore);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.entry))) << "the cache's own file is back";
    EXPECT_TRUE(build().fromCache);
  }
}
} // namespace
