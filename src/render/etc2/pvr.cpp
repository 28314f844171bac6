/*
 * Reads and writes PVR 3 files that hold one ETC2 RGBA8 image. PvrHeader is turned into and out of
 * its 52 little-endian bytes field by field at fixed offsets. checkEtc2Pvr validates a whole
 * file's bytes against that header. loadEtc2Pvr opens a regular file, maps it read-only and checks
 * it, returning an Etc2PvrFile whose Unmap deleter releases the mapping. readEtc2Pvr decodes those
 * blocks into texels, and writeFileReplacing writes bytes through a temporary file that replaces
 * the target.
 */
#include "render/etc2/pvr.h"

#include "core/regularfile.h"
#include "core/temporaryfile.h"
#include "render/etc2/etc2.h"

#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace render::etc2
{
namespace
{
// Byte offsets of the header fields.
constexpr std::size_t VersionOffset = 0;
constexpr std::size_t FlagsOffset = 4;
// The pixel format is the one 64-bit field, so the field after it starts at 16, not 12.
constexpr std::size_t PixelFormatOffset = 8;
constexpr std::size_t ColourSpaceOffset = 16;
constexpr std::size_t ChannelTypeOffset = 20;
constexpr std::size_t HeightOffset = 24;
constexpr std::size_t WidthOffset = 28;
constexpr std::size_t DepthOffset = 32;
constexpr std::size_t SurfacesOffset = 36;
constexpr std::size_t FacesOffset = 40;
constexpr std::size_t MipMapsOffset = 44;
constexpr std::size_t MetaDataOffset = 48;
// The header ends with the 4-byte metadata size: 48 + 4 = 52 bytes.
static_assert(MetaDataOffset + 4 == PvrHeader::Size);

// Writes the least significant byte first, so Magic 0x03525650 at offset 0 becomes the bytes 0x50,
// 0x56, 0x52, 0x03.
template <typename T> void store(std::array<std::uint8_t, PvrHeader::Size>& bytes, std::size_t offset, T value)
{
  for(std::size_t i = 0; i < sizeof(T); ++i)
    bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

template <typename T> T load(std::span<const std::uint8_t, PvrHeader::Size> bytes, std::size_t offset)
{
  T value = 0;
  // Walks from the highest byte down to offset + 0, shifting the value left each time, so the byte
  // at offset ends up lowest; this undoes store.
  for(std::size_t i = sizeof(T); i-- > 0;)
    value = static_cast<T>((value << 8) | bytes[offset + i]);
  return value;
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what)
{
  // Each check and read failure goes through here, so every message names the page's path.
  BOOST_THROW_EXCEPTION(std::runtime_error{"Texture cache page " + path.string() + ": " + what});
}
} // namespace

std::array<std::uint8_t, PvrHeader::Size> PvrHeader::toBytes() const noexcept
{
  std::array<std::uint8_t, Size> bytes{};
  store(bytes, VersionOffset, version);
  store(bytes, FlagsOffset, flags);
  store(bytes, PixelFormatOffset, pixelFormat);
  store(bytes, ColourSpaceOffset, colourSpace);
  store(bytes, ChannelTypeOffset, channelType);
  store(bytes, HeightOffset, height);
  store(bytes, WidthOffset, width);
  store(bytes, DepthOffset, depth);
  store(bytes, SurfacesOffset, numSurfaces);
  store(bytes, FacesOffset, numFaces);
  store(bytes, MipMapsOffset, mipMapCount);
  store(bytes, MetaDataOffset, metaDataSize);
  return bytes;
}

PvrHeader PvrHeader::fromBytes(std::span<const std::uint8_t, Size> bytes) noexcept
{
  PvrHeader h;
  h.version = load<std::uint32_t>(bytes, VersionOffset);
  h.flags = load<std::uint32_t>(bytes, FlagsOffset);
  h.pixelFormat = load<std::uint64_t>(bytes, PixelFormatOffset);
  h.colourSpace = load<std::uint32_t>(bytes, ColourSpaceOffset);
  h.channelType = load<std::uint32_t>(bytes, ChannelTypeOffset);
  h.height = load<std::uint32_t>(bytes, HeightOffset);
  h.width = load<std::uint32_t>(bytes, WidthOffset);
  h.depth = load<std::uint32_t>(bytes, DepthOffset);
  h.numSurfaces = load<std::uint32_t>(bytes, SurfacesOffset);
  h.numFaces = load<std::uint32_t>(bytes, FacesOffset);
  h.mipMapCount = load<std::uint32_t>(bytes, MipMapsOffset);
  h.metaDataSize = load<std::uint32_t>(bytes, MetaDataOffset);
  return h;
}

// Only the size is set; the other fields keep their defaults: the PVR 3 magic, ETC2 RGBA, one
// surface, face and mip level, depth 1 and no metadata.
PvrHeader etc2Header(std::uint32_t width, std::uint32_t height)
{
  gsl_Expects(width % BlockSize == 0 && height % BlockSize == 0);
  PvrHeader h;
  h.width = width;
  h.height = height;
  return h;
}

std::size_t etc2DataSize(std::uint32_t width, std::uint32_t height) noexcept
{
  // Dividing before multiplying in size_t keeps large sizes from wrapping; a 64 x 32 image has 16
  // x 8 blocks of 16 bytes, 2048 bytes.
  return std::size_t{width / BlockSize} * std::size_t{height / BlockSize} * BlockBytes;
}

PvrHeader checkEtc2Pvr(std::span<const std::uint8_t> file, const std::filesystem::path& path)
{
  if(file.size() < PvrHeader::Size)
    fail(path, "truncated header (" + std::to_string(file.size()) + " bytes)");
  const auto h = PvrHeader::fromBytes(file.first<PvrHeader::Size>());
  if(h.version != PvrHeader::Magic)
    fail(path, "version " + std::to_string(h.version) + " is not PVR 3");
  if(h.pixelFormat != PvrHeader::Etc2Rgba)
    fail(path, "pixel format " + std::to_string(h.pixelFormat) + " is not ETC2 RGBA");
  if(h.width == 0 || h.height == 0 || h.width % BlockSize != 0 || h.height % BlockSize != 0)
    fail(path, "size " + std::to_string(h.width) + "x" + std::to_string(h.height) + " is not a multiple of 4");
  // 64-bit sums: a hostile header cannot wrap them around
  const auto needed = std::uint64_t{PvrHeader::Size} + h.metaDataSize +
                      std::uint64_t{h.width / BlockSize} * std::uint64_t{h.height / BlockSize} * BlockBytes;
  // Bytes after the blocks are allowed; an 8 x 8 image without metadata needs 52 + 2 * 2 * 16 =
  // 116 bytes.
  if(file.size() < needed)
    fail(path, "truncated: " + std::to_string(file.size()) + " bytes, expected " + std::to_string(needed));
  return h;
}

std::span<const std::uint8_t> Etc2PvrFile::blocks() const noexcept
{
  // Skips the header and metadata; checkEtc2Pvr has already made sure both the skipped bytes and
  // the blocks lie inside the file.
  return std::span<const std::uint8_t>{data.get(), size}.subspan(
    PvrHeader::Size + header.metaDataSize, etc2DataSize(header.width, header.height));
}

void Unmap::operator()(const std::uint8_t* bytes) const noexcept
{
  ::munmap(const_cast<std::uint8_t*>(bytes), size);
}

Etc2PvrFile loadEtc2Pvr(const std::filesystem::path& path)
{
  // a page is the program's own: a link is not followed, and a named pipe is told, never waited on
  const auto descriptor = core::openRegularFile(path, core::Links::Refused);
  const int fd = descriptor.get();
  struct stat status{};
  if(::fstat(fd, &status) != 0)
    fail(path, std::string{"cannot be read: "} + std::strerror(errno));
  Etc2PvrFile file;
  file.size = static_cast<std::size_t>(status.st_size);
  // A length of 0 cannot be mapped, so the empty span is checked instead; that throws the
  // truncated-header error, and the return is never reached.
  if(file.size == 0)
  {
    (void)checkEtc2Pvr({}, path); // throws: truncated header
    return file;
  }
  // the pages are in the page cache after a recent write: mapping them all at once costs a fraction of a copy
  void* bytes = ::mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if(bytes == MAP_FAILED)
    fail(path, std::string{"cannot be read: "} + std::strerror(errno));
  // Ownership passes to the deleter before the check, so a failing check unmaps the file while the
  // exception unwinds.
  file.data = {static_cast<const std::uint8_t*>(bytes), Unmap{file.size}};
  file.header = checkEtc2Pvr({file.data.get(), file.size}, path);
  return file;
}

DecodedImage readEtc2Pvr(const std::filesystem::path& path)
{
  const auto file = loadEtc2Pvr(path);
  DecodedImage image;
  // narrow throws when a header dimension does not fit in an int, before any buffer is sized from
  // it.
  image.width = gsl_lite::narrow<int>(file.header.width);
  image.height = gsl_lite::narrow<int>(file.header.height);
  // Four bytes a texel, as decodeImage requires; with its default thread count the decoding runs
  // on the calling thread alone.
  image.rgba.resize(std::size_t{file.header.width} * file.header.height * 4);
  decodeImage(file.blocks(), image.width, image.height, image.rgba);
  return image;
}

void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
  // a name of this writer's own, created anew: another writer's file or a link there is never written through
  core::TemporaryFile temporary{path, std::nullopt};
  temporary.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  // The data is completed first; replace comes last, so the target is never swapped for a partly
  // written file.
  temporary.finish();
  temporary.replace(path);
}
} // namespace render::etc2
