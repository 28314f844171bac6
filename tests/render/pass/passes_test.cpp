// The render passes with the shipped shaders, fed with known G-buffer contents uploaded directly: target
// formats, sizes and labels, ambient occlusion in a corner, edges on a depth step, the bloom threshold,
// composition without water, the UI overlay and the pass framebuffer's premultiplied quad.
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/pass/edgedetectionpass.h"
#include "render/pass/effectpass.h"
#include "render/pass/framebuffer.h"
#include "render/pass/geometrypass.h"
#include "render/pass/hbaopass.h"
#include "render/pass/portalpass.h"
#include "render/pass/uipass.h"
#include "render/pass/worldcompositionpass.h"
#include "render/scene/camera.h"
#include "render/scene/scenesupport.h"
#include "support/buildpaths.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/rendersupport.h"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using render::pass::GeometryPass;

// Shared target size. The quarter-size HBAO output is 16x16 and the half-size UI target is 32x32.
constexpr glm::ivec2 Size{64, 64};

// Reads an object's debug label into a 128-char buffer. The length GL reports excludes the
// terminator, so the string is built from that length, and labels longer than 127 chars come back
// cut.
std::string labelOf(GLenum identifier, uint32_t name)
{
  std::array<char, 128> label{};
  GLsizei length = 0;
  glGetObjectLabel(identifier, name, static_cast<GLsizei>(label.size()), &length, label.data());
  return {label.data(), static_cast<std::size_t>(length)};
}

// Reads level 0's red channel as one byte per texel. Pack alignment 1 keeps rows unpadded, so a
// width that is not a multiple of 4 still gives exactly width*height bytes. Passing the buffer
// size lets GL refuse rather than overrun.
template <typename Handle> std::vector<uint8_t> readRed(const Handle& handle)
{
  const auto size = handle->getTexture()->getSize();
  std::vector<uint8_t> data(static_cast<std::size_t>(size.x * size.y));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(handle->getTexture()->getHandle(), 0, GL_RED, GL_UNSIGNED_BYTE, static_cast<GLsizei>(data.size()),
    data.data());
  return data;
}

// Reads three bytes per texel. Alignment 1 keeps rows tight even when width*3 is not a multiple of
// 4.
template <typename Handle> std::vector<std::array<uint8_t, 3>> readRgb(const Handle& handle)
{
  const auto size = handle->getTexture()->getSize();
  std::vector<std::array<uint8_t, 3>> data(static_cast<std::size_t>(size.x * size.y));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(handle->getTexture()->getHandle(), 0, GL_RGB, GL_UNSIGNED_BYTE,
    static_cast<GLsizei>(data.size() * 3), data.data());
  return data;
}

class PassTest : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    // When the base fixture skipped or failed, the members stay null, and the test body is
    // expected not to run.
    if(IsSkipped() || HasFatalFailure())
      return;
    camera = std::make_shared<render::scene::Camera>(glm::vec2{Size}, 20.0f, 20480.0f);
    // The two getters return zero and a default time point, so any time-based shader input is
    // constant across draws.
    manager = std::make_unique<render::material::MaterialManager>(
      gsl_lite::make_shared<render::material::ShaderCache>(testsupport::buildPath("QE_SHADER_DIR")),
      gsl_lite::make_not_null(camera), []() { return 0.0f; }, []() { return std::chrono::steady_clock::time_point{}; });
    geometry = std::make_shared<GeometryPass>(Size);
  }

  void TearDown() override
  {
    // The geometry pass is released before the material manager.
    geometry.reset();
    manager.reset();
  }

  // Camera-space positions and normals per pixel, row 0 at the bottom.
  void uploadGeometry(const std::vector<gl::RGB32F>& positions, const std::vector<glm::vec3>& normals) const
  {
    // Positions go through the texture's own assign, so their count must match the texture size.
    geometry->getPositionBuffer()->getTexture()->assign(positions);
    // Floats, converted by GL into the half-float texels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTextureSubImage2D(geometry->getNormalBuffer()->getTexture()->getHandle(), 0, 0, 0, Size.x, Size.y, GL_RGB,
      GL_FLOAT, normals.data());
  }

  std::shared_ptr<render::scene::Camera> camera;
  std::unique_ptr<render::material::MaterialManager> manager;
  std::shared_ptr<GeometryPass> geometry;
};

