// Levels with hand-made texture pages for the texture set-up tests, and helpers to look at pages and tiles.
#pragma once

#include "support/tempdir.h"

#include "render/texture/atlastile.h"
#include "render/texture/sprite.h"
#include "loader/file/level/level.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace engine::world::testing
{
// A level record filled in code; loading does nothing.
class TextureLevel final : public loader::file::level::Level
{
public:
  explicit TextureLevel(std::filesystem::path filename = "TEXTURES.PHD")
      : Level{loader::file::level::Game::QX1, loader::file::io::SDLReader{std::vector<uint8_t>{}}, std::move(filename)}
  {
  }

  void loadFileData() override
  {
  }

  // A page whose texel (x, y) is texel(x, y); key is its texture key text.
  void addPage(const std::function<gl::SRGBA8(int, int)>& texel, std::string key = {})
  {
    loader::file::TextureTile32 page;
    for(int y = 0; y < 256; ++y)
    {
      for(int x = 0; x < 256; ++x)
        page.pixels[static_cast<std::size_t>(y * 256 + x)] = texel(x, y);
    }
    page.md5 = std::move(key);
    m_atlases.emplace_back(std::move(page));
  }

  // An object texture over the texels (x0, y0) to (x1, y1) exclusive, as a quad.
  void addTile(uint16_t page, int x0, int y0, int x1, int y1, uint16_t blending = 0)
  {
    loader::file::ObjectTexture t;
    t.attribute = blending;
    t.tileAndFlag = page;
    const auto at = [](int px)
    {
      return static_cast<uint16_t>(px * 256);
    };
    t.uvCoordinates = {{{at(x0), at(y0)}, {at(x1), at(y0)}, {at(x1), at(y1)}, {at(x0), at(y1)}}};
    m_textureTiles.emplace_back(t);
  }

  void addSprite(uint16_t page, int x0, int y0, int x1, int y1)
  {
    loader::file::SpriteTexture s;
    s.atlasId = page;
    s.uv0 = {static_cast<uint16_t>(x0 * 256), static_cast<uint16_t>(y0 * 256)};
    s.uv1 = {static_cast<uint16_t>(x1 * 256), static_cast<uint16_t>(y1 * 256)};
    m_spriteTextures.emplace_back(s);
  }
};

inline gl::SRGBA8 rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
  return gl::SRGBA8{{r, g, b, a}};
}

// Texel (x, y) as (x, y, 7, 255): every texel tells where it came from.
inline gl::SRGBA8 positionTexel(int x, int y)
{
  return rgba(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255);
}

// The world's records of the level's object and sprite textures.
inline std::vector<AtlasTile> atlasTilesOf(const loader::file::level::Level& level)
{
  std::vector<AtlasTile> tiles;
  for(const auto& t : level.m_textureTiles)
    tiles.emplace_back(AtlasTile::fromLevel(t));
  return tiles;
}

inline std::vector<Sprite> spritesOf(const loader::file::level::Level& level)
{
  std::vector<Sprite> sprites;
  for(const auto& s : level.m_spriteTextures)
    sprites.emplace_back(Sprite::fromLevel(s));
  return sprites;
}

inline std::filesystem::path freshDir(const std::string& name)
{
  return testsupport::freshTempDir(name);
}
} // namespace engine::world::testing
