// The UI batch drawn for real with the engine's UI shaders: premultiplied blending, draw order, gradients,
// sprites from a texture array, and batches above the 16-bit index range.
#include "support/buildpaths.h"
#include "ui/ui.h"
#include "uitestsupport.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/rendersupport.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texturehandle.h"
#include "zemgl/gl/uniform.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{
using gltest::Rgba;
using UiRenderTest = gltest::GlTest;
using FontTexture = gl::Texture2DArray<gl::RGBA8>;

// The camera's uniform block as the UI shaders read it (std140).
struct CameraBlock
{
  glm::mat4 projection{1.0f};
  glm::mat4 view{1.0f};
  glm::mat4 viewProjection{1.0f};
  glm::vec4 screenSize{0.0f};
  float aspectRatio = 1.0f;
  float nearPlane = 0.0f;
  float farPlane = 1.0f;
  float padding = 0.0f;
};
// Three 64-byte matrices, one 16-byte vector and four 4-byte floats add up to 224 bytes; padding
// fills the last 16-byte std140 slot, and the assert catches any field change that would shift the
// layout the shaders read.
static_assert(sizeof(CameraBlock) == 224);

// The engine's UI shaders with a camera block and a texture array of two 1 x 1 layers, red and green.
class TestMaterial final : public ui::BatchMaterial
{
public:
  // Shaders come from the build's shader folder; a failed link is reported with the program's info
  // log as a test failure, without aborting construction.
  TestMaterial()
      : m_program{std::make_unique<gl::Program>("ui",
          gl::VertexShader::create(testsupport::buildPath("QE_SHADER_DIR") / "ui.vert", {}, "ui.vert"),
          gl::FragmentShader::create(testsupport::buildPath("QE_SHADER_DIR") / "ui.frag", {}, "ui.frag"))},
        m_fontHandle{makeFontHandle()}, m_camera{"camera", gl::api::BufferUsage::DynamicDraw, CameraBlock{}}
  {
    EXPECT_TRUE(m_program->getLinkStatus()) << m_program->getInfoLog();
    // Uniforms and blocks are found by name; a name the shaders lack leaves its optional empty,
    // and the value() calls in bindParameters then throw std::bad_optional_access.
    for(auto& uniform : m_program->getUniforms())
      if(uniform.getName() == "u_input")
        m_input.emplace(std::move(uniform));
    for(auto& block : m_program->getUniformBlocks())
      if(block.getName() == "Camera")
        m_cameraBlock.emplace(std::move(block));
  }

  static gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<FontTexture>>> makeFontHandle()
  {
    // One texel per layer and two layers: a sprite's texture index selects layer 0 (red) or layer
    // 1 (green), so the pixel colours in the tests reveal which layer was sampled.
    auto texture = gsl_lite::make_shared<FontTexture>(glm::ivec3{1, 1, 2}, 1, "ui-test-font");
    const std::array red{gl::RGBA8{{255, 0, 0, 255}}};
    const std::array green{gl::RGBA8{{0, 255, 0, 255}}};
    texture->assign(red, 0);
    texture->assign(green, 1);
    auto sampler = std::make_unique<gl::Sampler>("ui-test-font:sampler");
    sampler->set(gl::api::TextureMinFilter::Nearest).set(gl::api::TextureMagFilter::Nearest);
    return gsl_lite::make_shared<gl::TextureHandle<FontTexture>>(texture, std::move(sampler));
  }

  [[nodiscard]] const gl::Program& getProgram() const override
  {
    return *m_program;
  }
  [[nodiscard]] gl::RenderState getRenderState() const override
  {
    gl::RenderState state;
    // Depth test and culling are switched on here; the draw test then checks that render leaves
    // the wanted global state exactly as it found it.
    state.setDepthTest(true);
    state.setCullFace(true);
    return state;
  }
  void bindParameters(const glm::ivec2& viewport) const override
  {
    // Only screenSize differs from the identity defaults, filled from the viewport the Ui passes,
    // 32 by 32 here; m_camera is mutable because this const call rewrites it on every bind.
    CameraBlock camera;
    camera.screenSize = {glm::vec2{viewport}, 0.0f, 0.0f};
    m_camera.setSubData(camera);
    m_cameraBlock.value().bind(m_camera);
    m_input.value().set(m_fontHandle);
  }

private:
  std::unique_ptr<gl::Program> m_program;
  gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<FontTexture>>> m_fontHandle;
  mutable gl::Buffer<CameraBlock, gl::api::BufferTarget::UniformBuffer> m_camera;
  mutable std::optional<gl::Uniform> m_input;
  std::optional<gl::UniformBlock> m_cameraBlock;
};

// Side of the square render target, also the viewport size given to the Ui.
constexpr int Size = 32;

// UI row y is GL row Size - 1 - y.
Rgba uiPixel(const std::vector<Rgba>& pixels, int x, int y)
{
  return gltest::pixelAt(pixels, Size, x, Size - 1 - y);
}

