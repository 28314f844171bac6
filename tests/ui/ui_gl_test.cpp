// The UI batch drawn for real: premultiplied blending, draw order, sprites from a texture array, and
// batches above the 16-bit index range.
#include "ui/ui.h"
#include "uitestsupport.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/rendersupport.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texturehandle.h"
#include "zemgl/gl/uniform.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace
{
using gltest::Rgba;
using UiRenderTest = gltest::GlTest;
using FontTexture = gl::Texture2DArray<gl::RGBA8>;

constexpr const char* VertexBody = R"(
in vec2 a_position;
in vec3 a_texCoord;
in vec4 a_colorTopLeft;
in vec4 a_colorTopRight;
in vec4 a_colorBottomLeft;
in vec4 a_colorBottomRight;
in vec4 a_color;
uniform vec2 u_viewport;
IN_OUT vec3 v_texCoord;
flat IN_OUT vec4 v_topLeft;
flat IN_OUT vec4 v_topRight;
flat IN_OUT vec4 v_bottomLeft;
flat IN_OUT vec4 v_bottomRight;
flat IN_OUT vec4 v_color;
void main()
{
  gl_Position = vec4(a_position.x / u_viewport.x * 2.0 - 1.0, 1.0 - a_position.y / u_viewport.y * 2.0, 0.0, 1.0);
  v_texCoord = a_texCoord;
  v_topLeft = a_colorTopLeft;
  v_topRight = a_colorTopRight;
  v_bottomLeft = a_colorBottomLeft;
  v_bottomRight = a_colorBottomRight;
  v_color = a_color;
}
)";

constexpr const char* FragmentBody = R"(
IN_OUT vec3 v_texCoord;
flat IN_OUT vec4 v_topLeft;
flat IN_OUT vec4 v_topRight;
flat IN_OUT vec4 v_bottomLeft;
flat IN_OUT vec4 v_bottomRight;
flat IN_OUT vec4 v_color;
layout(bindless_sampler) uniform sampler2DArray u_input;
layout(location = 0) out vec4 out_color;
void main()
{
  if(v_texCoord.z < 0.0)
  {
    vec4 top = mix(v_topLeft, v_topRight, v_texCoord.x);
    vec4 bottom = mix(v_bottomLeft, v_bottomRight, v_texCoord.x);
    out_color = mix(top, bottom, v_texCoord.y) * v_color;
  }
  else
    out_color = texture(u_input, v_texCoord) * v_color;
}
)";

// A UI material of its own: pixels to clip space through "u_viewport", sprites from a texture array of two
// 1 x 1 layers, red and green.
class TestMaterial final : public ui::BatchMaterial
{
public:
  TestMaterial() : m_program{gltest::makeProgram(VertexBody, FragmentBody, "ui-test")}, m_fontHandle{makeFontHandle()}
  {
    for(auto& uniform : m_program->getUniforms())
    {
      if(uniform.getName() == "u_viewport")
        m_viewport.emplace(std::move(uniform));
      else if(uniform.getName() == "u_input")
        m_input.emplace(std::move(uniform));
    }
  }

  static gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<FontTexture>>> makeFontHandle()
  {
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
    state.setDepthTest(true);
    state.setCullFace(true);
    return state;
  }
  void bindParameters(const glm::ivec2& viewport) const override
  {
    m_viewport.value().set(glm::vec2{viewport});
    m_input.value().set(m_fontHandle);
  }

private:
  std::unique_ptr<gl::Program> m_program;
  gsl_lite::not_null<std::shared_ptr<gl::TextureHandle<FontTexture>>> m_fontHandle;
  mutable std::optional<gl::Uniform> m_viewport;
  mutable std::optional<gl::Uniform> m_input;
};

constexpr int Size = 32;

// UI row y is GL row Size - 1 - y.
Rgba uiPixel(const std::vector<Rgba>& pixels, int x, int y)
{
  return gltest::pixelAt(pixels, Size, x, Size - 1 - y);
}

TEST_F(UiRenderTest, DrawsTheBatchWithPremultipliedBlendingInOneCall)
{
  const auto target = gltest::makeColorTarget({Size, Size});
  gltest::clear(*target.framebuffer, {0, 0, 0, 0});
  ui::Ui ui{gsl_lite::make_shared<TestMaterial>(), uitest::makePalette(), {Size, Size}};
  ui.drawBox({0, 0}, {16, 16}, ui::rgba(255, 0, 0, 255));
  ui.drawBox({8, 8}, {16, 16}, ui::rgba(255, 255, 255, 128));
  ui.draw(engine::world::Sprite{1, {0, 0}, {1, 1}, {0, -8}, {8, 0}}, {24, 8}, 1.0f, 1.0f);
  ui.draw(engine::world::Sprite{0, {0, 0}, {1, 1}, {0, -8}, {8, 0}}, {24, 32}, 1.0f, 0.5f);
  // A vertical gradient in the lower-left corner: red at the top, blue at the bottom.
  const auto red = ui::rgba(255, 0, 0, 255);
  const auto blue = ui::rgba(0, 0, 255, 255);
  ui.drawBox({0, 24}, {8, 8}, red, red, blue, blue);

  const auto wantedBefore = gl::RenderState::getWantedState();
  gltest::GlCallLog log;
  target.framebuffer->bind();
  ui.render();
  target.framebuffer->unbind();
  EXPECT_EQ(log.calls("glDrawElements").size(), 1u);
  EXPECT_TRUE(ui.getVertices().empty());
  EXPECT_EQ(gl::RenderState::getWantedState(), wantedBefore);

  const auto pixels = gltest::readPixels(*target.texture);
  EXPECT_EQ(uiPixel(pixels, 4, 4), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(uiPixel(pixels, 12, 12), (Rgba{255, 128, 128, 255}));
  EXPECT_EQ(uiPixel(pixels, 20, 20), (Rgba{128, 128, 128, 128}));
  EXPECT_EQ(uiPixel(pixels, 28, 4), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(uiPixel(pixels, 28, 28), (Rgba{128, 0, 0, 128}));
  EXPECT_EQ(uiPixel(pixels, 30, 12), (Rgba{0, 0, 0, 0}));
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
  for(std::size_t i = 0; i < ui::Ui::MaxQuadsPerDraw; ++i)
    ui.drawBox({0, 0}, {1, 1}, ui::rgba(0, 0, 255, 255));
  ui.drawBox({1, 0}, {1, 1}, ui::rgba(0, 255, 0, 255));

  gltest::GlCallLog log;
  target.framebuffer->bind();
  ui.render();
  target.framebuffer->unbind();
  EXPECT_EQ(log.calls("glDrawElements").size(), 2u);

  const auto pixels = gltest::readPixels(*target.texture);
  EXPECT_EQ(uiPixel(pixels, 0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(uiPixel(pixels, 1, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(uiPixel(pixels, 2, 0), (Rgba{0, 0, 0, 0}));
}
} // namespace
