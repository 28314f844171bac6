#include "render/texture/atlastile.h"
#include "render/texture/sprite.h"
#include "engine/world/texturelayout.h"
#include "loader/qxx/qxx.h"
#include "render/texture/textureatlas.h"
#include "support/logcapture.h"
#include "texturetesting.h"
#include "zemgl/gl/cimgwrapper.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace engine::world;
using namespace engine::world::testing;

const std::string Key0 = "0123456789ABCDEF0123456789ABCDEF";
const std::string Key1 = "FEDCBA9876543210FEDCBA9876543210";

struct Rect
{
  int x, y, w, h;
  bool opaque;
  bool operator==(const Rect&) const = default;
};

std::vector<Rect> rectsOf(const std::vector<MaximizedTile>& tiles)
{
  std::vector<Rect> rects;
  for(const auto& t : tiles)
    rects.push_back({t.x, t.y, t.width, t.height, t.opaque});
  return rects;
}

TEST(ReplacementLayout, GatherMaximizedTiles)
{
  TextureLevel level;
  level.addPage(positionTexel);
  level.addPage(positionTexel);
  level.addTile(0, 10, 10, 20, 20);       // inside the next one: removed
  level.addTile(0, 0, 0, 32, 32);         // kept
  level.addTile(0, 24, 24, 48, 40);       // overlaps without containment: kept
  level.addTile(0, 0, 0, 32, 32, 1);      // same rectangle, blended: kept
  level.addTile(0, 0, 0, 32, 32);         // equal to an earlier one: removed
  level.addTile(1, 5, 5, 5, 9);           // no area: not gathered
  level.addSprite(0, 8, 8, 16, 16);       // inside the blended one: removed
  level.addSprite(1, 100, 100, 100, 104); // no width: kept, one texel wide
  const auto pages = gatherMaximizedAtlasesTiles(level);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(
    rectsOf(pages[0]), (std::vector<Rect>{{0, 0, 32, 32, true}, {24, 24, 24, 16, true}, {0, 0, 32, 32, false}}));
  EXPECT_EQ(rectsOf(pages[1]), (std::vector<Rect>{{100, 100, 1, 4, false}}));

  level.addSprite(2, 0, 0, 8, 8);
  EXPECT_THROW((void)gatherMaximizedAtlasesTiles(level), std::out_of_range);

  const auto negative = MaximizedTile::fromSize({-4, 6}, {10, 2}, true);
  EXPECT_EQ(rectsOf({negative}), (std::vector<Rect>{{6, 2, 4, 6, true}}));
}

class ReplacementPack : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_dir = freshDir("qe-replacement-pack");
    fs::create_directories(m_dir / Key0);
    // a replacement twice the size of the rectangle (0, 0)-(32, 32), filled with one colour
    gl::CImgWrapper big{64, 64};
    for(int y = 0; y < 64; ++y)
    {
      for(int x = 0; x < 64; ++x)
        big.pixel(x, y) = rgba(1, 2, 3, 255);
    }
    m_replacement = m_dir / Key0 / "(0--32)(0--32).png";
    big.savePng(m_replacement.string());
    // one texel wider than the rectangle (128, 0)-(160, 16): never used
    big.savePng((m_dir / Key0 / "(128--161)(0--16).png").string());
    m_pack = std::make_unique<loader::qxx::Glidos>(m_dir, [](const std::string&) {});

    m_level.addPage(positionTexel, Key0);
    m_level.addPage(positionTexel, Key1);
    m_level.addTile(0, 0, 0, 32, 32);     // replaced
    m_level.addTile(0, 0, 0, 16, 32);     // left half of the replaced rectangle
    m_level.addTile(0, 64, 0, 80, 16);    // own texels
    m_level.addTile(0, 64, 0, 80, 16, 1); // the same rectangle blended: placed again
    m_level.addTile(0, 128, 0, 160, 16);  // the pack's rectangle is one texel off
    m_level.addSprite(0, 64, 0, 80, 16);  // shares the blended rectangle
  }

  struct Run
  {
    std::vector<AtlasTile> tiles;
    std::vector<Sprite> sprites;
    DoneTiles doneTiles;
    DoneSprites doneSprites;
    std::vector<std::string> messages;
  };

  void layout(Run& run, render::MultiTextureAtlas& atlas, TextureSizes& sizes)
  {
    run.tiles = atlasTilesOf(m_level);
    run.sprites = spritesOf(m_level);
    layoutTextureAtlases(m_level, *m_pack, atlas, run.tiles, run.sprites, run.doneTiles, run.doneSprites, sizes,
      [&run](const std::string& text) { run.messages.emplace_back(text); });
  }

  // The placed first texel of a tile, from its re-mapped coordinates (divided by page size - 1).
  static glm::vec2 firstTexel(const AtlasTile& tile)
  {
    return UvBox::of(tile.uv).min * 255.0f;
  }

  fs::path m_dir;
  fs::path m_replacement;
  std::unique_ptr<loader::qxx::Glidos> m_pack;
  TextureLevel m_level;
};

