/*
 * Places the level's texture tiles and sprites in a multi-page atlas and streams the finished
 * pages to a sink, reading or writing an on-disk cache on the way. buildWithTextureCache picks the
 * path: either a layout-only atlas whose page texels come from a valid cache, or a full build that
 * crops every region from the level pages and writes the cache while writing works. Within a build
 * the texture pack's layout runs first and records what it placed in doneTiles and doneSprites, so
 * packAtlasTiles places only the rest. buildTextures gathers the pages into one mipmapped texture
 * array.
 */
#include "engine/world/texturebuilding.h"

#include "core/elementat.h"
#include "core/exceptions.h"
#include "core/i18n.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "engine/world/levelpageregion.h"
#include "engine/world/texturecache.h"
#include "loader/file/level/level.h"
#include "render/texture/atlastile.h"
#include "render/texture/sprite.h"
#include "render/texture/textureatlas.h"
#include "serialization/exception.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/texture.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <cstdlib>
#include <future>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace engine::world
{
namespace
{
// One thirtieth of a second, so the throttled status draws at most about 30 times a second.
constexpr std::chrono::nanoseconds StatusInterval{33'333'333};

// Whether a failure is about the cache folder: the folder itself, a path in it or one of the folders above it (a
// failure of the level file or the texture pack is not).
bool concernsFolder(const std::filesystem::filesystem_error& failure, const std::filesystem::path& folder)
{
  for(const auto& path : {failure.path1(), failure.path2()})
  {
    if(path.empty())
      continue;
    // A path that ends first is the folder or one above it; a folder that ends first has the path
    // inside it. With folder /data/cache, both /data and /data/cache/0 count, while
    // /data/level.phd does not.
    const auto [pathEnd, folderEnd] = std::mismatch(path.begin(), path.end(), folder.begin(), folder.end());
    if(pathEnd == path.end() || folderEnd == folder.end())
      return true;
  }
  return false;
}

// A rectangle of a level page: page, then the first and the last texel, both included, and whether its texels are
// premultiplied (a blended tile's or a sprite's) or straight (an opaque tile's): the two kinds never share texels.
using Region = std::tuple<std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool>;
using Placement = std::pair<std::uint16_t, glm::ivec2>;

// Scales a 0..1 coordinate by 256 and truncates; e.g. 0.5 gives texel 128 and 0.999 gives 255.
glm::ivec2 truncateToTexels(const glm::vec2& v) noexcept
{
  return {static_cast<std::int32_t>(v.x * 256.0f), static_cast<std::int32_t>(v.y * 256.0f)};
}

// Places a region once; later requests for the same region get the same placement.
class RegionPacker
{
public:
  RegionPacker(const loader::file::level::Level& level, render::MultiTextureAtlas& atlas)
      : m_level{level}, m_atlas{atlas}
  {
  }

  // what names the region's owner in the failure of a page the level lacks, e.g. "texture tile 4 uses page"
  const Placement& place(std::uint16_t page, const glm::ivec2& first, const glm::ivec2& last, bool premultiply,
    const std::string& what)
  {
    // Premultiplied and straight copies of one rectangle are distinct keys, so they get distinct
    // placements.
    const Region region{page, first.x, first.y, last.x, last.y, premultiply};
    if(const auto it = m_placements.find(region); it != m_placements.end())
      return it->second;

    // The level page is looked up only on a region's first request; a missing page throws, with
    // what naming the owner.
    const auto& levelPage = core::elementAt(m_level.m_atlases, page, [&] { return what; });
    std::pair<std::size_t, glm::ivec2> placed;
    // A layout-only atlas needs just the size, and both corners are included: first (0, 0) and
    // last (63, 63) reserve 64 x 64.
    if(m_atlas.isOnlyLayout())
      placed = m_atlas.put(last - first + glm::ivec2{1});
    else
      placed = m_atlas.put(detail::cropLevelPage(levelPage, first.x, first.y, last.x, last.y, premultiply));
    // The atlas page index is narrowed to 16 bits and throws if it does not fit.
    return m_placements.emplace(region, Placement{gsl_lite::narrow<std::uint16_t>(placed.first), placed.second})
      .first->second;
  }

private:
  const loader::file::level::Level& m_level;
  render::MultiTextureAtlas& m_atlas;
  std::map<Region, Placement> m_placements;
};

template <typename T, typename Area> std::vector<T*> byDescendingArea(std::vector<T>& items, const Area& area)
{
  // Holds pointers into items, which stay valid only while items is not resized.
  std::vector<T*> sorted;
  sorted.reserve(items.size());
  for(auto& item : items)
    sorted.emplace_back(&item);
  // stable: equal areas keep their level order, so every run of the same level places alike
  std::stable_sort(sorted.begin(), sorted.end(), [&area](const T* a, const T* b) { return area(*a) > area(*b); });
  return sorted;
}

float spriteArea(const Sprite& sprite) noexcept
{
  // The absolute value keeps the area positive when a sprite's corners are reversed on one axis.
  return std::abs((sprite.uv1.x - sprite.uv0.x) * (sprite.uv1.y - sprite.uv0.y));
}

std::string progress(std::size_t percent)
{
  return core::translateFormat("Building atlases (%1%%%)", percent);
}
} // namespace

TextureStatusCallback makeThrottledStatus(
  std::function<void(const std::string&)> draw, std::function<std::chrono::steady_clock::time_point()> now)
{
  // The last draw time is shared, so every copy of the callback throttles together. It starts at
  // creation, so messages within the first interval are dropped.
  auto last = std::make_shared<std::chrono::steady_clock::time_point>(now());
  return [draw = std::move(draw), now = std::move(now), last](const std::string& message)
  {
    const auto current = now();
    if(current - *last <= StatusInterval)
      return;
    *last = current;
    draw(message);
  };
}

void packAtlasTiles(const loader::file::level::Level& level, render::MultiTextureAtlas& atlas,
  std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites, DoneTiles& doneTiles, DoneSprites& doneSprites,
  const TextureStatusCallback& status)
{
  const auto pageSize = static_cast<float>(atlas.getPageSize());
  RegionPacker packer{level, atlas};

  const auto tiles = byDescendingArea(atlasTiles, [](const AtlasTile& tile) { return UvBox::of(tile.uv).area(); });
  for(std::size_t i = 0; i < tiles.size(); ++i)
  {
    // Tiles take progress from 5 to 75 percent: of 200 tiles, i = 100 shows 5 + 70 * 100 / 200 =
    // 40.
    status(progress(5 + 70 * i / tiles.size()));
    auto& tile = *tiles[i];
    // A tile the texture pack's layout has already placed is not placed again.
    if(!doneTiles.emplace(&tile).second)
      continue;

    const auto box = UvBox::of(tile.uv);
    // A blended tile (non-zero blending mode) is cropped premultiplied, an opaque one straight.
    const auto& [page, position] = packer.place(tile.textureKey.getPage(), truncateToTexels(box.min),
      truncateToTexels(box.max), tile.textureKey.blendingMode != 0,
      "texture tile " + std::to_string(&tile - atlasTiles.data()) + " uses page");
    // The new size keeps the untruncated uv extent: a tile 0.25 wide on a 2048-texel page spans 64
    // / 2048 = 0.03125.
    const auto newMin = glm::vec2{position} / pageSize;
    const auto newMax = newMin + (box.max - box.min) * 256.0f / pageSize;
    tile.remap(page, newMin, newMax);
  }

  for(auto* sprite : byDescendingArea(sprites, spriteArea))
  {
    if(!doneSprites.emplace(sprite).second)
      continue;

    const auto first = truncateToTexels(sprite->uv0);
    const auto last = truncateToTexels(sprite->uv1);
    // A sprite with reversed corners throws instead of being placed; sprites are always cropped
    // premultiplied.
    if(last.x < first.x || last.y < first.y)
      BOOST_THROW_EXCEPTION(std::runtime_error{
        "Sprite texture " + std::to_string(sprite - sprites.data()) + " has its last corner before its first"});
    const auto& [page, position] = packer.place(
      sprite->textureId, first, last, true, "sprite texture " + std::to_string(sprite - sprites.data()) + " uses page");
    const auto newMin = glm::vec2{position} / pageSize;
    const auto newMax = (sprite->uv1 - sprite->uv0) * 256.0f / pageSize + newMin;
    sprite->remap(page, newMin, newMax);
  }

  // Between the texture pack's layout and this packing, every tile and sprite has been placed
  // exactly once.
  gsl_Ensures(doneTiles.size() == atlasTiles.size());
  gsl_Ensures(doneSprites.size() == sprites.size());
}

std::string describeTextureCacheFailure(const std::exception& failure)
{
  if(const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&failure); fileError != nullptr)
  {
    // a rename names the temporary file first and the cache's own name second: the player knows the second
    const auto& path = fileError->path2().empty() ? fileError->path1() : fileError->path2();
    // The message is the system error text followed by the quoted path.
    return fileError->code().message() + " (" + core::quoted(path) + ")";
  }
  return failure.what();
}

