// Building a level's texture atlas: the used regions of the level pages (and a texture pack's replacements) packed
// into square atlas pages, the pages built or read from the texture cache and uploaded as one texture array, and
// every atlas tile and sprite re-mapped to address that array.
#pragma once

#include "engine/world/texturelayout.h"
#include "zemgl/gl/pixel.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gl
{
template <typename PixelT> class Texture2DArray;
}

namespace engine::world
{
// Side of an atlas page in texels.
inline constexpr int AtlasPageSize = 3072;

using AtlasTexels = gl::PremultipliedSRGBA8;
using AtlasTextureArray = gl::Texture2DArray<AtlasTexels>;

// A status callback for the loading screen that draws at most once per 33,333,333 ns: a message given sooner after
// the previous drawing (or after the callback was made) is dropped. `now` is the clock, replaceable for tests.
[[nodiscard]] TextureStatusCallback makeThrottledStatus(std::function<void(const std::string&)> draw,
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now);

// Packs every tile and sprite not yet in the done sets, largest area first (tiles, then sprites), reusing one
// placement for equal regions, and re-maps them; reports progress from 5 up to below 75 percent. A layout-only
// atlas only reserves the sizes. Afterwards every tile and sprite is in the done sets. A page index beyond the
// level's pages throws std::out_of_range "invalid vector subscript"; a sprite whose last corner lies before its
// first throws std::runtime_error.
void packAtlasTiles(const loader::file::level::Level& level, render::MultiTextureAtlas& atlas,
  std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites, DoneTiles& doneTiles, DoneSprites& doneSprites,
  const TextureStatusCallback& status);

// Receives the finished atlas pages: the page count first, then every page's pageSize x pageSize texels, page after
// page, each in runs of whole rows from the top down: `texels` holds the rows from firstRow on, and is valid until
// the call returns.
struct AtlasPageSink
{
  std::function<void(std::size_t pageCount)> begin;
  std::function<void(std::size_t page, std::size_t firstRow, std::span<const AtlasTexels> texels)> rows;
};

// Told that the texture cache cannot be kept (a folder that cannot be created, a file that cannot be written): the
// reason, naming the path. The textures are built all the same, without keeping them. Only file-system failures are
// told so; a fault of the program stays one and is thrown.
using TextureCacheUnkept = std::function<void(const std::string& reason)>;

// The reason for TextureCacheUnkept of a failed cache write or folder operation: the system's reason and the path
// that failed (the file or folder the cache could not write or create).
[[nodiscard]] std::string describeTextureCacheFailure(const std::exception& failure);

// The pipeline without the upload: "Building atlases", the replacement sizes and (with a pack) the replacement
// layout, the packing, then the pages: read from the cache when the atlas is layout-only (all files read at once,
// each page decoded on several cores a strip of rows at a time, never as a whole page), else taken whole from the atlas
// and written to the cache as they are handed on. Cache files that cannot be used throw TextureCacheError. An empty
// cacheDir keeps nothing (the atlas is then not layout-only). With `unkept`, a cache file that cannot be written is
// told there once and the build goes on without writing the rest; without it, the failure is thrown.
void buildAtlasPages(const loader::file::level::Level& level, loader::qxx::Glidos* texturePack,
  render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
  const TextureStatusCallback& status, const std::filesystem::path& cacheDir, const AtlasPageSink& sink,
  const TextureCacheUnkept& unkept = {});

// buildAtlasPages uploading into a new texture array "all-textures" (sRGB RGBA8, one layer per page, a full mip
// chain). Needs a GL context.
[[nodiscard]] std::shared_ptr<AtlasTextureArray> buildTextures(const loader::file::level::Level& level,
  loader::qxx::Glidos* texturePack, render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles,
  std::vector<Sprite>& sprites, const TextureStatusCallback& status, const std::filesystem::path& cacheDir,
  const TextureCacheUnkept& unkept = {});

// What the world geometry's texture set-up hands to the cached build.
struct TextureSetup
{
  const loader::file::level::Level& level;
  loader::qxx::Glidos* texturePack = nullptr; // none without a pack
  std::filesystem::path cacheDir;             // getTextureCacheDir
  // places the controller button icons into a fresh atlas, before any level texture
  std::function<void(render::MultiTextureAtlas&)> placeIcons;
  int pageSize = AtlasPageSize;
  // told when the cache cannot be kept; without it, such a failure is thrown
  TextureCacheUnkept unkept = {};
  // false in a copy of the game that does not hold the user-data folder: the cache is read when valid, but nothing
  // in its folder is created, removed or written
  bool keep = true;
};

// The cached build: decides the cache's validity (prepareTextureCache), makes an atlas (layout-only for a valid
// cache), lets the icons take their places and runs `build` with it and the folder to keep the pages in. When a valid
// cache turns out unusable (TextureCacheError), the directory is emptied, the tiles and sprites are restored and
// everything is built anew. When the cache's folder cannot be prepared or emptied and setup.unkept is given, that is
// told there and the textures are built without the cache: `build` gets an empty folder. Without setup.keep the
// cache is only read when valid (an unusable one is built anew without being emptied), and `build` gets an empty
// folder when it builds. Returns whether the pages
// came from the cache. The marker is the caller's to write once the textures are in use, after a build that kept
// the cache whole.
bool buildWithTextureCache(const TextureSetup& setup, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
  const std::function<void(render::MultiTextureAtlas&, std::vector<AtlasTile>&, std::vector<Sprite>&,
    const std::filesystem::path& cacheDir)>& build);
} // namespace engine::world