TEST_F(PassTest, TargetsHaveTheirLabelsSizesAndDrawBuffers)
{
  const auto portal = std::make_shared<render::pass::PortalPass>(
    *manager, gsl_lite::make_not_null(geometry), glm::vec2{Size});
  render::pass::HBAOPass hbao{*manager, Size / 4, gsl_lite::make_not_null(geometry)};
  render::pass::EdgeDetectionPass edges{*manager, Size, gsl_lite::make_not_null(geometry)};
  render::pass::UIPass ui{*manager, Size / 2, Size};
  render::pass::Framebuffer menu{"menu-objects", manager->getFlat(false, false, false),
    render::scene::Translucency::Opaque, Size};

  struct Case
  {
    uint32_t name;
    GLenum identifier;
    std::string label;
  };
  const std::vector<Case> cases{
    {geometry->getDepthBuffer()->getHandle(), GL_TEXTURE, "geometry-depth"},
    {geometry->getColorBuffer()->getTexture()->getHandle(), GL_TEXTURE, "geometry-color"},
    {geometry->getNormalBuffer()->getTexture()->getHandle(), GL_TEXTURE, "geometry-normal"},
    {geometry->getPositionBuffer()->getTexture()->getHandle(), GL_TEXTURE, "geometry-position"},
    {geometry->getReflectiveBuffer()->getTexture()->getHandle(), GL_TEXTURE, "geometry-reflective"},
    {geometry->getFramebuffer()->getHandle(), GL_FRAMEBUFFER, "geometry-fb"},
    {portal->getPositionBuffer()->getTexture()->getHandle(), GL_TEXTURE, "portal-position"},
    {portal->getNoisyBuffer()->getTexture()->getHandle(), GL_TEXTURE, "portal-perturb"},
    {portal->getBlurredBuffer()->getTexture()->getHandle(), GL_TEXTURE, "perturb/blur-2/blurred"},
    {hbao.getBlurredBuffer()->getTexture()->getHandle(), GL_TEXTURE, "hbao/blur-2/blurred"},
    {edges.getBuffer()->getTexture()->getHandle(), GL_TEXTURE, "dilation"},
    {ui.getColorBuffer()->getTexture()->getHandle(), GL_TEXTURE, "ui-color"},
    {menu.getColorBuffer()->getTexture()->getHandle(), GL_TEXTURE, "menu-objects-color"},
    {menu.getDepthBuffer()->getHandle(), GL_TEXTURE, "menu-objects-depth"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(labelOf(c.identifier, c.name), c.label);

  // HBAO renders at its quarter size, and the UI target takes its first size argument.
  EXPECT_EQ(hbao.getBlurredBuffer()->getTexture()->getSize(), Size / 4);
  EXPECT_EQ(ui.getColorBuffer()->getTexture()->getSize(), Size / 2);
  // Colour, normal, position, reflectivity.
  std::array<GLint, 4> drawBuffers{};
  // The framebuffer is bound because GL_DRAW_BUFFERi queries the currently bound draw framebuffer.
  geometry->getFramebuffer()->bind();
  for(GLint i = 0; i < 4; ++i)
    glGetIntegerv(GL_DRAW_BUFFER0 + static_cast<GLenum>(i), &drawBuffers.at(i));
  geometry->getFramebuffer()->unbind();
  EXPECT_EQ(drawBuffers, (std::array<GLint, 4>{GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                           GL_COLOR_ATTACHMENT3}));
  // Blending is on for the colour attachment 0 only; attachment 1 has it off.
  EXPECT_EQ(geometry->getFramebuffer()->getRenderState().getBlend(0), true);
  EXPECT_EQ(geometry->getFramebuffer()->getRenderState().getBlend(1), false);
}

// A back wall 500 units ahead facing the camera, and from column Crease on a side wall at x = 100 facing
// left: the back wall next to the crease is a concave corner.
TEST_F(PassTest, AmbientOcclusionDarkensTheCornerNotTheOpenWall)
{
  const auto& projection = camera->getProjectionMatrix();
  std::vector<gl::RGB32F> positions;
  std::vector<glm::vec3> normals;
  for(int y = 0; y < Size.y; ++y)
    for(int x = 0; x < Size.x; ++x)
    {
      // Gives the pixel centre in normalised device coordinates. For example, x = 0 gives
      // (0.5/64)*2 - 1 = -0.984.
      const glm::vec2 ndc{(x + 0.5f) / Size.x * 2 - 1, (y + 0.5f) / Size.y * 2 - 1};
      // The view ray through the pixel, at z = -1.
      const glm::vec3 ray{ndc.x / projection[0][0], ndc.y / projection[1][1], -1.0f};
      const float backT = 500.0f;
      // Only rays heading right (ray.x > 0) can reach the side wall at x = 100, at t = 100/ray.x.
      // Other rays get a huge t, so the back wall wins for them.
      const float sideT = ray.x > 0 ? 100.0f / ray.x : 1.0e9f;
      const bool side = sideT < backT;
      const auto p = ray * (side ? sideT : backT);
      positions.emplace_back(gl::RGB32F{{p.x, p.y, p.z}});
      // Side-wall texels face -x, toward the camera's axis; back-wall texels face +z, toward the
      // camera.
      normals.emplace_back(side ? glm::vec3{-1, 0, 0} : glm::vec3{0, 0, 1});
    }
  uploadGeometry(positions, normals);
  // HBAO output is 16x16, a quarter of the 64x64 G-buffer.
  render::pass::HBAOPass hbao{*manager, Size / 4, gsl_lite::make_not_null(geometry)};
  hbao.updateCamera(gsl_lite::make_not_null(camera));
  hbao.render();

  const auto ao = readRed(hbao.getBlurredBuffer());
  const int width = Size.x / 4;
  // The crease lies where 2u - 1 = 100 / 500 * P00, about column 0.67 of the width.
  const auto creaseColumn = static_cast<int>((1.0f + 100.0f / 500.0f * projection[0][0]) / 2 * width);
  const auto at = [&](int x)
  {
    // Row 8 of the 16-row output is mid-height.
    return ao.at(static_cast<std::size_t>(width * 8 + x));
  };
  // Column 1 is far from the side wall, so it stays almost unoccluded.
  EXPECT_GT(at(1), 240);
  // The texel just left of the crease is back wall beside the side wall, and must be at least 20
  // darker than the open wall.
  EXPECT_LT(at(creaseColumn - 1), at(1) - 20);
}

TEST_F(PassTest, EdgesOnADepthStepAndNotOnAPlane)
{
  // The left half is at depth 0.5 and the right half at 0.9, so there is one vertical step between
  // columns 31 and 32.
  std::vector<float> depths;
  for(int y = 0; y < Size.y; ++y)
    for(int x = 0; x < Size.x; ++x)
      depths.emplace_back(x < Size.x / 2 ? 0.5f : 0.9f);
  // Depths are uploaded straight into the depth texture as floats, with no geometry drawn.
  glTextureSubImage2D(geometry->getDepthBuffer()->getHandle(), 0, 0, 0, Size.x, Size.y, GL_DEPTH_COMPONENT, GL_FLOAT,
    depths.data());
  // Positions are all zero and normals all face the camera, so depth is the only input that varies
  // and the only possible cause of edges.
  uploadGeometry(std::vector<gl::RGB32F>(Size.x * Size.y), std::vector<glm::vec3>(Size.x * Size.y, {0, 0, 1}));
  render::pass::EdgeDetectionPass edges{*manager, Size, gsl_lite::make_not_null(geometry)};
  edges.render();

  const auto result = readRed(edges.getBuffer());
  const auto at = [&](int x)
  {
    // Row 20 is away from the top and bottom borders.
    return result.at(static_cast<std::size_t>(Size.x * 20 + x));
  };
  // Both columns beside the step are marked full, while columns 8 from either border are left at
  // zero.
  EXPECT_EQ(at(Size.x / 2), 255);
  EXPECT_EQ(at(Size.x / 2 - 1), 255);
  EXPECT_EQ(at(8), 0);
  EXPECT_EQ(at(Size.x - 8), 0);
}

TEST_F(PassTest, CompositionShowsTheSceneAndBloomBrightensOnlyAboveItsThreshold)
{
  // Every texel is at z = -300 facing the camera, so the scene is one flat wall.
  uploadGeometry(std::vector<gl::RGB32F>(Size.x * Size.y, gl::RGB32F{{0, 0, -300}}),
    std::vector<glm::vec3>(Size.x * Size.y, {0, 0, 1}));
  const auto portal = gsl_lite::make_shared<render::pass::PortalPass>(
    *manager, gsl_lite::make_not_null(geometry), glm::vec2{Size});
  // The portal is bound with a callback that draws nothing, so its position target holds only what
  // binding leaves there. The read below expects negative infinity, meaning no water surface.
  portal->bind([](const gl::RenderState&) {});
  // Nothing drawn into the portal target: no water surface anywhere.
  float surface = 0;
  // Reads the single texel (7,7) of the position target's red channel as a float.
  glGetTextureSubImage(portal->getPositionBuffer()->getTexture()->getHandle(), 0, 7, 7, 0, 1, 1, 1, GL_RED, GL_FLOAT,
    sizeof(surface), &surface);
  EXPECT_EQ(surface, -std::numeric_limits<float>::infinity());
  render::pass::WorldCompositionPass composition{*manager, {false, true, false}, Size,
    gsl_lite::make_not_null(geometry), portal};
  composition.updateCamera(gsl_lite::make_not_null(camera));
  // With these options bloom is reported enabled, and the output is the bloomed buffer rather than
  // the plain colour buffer.
  EXPECT_TRUE(composition.isBloomEnabled());
  EXPECT_EQ(composition.getOutput(), composition.getBloomedBuffer());

  // grey: the scene's grey; white: the columns from which the scene is white.
  const auto compose = [&](int whiteFrom)
  {
    std::vector<gl::SRGBA8> colours;
    for(int y = 0; y < Size.y; ++y)
      for(int x = 0; x < Size.x; ++x)
      {
        const uint8_t value = x >= whiteFrom ? 255 : 100;
        colours.emplace_back(gl::SRGBA8{{value, value, value, 255}});
      }
    geometry->getColorBuffer()->getTexture()->assign(colours);
    composition.render(false);
    return std::pair{readRgb(composition.getColorBuffer()), readRgb(composition.getBloomedBuffer())};
  };
  const auto at = [](const auto& pixels, int x)
  {
    // Reads the red channel at row 32.
    return static_cast<int>(pixels.at(static_cast<std::size_t>(32 * Size.x + x))[0]);
  };

  // Without water the composition passes the scene on; a scene below the threshold gets no glow.
  const auto [grey, greyBloomed] = compose(Size.x);
  for(const int x : {2, 32, 60})
  {
    EXPECT_NEAR(at(grey, x), 100, 2) << x;
    // The bloomed image matches the composed one within 2, so grey 100 is below the bloom
    // threshold.
    EXPECT_NEAR(at(greyBloomed, x), at(grey, x), 2) << x;
  }
  // Bright parts glow into their surroundings.
  const auto [half, halfBloomed] = compose(Size.x / 2);
  EXPECT_NEAR(at(half, 40), 255, 2);
  // Column 29, three texels left of the white edge, must gain more than 5 from bloom.
  EXPECT_GT(at(halfBloomed, 29), at(half, 29) + 5);
}

TEST_F(PassTest, UiAndPassFramebufferLayTheirTargetOverPremultiplied)
{
  const auto target = gltest::makeColorTarget(Size);
  const auto drawOver = [&](const std::function<void()>& draw)
  {
    gltest::clear(*target.framebuffer, {0, 0, 1, 1});
    target.framebuffer->bind();
    auto& wanted = gl::RenderState::getWantedState();
    // Resetting to the defaults and then merging only the target's state keeps state from an
    // earlier draw from changing this one.
    wanted = gl::RenderState::getDefaults();
    wanted.merge(target.framebuffer->getRenderState());
    draw();
    target.framebuffer->unbind();
    // Returns the texel at (10,10).
    return gltest::pixelAt(gltest::readPixels(*target.texture), Size.x, 10, 10);
  };
  // Half-transparent red, premultiplied, into the targets.
  const std::array<float, 4> halfRed{0.5f, 0, 0, 0.5f};

  render::pass::UIPass ui{*manager, Size / 2, Size};
  // The UI colour target is filled with premultiplied half red through the bind callback.
  ui.bind([&]() { glClearBufferfv(GL_COLOR, 0, halfRed.data()); });
  const auto uiPixel = drawOver([&]() { ui.render(1.0f); });
  // Red 0.5 + 0, blue 0 + 1 x (1 - 0.5).
  EXPECT_NEAR(uiPixel[0], 128, 3);
  EXPECT_NEAR(uiPixel[2], 128, 3);
  // At 0 the overlay leaves the blue background unchanged: red 0, blue 255.
  const auto faded = drawOver([&]() { ui.render(0.0f); });
  EXPECT_EQ(faded[0], 0);
  EXPECT_EQ(faded[2], 255);

  render::pass::Framebuffer menu{"menu-objects", manager->getFlat(false, false, false),
    render::scene::Translucency::Opaque, Size};
  menu.bind([&]() { glClearBufferfv(GL_COLOR, 0, halfRed.data()); });
  // The pass framebuffer's quad must blend the same way as the UI overlay.
  const auto menuPixel = drawOver([&]() { menu.render(); });
  EXPECT_NEAR(menuPixel[0], 128, 3);
  EXPECT_NEAR(menuPixel[2], 128, 3);
}

TEST_F(PassTest, EffectQuadSeesTheWaterFlagOfItsLatestRender)
{
  // Vertex ids 0 to 3 map to (-1,-1), (1,-1), (1,1) and (-1,1), giving a full-screen quad with no
  // vertex attributes.
  constexpr const char* FullScreenVertex = R"(
void main()
{
  gl_Position = vec4(gl_VertexID == 1 || gl_VertexID == 2 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0, 0.0, 1.0);
}
)";
  // Writes the water flag into red, so 1.0 becomes 255 in the read-back.
  constexpr const char* WaterFragment = R"(
uniform float u_inWater;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_inWater, 0.0, 0.0, 1.0); }
)";
  const auto material = scenetest::makeMaterial(FullScreenVertex, WaterFragment, "water-flag");
  render::material::configureForScreenSpaceEffect(*material, false);
  // An 8x8 input texture with its own sampler; the output is read back as 8x8.
  const auto input = gsl_lite::make_shared<render::pass::EffectPass::Handle>(
    gsl_lite::make_shared<gl::Texture2D<render::pass::EffectPass::Pixel>>(glm::ivec2{8, 8}, "water-input"),
    std::make_unique<gl::Sampler>("water-input:sampler"));
  render::pass::EffectPass pass{[] { return std::chrono::steady_clock::time_point{}; }, "water", material, input};
  // The order true, false, true shows the flag is updated on every render. If the value were kept
  // from an earlier render, the second or third check would fail.
  for(const bool inWater : {true, false, true})
  {
    pass.render(inWater);
    std::vector<gltest::Rgba> pixels(8 * 8);
    glGetTextureImage(pass.getOutput()->getTexture()->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
      static_cast<GLsizei>(pixels.size() * sizeof(gltest::Rgba)), pixels.data());
    // Checks the red channel of centre texel (4,4).
    EXPECT_EQ(gltest::pixelAt(pixels, 8, 4, 4)[0], inWater ? 255 : 0) << "in water " << inWater;
  }
}
// The quad's "u_time" is the time getter's count in whole milliseconds at every draw (the render system's frame time,
// held or not), not the clock's.
TEST_F(PassTest, EffectQuadReadsItsTimeFromTheGetterAtEveryDraw)
{
  constexpr const char* FullScreenVertex = R"(
void main()
{
  gl_Position = vec4(gl_VertexID == 1 || gl_VertexID == 2 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0, 0.0, 1.0);
}
)";
  // Compares u_time with exactly 1500.0, so any other value yields red 0.
  constexpr const char* TimeFragment = R"(
