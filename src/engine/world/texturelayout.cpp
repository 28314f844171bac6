/*
 * Lays out a level's texture atlases: each level page's texture-tile and sprite rectangles are
 * gathered in texels (256 per page unit), and any rectangle inside another of the same opacity is
 * dropped. Each remaining rectangle is placed into the multi-page atlas from the first matching
 * texture-pack replacement, else cropped from the level page; in a layout-only atlas only the size
 * is reserved, taken from the cached TextureSizes for replacements. Every atlas tile and sprite
 * lying inside a placed rectangle is then re-mapped into it and added to the done sets. The rest
 * are left for the packing step.
 */
#include "engine/world/texturelayout.h"

#include "core/elementat.h"
#include "core/i18n.h"
#include "core/logging.h"
#include "render/texture/atlastile.h"
#include "engine/world/levelpageregion.h"
#include "render/texture/sprite.h"
#include "loader/file/level/level.h"
#include "loader/qxx/qxx.h"
#include "render/texture/textureatlas.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cfloat>
#include <cmath>
#include <glm/common.hpp>
#include <gsl/gsl-lite.hpp>
#include <string>
#include <system_error>

namespace engine::world
{
namespace
{
// Space an image takes besides its own texels in an atlas page: a 16-texel border on each side.
constexpr int AtlasBorder = 2 * 16;

// To the nearest integer, halves away from zero.
glm::ivec2 roundToTexels(const glm::vec2& v) noexcept
{
  return {static_cast<int>(std::round(v.x)), static_cast<int>(std::round(v.y))};
}

struct Range
{
  glm::vec2 min{FLT_MAX};
  glm::vec2 max{FLT_MIN};