void buildAtlasPages(const loader::file::level::Level& level, loader::qxx::Glidos* texturePack,
  render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
  const TextureStatusCallback& status, const std::filesystem::path& cacheDir, const AtlasPageSink& sink,
  const TextureCacheUnkept& unkept)
{
  // A layout-only atlas reads its texels from the cache, so it needs a cache folder.
  gsl_Expects(!cacheDir.empty() || !atlas.isOnlyLayout());
  // The cache only saves time: once a write fails, the rest of the build keeps nothing.
  bool keeping = !cacheDir.empty();
  // Runs a cache write while keeping holds. Without an unkept callback a failure propagates; with
  // one, a file-system or file error turns keeping off for the rest of the build.
  const auto keep = [&keeping, &unkept](const std::function<void()>& write)
  {
    if(!keeping)
      return;
    if(unkept == nullptr)
    {
      write();
      return;
    }
    // only a failure of the file system costs the cache; a fault of the program stays one
    const auto notKept = [&keeping, &unkept](const std::exception& e)
    {
      keeping = false;
      BOOST_LOG_TRIVIAL(warning) << "The texture cache is not kept: " << core::describe(e);
      unkept(describeTextureCacheFailure(e));
    };
    try
    {
      write();
    }
    catch(const std::filesystem::filesystem_error& e)
    {
      notKept(e);
    }
    catch(const core::FileError& e)
    {
      notKept(e);
    }
    catch(const serialization::FileError& e)
    {
      notKept(e);
    }
  };

  status(core::gettext("Building atlases"));
  BOOST_LOG_TRIVIAL(debug) << "Converting level atlases to images";

  DoneTiles doneTiles;
  DoneSprites doneSprites;

  TextureSizes textureSizes;
  // Sizes from an earlier run are loaded only for a layout-only build whose cache holds the sizes
  // file.
  if(atlas.isOnlyLayout() && std::filesystem::is_regular_file(cacheDir / TextureSizesFileName))
    textureSizes = loadTextureSizes(cacheDir);
  if(texturePack != nullptr)
    layoutTextureAtlases(level, *texturePack, atlas, atlasTiles, sprites, doneTiles, doneSprites, textureSizes, status);
  // Only a full build writes the texture sizes to the cache.
  if(!atlas.isOnlyLayout())
    keep([&] { saveTextureSizes(cacheDir, textureSizes); });

  packAtlasTiles(level, atlas, atlasTiles, sprites, doneTiles, doneSprites, status);

  const auto pageCount = atlas.getAtlases().size();
  const auto pageSize = static_cast<std::size_t>(atlas.getPageSize());
  // The sink learns the page count before any rows arrive.
  sink.begin(pageCount);

  if(atlas.isOnlyLayout())
  {
    // every file is read at once, the first one by this thread, which needs it before anything else; each page is
    // then decoded on several cores a strip at a time, and the strips go straight to the sink
    std::vector<std::future<render::etc2::Etc2PvrFile>> jobs;
    jobs.reserve(pageCount);
    // Page 0 has no job, so job i - 1 holds page i.
    for(std::size_t i = 1; i < pageCount; ++i)
      jobs.emplace_back(readCachePage(getCachePagePath(cacheDir, i), atlas.getPageSize()));
    for(std::size_t i = 0; i < pageCount; ++i)
    {
      status(progress(75 + 25 * i / pageCount));
      decodeCachePage(i == 0 ? loadCachePage(getCachePagePath(cacheDir, 0), atlas.getPageSize()) : jobs[i - 1].get(),
        [&](int firstRow, std::span<const std::uint8_t> texels)
        {
          static_assert(sizeof(AtlasTexels) == 4);
          // The decoder's bytes are viewed as 4-byte texels, a quarter as many.
          sink.rows(i, static_cast<std::size_t>(firstRow),
            {reinterpret_cast<const AtlasTexels*>(texels.data()), texels.size() / sizeof(AtlasTexels)});
        });
    }
    // A cached build writes nothing back.
    return;
  }

  for(std::size_t i = 0; i < pageCount; ++i)
  {
    status(progress(75 + 25 * i / pageCount));
    const auto& image = atlas.getAtlases()[i].getImage();
    gsl_Assert(image != nullptr);
    // Each page is compressed into the cache before its texels go to the sink; a failed write
    // stops the writes of later pages but not the sink.
    keep(
      [&]
      {
        const auto path = getCachePagePath(cacheDir, i);
        BOOST_LOG_TRIVIAL(info) << "Saving cache texture " << path;
        compressEtc2(*image, path);
      });
    const auto texels = image->pixels<AtlasTexels>();
    gsl_Assert(texels.size() == pageSize * pageSize);
    sink.rows(i, 0, texels);
  }
}