TEST_F(UiRenderTest, DrawsTheBatchWithPremultipliedBlendingInOneCall)
{
  // Cleared to transparent black, so untouched pixels read (0, 0, 0, 0).
  const auto target = gltest::makeColorTarget({Size, Size});
  gltest::clear(*target.framebuffer, {0, 0, 0, 0});
  ui::Ui ui{gsl_lite::make_shared<TestMaterial>(), uitest::makePalette(), {Size, Size}};
  ui.drawBox({0, 0}, {16, 16}, ui::rgba(255, 0, 0, 255));
  // Half-transparent white overlaps the red box. Premultiplied it is (128, 128, 128, 128), so over
  // red the red channel is 128 + 255 * (1 - 128/255) = 255 and green is 128, while over the empty
  // target it stays (128, 128, 128, 128).
  ui.drawBox({8, 8}, {16, 16}, ui::rgba(255, 255, 255, 128));
  // Sprites from layer 1 (green) at anchor (24, 8) and layer 0 (red) at (24, 32); each render box
  // (0, -8) to (8, 0) covers 8 by 8 above and right of its anchor, and the second, drawn at alpha
  // 0.5, comes out as (128, 0, 0, 128).
  ui.draw(engine::world::Sprite{1, {0, 0}, {1, 1}, {0, -8}, {8, 0}}, {24, 8}, 1.0f, 1.0f);
  ui.draw(engine::world::Sprite{0, {0, 0}, {1, 1}, {0, -8}, {8, 0}}, {24, 32}, 1.0f, 0.5f);
  // A vertical gradient in the lower-left corner: red at the top, blue at the bottom.
  const auto red = ui::rgba(255, 0, 0, 255);
  const auto blue = ui::rgba(0, 0, 255, 255);
  ui.drawBox({0, 24}, {8, 8}, red, red, blue, blue);

  // Captured before render so the test can show that render restores whatever the material's state
  // changed.
  const auto wantedBefore = gl::RenderState::getWantedState();
  gltest::GlCallLog log;
  target.framebuffer->bind();
  ui.render();
  target.framebuffer->unbind();
  // All five quads go out in one draw call, and render empties the vertex list.
  EXPECT_EQ(log.calls("glDrawElements").size(), 1u);
  EXPECT_TRUE(ui.getVertices().empty());
  EXPECT_EQ(gl::RenderState::getWantedState(), wantedBefore);

  const auto pixels = gltest::readPixels(*target.texture);
  EXPECT_EQ(uiPixel(pixels, 4, 4), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(uiPixel(pixels, 12, 12), (Rgba{255, 128, 128, 255}));
  EXPECT_EQ(uiPixel(pixels, 20, 20), (Rgba{128, 128, 128, 128}));
  EXPECT_EQ(uiPixel(pixels, 28, 4), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(uiPixel(pixels, 28, 28), (Rgba{128, 0, 0, 128}));
  // Pixel (30, 12) lies between the two sprites and must stay untouched.
  EXPECT_EQ(uiPixel(pixels, 30, 12), (Rgba{0, 0, 0, 0}));
  // Rows 24 and 31 are the gradient's first and last; colour is interpolated between the vertex
  // rows, so only loose bounds are checked rather than pure red and blue.
  const auto top = uiPixel(pixels, 3, 24);
  const auto bottom = uiPixel(pixels, 3, 31);
  EXPECT_GT(top[0], 200);
  EXPECT_LT(top[2], 55);
  EXPECT_LT(bottom[0], 55);
  EXPECT_GT(bottom[2], 200);
}

TEST_F(UiRenderTest, BatchBeyondTheIndexRangeIsDrawnInChunks)
{
  const auto target = gltest::makeColorTarget({Size, Size});
  gltest::clear(*target.framebuffer, {0, 0, 0, 0});
  ui::Ui ui{gsl_lite::make_shared<TestMaterial>(), uitest::makePalette(), {Size, Size}};
  // MaxQuadsPerDraw blue quads fill the first chunk exactly, which makes the green quad the first
  // of a second draw.
  for(std::size_t i = 0; i < ui::Ui::MaxQuadsPerDraw; ++i)
    ui.drawBox({0, 0}, {1, 1}, ui::rgba(0, 0, 255, 255));
  ui.drawBox({1, 0}, {1, 1}, ui::rgba(0, 255, 0, 255));

  gltest::GlCallLog log;
  target.framebuffer->bind();
  ui.render();
  target.framebuffer->unbind();
  // Two draw calls: one full chunk, then one holding only the last quad.
  EXPECT_EQ(log.calls("glDrawElements").size(), 2u);

  const auto pixels = gltest::readPixels(*target.texture);
  // Blue at (0, 0) and green at (1, 0) show that both chunks reached the target; (2, 0) stays
  // clear.
  EXPECT_EQ(uiPixel(pixels, 0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(uiPixel(pixels, 1, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(uiPixel(pixels, 2, 0), (Rgba{0, 0, 0, 0}));
}
} // namespace
