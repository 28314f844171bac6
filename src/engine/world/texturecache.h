// The texture cache: a level's finished atlas pages, compressed as ETC2 in PVR files, with the sizes of the
// replacement images they hold, kept per game flow, texture pack and level file.
//
// Layout of one cache directory (user data / "texturecache" / game flow / pack key / level file name):
//   "0.pvr", "1.pvr", ...   one page each
//   "_texturesizes.yaml"    the replacement sizes (root key "sizes")
//   "_cache_v4.txt"         empty marker, written last
// Every file is written to a temporary file of its writer's own first and renamed into place, so an interrupted
// write leaves the previous file or none, and two copies of the game never write into each other's files. Only the
// copy that holds the user-data folder writes the cache; another one reads a valid cache and builds without keeping.
// The cache's files are never read or written through a link, and a named pipe in their place is never waited on.
#pragma once

#include "render/etc2/etc2.h"
#include "render/etc2/pvr.h"

#include <filesystem>
#include <future>
#include <glm/vec2.hpp>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace gl
{
class CImgWrapper;
}

namespace loader::qxx
{
class Glidos;
}

namespace engine::world
{
// Replacement image path -> its size in texels as first loaded.
using TextureSizes = std::map<std::filesystem::path, glm::ivec2>;

// A cache file that cannot be used (missing, truncated, of another format or size, unreadable sizes): the cache is
// to be rebuilt.
class TextureCacheError : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* TextureCacheFolderName = "texturecache";
inline constexpr const char* TextureSizesFileName = "_texturesizes.yaml";
inline constexpr const char* TextureCacheMarkerFileName = "_cache_v4.txt";

// "base" without a pack, else the MD5 text of the pack's folder path as the pack holds it.
[[nodiscard]] std::string getTexturePackKey(const loader::qxx::Glidos* pack);

// userDataDir / "texturecache" / gameflowId / pack key / file name of levelPath. Throws std::invalid_argument when
// the game flow id or the level's file name is empty, "." or ".." or holds a separator: the folder is removed
// later, and such a name would point it elsewhere.
[[nodiscard]] std::filesystem::path getTextureCacheDir(const std::filesystem::path& userDataDir,
  const std::string& gameflowId, const loader::qxx::Glidos* pack, const std::filesystem::path& levelPath);

// Whether the cache in cacheDir is valid for the level file (and pack, may be null), touching nothing: the marker is
// an empty regular file and the sizes file a regular file written later than both the level file and the pack's
// newest file. A link in the place of either is no file of the cache's. File-system failures throw
// std::filesystem::filesystem_error.
[[nodiscard]] bool isTextureCacheValid(
  const std::filesystem::path& cacheDir, const std::filesystem::path& levelPath, const loader::qxx::Glidos* pack);

// Decides whether the cache in cacheDir is valid for the level file (and pack, may be null), removes a directory
// without a usable marker, and creates the directory. Valid exactly when the marker is an empty regular file and
// the sizes file is a regular file written later than both the level file and the pack's newest file. An invalid
// cache with a marker is left for the build to overwrite, but loses its marker until the build has finished (the
// caller writes it again), so that an interrupted rebuild is never taken for a valid cache. File-system failures
// throw std::filesystem::filesystem_error. Before removing anything, throws std::invalid_argument unless cacheDir
// ends in "texturecache" / flow / pack / level with plain names, as getTextureCacheDir forms it.
[[nodiscard]] bool prepareTextureCache(
  const std::filesystem::path& cacheDir, const std::filesystem::path& levelPath, const loader::qxx::Glidos* pack);

// Removes the directory with everything in it and creates it again empty (a cache found unusable while loading).
// The same check as prepareTextureCache's guards the removal.
void resetTextureCache(const std::filesystem::path& cacheDir);

// Creates or empties the marker.
void writeTextureCacheMarker(const std::filesystem::path& cacheDir);

// The sizes file's "sizes"; throws TextureCacheError naming the file when it cannot be read.
[[nodiscard]] TextureSizes loadTextureSizes(const std::filesystem::path& cacheDir);
// Writes the sizes file anew (serialization::YAMLDocument's write of a program's own file); a link in its place is
// replaced, never written through.
void saveTextureSizes(const std::filesystem::path& cacheDir, const TextureSizes& sizes);

// "<page>.pvr" in cacheDir.
[[nodiscard]] std::filesystem::path getCachePagePath(const std::filesystem::path& cacheDir, std::size_t page);

// Compresses a page image (width and height multiples of 4) into an ETC2 PVR file on all cores, then writes the
// file whole.
void compressEtc2(gl::CImgWrapper& image, const std::filesystem::path& path);

// Reads and checks a page file; throws TextureCacheError when the file is unusable or not pageSize x pageSize.
[[nodiscard]] render::etc2::Etc2PvrFile loadCachePage(const std::filesystem::path& path, int pageSize);

// loadCachePage as one asynchronous job; the future throws what it throws.
[[nodiscard]] std::future<render::etc2::Etc2PvrFile> readCachePage(const std::filesystem::path& path, int pageSize);

// Decodes a page read by readCachePage on up to four cores, a strip of rows at a time, handing the strips to consume
// in order, top to bottom (render::etc2::decodeStrips): no buffer for the whole page is needed.
void decodeCachePage(const render::etc2::Etc2PvrFile& page, const render::etc2::StripConsumer& consume);
} // namespace engine::world