uniform float u_time;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_time == 1500.0 ? 1.0 : 0.0, 0.0, 0.0, 1.0); }
)";
  using namespace std::chrono_literals;
  const auto material = scenetest::makeMaterial(FullScreenVertex, TimeFragment, "time");
  render::material::configureForScreenSpaceEffect(*material, false);
  const auto input = gsl_lite::make_shared<render::pass::EffectPass::Handle>(
    gsl_lite::make_shared<gl::Texture2D<render::pass::EffectPass::Pixel>>(glm::ivec2{8, 8}, "time-input"),
    std::make_unique<gl::Sampler>("time-input:sampler"));
  // now is captured by reference, so each case changes what the getter returns without rebuilding
  // the pass.
  std::chrono::steady_clock::duration now = 1500ms;
  render::pass::EffectPass pass{[&now] { return std::chrono::steady_clock::time_point{now}; }, "time", material, input};
  struct Case
  {
    std::chrono::steady_clock::duration time;
    uint8_t red;
  };
  // 1500.9 ms reads 1500
  for(const auto& c : {Case{1500ms, 255}, Case{1501ms, 0}, Case{1500900us, 255}})
  {
    // 1500ms gives 255 and 1501ms gives 0. 1500900us truncates to 1500 and gives 255; rounding
    // would give 1501 and fail.
    now = c.time;
    pass.render(false);
    std::vector<gltest::Rgba> pixels(8 * 8);
    glGetTextureImage(pass.getOutput()->getTexture()->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
      static_cast<GLsizei>(pixels.size() * sizeof(gltest::Rgba)), pixels.data());
    // The time is printed in microseconds so a failing case can be told apart.
    EXPECT_EQ(gltest::pixelAt(pixels, 8, 4, 4)[0], c.red)
      << std::chrono::duration_cast<std::chrono::microseconds>(c.time).count() << " us";
  }
}
} // namespace
