// The atlas pages uploaded for real: the "all-textures" array from a fresh build and from the cache.
#include "engine/world/texturebuilding.h"
#include "engine/world/texturecache.h"
#include "render/texture/textureatlas.h"
#include "texturetesting.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/texture.h"

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using namespace engine::world;
using namespace engine::world::testing;
using TextureArrayTest = gltest::GlTest;

std::vector<AtlasTexels> readLayers(const AtlasTextureArray& array)
{
  const auto size = array.getSize();
  std::vector<AtlasTexels> texels(static_cast<std::size_t>(size.x) * size.y * size.z);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(
    array.getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size() * 4), texels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return texels;
}

TEST_F(TextureArrayTest, UploadsBuiltAndCachedPages)
{
  const auto dir = freshDir("qe-texture-array");
  TextureLevel level;
  level.addPage([](int, int) { return rgba(255, 0, 0, 255); });
  level.addTile(0, 4, 4, 20, 20);
  level.addTile(0, 4, 4, 28, 28);

  const auto build = [&](bool onlyLayout)
  {
    auto tiles = atlasTilesOf(level);
    std::vector<Sprite> sprites;
    render::MultiTextureAtlas atlas{64, onlyLayout};
    return buildTextures(
      level, nullptr, atlas, tiles, sprites, [](const std::string&) {}, dir);
  };

  // two regions of 25 and 17 texels with their borders need two 64-texel pages
  const auto built = build(false);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->getSize(), glm::ivec3(64, 64, 2));
  GLint levels = 0;
  glGetTextureParameteriv(built->getHandle(), GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  EXPECT_EQ(levels, 7);
  const auto builtTexels = readLayers(*built);
  EXPECT_EQ(builtTexels[16 * 64 + 16], (AtlasTexels{{255, 0, 0, 255}}));
  EXPECT_EQ(builtTexels[0], (AtlasTexels{{255, 0, 0, 255}})); // the border repeats the edge
  EXPECT_EQ(builtTexels[60 * 64 + 60], (AtlasTexels{{0, 0, 0, 0}}));

  // the cached run uploads the decoded pages; pure red and transparent black blocks decode exactly
  const auto cached = build(true);
  EXPECT_EQ(cached->getSize(), glm::ivec3(64, 64, 2));
  const auto cachedTexels = readLayers(*cached);
  for(const std::size_t i :
    {std::size_t{0}, std::size_t{16 * 64 + 16}, std::size_t{60 * 64 + 60}, std::size_t{64 * 64 + 20 * 64 + 20}})
    EXPECT_EQ(cachedTexels[i], builtTexels[i]) << i;
}
} // namespace