std::shared_ptr<AtlasTextureArray> buildTextures(const loader::file::level::Level& level,
  loader::qxx::Glidos* texturePack, render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles,
  std::vector<Sprite>& sprites, const TextureStatusCallback& status, const std::filesystem::path& cacheDir,
  const TextureCacheUnkept& unkept)
{
  std::shared_ptr<AtlasTextureArray> textures;
  // Mip levels down to 1 x 1: a 2048-texel page gives floor(log2 2048) + 1 = 12.
  const auto levels = static_cast<std::int32_t>(std::floor(std::log2(atlas.getPageSize()))) + 1;
  buildAtlasPages(level, texturePack, atlas, atlasTiles, sprites, status, cacheDir,
    {[&](std::size_t pageCount)
      {
        // The array is created in the sink's begin, once the page count is known, and the rows
        // callback fills it page by page.
        textures = std::make_shared<AtlasTextureArray>(
          glm::ivec3{atlas.getPageSize(), atlas.getPageSize(), gsl_lite::narrow<std::int32_t>(pageCount)}, levels,
          "all-textures");
      },
      [&](std::size_t page, std::size_t firstRow, std::span<const AtlasTexels> texels)
      {
        textures->assignRows(texels, gsl_lite::narrow<std::int32_t>(page), gsl_lite::narrow<std::int32_t>(firstRow));
      }},
    unkept);
  // Mipmaps are generated only after every row is in.
  textures->generateMipmaps();
  return textures;
}

