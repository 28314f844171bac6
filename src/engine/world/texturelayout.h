// Replacement texture layout: with a Glidos texture pack active, the used rectangles of each level page are
// replaced by the pack's images where the pack names one of exactly that rectangle, or placed with their own
// texels, and every atlas tile and sprite is re-mapped into the rectangle that holds it.
#pragma once

#include "engine/world/texturecache.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace loader::file
{
struct TextureTile32;
}

namespace loader::file::level
{
class Level;
}

namespace loader::qxx
{
class Glidos;
class Rectangle;
} // namespace loader::qxx

namespace render
{
class MultiTextureAtlas;
}

namespace engine::world
{
struct AtlasTile;
struct Sprite;

// Receives the (translated) text of one progress message.
using TextureStatusCallback = std::function<void(const std::string&)>;
// The tiles and sprites re-mapped so far, by identity.
using DoneTiles = std::unordered_set<const AtlasTile*>;
using DoneSprites = std::unordered_set<const Sprite*>;

// One used rectangle of a level page, in level-page texels.
struct MaximizedTile
{
  struct Placement
  {
    glm::ivec2 size{0};     // of what was placed, in atlas texels
    glm::ivec2 position{0}; // first texel of the placed image in its atlas page
    std::uint16_t page = 0;
  };

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // blending mode 0; sprites are never opaque
  bool opaque = false;
  std::optional<Placement> remapped;

  // A negative size extends from position backwards.
  [[nodiscard]] static MaximizedTile fromSize(const glm::ivec2& size, const glm::ivec2& position, bool opaque) noexcept;

  // Whether (a, b, w, h) of that opacity lies inside, edges touching allowed.
  [[nodiscard]] bool contains(
    std::int32_t a, std::int32_t b, std::int32_t w, std::int32_t h, bool otherOpaque) const noexcept;
};

// Per level page, the rectangles that its object textures (those with an area) and sprites use, without those that
// lie inside another of the same opacity; every rectangle is at least 1 x 1. A page index beyond the level's pages
// throws std::out_of_range "invalid vector subscript".
[[nodiscard]] std::vector<std::vector<MaximizedTile>> gatherMaximizedAtlasesTiles(
  const loader::file::level::Level& level);

// Places the maximized tile when mappedRect is exactly its rectangle: with the replacement image when `replacement`
// names an existing file, else with the page's own texels (only sizes in a layout-only atlas, the replacement's
// taken from textureSizes). Returns true when the tile is placed (now or before), false for another rectangle.
// A replacement larger than an atlas page takes is scaled down to fit. In a layout-only atlas a replacement
// missing from textureSizes throws TextureCacheError.
bool tryRemapTile(MaximizedTile& maximizedTile, const loader::qxx::Rectangle& mappedRect,
  render::MultiTextureAtlas& atlas, TextureSizes& textureSizes, const std::filesystem::path& replacement,
  const loader::file::TextureTile32& page);

// The whole layout step: places every maximized tile of every page (entering rectangles the pack has no image for
// as unmapped parts of the pack), then re-maps the tiles and sprites that lie in one and enters them in the done
// sets. Reports progress from 0 up to below 5 percent. Tiles and sprites that lie in no placed rectangle are left
// for the packing step.
void layoutTextureAtlases(const loader::file::level::Level& level, loader::qxx::Glidos& texturePack,
  render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
  DoneTiles& doneTiles, DoneSprites& doneSprites, TextureSizes& textureSizes, const TextureStatusCallback& status);
} // namespace engine::world