TEST_F(ReplacementPack, PlacesReplacementsAndOwnTexels)
{
  render::MultiTextureAtlas atlas{256, false};
  TextureSizes sizes;
  Run run;
  testsupport::LogCapture log;
  layout(run, atlas, sizes);

  EXPECT_EQ(run.messages, (std::vector<std::string>{"Building atlases (0%)", "Building atlases (2%)"}));
  EXPECT_EQ(run.doneTiles.size(), 5u);
  EXPECT_EQ(run.doneSprites.size(), 1u);
  EXPECT_EQ(sizes, (TextureSizes{{m_replacement, {64, 64}}}));
  // the unused second page is reported once
  EXPECT_EQ(log.messages(boost::log::trivial::error), (std::vector<std::string>{"Failed to re-map texture tile"}));

  // the replacement is placed first, at (16, 16), with its own texels and twice the density
  const auto& replaced = run.tiles[0];
  EXPECT_EQ(atlas.getAtlases()[replaced.textureKey.getPage()].getImage()->pixel(16, 16), rgba(1, 2, 3, 255));
  const auto box = UvBox::of(replaced.uv);
  EXPECT_FLOAT_EQ(box.min.x * 255, 16.0f);
  EXPECT_FLOAT_EQ(box.max.x * 255, 16.0f + 64 - 1);
  const auto half = UvBox::of(run.tiles[1].uv);
  EXPECT_FLOAT_EQ(half.min.x * 255, 16.0f);
  EXPECT_FLOAT_EQ(half.max.x * 255, 16.0f + 32 - 1);
  EXPECT_FLOAT_EQ(half.max.y * 255, 16.0f + 64 - 1);

  // own texels: opaque and blended twins are placed separately; the sprite shares the blended one
  const auto own = firstTexel(run.tiles[2]);
  const auto blended = firstTexel(run.tiles[3]);
  EXPECT_NE(own, blended);
  EXPECT_EQ(atlas.getAtlases()[run.tiles[2].textureKey.getPage()].getImage()->pixel(
              static_cast<int>(own.x), static_cast<int>(own.y)),
    positionTexel(64, 0));
  EXPECT_FLOAT_EQ(run.sprites[0].uv0.x * 255, blended.x);
  EXPECT_FLOAT_EQ(run.sprites[0].uv0.y * 255, blended.y);

  // the rectangle one texel off keeps its own texels and is entered in the pack without an image
  const auto offByOne = firstTexel(run.tiles[4]);
  EXPECT_EQ(atlas.getAtlases()[run.tiles[4].textureKey.getPage()].getImage()->pixel(
              static_cast<int>(offByOne.x), static_cast<int>(offByOne.y)),
    positionTexel(128, 0));
  const auto mappings = m_pack->getMappingsForTexture(Key0);
  const auto unmapped = mappings.find(loader::qxx::Rectangle{128, 0, 160, 16});
  ASSERT_NE(unmapped, mappings.end());
  EXPECT_TRUE(unmapped->second.empty());
}

TEST_F(ReplacementPack, LayoutOnlyRunUsesRecordedSizes)
{
  render::MultiTextureAtlas atlas{256, false};
  TextureSizes sizes;
  Run built;
  layout(built, atlas, sizes);

  render::MultiTextureAtlas layoutOnly{256, true};
  Run cached;
  layout(cached, layoutOnly, sizes);
  for(std::size_t i = 0; i < built.tiles.size(); ++i)
  {
    EXPECT_EQ(cached.tiles[i].uv, built.tiles[i].uv) << i;
    EXPECT_EQ(cached.tiles[i].textureKey, built.tiles[i].textureKey) << i;
  }
  EXPECT_EQ(cached.sprites[0].uv0, built.sprites[0].uv0);
  EXPECT_EQ(cached.sprites[0].uv1, built.sprites[0].uv1);

  // a replacement whose size the cache lacks makes the cache unusable
  render::MultiTextureAtlas stale{256, true};
  TextureSizes none;
  Run failed;
  EXPECT_THROW(layout(failed, stale, none), TextureCacheError);
}
} // namespace