  void add(const glm::vec2& c) noexcept
  {
    min = glm::min(min, c);
    max = glm::max(max, c);
  }
};

glm::vec2 toPageUnits(const loader::file::UVCoordinates& c) noexcept
{
  // Level UVs count 65536 per page unit; 32768 becomes 0.5, which is 128 texels after the later
  // scaling by 256.
  return glm::vec2{c.x, c.y} / 65536.0f;
}

MaximizedTile gathered(const Range& range, bool opaque)
{
  // A range from 0.25 to 0.5 on both axes gives position (64, 64) and size (64, 64); a degenerate
  // range still gets at least one texel per axis.
  const auto size = glm::max(roundToTexels((range.max - range.min) * 256.0f), glm::ivec2{1});
  return MaximizedTile::fromSize(size, roundToTexels(range.min * 256.0f), opaque);
}

bool existingFile(const std::filesystem::path& path)
{
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A replacement image that does not fit an atlas page with its border is scaled down, keeping its aspect ratio.
void fitIntoPage(gl::CImgWrapper& image, const std::filesystem::path& path, int pageSize)
{
  // With a page of 3072 the limit is 3040; a 4096x2048 image scales by 3040/4096 to 3040x1520, the
  // truncation rounding each side down.
  const int limit = pageSize - AtlasBorder;
  if(image.width() <= limit && image.height() <= limit)
    return;
  const double scale =
    std::min(static_cast<double>(limit) / image.width(), static_cast<double>(limit) / image.height());
  const glm::ivec2 size{
    std::max(1, static_cast<int>(image.width() * scale)), std::max(1, static_cast<int>(image.height() * scale))};
  BOOST_LOG_TRIVIAL(warning) << "Replacement texture " << path << " of " << image.width() << "x" << image.height()
                             << " is larger than an atlas page takes; scaled to " << size.x << "x" << size.y;
  image.resize(size);
}

// The first placed maximized tile of the opacity that holds (first, size); null when none does.
const MaximizedTile* findPlacement(
  const std::vector<MaximizedTile>& tiles, const glm::ivec2& first, const glm::ivec2& size, bool opaque)
{
  for(const auto& tile : tiles)
  {
    // Only rectangles already placed in the atlas qualify, and the opacity must match, so an
    // opaque tile never uses a blended placement of the same texels.
    if(tile.remapped.has_value() && tile.contains(first.x, first.y, size.x, size.y, opaque))
      return &tile;
  }
  return nullptr;
}

// newMin and newMax of a rectangle (first, size) of the maximized tile, by the last covered texel.
std::pair<glm::vec2, glm::vec2> placedCorners(
  const MaximizedTile& tile, const glm::ivec2& first, const glm::ivec2& size, float pageSize)
{
  const auto& placement = *tile.remapped;
  // The scale differs from 1 when a replacement image of another size took the rectangle's place.
  const glm::vec2 scale = glm::vec2{placement.size} / glm::vec2{tile.width, tile.height};
  const glm::vec2 p0 = glm::vec2{placement.position} + glm::vec2{first - glm::ivec2{tile.x, tile.y}} * scale;
  const float divisor = pageSize - 1;
  // Example: a 64x64 rectangle at (64, 0) placed at (100, 200) as a 128x128 replacement gives a
  // scale of 2. A 16x16 tile starting at (80, 16) then maps to p0 (132, 232) and its last texel to
  // (163, 263), both divided by pageSize - 1.
  return {p0 / divisor, (p0 + glm::vec2{size} * scale - glm::vec2{1.0f}) / divisor};
}
} // namespace

MaximizedTile MaximizedTile::fromSize(const glm::ivec2& size, const glm::ivec2& position, bool opaque) noexcept
{
  MaximizedTile tile;
  // A negative size flips the rectangle onto its other side: size -10 at x 20 gives x 10 and width
  // 10.
  tile.x = position.x + (size.x < 0 ? size.x : 0);
  tile.y = position.y + (size.y < 0 ? size.y : 0);
  tile.width = std::abs(size.x);
  tile.height = std::abs(size.y);
  tile.opaque = opaque;
  return tile;
}

bool MaximizedTile::contains(
  std::int32_t a, std::int32_t b, std::int32_t w, std::int32_t h, bool otherOpaque) const noexcept
{
  // The end edges are exclusive, so a rectangle equal to this one counts as contained.
  return opaque == otherOpaque && a >= x && b >= y && a + w <= x + width && b + h <= y + height;
}

std::vector<std::vector<MaximizedTile>> gatherMaximizedAtlasesTiles(const loader::file::level::Level& level)
{
  BOOST_LOG_TRIVIAL(debug) << "Gathering texture tiles";
  std::vector<std::vector<MaximizedTile>> pages(level.m_atlases.size());
  const auto pageList = [&pages](std::size_t index, const char* kind, std::size_t owner) -> std::vector<MaximizedTile>&
  {
    return core::elementAt(pages, index, [&] { return std::string{kind} + " " + std::to_string(owner) + " uses page"; });
  };

  for(std::size_t t = 0; t < level.m_textureTiles.size(); ++t)
  {
    const auto& texture = level.m_textureTiles[t];
    Range range;
    for(const auto& corner : texture.uvCoordinates)
    {
      // Corners at exactly (0, 0) are left out of the range; a tile whose remaining corners span
      // no area on both axes gathers nothing.
      if(corner.x != 0 || corner.y != 0)
        range.add(toPageUnits(corner));
    }
    if(!(range.max.x > range.min.x && range.max.y > range.min.y))
      continue;
    // A tile counts as opaque only when its attribute is 0; the page index is the key's masked
    // page bits, looked up with a message naming the tile.
    pageList(texture.tileAndFlag & TextureKey::PageMask, "texture tile", t).emplace_back(gathered(range, texture.attribute == 0));
  }

  for(std::size_t t = 0; t < level.m_spriteTextures.size(); ++t)
  {
    const auto& sprite = level.m_spriteTextures[t];
    auto& list = pageList(sprite.atlasId, "sprite texture", t);
    Range range;
    range.add(toPageUnits(sprite.uv0));
    range.add(toPageUnits(sprite.uv1));
    // Sprites are always gathered as non-opaque, and each one gathers a rectangle even without
    // area.
    list.emplace_back(gathered(range, false));
  }

  // Afterwards no rectangle in a page's list contains another of the same opacity. Of equal
  // rectangles the earlier one is kept, and the survivors keep their order.
  for(auto& list : pages)
  {
    std::size_t k = 0;
    while(k < list.size())
    {
      bool removedK = false;
      for(std::size_t j = k + 1; j < list.size();)
      {
        const auto& later = list[j];
        if(list[k].contains(later.x, later.y, later.width, later.height, later.opaque))
        {
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
          continue;
        }
        if(later.contains(list[k].x, list[k].y, list[k].width, list[k].height, list[k].opaque))
        {
          // When k itself is contained in a later entry, k is erased and the same index is
          // examined again, now holding the next entry.
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
          removedK = true;
          break;
        }
        ++j;
      }
      if(!removedK)
        ++k;
    }
  }
  return pages;
}

bool tryRemapTile(MaximizedTile& maximizedTile, const loader::qxx::Rectangle& mappedRect,
  render::MultiTextureAtlas& atlas, TextureSizes& textureSizes, const std::filesystem::path& replacement,
  const loader::file::TextureTile32& page)
{
  // The mapping must cover exactly this rectangle; the pack rectangle's second corner is the
  // exclusive end.
  if(mappedRect.getXY0() != glm::ivec2{maximizedTile.x, maximizedTile.y} ||
     mappedRect.getXY1() != glm::ivec2{maximizedTile.x + maximizedTile.width, maximizedTile.y + maximizedTile.height})
    return false;
  if(maximizedTile.remapped.has_value())
    return true;

  const bool useReplacement = existingFile(replacement);
  if(atlas.isOnlyLayout())
  {
    glm::ivec2 size{maximizedTile.width, maximizedTile.height};
    if(useReplacement)
    {
      const auto it = textureSizes.find(replacement);
      // A layout-only atlas trusts the cache for replacement sizes, so a replacement the cache
      // never recorded makes the cache unusable.
      if(it == textureSizes.end())
        BOOST_THROW_EXCEPTION(TextureCacheError{"The texture cache has no size of " + replacement.string()});
      size = it->second;
    }
    const auto [atlasPage, position] = atlas.put(size);
    maximizedTile.remapped = {size, position, gsl_lite::narrow<std::uint16_t>(atlasPage)};
    return true;
  }

  if(useReplacement)
  {
    gl::CImgWrapper image{replacement};
    fitIntoPage(image, replacement, atlas.getPageSize());
    // Blended tiles are premultiplied to match the atlas's premultiplied texels; opaque ones are
    // stored as loaded.
    if(!maximizedTile.opaque)
      image.premultiplyAlpha();
    const auto [atlasPage, position] = atlas.put(image);
    const glm::ivec2 size{image.width(), image.height()};
    maximizedTile.remapped = {size, position, gsl_lite::narrow<std::uint16_t>(atlasPage)};
    // try_emplace keeps the first size recorded for a path, so a replacement reused by several
    // rectangles is stored with one size.
    textureSizes.try_emplace(replacement, size);
    return true;
  }

  // cropLevelPage takes the last covered texel inclusively, hence the minus one.
  const auto image = detail::cropLevelPage(page, maximizedTile.x, maximizedTile.y,
    maximizedTile.x + maximizedTile.width - 1, maximizedTile.y + maximizedTile.height - 1, !maximizedTile.opaque);
  const auto [atlasPage, position] = atlas.put(image);
  maximizedTile.remapped = {
    glm::ivec2{maximizedTile.width, maximizedTile.height}, position, gsl_lite::narrow<std::uint16_t>(atlasPage)};
  return true;
}

void layoutTextureAtlases(const loader::file::level::Level& level, loader::qxx::Glidos& texturePack,
  render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
  DoneTiles& doneTiles, DoneSprites& doneSprites, TextureSizes& textureSizes, const TextureStatusCallback& status)
{
  auto maximizedAtlasesTiles = gatherMaximizedAtlasesTiles(level);
  gsl_Assert(maximizedAtlasesTiles.size() == level.m_atlases.size());
  BOOST_LOG_TRIVIAL(debug) << "Layouting texture atlases";

  const auto pageCount = level.m_atlases.size();
  for(std::size_t i = 0; i < pageCount; ++i)
  {
    // The integer division reports 0 up to below 5 percent; with three pages the steps are 0, 1
    // and 3.
    status(core::translateFormat("Building atlases (%1%%%)", 5 * i / pageCount));
    const auto& page = level.m_atlases[i];
    BOOST_LOG_TRIVIAL(debug) << "Layouting atlas " << page.md5;
    const auto mappings = texturePack.getMappingsForTexture(page.md5);
    BOOST_LOG_TRIVIAL(debug) << "Layouting atlas " << page.md5 << ", " << mappings.size() << " possible mappings";

    for(auto& maximizedTile : maximizedAtlasesTiles[i])
    {
      // any_of stops at the first mapping that places the rectangle, so later matching mappings
      // are never loaded.
      const bool placed = std::any_of(mappings.begin(), mappings.end(),
        [&](const auto& mapping)
        { return tryRemapTile(maximizedTile, mapping.first, atlas, textureSizes, mapping.second, page); });
      if(placed)
        continue;
      const loader::qxx::Rectangle mappedRect{maximizedTile.x, maximizedTile.y, maximizedTile.x + maximizedTile.width,
        maximizedTile.y + maximizedTile.height};
      // The rectangle is constructed to equal the tile exactly, so the level-page fallback always
      // matches.
      texturePack.registerUnmappedPart(page.md5, mappedRect);
      gsl_Assert(tryRemapTile(maximizedTile, mappedRect, atlas, textureSizes, {}, page));
    }
  }

  const auto pageSize = static_cast<float>(atlas.getPageSize());
  for(std::size_t l = 0; l < pageCount; ++l)
  {
    const auto& tiles = maximizedAtlasesTiles[l];
    for(const auto& maximizedTile : tiles)
      gsl_Assert(maximizedTile.remapped.has_value());

    bool any = false;
    // The done sets hold the addresses of elements of atlasTiles and sprites, so neither vector
    // may reallocate while the sets are in use.
    for(auto& tile : atlasTiles)
    {
      if(doneTiles.contains(&tile) || tile.textureKey.getPage() != l)
        continue;
      const auto box = UvBox::of(tile.uv);
      const auto first = roundToTexels(box.min * 256.0f);
      const auto size = roundToTexels(box.max * 256.0f) - first;
      // A tile is treated as opaque when its blending mode is 0, the same rule the gathering uses
      // for attribute 0.
      const auto* matchingTile = findPlacement(tiles, first, size, tile.textureKey.blendingMode == 0);
      if(matchingTile == nullptr)
      {
        // no area of its own, or rounded outside its rectangle: the packing step places it
        BOOST_LOG_TRIVIAL(debug) << "Texture tile without a gathered rectangle, packed on its own";
        continue;
      }
      const auto [newMin, newMax] = placedCorners(*matchingTile, first, size, pageSize);
      doneTiles.emplace(&tile);
      tile.remap(matchingTile->remapped->page, newMin, newMax);
      any = true;
    }

    for(auto& sprite : sprites)
    {
      if(doneSprites.contains(&sprite) || sprite.textureId != l)
        continue;
      // Sprite UVs are already in page units here, so they are only scaled by 256, without the
      // 65536 division used for level UVs.
      const auto first = roundToTexels(sprite.uv0 * 256.0f);
      const auto size = roundToTexels(sprite.uv1 * 256.0f) - first;
      const auto* matchingTile = findPlacement(tiles, first, size, false);
      if(matchingTile == nullptr)
      {
        BOOST_LOG_TRIVIAL(debug) << "Sprite without a gathered rectangle, packed on its own";
        continue;
      }
      const auto [newMin, newMax] = placedCorners(*matchingTile, first, size, pageSize);
      doneSprites.emplace(&sprite);
      sprite.remap(matchingTile->remapped->page, newMin, newMax);
      any = true;
    }

    // The error is also logged for a page with no tiles or sprites at all, or whose tiles and
    // sprites were all done before.
    if(!any)
      BOOST_LOG_TRIVIAL(error) << "Failed to re-map texture tile";
  }
  BOOST_LOG_TRIVIAL(debug) << "Re-mapped " << doneTiles.size() << " tiles and " << doneSprites.size() << " sprites";
}
} // namespace engine::world
