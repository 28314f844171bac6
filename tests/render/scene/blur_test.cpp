// Separable blurs: direction 1 along x then direction 2 along y, Gaussian and box kernels, outputs of
// the input's size that are rebuilt with a new input.
#include "effectmaterials.h"
#include "render/material/shaderfiles.h"
#include "render/scene/blur.h"
#include "zemgl/gl/glfixture.h"

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using Blur = render::scene::SeparableBlur<gl::ScalarByte>;
using BlurTest = gltest::GlTest;

// One white texel at (x, y) of a black size x size R8 texture.
gsl_lite::not_null<std::shared_ptr<Blur::TextureHandle>> dot(const glm::ivec2& size, int x, int y)
{
  // Texels are row-major, indexed y * width + x; at() throws if the dot lies outside the texture.
  std::vector<gl::ScalarByte> texels(static_cast<std::size_t>(size.x * size.y));
  texels.at(static_cast<std::size_t>(y * size.x + x)).channels[0] = 255;
  auto texture = gsl_lite::make_shared<gl::Texture2D<gl::ScalarByte>>(size, "dot");
  texture->assign(texels);
  // The handle pairs the texture with a new sampler of its own.
  return gsl_lite::make_shared<Blur::TextureHandle>(texture, std::make_unique<gl::Sampler>("dot:sampler"));
}

std::vector<uint8_t> read(const Blur::TextureHandle& handle)
{
  const auto& texture = *handle.getTexture();
  std::vector<uint8_t> texels(static_cast<std::size_t>(texture.getSize().x * texture.getSize().y));
  // Pack alignment 1 makes rows pack tightly into the vector whatever the texture width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(
    texture.getHandle(), 0, GL_RED, GL_UNSIGNED_BYTE, static_cast<GLsizei>(texels.size()), texels.data());
  return texels;
}

// The texels of row y from x0 to x1, or of column x from y0 to y1.
std::vector<int> row(const std::vector<uint8_t>& texels, int width, int y, int x0, int x1)
{
  std::vector<int> result;
  // Both bounds are inclusive, so x0 = 5 to x1 = 11 yields 7 values.
  for(int x = x0; x <= x1; ++x)
    result.emplace_back(texels.at(static_cast<std::size_t>(y * width + x)));
  return result;
}
std::vector<int> column(const std::vector<uint8_t>& texels, int width, int x, int y0, int y1)
{
  std::vector<int> result;
  for(int y = y0; y <= y1; ++y)
    result.emplace_back(texels.at(static_cast<std::size_t>(y * width + x)));
  return result;
}

TEST_F(BlurTest, FirstPassBlursAlongXAndSecondAlongY)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  // The first pass alone, through a one-direction blur.
  render::scene::SingleBlur<gl::ScalarByte> first{"first", materials, 1, 2, false};
  first.setInput(dot({16, 16}, 8, 8));
  first.render();
  const auto horizontal = read(*first.getBlurredTexture());
  // The 51s cover x = 6 to 10; the column through x = 8 shows the pass did not spread along y.
  EXPECT_EQ(row(horizontal, 16, 8, 5, 11), (std::vector<int>{0, 51, 51, 51, 51, 51, 0}));
  EXPECT_EQ(column(horizontal, 16, 8, 6, 10), (std::vector<int>{0, 0, 51, 0, 0}));

  Blur box{"box", materials, 2, false, dot({16, 16}, 8, 8)};
  box.render();
  const auto boxed = read(*box.getBlurredTexture());
  // Both passes give 255 / 5 / 5 = 10.2, truncated to 10, across the whole 5 x 5 square around the
  // dot.
  EXPECT_EQ(row(boxed, 16, 8, 5, 11), (std::vector<int>{0, 10, 10, 10, 10, 10, 0}));
  EXPECT_EQ(column(boxed, 16, 6, 5, 11), (std::vector<int>{0, 10, 10, 10, 10, 10, 0}));
}

TEST_F(BlurTest, GaussianWeightsAndEdgesRepeat)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  Blur gauss{"gauss", materials, 2, true};
  gauss.setInput(dot({16, 8}, 0, 4));
  gauss.render();
  const auto blurred = read(*gauss.getBlurredTexture());
  // 255 x (6 + 4 + 1)/16 at the edge texel (the texels beyond it repeat it), 255 x 6/16 x 6/16 inside.
  EXPECT_NEAR(blurred.at(4 * 16 + 0), 255.0 * 11 / 16 * 6 / 16, 1.0);
  EXPECT_NEAR(blurred.at(4 * 16 + 1), 255.0 * 5 / 16 * 6 / 16, 1.0);
  EXPECT_NEAR(blurred.at(4 * 16 + 2), 255.0 * 1 / 16 * 6 / 16, 1.0);
  // Three texels away is past the 5-tap reach of extent 2.
  EXPECT_EQ(blurred.at(4 * 16 + 3), 0);

  // Nine taps: 70/256 in the centre, 1/256 four texels away.
  Blur wide{"wide", materials, 4, true, dot({16, 16}, 8, 8)};
  wide.render();
  const auto wideBlurred = read(*wide.getBlurredTexture());
  EXPECT_NEAR(wideBlurred.at(8 * 16 + 8), 255.0 * 70 / 256 * 70 / 256, 1.0);
  EXPECT_NEAR(wideBlurred.at(8 * 16 + 4), 255.0 * 1 / 256 * 70 / 256, 1.0);
  // Five texels away is past the 9-tap reach of extent 4.
  EXPECT_EQ(wideBlurred.at(8 * 16 + 3), 0);
}

TEST_F(BlurTest, NewInputRebuildsBothPassesAtItsSize)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  Blur blur{"b", materials, 2, false};
  // Construction asks the materials for one blur material per pass, before any input is set.
  EXPECT_EQ(materials.blurRequests, 2);
  blur.setInput(dot({16, 16}, 8, 8));
  const auto before = blur.getBlurredTexture();
  // While the input is unchanged, repeated calls return the same output handle.
  EXPECT_EQ(blur.getBlurredTexture(), before);
  blur.setInput(dot({8, 4}, 4, 2));
  const auto after = blur.getBlurredTexture();
  // An input of a new size gives a new output; the old handle keeps its 16 x 16 texture.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->getTexture()->getSize(), glm::ivec2(8, 4));
  EXPECT_EQ(before->getTexture()->getSize(), glm::ivec2(16, 16));
  blur.render();
  // A 5 x 5 box around the dot at (4, 2) gives 10, as in the 16 x 16 case.
  EXPECT_EQ(read(*after).at(2 * 8 + 4), 10);
}

TEST_F(BlurTest, InvalidDirectionOrExtentFailsBeforeAnyMaterialIsMade)
{
  scenetest::EffectMaterials materials{rendertest::engineShaderFolder()};
  // Only directions 1 and 2 are accepted, and extent 0 is refused. Every check runs before a
  // material is requested, as the zero count shows.
  EXPECT_THROW((render::scene::SingleBlur<gl::ScalarByte>{"x", materials, 3, 2, true}), gsl_lite::fail_fast);
  EXPECT_THROW((render::scene::SingleBlur<gl::ScalarByte>{"x", materials, 0, 2, true}), gsl_lite::fail_fast);
  EXPECT_THROW((Blur{"x", materials, 0, true}), gsl_lite::fail_fast);
  EXPECT_EQ(materials.blurRequests, 0);
}
} // namespace
