// Our decoder against the GL driver's own: the same blocks uploaded as GL_COMPRESSED_RGBA8_ETC2_EAC and read back.
#include "render/etc2/etc2.h"
#include "support/mixedpage.h"
#include "zemgl/gl/glfixture.h"

#include <array>
#include <cstdint>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using Etc2GlTest = gltest::GlTest;

enum class Mode
{
  Individual,
  Differential,
  T,
  H,
  Planar
};

// The colour mode of a block, read from its colour word's bytes.
Mode modeOf(const std::uint8_t* block)
{
  // The colour word is the block's second eight bytes, after the alpha part; bit 1 of its fourth
  // byte switches between individual and differential reading.
  const auto colour = block + 8;
  if((colour[3] & 2) == 0)
    return Mode::Individual;
  // Reads a byte as a 5-bit base and a 3-bit signed delta. For example 0x04 gives base 0 and delta
  // -4, so -4 overflows; 0xFB gives 31 + 3 = 34, which overflows too.
  const auto overflows = [&](int byte)
  {
    const int base = colour[byte] >> 3;
    const int delta = (colour[byte] & 7) >= 4 ? (colour[byte] & 7) - 8 : colour[byte] & 7;
    return base + delta < 0 || base + delta > 31;
  };
  // Red, then green, then blue is tested, so a red overflow picks T even when green or blue
  // overflow as well.
  if(overflows(0))
    return Mode::T;
  if(overflows(1))
    return Mode::H;
  if(overflows(2))
    return Mode::Planar;
  return Mode::Differential;
}

std::vector<std::uint8_t> driverDecoded(const std::vector<std::uint8_t>& blocks, int width, int height)
{
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_COMPRESSED_RGBA8_ETC2_EAC, width, height);
  glCompressedTextureSubImage2D(texture, 0, 0, 0, width, height, GL_COMPRESSED_RGBA8_ETC2_EAC,
    static_cast<GLsizei>(blocks.size()), blocks.data());
  // The driver writes tightly packed RGBA bytes, four per texel.
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()), texels.data());
  // Puts the pack alignment back to its default so later readbacks on the shared context are
  // unaffected.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glDeleteTextures(1, &texture);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return texels;
}

TEST_F(Etc2GlTest, DecodesAsTheDriverDoes)
{
  // every kind of the mixed page, which the encoder codes in all five modes
  const int size = 192;
  const auto page = testsupport::makeMixedPage(size, 32);
  // ETC2 RGBA spends 16 bytes on each 4 x 4 block, which is one byte per texel.
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(size) * size);
  render::etc2::encodeImage(page, size, size, blocks, 2);
  std::array<int, 5> modes{};
  for(std::size_t i = 0; i < blocks.size(); i += render::etc2::BlockBytes)
    ++modes[static_cast<std::size_t>(modeOf(blocks.data() + i))];
  for(std::size_t mode = 0; mode < modes.size(); ++mode)
    EXPECT_GT(modes[mode], 0) << "mode " << mode;

  std::vector<std::uint8_t> ours(page.size());
  render::etc2::decodeImage(blocks, size, size, ours, 2);
  // The comparison is byte for byte, with no tolerance.
  EXPECT_EQ(ours, driverDecoded(blocks, size, size));
}
} // namespace
