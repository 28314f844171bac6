/*
 * Reads texture records and turns 8-bit and 16-bit tiles into the engine's 32-bit RGBA tiles.
 * Palettes and 8-bit tiles are read separately and joined by convertTexture, which also keys the
 * result by the MD5 of the indices. 16-bit tiles convert without a palette. Object and sprite
 * textures hold tile indices and UV positions that point into those tiles.
 */
#include "texture.h"

#include "core/logging.h"
#include "io/sdlreader.h"
#include "util/md5.h"

#include <algorithm>

namespace loader::file
{
namespace
{
// 6-bit colour values become 0..252.
constexpr uint8_t expand6(uint8_t v) noexcept
{
  // Multiplying by 4 maps 63 to 252; values above 63 wrap, so 64 becomes 0.
  return static_cast<uint8_t>(v * 4u);
}

std::unique_ptr<Palette> readPalette(io::SDLReader& reader, bool withAlpha)
{
  auto palette = std::make_unique<Palette>();
  // The 256 colours are read in order: 768 bytes without alpha, 1024 with alpha.
  for(auto& c : palette->colors)
    c = ByteColor::read(reader, withAlpha);
  return palette;
}

UVCoordinates readUv(io::SDLReader& reader)
{
  UVCoordinates uv;
  uv.x = reader.read<uint16_t>();
  uv.y = reader.read<uint16_t>();
  return uv;
}
} // namespace

ByteColor ByteColor::read(io::SDLReader& reader, bool withAlpha)
{
  // The bytes are zeroed so that the three-byte form leaves the unread alpha byte defined.
  uint8_t bytes[4] = {};
  reader.readBytes(bytes, withAlpha ? 4 : 3);
  return ByteColor{
    expand6(bytes[0]), expand6(bytes[1]), expand6(bytes[2]), withAlpha ? expand6(bytes[3]) : uint8_t{255}};
}

std::unique_ptr<Palette> Palette::read(io::SDLReader& reader)
{
  return readPalette(reader, false);
}

std::unique_ptr<Palette> Palette::readWithAlpha(io::SDLReader& reader)
{
  return readPalette(reader, true);
}

TextureTile8 TextureTile8::read(io::SDLReader& reader)
{
  // filled straight from the file, without the zeros of a default tile first
  TextureTile8 tile{{}};
  reader.readBytes(tile.pixels, TilePixels);
  return tile;
}

TextureTile16 TextureTile16::read(io::SDLReader& reader)
{
  TextureTile16 tile;
  reader.readValues(tile.pixels.data(), tile.pixels.size());
  return tile;
}

TextureTile32 TextureTile32::read(io::SDLReader& reader)
{
  static_assert(sizeof(Pixel) == sizeof(uint32_t));
  TextureTile32 tile;
  // The file's little-endian words hold b, g, r, a in byte order: read the
  // bytes straight into the pixels and swap red and blue.
  reader.readBytes(tile.pixels.data(), tile.pixels.size() * sizeof(Pixel));
  // Each pixel's first and third bytes trade places, so the file bytes b, g, r, a become r, g, b,
  // a.
  for(auto& p : tile.pixels)
    std::swap(p.channels[0], p.channels[2]);
  return tile;
}

void TextureTile32::toImage()
{
  image = std::make_shared<Image>(glm::ivec2{TileSize, TileSize}, pixels.data());
}

void convertTexture(const TextureTile8& src, const Palette& palette, TextureTile32& dst)
{
  convertTexturePixels(src, palette, dst);
  dst.md5 = textureKey(src);
}

std::string textureKey(const TextureTile8& src)
{
  return util::md5(src.pixels.data(), src.pixels.size());
}

void convertTexturePixels(const TextureTile8& src, const Palette& palette, TextureTile32& dst)
{
  std::array<gl::SRGBA8, 256> lookup;
  // Index 0 is transparent black whatever the palette holds there. Palette alpha is ignored, and
  // every other index is opaque.
  lookup[0] = gl::SRGBA8{{0, 0, 0, 0}};
  for(std::size_t i = 1; i < lookup.size(); ++i)
  {
    const auto& c = palette.colors[i];
    lookup[i] = gl::SRGBA8{{c.r, c.g, c.b, 255}};
  }
  // dst needs at least as many pixels as src, because transform writes in place without growing
  // the vector.
  std::transform(src.pixels.begin(), src.pixels.end(), dst.pixels.begin(), [&lookup](uint8_t i) { return lookup[i]; });
}

void convertTexture(const TextureTile16& src, TextureTile32& dst)
{
  std::transform(src.pixels.begin(), src.pixels.end(), dst.pixels.begin(),
    [](uint16_t p)
    {
      // A clear bit 15 gives transparent black regardless of the colour bits. Each channel is
      // shifted left by 3, so 0xFC00 gives red 248, green 0 and blue 0, and full channels reach
      // 248, not 255.
      if((p & 0x8000u) == 0)
        return gl::SRGBA8{{0, 0, 0, 0}};
      return gl::SRGBA8{{static_cast<uint8_t>(((p >> 10u) & 31u) << 3u), static_cast<uint8_t>(((p >> 5u) & 31u) << 3u),
        static_cast<uint8_t>((p & 31u) << 3u), 255}};
    });
}

ObjectTexture ObjectTexture::readQx1(io::SDLReader& reader)
{
  ObjectTexture texture;
  texture.attribute = reader.read<uint16_t>();
  texture.tileAndFlag = reader.read<uint16_t>();
  // A flagged value is also above 64, so both warnings fire for it; neither one stops reading.
  if(texture.tileAndFlag > 64)
    BOOST_LOG_TRIVIAL(warning) << "QX1 Object Texture: tileAndFlag > 64";
  if((texture.tileAndFlag & 0x8000u) != 0)
    BOOST_LOG_TRIVIAL(warning) << "QX1 Object Texture: tileAndFlag is flagged";
  for(auto& uv : texture.uvCoordinates)
    uv = readUv(reader);
  return texture;
}

ObjectTexture ObjectTexture::readQx4(io::SDLReader& reader)
{
  ObjectTexture texture;
  texture.attribute = reader.read<uint16_t>();
  texture.tileAndFlag = reader.read<uint16_t>();
  // Unlike the first generation, bit 15 is masked off before the range check.
  if((texture.tileAndFlag & 0x7FFFu) > 128)
    BOOST_LOG_TRIVIAL(warning) << "QX4 Object Texture: tileAndFlag > 128";
  texture.flags = reader.read<uint16_t>();
  for(auto& uv : texture.uvCoordinates)
    uv = readUv(reader);
  reader.readValues(texture.extraWords.data(), texture.extraWords.size());
  return texture;
}

ObjectTexture ObjectTexture::readQx5(io::SDLReader& reader)
{
  // This is the fourth-generation record plus one trailing 16-bit word that is expected to be
  // zero.
  auto texture = readQx4(reader);
  if(reader.read<uint16_t>() != 0)
    BOOST_LOG_TRIVIAL(warning) << "QX5 Object Texture: unexpected value at end of structure";
  return texture;
}

SpriteTexture SpriteTexture::readQx1(io::SDLReader& reader)
{
  SpriteTexture texture;
  texture.atlasId = reader.read<uint16_t>();
  if(texture.atlasId > 64)
    BOOST_LOG_TRIVIAL(warning) << "QX1 Sprite Atlas ID > 64";
  const auto x = reader.read<uint8_t>();
  const auto y = reader.read<uint8_t>();
  // Byte positions become 16-bit UVs: an x of 2 gives 512, and a width of 255 then makes uv1.x
  // 767. The sums wrap at 65536.
  texture.uv0 = {static_cast<uint16_t>(x * 256u), static_cast<uint16_t>(y * 256u)};
  const auto width = reader.read<uint16_t>();
  const auto height = reader.read<uint16_t>();
  texture.uv1 = {static_cast<uint16_t>(texture.uv0.x + width), static_cast<uint16_t>(texture.uv0.y + height)};
  texture.x0 = reader.read<int16_t>();
  texture.y0 = reader.read<int16_t>();
  texture.x1 = reader.read<int16_t>();
  texture.y1 = reader.read<int16_t>();
  return texture;
}

SpriteTexture SpriteTexture::readQx4(io::SDLReader& reader)
{
  SpriteTexture texture;
  texture.atlasId = reader.read<uint16_t>();
  if(texture.atlasId > 128)
    BOOST_LOG_TRIVIAL(warning) << "QX4 Sprite Atlas ID > 128";
  // A signed byte is multiplied by 256 and the sizes are then added: -2 and a width of 300 give x0
  // -512 and x1 -212.
  texture.x0 = reader.read<int8_t>() * 256;
  texture.y0 = reader.read<int8_t>() * 256;
  texture.x1 = texture.x0 + reader.read<int16_t>();
  texture.y1 = texture.y0 + reader.read<int16_t>();
  texture.uv0 = readUv(reader);
  texture.uv1 = readUv(reader);
  return texture;
}
} // namespace loader::file
