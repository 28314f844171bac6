// Framebuffers: attachments and draw buffers, their render state, blits, and binding on destruction.
#include "glcalls.h"
#include "glfixture.h"
#include "rendersupport.h"
#include "zemgl/gl/framebuffer.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using gl::api::FramebufferAttachment;
using gltest::call;
using gltest::GlCallLog;
using gltest::Rgba;
using FramebufferTest = gltest::GlTest;

// The address of a static, a fixed non-null pointer placed where the expected call entry below has
// the draw-buffer array.
const void* NonNullPtr()
{
  static const int anything = 0;
  return &anything;
}

auto colorTexture(const glm::ivec2& size)
{
  return gsl_lite::make_shared<gl::Texture2D<gl::RGBA8>>(size, "color");
}

// A draw- or read-buffer setting of the framebuffer, read while it is bound.
GLint framebufferParameter(const gl::Framebuffer& framebuffer, GLenum name)
{
  GLint value = -1;
  // glGetIntegerv reads the draw and read buffers of the bound framebuffer, so this one is bound
  // for the query and the default framebuffer is bound again afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.getHandle());
  glGetIntegerv(name, &value);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return value;
}

TEST_F(FramebufferTest, DepthOnlyTargetHasNoDrawOrReadBuffer)
{
  const auto depth = gsl_lite::make_shared<gl::TextureDepth<float>>(glm::ivec2{8, 4}, "depth");
  // With only a depth attachment, both draw and read buffer must be GL_NONE, and the viewport and
  // size come from the depth texture, 8 x 4.
  const auto framebuffer = gl::FrameBufferBuilder{}.depthTexture(depth).build("shadow");
  EXPECT_TRUE(framebuffer->isComplete());
  EXPECT_EQ(framebufferParameter(*framebuffer, GL_DRAW_BUFFER), GL_NONE);
  EXPECT_EQ(framebufferParameter(*framebuffer, GL_READ_BUFFER), GL_NONE);
  const auto& state = framebuffer->getRenderState();
  for(std::size_t i = 0; i < gl::RenderState::DrawBuffers; ++i)
    EXPECT_FALSE(state.getBlend(i).has_value()) << i;
  EXPECT_EQ(state.getViewport(), glm::ivec2(8, 4));
  EXPECT_EQ(framebuffer->getSize(), glm::ivec2(8, 4));
}

TEST_F(FramebufferTest, ColorAttachmentsBecomeDrawBuffersAndBlendEntries)
{
  GlCallLog log;
  // Colour attachments 0 and 2 give one draw-buffer call with 2 entries in attachment order, so
  // DRAW_BUFFER1 is attachment 2; the blend entries are indexed by attachment number, so 0 blends,
  // 2 is false from textureNoBlend, and 1 is unset.
  const auto framebuffer = gl::FrameBufferBuilder{}
                             .texture(FramebufferAttachment::ColorAttachment0, colorTexture({4, 4}))
                             .textureNoBlend(FramebufferAttachment::ColorAttachment2, colorTexture({4, 4}))
                             .depthTexture(gsl_lite::make_shared<gl::TextureDepth<float>>(glm::ivec2{4, 4}, "depth"))
                             .build("geometry");
  EXPECT_EQ(log.calls("glNamedFramebufferDrawBuffers"),
    std::vector<std::string>{call("glNamedFramebufferDrawBuffers", framebuffer->getHandle(), 2, NonNullPtr())});
  EXPECT_EQ(framebufferParameter(*framebuffer, GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
  EXPECT_EQ(framebufferParameter(*framebuffer, GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT2);
  EXPECT_EQ(framebufferParameter(*framebuffer, GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);

  const auto& state = framebuffer->getRenderState();
  EXPECT_EQ(state.getBlend(0), true);
  EXPECT_FALSE(state.getBlend(1).has_value());
  EXPECT_EQ(state.getBlend(2), false);
  // The depth texture counts as the third attachment.
  EXPECT_EQ(framebuffer->getAttachments().size(), 3u);

  gl::RenderState wanted;
  wanted.merge(state);
  EXPECT_EQ(wanted.getViewport(), glm::ivec2(4, 4)) << "merging the framebuffer's state sets the viewport";
}

TEST_F(FramebufferTest, BuilderRejectsMissingMismatchedAndOutOfRangeAttachments)
{
  // No attachments and sizes that differ (4 x 4 against 4 x 2) fail in build, while
  // ColorAttachment8 is out of range already when it is added.
  EXPECT_THROW(static_cast<void>(gl::FrameBufferBuilder{}.build("empty")), gsl_lite::fail_fast);
  EXPECT_THROW(static_cast<void>(gl::FrameBufferBuilder{}
                                   .colorTexture(colorTexture({4, 4}))
                                   .texture(FramebufferAttachment::ColorAttachment1, colorTexture({4, 2}))
                                   .build("mismatched")),
    gsl_lite::fail_fast);
  gl::FrameBufferBuilder builder;
  EXPECT_THROW(builder.texture(FramebufferAttachment::ColorAttachment8, colorTexture({4, 4})), std::out_of_range);
}

TEST_F(FramebufferTest, BlitCopiesAndScalesWithNearestSampling)
{
  const auto source = gltest::makeColorTarget({2, 2}, "source");
  const auto same = gltest::makeColorTarget({2, 2}, "same");
  const auto twice = gltest::makeColorTarget({4, 4}, "twice");
  const std::vector<gl::RGBA8> texels{{{255, 0, 0, 255}}, {{0, 255, 0, 255}}, {{0, 0, 255, 255}}, {{9, 9, 9, 255}}};
  source.texture->assign(texels);

  source.framebuffer->blit(*same.framebuffer);
  source.framebuffer->blit(*twice.framebuffer);

  const auto copied = gltest::readPixels(*same.texture);
  for(std::size_t i = 0; i < texels.size(); ++i)
    EXPECT_EQ(copied[i], texels[i].channels) << i;
  const auto scaled = gltest::readPixels(*twice.texture);
  for(int y = 0; y < 4; ++y)
    for(int x = 0; x < 4; ++x)
      EXPECT_EQ(gltest::pixelAt(scaled, 4, x, y), texels[static_cast<std::size_t>((y / 2) * 2 + x / 2)].channels)
        << x << ", " << y;
}

TEST_F(FramebufferTest, BlitsToTheBackbufferAndUnbindsWhenDestroyed)
{
  auto target = gltest::makeColorTarget({4, 4}, "scene");
  gltest::clear(*target.framebuffer, {0, 1, 0, 1});
  // Bound to the default framebuffer, so the read below comes from the back buffer the blit wrote.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  target.framebuffer->blitToBackbuffer({4, 4});
  Rgba pixel{};
  glReadBuffer(GL_BACK);
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel, (Rgba{0, 255, 0, 255}));

  // Bound before destruction, so the destructor's unbind can be seen.
  target.framebuffer->bind();
  GlCallLog log;
  target.framebuffer.reset();
  // Destroying it issues exactly a framebuffer memory barrier followed by an unbind to 0, in that
  // order, and leaves binding 0 behind.
  EXPECT_EQ(log.calls(), (std::vector<std::string>{call("glMemoryBarrier", GL_FRAMEBUFFER_BARRIER_BIT),
                           call("glBindFramebuffer", GL_FRAMEBUFFER, 0u)}));
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}
} // namespace