bool buildWithTextureCache(const TextureSetup& setup, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
  const std::function<void(render::MultiTextureAtlas&, std::vector<AtlasTile>&, std::vector<Sprite>&,
    const std::filesystem::path& cacheDir)>& build)
{
  // A folder that takes no files (read-only, a full disk) costs the cache, not the level.
  bool keeping = true;
  // The bare throw rethrows the exception being handled, so this may only be called from a catch
  // block. It rethrows unless there is an unkept callback and the failure concerns the cache
  // folder.
  const auto folderFailed = [&](const std::filesystem::filesystem_error& e)
  {
    if(setup.unkept == nullptr || !concernsFolder(e, setup.cacheDir))
      throw;
    keeping = false;
    BOOST_LOG_TRIVIAL(warning) << "The texture cache is not kept: " << core::describe(e);
    setup.unkept(describeTextureCacheFailure(e));
  };

  bool valid = false;
  // Without keep the folder is neither written nor reset; a valid cache is still read, and a
  // failure while checking only leaves it unread.
  if(!setup.keep)
  {
    keeping = false;
    std::error_code ec;
    if(std::filesystem::is_directory(setup.cacheDir, ec))
    {
      try
      {
        valid = isTextureCacheValid(setup.cacheDir, setup.level.m_filename, setup.texturePack);
      }
      catch(const std::filesystem::filesystem_error& e)
      {
        BOOST_LOG_TRIVIAL(info) << "The texture cache is not read: " << e.what();
      }
    }
    BOOST_LOG_TRIVIAL(info) << "Another copy of the game holds the user-data folder: the texture cache "
                            << setup.cacheDir << " is " << (valid ? "read" : "neither read nor written");
  }
  else
  {
    try
    {
      // prepareTextureCache's result decides whether the cached path is tried.
      valid = prepareTextureCache(setup.cacheDir, setup.level.m_filename, setup.texturePack);
    }
    catch(const std::filesystem::filesystem_error& e)
    {
      folderFailed(e);
    }
  }
  if(valid)
  {
    // the build re-maps in place; a failed cached run starts again from the level's coordinates
    const auto originalTiles = atlasTiles;
    const auto originalSprites = sprites;
    try
    {
      // The cached path uses a layout-only atlas, whose texels come from the cache files.
      render::MultiTextureAtlas atlas{setup.pageSize, true};
      setup.placeIcons(atlas);
      build(atlas, atlasTiles, sprites, setup.cacheDir);
      return true;
    }
    catch(const TextureCacheError& e)
    {
      BOOST_LOG_TRIVIAL(warning) << "Rebuilding the texture cache: " << e.what();
      atlasTiles = originalTiles;
      sprites = originalSprites;
      try
      {
        // The stale cache is reset only while the folder is still kept.
        if(keeping)
          resetTextureCache(setup.cacheDir);
      }
      catch(const std::filesystem::filesystem_error& e)
      {
        folderFailed(e);
      }
    }
  }

  render::MultiTextureAtlas atlas{setup.pageSize, false};
  setup.placeIcons(atlas);
  // An empty cache folder makes buildAtlasPages keep nothing.
  build(atlas, atlasTiles, sprites, keeping ? setup.cacheDir : std::filesystem::path{});
  return false;
}
} // namespace engine::world
