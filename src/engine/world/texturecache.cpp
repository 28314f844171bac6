#include "engine/world/texturecache.h"

#include "core/logging.h"
#include "core/threadsignalstack.h"
#include "loader/qxx/qxx.h"
#include "render/etc2/etc2.h"
#include "render/etc2/pvr.h"
#include "serialization/glm.h"
#include "serialization/map.h"
#include "serialization/string.h"
#include "serialization/yamldocument.h"
#include "util/md5.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <exception>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine::world
{
namespace
{
unsigned coreCount() noexcept
{
  return std::max(1u, std::thread::hardware_concurrency());
}

// The strips of a cached page go to the upload on one thread, which copies them at several times the speed one thread
// decodes them: a few decoding threads keep it busy, and more would only add start-up, wake-ups and cache traffic.
constexpr unsigned MaxDecodeThreads = 4;

bool isEmptyRegularFile(const std::filesystem::file_status& status, const std::filesystem::path& path)
{
  return std::filesystem::is_regular_file(status) && std::filesystem::file_size(path) == 0;
}

// A name that stays one folder level: not empty, not "." or "..", no separator.
bool isPlainComponent(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

void checkPlainComponent(const std::string& name, const char* what)
{
  if(!isPlainComponent(name))
    BOOST_THROW_EXCEPTION(std::invalid_argument{std::string{"Texture cache: unusable "} + what + " \"" + name + "\""});
}

// Everything removed lies in a folder shaped like getTextureCacheDir's: "texturecache" / flow / pack / level.
void checkRemovable(const std::filesystem::path& cacheDir)
{
  std::vector<std::string> components;
  for(const auto& component : cacheDir)
    components.emplace_back(component.string());
  // a trailing separator leaves an empty last component
  if(!components.empty() && components.back().empty())
    components.pop_back();
  const auto n = components.size();
  if(n < 4 || components[n - 4] != TextureCacheFolderName || !isPlainComponent(components[n - 3])
     || !isPlainComponent(components[n - 2]) || !isPlainComponent(components[n - 1]))
    BOOST_THROW_EXCEPTION(
      std::invalid_argument{"Refusing to remove " + cacheDir.string() + ": not a folder below a texture cache root"});
}
} // namespace

std::string getTexturePackKey(const loader::qxx::Glidos* pack)
{
  if(pack == nullptr)
    return "base";
  const auto text = pack->getBaseDir().string();
  return util::md5(text.data(), text.size());
}

std::filesystem::path getTextureCacheDir(const std::filesystem::path& userDataDir, const std::string& gameflowId,
  const loader::qxx::Glidos* pack, const std::filesystem::path& levelPath)
{
  checkPlainComponent(gameflowId, "game flow id");
  const auto levelName = levelPath.filename().string();
  checkPlainComponent(levelName, "level file name");
  return userDataDir / TextureCacheFolderName / gameflowId / getTexturePackKey(pack) / levelName;
}

bool isTextureCacheValid(
  const std::filesystem::path& cacheDir, const std::filesystem::path& levelPath, const loader::qxx::Glidos* pack)
{
  auto sourceTime = std::filesystem::last_write_time(levelPath);
  if(pack != nullptr)
    sourceTime = std::max(sourceTime, pack->getNewestSourceTime());

  const auto sizesPath = cacheDir / TextureSizesFileName;
  const auto markerPath = cacheDir / TextureCacheMarkerFileName;
  // the cache's files are the program's own: a link in their place is nothing it wrote
  return isEmptyRegularFile(std::filesystem::symlink_status(markerPath), markerPath) &&
         std::filesystem::is_regular_file(std::filesystem::symlink_status(sizesPath)) &&
         std::filesystem::last_write_time(sizesPath) > sourceTime;
}

bool prepareTextureCache(
  const std::filesystem::path& cacheDir, const std::filesystem::path& levelPath, const loader::qxx::Glidos* pack)
{
  const auto markerPath = cacheDir / TextureCacheMarkerFileName;
  const bool valid = isTextureCacheValid(cacheDir, levelPath, pack);
  // the marker is written empty; anything else in its place is not ours to trust
  if(isEmptyRegularFile(std::filesystem::symlink_status(markerPath), markerPath))
  {
    // A rebuild in place writes the sizes file before the pages: with the marker kept, a build stopped midway would
    // leave a cache that passes as valid with pages of two builds. Without it, the next load starts afresh.
    if(!valid)
      std::filesystem::remove(markerPath);
  }
  else
  {
    checkRemovable(cacheDir);
    BOOST_LOG_TRIVIAL(debug) << "Removing invalid/outdated cache directory " << cacheDir;
    const auto removed = std::filesystem::remove_all(cacheDir);
    BOOST_LOG_TRIVIAL(debug) << "Deleted " << removed << " files and directories";
  }

  std::filesystem::create_directories(cacheDir);
  return valid;
}

void resetTextureCache(const std::filesystem::path& cacheDir)
{
  checkRemovable(cacheDir);
  BOOST_LOG_TRIVIAL(warning) << "Removing unusable cache directory " << cacheDir;
  std::filesystem::remove_all(cacheDir);
  std::filesystem::create_directories(cacheDir);
}

void writeTextureCacheMarker(const std::filesystem::path& cacheDir)
{
  render::etc2::writeFileReplacing(cacheDir / TextureCacheMarkerFileName, {});
}

TextureSizes loadTextureSizes(const std::filesystem::path& cacheDir)
{
  const auto path = cacheDir / TextureSizesFileName;
  TextureSizes sizes;
  try
  {
    const serialization::YAMLDocument<true> doc{path};
    doc.deserialize("sizes", &sizes, sizes);
  }
  catch(const std::exception& e)
  {
    BOOST_THROW_EXCEPTION(TextureCacheError{"Unusable texture sizes " + path.string() + ": " + e.what()});
  }
  return sizes;
}

void saveTextureSizes(const std::filesystem::path& cacheDir, const TextureSizes& sizes)
{
  serialization::YAMLDocument<false> doc{cacheDir / TextureSizesFileName};
  doc.serialize("sizes", &sizes, sizes);
  // the cache's own file: a link put in its place gives way to it, as for the pages, and is never written through
  doc.write(serialization::FileAccess::Default, serialization::FileLinks::Replace);
}

std::filesystem::path getCachePagePath(const std::filesystem::path& cacheDir, std::size_t page)
{
  return cacheDir / (std::to_string(page) + ".pvr");
}

void compressEtc2(gl::CImgWrapper& image, const std::filesystem::path& path)
{
  image.interleave();
  const int width = image.width();
  const int height = image.height();
  gsl_Expects(width % render::etc2::BlockSize == 0 && height % render::etc2::BlockSize == 0);

  BOOST_LOG_TRIVIAL(debug) << "init data provider";
  const auto header =
    render::etc2::etc2Header(gsl_lite::narrow<std::uint32_t>(width), gsl_lite::narrow<std::uint32_t>(height));
  const auto blockBytes = render::etc2::etc2DataSize(header.width, header.height);
  const auto parts = (blockBytes / render::etc2::BlockBytes + render::etc2::PieceBlocks - 1) / render::etc2::PieceBlocks;
  BOOST_LOG_TRIVIAL(debug) << "parts: " << parts;
  BOOST_LOG_TRIVIAL(debug) << "create block data";

  // not value-initialised: the header and the encoder write every byte, and zeroing megabytes first only costs time
  const auto fileBytes = render::etc2::PvrHeader::Size + blockBytes;
  const std::unique_ptr<std::uint8_t[]> buffer{new std::uint8_t[fileBytes]};
  const std::span file{buffer.get(), fileBytes};
  const auto headerBytes = header.toBytes();
  std::copy(headerBytes.begin(), headerBytes.end(), file.begin());
  const auto texels = image.pixels();
  render::etc2::encodeImage({reinterpret_cast<const std::uint8_t*>(texels.data()), texels.size_bytes()}, width,
    height, file.subspan(render::etc2::PvrHeader::Size), coreCount());

  render::etc2::writeFileReplacing(path, file);
}

render::etc2::Etc2PvrFile loadCachePage(const std::filesystem::path& path, int pageSize)
{
  BOOST_LOG_TRIVIAL(info) << "Loading cache texture " << path;
  render::etc2::Etc2PvrFile page;
  try
  {
    page = render::etc2::loadEtc2Pvr(path);
  }
  catch(const std::runtime_error& e)
  {
    BOOST_THROW_EXCEPTION(TextureCacheError{e.what()});
  }
  const auto size = static_cast<std::uint32_t>(pageSize);
  if(page.header.width != size || page.header.height != size)
    BOOST_THROW_EXCEPTION(TextureCacheError{"Texture cache page " + path.string() + ": size " +
                                            std::to_string(page.header.width) + "x" +
                                            std::to_string(page.header.height) + " is not the page size " +
                                            std::to_string(pageSize)});
  return page;
}

std::future<render::etc2::Etc2PvrFile> readCachePage(const std::filesystem::path& path, int pageSize)
{
  return std::async(std::launch::async,
    [path, pageSize]
    {
      const core::ThreadSignalStack signalStack;
      return loadCachePage(path, pageSize);
    });
}

void decodeCachePage(const render::etc2::Etc2PvrFile& page, const render::etc2::StripConsumer& consume)
{
  render::etc2::decodeStrips(page.blocks(), gsl_lite::narrow<int>(page.header.width),
    gsl_lite::narrow<int>(page.header.height), std::min(coreCount(), MaxDecodeThreads), consume);
}
} // namespace engine::world
