// Texture records of level files and the conversion of tiles to RGBA.
#pragma once

#include "zemgl/gl/image.h"
#include "zemgl/gl/pixel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace loader::file
{
namespace io
{
class SDLReader;
}

// One palette colour.
struct ByteColor
{
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;

  // Three 6-bit bytes r, g, b (and a with the flag), each times 4 modulo
  // 256; without the flag alpha is 255.
  [[nodiscard]] static ByteColor read(io::SDLReader& reader, bool withAlpha);

  [[nodiscard]] constexpr bool operator==(const ByteColor&) const noexcept = default;
};

struct Palette
{
  std::array<ByteColor, 256> colors{};

  // 256 colours of 3 bytes.
  [[nodiscard]] static std::unique_ptr<Palette> read(io::SDLReader& reader);
  // 256 colours of 4 bytes.
  [[nodiscard]] static std::unique_ptr<Palette> readWithAlpha(io::SDLReader& reader);
};

// Tiles are square pages of TileSize x TileSize pixels, row after row, held
// on the heap so that lists of them move cheaply.
inline constexpr std::size_t TileSize = 256;
inline constexpr std::size_t TilePixels = TileSize * TileSize;

// Palette indices; index 0 is transparent.
struct TextureTile8
{
  std::vector<uint8_t> pixels = std::vector<uint8_t>(TilePixels);

  [[nodiscard]] static TextureTile8 read(io::SDLReader& reader);
};

// ARGB1555: bit 15 opaque, bits 10-14 red, 5-9 green, 0-4 blue.
struct TextureTile16
{
  std::vector<uint16_t> pixels = std::vector<uint16_t>(TilePixels);

  [[nodiscard]] static TextureTile16 read(io::SDLReader& reader);
};

// The one tile form the engine uses: sRGB RGBA8, straight alpha.
struct TextureTile32
{
  using Pixel = gl::SRGBA8;
  using Image = gl::Image<Pixel>;

  std::vector<Pixel> pixels = std::vector<Pixel>(TilePixels);
  // Made by toImage(); empty until then.
  std::shared_ptr<Image> image;
  // The texture key of a tile converted from palette indices: the MD5 of the
  // indices as 32 upper-case hex digits. Empty for every other tile.
  std::string md5;

  // 32-bit pixels with alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
  [[nodiscard]] static TextureTile32 read(io::SDLReader& reader);

  [[nodiscard]] const Pixel& at(std::size_t x, std::size_t y) const noexcept
  {
    return pixels[y * TileSize + x];
  }

  // Replaces image with a new copy of the pixels.
  void toImage();
};

// Fills dst's pixels from the indices (index 0 transparent, every other
// index its palette colour, opaque) and sets dst's texture key.
void convertTexture(const TextureTile8& src, const Palette& palette, TextureTile32& dst);
// The two halves of that: the pixels alone, and the key.
void convertTexturePixels(const TextureTile8& src, const Palette& palette, TextureTile32& dst);
[[nodiscard]] std::string textureKey(const TextureTile8& src);
// Fills dst's pixels; each 5-bit channel becomes its value times 8.
void convertTexture(const TextureTile16& src, TextureTile32& dst);

// A position inside a tile in 1/65536ths of its width and height.
struct UVCoordinates
{
  uint16_t x = 0;
  uint16_t y = 0;

  [[nodiscard]] constexpr bool operator==(const UVCoordinates&) const noexcept = default;
};

// Maps a face onto a region of a tile.
struct ObjectTexture
{
  uint16_t attribute = 0;
  // Tile index in the low bits, a flag in bit 15.
  uint16_t tileAndFlag = 0;
  uint16_t flags = 0;
  // Not stored in files; for the world's texturing.
  int32_t keySlot = -1;
  std::array<UVCoordinates, 4> uvCoordinates{};
  std::array<uint32_t, 4> extraWords{};

  [[nodiscard]] static ObjectTexture readQx1(io::SDLReader& reader);
  [[nodiscard]] static ObjectTexture readQx4(io::SDLReader& reader);
  [[nodiscard]] static ObjectTexture readQx5(io::SDLReader& reader);

  [[nodiscard]] constexpr bool operator==(const ObjectTexture&) const noexcept = default;
};

// Maps a sprite onto a region of a tile and gives its quad in world units.
struct SpriteTexture
{
  uint16_t atlasId = 0;
  UVCoordinates uv0;
  UVCoordinates uv1;
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;

  [[nodiscard]] static SpriteTexture readQx1(io::SDLReader& reader);
  [[nodiscard]] static SpriteTexture readQx4(io::SDLReader& reader);

  [[nodiscard]] constexpr bool operator==(const SpriteTexture&) const noexcept = default;
};
} // namespace loader::file
