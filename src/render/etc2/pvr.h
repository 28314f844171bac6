// PVR version 3 container files holding one ETC2 RGBA8 image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace render::etc2
{
// The 52-byte header, stored little-endian in this order.
struct PvrHeader
{
  static constexpr std::uint32_t Magic = 0x03525650; // the bytes 'P', 'V', 'R', 3
  static constexpr std::uint64_t Etc2Rgba = 23;      // pixel format of ETC2 RGBA8 with EAC alpha
  static constexpr std::size_t Size = 52;

  std::uint32_t version = Magic;
  std::uint32_t flags = 0;
  std::uint64_t pixelFormat = Etc2Rgba;
  std::uint32_t colourSpace = 0;
  std::uint32_t channelType = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t depth = 1;
  std::uint32_t numSurfaces = 1;
  std::uint32_t numFaces = 1;
  std::uint32_t mipMapCount = 1;
  std::uint32_t metaDataSize = 0;

  [[nodiscard]] std::array<std::uint8_t, Size> toBytes() const noexcept;
  [[nodiscard]] static PvrHeader fromBytes(std::span<const std::uint8_t, Size> bytes) noexcept;

  [[nodiscard]] bool operator==(const PvrHeader&) const noexcept = default;
};

// The header of an ETC2 RGBA image of width x height texels (both multiples of 4).
[[nodiscard]] PvrHeader etc2Header(std::uint32_t width, std::uint32_t height);

// Number of bytes of the blocks of a width x height ETC2 RGBA image.
[[nodiscard]] std::size_t etc2DataSize(std::uint32_t width, std::uint32_t height) noexcept;

// A decoded image: width x height RGBA8 texels, row by row.
struct DecodedImage
{
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Checks a whole file's bytes: the version, the pixel format, a width and height above 0 and multiples of 4, and
// enough bytes for the metadata and blocks after the header; returns the header. Throws std::runtime_error naming
// the file and what is wrong.
PvrHeader checkEtc2Pvr(std::span<const std::uint8_t> file, const std::filesystem::path& path);

// Unmaps a file's bytes mapped by loadEtc2Pvr.
struct Unmap
{
  std::size_t size = 0;
  void operator()(const std::uint8_t* bytes) const noexcept;
};

// A whole file's bytes and its checked header.
struct Etc2PvrFile
{
  PvrHeader header;
  // size bytes: the file mapped read-only, its pages mapped in at once from the page cache (nothing copied)
  std::unique_ptr<const std::uint8_t, Unmap> data;
  std::size_t size = 0;

  // The header.width x header.height image's blocks, row after row.
  [[nodiscard]] std::span<const std::uint8_t> blocks() const noexcept;
};

// Maps a file and checks it (checkEtc2Pvr). Throws std::runtime_error naming the file when it cannot be read or
// the check fails; a link, a named pipe or anything else that is no regular file under the name is not read (and
// never waited on) but told so (core::FileError).
[[nodiscard]] Etc2PvrFile loadEtc2Pvr(const std::filesystem::path& path);

// Reads and decodes a file. Throws std::runtime_error naming the file when it cannot be read or checkEtc2Pvr fails.
[[nodiscard]] DecodedImage readEtc2Pvr(const std::filesystem::path& path);

// Writes bytes to path through a temporary file of this writer's own beside it (core::TemporaryFile) that replaces
// the target only when complete, so that a failure midway leaves the earlier file, and an entry of the name that is
// a link is replaced, never written through. Throws std::filesystem::filesystem_error naming the file.
void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
} // namespace render::etc2
