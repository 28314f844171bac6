// Textures, samplers and bindless handles: storage and clears, uploads of every row alignment, sampler
// defaults, residency counting, and resource labels.
#include "glcalls.h"
#include "glfixture.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/image.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <array>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using gltest::call;
using gltest::GlCallLog;
using TextureTest = gltest::GlTest;
// Any non-null pointer: recorded calls show pointers only as null or not.
const void* const NonNull = &NonNull;

// A pack alignment of 1 makes rows come back tightly packed, so a width of 3 with 3-byte or 1-byte
// texels fills the vector without padding. Afterwards it is put back to 4, GL's default. The byte
// count passed is the vector's size, which bounds what GL may write.
template <typename PixelT> std::vector<PixelT> readLevel(const gl::Texture& texture, int32_t level, std::size_t count)
{
  std::vector<PixelT> texels(count);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(texture.getHandle(), level, static_cast<GLenum>(PixelT::PixelFormat),
    static_cast<GLenum>(PixelT::PixelType), static_cast<GLsizei>(count * sizeof(PixelT)), texels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return texels;
}

// Image storage starts zeroed and is row-major: at(2, 1) in a 3 x 2 image is index 1 * 3 + 2 = 5,
// the last element. A negative size or an x past the width fails a gsl_lite check.
TEST(Image, ZeroFilledAndSizeChecked)
{
  const gl::Image<gl::SRGB8> empty{{0, 0}};
  EXPECT_TRUE(empty.getData().empty());
  gl::Image<gl::ScalarByte> image{{3, 2}};
  EXPECT_EQ(image.getData().size(), 6u);
  EXPECT_EQ(image.at(2, 1), gl::ScalarByte{});
  image.at(2, 1).channels[0] = 9;
  EXPECT_EQ(image.getData().back().channels[0], 9);
  EXPECT_THROW((gl::Image<gl::ScalarByte>{{-1, 2}}), gsl_lite::fail_fast);
  EXPECT_THROW(static_cast<void>(image.at(3, 0)), gsl_lite::fail_fast);
}

// A mipmapped Texture2D is cleared once per level (3 levels give 3 clears, the last at level 2);
// array and depth textures are created without a clear.
TEST_F(TextureTest, NewTexture2DIsClearedAtEveryLevelOthersAreNot)
{
  GlCallLog log;
  const gl::Texture2D<gl::RGBA8> mipmapped{{4, 4}, 3, "mipmapped"};
  EXPECT_EQ(log.calls("glClearTexImage").size(), 3u);
  EXPECT_EQ(log.calls("glClearTexImage").back(),
    call("glClearTexImage", mipmapped.getHandle(), 2, GL_RGBA, GL_UNSIGNED_BYTE, NonNull));
  // Level 1 of a 4 x 4 texture is 2 x 2, so 4 texels, all zero.
  EXPECT_EQ(readLevel<gl::RGBA8>(mipmapped, 1, 4), std::vector<gl::RGBA8>(4));

  log.clear();
  const gl::Texture2DArray<gl::PremultipliedSRGBA8> array{{4, 4, 2}, 1, "array"};
  const gl::TextureDepth<float> depth{{4, 4}, "depth"};
  EXPECT_TRUE(log.calls("glClearTexImage").empty());
  EXPECT_EQ(depth.getSize(), glm::ivec2(4, 4));
  EXPECT_EQ(array.getSize(), glm::ivec3(4, 4, 2));
}

// Rows of 9 and 3 bytes would be misread under GL's default unpack alignment of 4, so a correct
// read-back shows assign uploads tightly packed rows.
TEST_F(TextureTest, UploadsTightlyPackedRowsOfEveryAlignment)
{
  // Three-byte and one-byte texels with a width of 3 give rows that are no multiple of four bytes.
  const std::vector<gl::SRGB8> rgb{
    {{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{10, 11, 12}}, {{13, 14, 15}}, {{16, 17, 18}}};
  gl::Texture2D<gl::SRGB8> rgbTexture{{3, 2}, "rgb"};
  rgbTexture.assign(rgb);
  EXPECT_EQ(readLevel<gl::SRGB8>(rgbTexture, 0, 6), rgb);

  const std::vector<gl::ScalarByte> red{{{1}}, {{2}}, {{3}}, {{4}}, {{5}}, {{6}}};
  gl::Texture2D<gl::ScalarByte> redTexture{{3, 2}, "red"};
  redTexture.assign(red);
  EXPECT_EQ(readLevel<gl::ScalarByte>(redTexture, 0, 6), red);

  gl::Texture2D<gl::RGBA8> single{{1, 1}, "single"};
  const std::array<gl::RGBA8, 1> one{{{{1, 2, 3, 4}}}};
  single.assign(one);
  const std::array<gl::RGBA8, 2> two{};
  // assign needs exactly width * height texels: 2 for a 1 x 1 texture, or 5 for a 3 x 2 one, fails
  // a gsl_lite check.
  EXPECT_THROW(single.assign(two), gsl_lite::fail_fast);
  EXPECT_THROW(rgbTexture.assign(std::span{rgb}.first(5)), gsl_lite::fail_fast);

  gl::Texture2DArray<gl::PremultipliedSRGBA8> array{{1, 1, 2}, 1, "array"};
  const std::array<gl::PremultipliedSRGBA8, 1> layer1{{{{9, 8, 7, 6}}}};
  // The second argument picks the layer; reading both 1 x 1 layers puts layer 1 at index 1.
  array.assign(layer1, 1);
  EXPECT_EQ(readLevel<gl::PremultipliedSRGBA8>(array, 0, 2)[1], layer1[0]);
  EXPECT_THROW(array.assign({}, 0), gsl_lite::fail_fast);

  single.clear(gl::RGBA8{{5, 6, 7, 8}});
  EXPECT_EQ(readLevel<gl::RGBA8>(single, 0, 1)[0], (gl::RGBA8{{5, 6, 7, 8}}));
}

// A new Sampler uses clamp-to-edge and nearest filtering; gl::set values chain with | on a
// unique_ptr, and a null one fails a gsl_lite check.
TEST_F(TextureTest, SamplersStartNearestAndClampedAndChainSetters)
{
  const auto parameter = [](const gl::Sampler& sampler, GLenum name)
  {
    GLint value = 0;
    glGetSamplerParameteriv(sampler.getHandle(), name, &value);
    return value;
  };

  const gl::Sampler fresh{"fresh"};
  EXPECT_EQ(parameter(fresh, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(parameter(fresh, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(parameter(fresh, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(parameter(fresh, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

  const std::array<float, 4> border{1, 0.5f, 0, 1};
  const auto configured = std::make_unique<gl::Sampler>("configured") |
                          gl::set(gl::api::TextureMinFilter::LinearMipmapLinear) |
                          gl::set(gl::api::TextureMagFilter::Linear) |
                          gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::Repeat) |
                          gl::set(gl::api::TextureCompareMode::CompareRefToTexture) |
                          gl::set(gl::api::SamplerParameter::TextureBorderColor, border.data());
  EXPECT_EQ(parameter(*configured, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(parameter(*configured, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(parameter(*configured, GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(parameter(*configured, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
  std::array<float, 4> readBorder{};
  glGetSamplerParameterfv(configured->getHandle(), GL_TEXTURE_BORDER_COLOR, readBorder.data());
  EXPECT_EQ(readBorder, border);

  EXPECT_THROW(static_cast<void>(std::unique_ptr<gl::Sampler>{} | gl::set(gl::api::TextureMagFilter::Linear)),
    gsl_lite::fail_fast);
}

// Each TextureHandle makes its handle resident on construction and non-resident on destruction,
// keeps the texture's count of resident handles, owns its sampler and holds a share of the
// texture.
TEST_F(TextureTest, HandlesAreResidentWhileTheyLive)
{
  using Texture = gl::Texture2D<gl::SRGBA8>;
  auto texture = gsl_lite::make_shared<Texture>(glm::ivec2{2, 2}, "handled");
  GlCallLog log;
  auto first = std::make_unique<gl::TextureHandle<Texture>>(texture, std::make_unique<gl::Sampler>("first"));
  auto secondSampler = std::make_unique<gl::Sampler>("second");
  // The sampler's name is saved before the move, because secondSampler is empty afterwards.
  const auto secondSamplerName = secondSampler->getHandle();
  auto second = std::make_unique<gl::TextureHandle<Texture>>(texture, std::move(secondSampler));
  const auto firstHandle = first->getHandle();
  EXPECT_EQ(log.calls("glMakeTextureHandleResidentARB"),
    (std::vector<std::string>{call("glMakeTextureHandleResidentARB", firstHandle),
      call("glMakeTextureHandleResidentARB", second->getHandle())}));
  EXPECT_EQ(texture->getResidentHandleCount(), 2u);
  EXPECT_TRUE(glIsTextureHandleResidentARB(firstHandle));

  // The second handle's sampler goes with it while the first handle lives on.
  log.clear();
  second.reset();
  EXPECT_EQ(log.calls("glDeleteSamplers").size(), 1u);
  EXPECT_FALSE(glIsSampler(secondSamplerName));
  EXPECT_EQ(log.calls("glMakeTextureHandleNonResidentARB").size(), 1u);
  EXPECT_TRUE(glIsTextureHandleResidentARB(firstHandle));

  log.clear();
  first.reset();
  EXPECT_EQ(log.calls("glMakeTextureHandleNonResidentARB"),
    std::vector<std::string>{call("glMakeTextureHandleNonResidentARB", firstHandle)});
  EXPECT_EQ(texture->getResidentHandleCount(), 0u);
  // Once both handles are gone, the test's pointer is the texture's only owner.
  EXPECT_EQ(texture.get().use_count(), 1) << "handles release their texture";
}

// A label is cut to one less than GL_MAX_LABEL_LENGTH; an empty label skips both the label call
// and the query for the maximum.
TEST_F(TextureTest, ResourceLabelsAreCutToTheDriversMaximum)
{
  GLint maxLength = 0;
  glGetIntegerv(GL_MAX_LABEL_LENGTH, &maxLength);
  ASSERT_GT(maxLength, 1);
  const auto labelOf = [](GLenum identifier, GLuint name)
  {
    // The read buffer is made large and then shrunk to the length the driver reports.
    std::string label(1024 * 1024, '\0');
    GLsizei length = 0;
    glGetObjectLabel(identifier, name, static_cast<GLsizei>(label.size()), &length, label.data());
    label.resize(static_cast<std::size_t>(length));
    return label;
  };

  GlCallLog log;
  const gl::Buffer<int32_t, gl::api::BufferTarget::UniformBuffer> unlabelled{
    "", gl::api::BufferUsage::StaticDraw, int32_t{1}};
  EXPECT_TRUE(log.calls("glObjectLabel").empty());
  EXPECT_TRUE(log.calls("glGetIntegerv").empty()) << "no maximum is asked for an empty label";

  struct Case
  {
    std::size_t length;
    std::size_t expected;
  };
  const auto max = static_cast<std::size_t>(maxLength);
  // Labels shorter than the maximum are kept whole; a label of exactly max or longer comes back as
  // max - 1 characters.
  for(const auto& [length, expected] :
    {Case{5, 5}, Case{max - 1, max - 1}, Case{max, max - 1}, Case{max + 10, max - 1}})
  {
    const std::string label(length, 'x');
    const gl::Buffer<int32_t, gl::api::BufferTarget::UniformBuffer> buffer{
      label, gl::api::BufferUsage::StaticDraw, int32_t{1}};
    EXPECT_EQ(labelOf(GL_BUFFER, buffer.getHandle()).size(), expected) << length;
  }
}
} // namespace
