// The render pipeline and the render system with the shipped shaders: which effects the settings put in
// the chains, when the targets are rebuilt, that a failed rebuild keeps the working pipeline, and whole
// frames drawn through the render system onto a small window.
#include "render/material/materialmanager.h"
#include "render/pass/geometrypass.h"
#include "render/pass/hbaopass.h"
#include "render/pass/worldcompositionpass.h"
#include "render/renderpipeline.h"
#include "render/rendersystem.h"
#include "render/scene/camera.h"
#include "render/scene/csm.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/scenegraph.h"
#include "support/allocationcount.h"
#include "support/buildpaths.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/vertexarray.h"

#include <array>
#include <filesystem>
#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace
{
using render::RenderSettings;

// Collects the effects' names in chain order, so that a whole chain can be compared with one list
// of strings.
std::vector<std::string> names(const std::vector<render::RenderPipeline::EffectPtr>& chain)
{
  std::vector<std::string> result;
  for(const auto& effect : chain)
    result.emplace_back(effect->getName());
  return result;
}

// Small targets, software rendering: everything at 32 x 24, the UI at half, low-resolution shadows.
RenderSettings smallSettings()
{
  // Apart from the shadow quality these are the default settings. The shadow test expects
  // 1024-texel maps for this and 2048 for high quality.
  RenderSettings settings;
  settings.highQualityShadows = false;
  return settings;
}

// Each test gets its own render system, built in SetUp against the GL context of the fixture and
// destroyed in TearDown.
class RenderPipelineTest : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    // When the GL setup is skipped or fails, no render system is made and the test body does not
    // run.
    if(IsSkipped() || HasFatalFailure())
      return;
    // The render and UI viewports are both 32 x 24 and the display is 64 x 48. The drawn-frame
    // test relies on this: each world pixel becomes a 2 x 2 block of the backbuffer.
    system = std::make_unique<render::RenderSystem>(testsupport::buildPath("QE_DATA_DIR"), RenderViewport, UiViewport,
      DisplayViewport, smallSettings(), []() { return 0.0f; });
  }

  void TearDown() override
  {
    system.reset();
  }

  render::RenderPipeline& pipeline() const
  {
    return system->getRenderPipeline();
  }

  void apply(const RenderSettings& settings) const
  {
    // Always passes the fixture's fixed viewports, so only the settings change. The viewport test
    // calls system->apply directly to pass other sizes.
    system->apply(settings, RenderViewport, UiViewport, DisplayViewport);
  }

  static constexpr glm::ivec2 RenderViewport{32, 24};
  static constexpr glm::ivec2 UiViewport{32, 24};
  static constexpr glm::ivec2 DisplayViewport{64, 48};
  std::unique_ptr<render::RenderSystem> system;
};

TEST_F(RenderPipelineTest, SettingsComposeTheEffectChains)
{
  struct Case
  {
    const char* label;
    std::function<void(RenderSettings&)> change;
    std::vector<std::string> world;
    std::vector<std::string> backbuffer;
  };
  // Clears the six optional world effects. Only the three in alwaysOn are left, in the order the
  // chain keeps them.
  const auto allOff = [](RenderSettings& s)
  {
    s.hbao = s.edges = s.fxaaActive = s.lensDistortion = s.velvia = s.filmGrain = false;
  };
  const std::vector<std::string> alwaysOn{"fx:underwater-movement", "fx:reflective", "fx:death"};
  // The lambdas use the comma operator to chain several assignments into one statement. The
  // defaults fill only the world chain, and the masking effect comes first. It appears when edges
  // alone are on, but fxaa does not, so masking follows hbao/edges rather than fxaa. A brightness
  // or contrast effect appears only when it is enabled and its value is not 0.
  const std::vector<Case> cases{
    {"defaults", [](RenderSettings&) {},
      {"fx:masking", "fx:fxaa", "fx:underwater-movement", "fx:reflective", "fx:lens", "fx:velvia", "fx:death",
        "fx:filmGrain"},
      {}},
    {"all optional effects off", allOff, alwaysOn, {}},
    {"edges only", [&](RenderSettings& s) { allOff(s), s.edges = true; },
      {"fx:masking", "fx:underwater-movement", "fx:reflective", "fx:death"}, {}},
    {"crt 2 with brightness", [&](RenderSettings& s) { allOff(s), s.crtActive = true, s.crtVersion = 2,
                                 s.brightnessEnabled = true, s.brightness = -5; },
      alwaysOn, {"postfx:crt2", "postfx:brightness-contrast"}},
    // Enabled with 0, or a value while disabled: no adjustment.
    {"brightness 0, contrast disabled", [&](RenderSettings& s) { allOff(s), s.brightnessEnabled = true,
                                          s.contrast = 30; },
      alwaysOn, {}},
    {"crt 0, contrast only", [&](RenderSettings& s) { allOff(s), s.crtActive = true, s.crtVersion = 0,
                               s.contrastEnabled = true, s.contrast = 10, s.brightness = 50; },
      alwaysOn, {"postfx:crt0", "postfx:brightness-contrast"}},
  };
  for(const auto& c : cases)
  {
    // Each case starts from fresh settings, so one case's changes never carry into the next.
    auto settings = smallSettings();
    c.change(settings);
    apply(settings);
    EXPECT_EQ(names(pipeline().getWorldEffects()), c.world) << c.label;
    EXPECT_EQ(names(pipeline().getBackbufferEffects()), c.backbuffer) << c.label;
  }

  // The masking effect reads only the passes that are on.
  for(const auto& [hbao, edges] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}})
  {
    auto settings = smallSettings();
    settings.hbao = hbao;
    settings.edges = edges;
    apply(settings);
    // front() is valid because every combination here turns hbao, edges or both on, and masking
    // then heads the world chain.
    const auto& masking = *pipeline().getWorldEffects().front();
    ASSERT_EQ(masking.getName(), "fx:masking");
    // The masking material binds u_ao only when hbao is on and u_edges only when edges are on.
    EXPECT_EQ(masking.getMesh()->findUniformSetter("u_ao") != nullptr, hbao);
    EXPECT_EQ(masking.getMesh()->findUniformSetter("u_edges") != nullptr, edges);
  }
}

TEST_F(RenderPipelineTest, ResizeRebuildsOnlyOnChangeAndFailedRebuildsKeepThePipeline)
{
  auto& manager = system->getMaterialManager();
  // Both are copies of shared pointers, so the checks below compare object identity, not content.
  const auto geometry = pipeline().getGeometryPass();
  const auto effects = pipeline().getWorldEffects();
  // The same three viewports as at construction, with false as the last argument: neither the
  // geometry pass nor the effect chain is replaced.
  pipeline().resize(manager, RenderViewport, UiViewport, DisplayViewport, false);
  EXPECT_EQ(pipeline().getGeometryPass(), geometry);
  EXPECT_EQ(pipeline().getWorldEffects(), effects);

  // Only the UI viewport changes: everything is new all the same.
  pipeline().resize(manager, {66, 42}, {20, 20}, DisplayViewport, false);
  // A changed render viewport rebuilds the passes: the geometry pass and the first world effect
  // are new objects.
  EXPECT_NE(pipeline().getGeometryPass(), geometry);
  EXPECT_NE(pipeline().getWorldEffects().front(), effects.front());
  // 16 x 10 equals the new render viewport 66 x 42 divided by four and rounded down.
  EXPECT_EQ(pipeline().getHBAOPass()->getBlurredBuffer()->getTexture()->getSize(), glm::ivec2(16, 10));
  // The display viewport is unchanged, so the backbuffer keeps its 64 x 48 size.
  EXPECT_EQ(pipeline().getBackbuffer()->getSize(), DisplayViewport);

  // An unknown CRT version fails the rebuild; the pipeline keeps its passes, chains and settings.
  const auto before = pipeline().getGeometryPass();
  const auto settingsBefore = pipeline().getRenderSettings();
  // CRT version 3 is rejected here, while versions 0 and 2 are accepted in the chain test.
  auto bad = smallSettings();
  bad.crtActive = true;
  bad.crtVersion = 3;
  try
  {
    pipeline().apply(bad, manager);
    // Reached only if apply did not throw.
    ADD_FAILURE() << "no failure";
  }
  catch(const std::out_of_range& e)
  {
    EXPECT_STREQ(e.what(), "invalid crt version");
  }
  // After the throw the old geometry pass object, the old settings and the 66 x 42 viewport of the
  // last successful resize are all still in place.
  EXPECT_EQ(pipeline().getGeometryPass(), before);
  EXPECT_EQ(pipeline().getRenderSettings(), settingsBefore);
  EXPECT_EQ(pipeline().getRenderViewport(), glm::ivec2(66, 42));
  // With the CRT off any version builds.
  bad.crtActive = false;
  // The version is checked only while the CRT is active, so the same bad version now builds.
  EXPECT_NO_THROW(pipeline().apply(bad, manager));
}

// A limit is a whole number of texels from 16 to 2048, written plainly.
TEST(ShadowMapLimit, IsAWholeNumberInRange)
{
  // Accepted values run from 16 to 2048, both ends included. Empty text, a leading space or plus
  // sign, a trailing unit, a negative value and a number beyond int32 range all give no limit.
  struct Case
  {
    const char* text;
    std::optional<int32_t> limit;
  };
  for(const auto& [text, limit] : {Case{"64", 64}, Case{"16", 16}, Case{"2048", 2048}, Case{"", std::nullopt},
        Case{"15", std::nullopt}, Case{"2049", std::nullopt}, Case{"-64", std::nullopt}, Case{"64px", std::nullopt},
        Case{" 64", std::nullopt}, Case{"+64", std::nullopt}, Case{"99999999999", std::nullopt}})
    EXPECT_EQ(render::parseShadowMapResolutionLimit(text), limit) << '"' << text << '"';
}

TEST_F(RenderPipelineTest, ApplyFollowsCameraShadowQualityAndViewports)
{
  const std::shared_ptr<render::scene::CSM> csm = system->getCSM();
  // 1024 because smallSettings turns high-quality shadows off.
  EXPECT_EQ(csm->getResolution(), 1024);
  auto settings = smallSettings();
  settings.velvia = false;
  apply(settings);
  // A setting unrelated to shadows keeps the same CSM object.
  EXPECT_EQ(system->getCSM(), csm);

  // the shadow quality swaps the shadow maps for ones of the other size, and back
  settings.highQualityShadows = true;
  apply(settings);
  const std::shared_ptr<render::scene::CSM> high = system->getCSM();
  EXPECT_NE(high, csm);
  EXPECT_EQ(high->getResolution(), 2048);
  // Applying the same quality twice does not replace the maps.
  apply(settings);
  EXPECT_EQ(system->getCSM(), high) << "the same quality keeps the maps";
  settings.highQualityShadows = false;
  apply(settings);
  // Switching back makes another CSM, not the high-quality one, at 1024.
  EXPECT_NE(system->getCSM(), high);
  EXPECT_EQ(system->getCSM()->getResolution(), 1024);

  // a new viewport rebuilds the pipeline's targets at its size
  system->apply(settings, {40, 20}, UiViewport, DisplayViewport);
  // 40 / 20 = 2: the camera's aspect ratio follows the new render viewport.
  EXPECT_FLOAT_EQ(system->getCamera()->getAspectRatio(), 2.0f);
  EXPECT_EQ(pipeline().getRenderViewport(), glm::ivec2(40, 20));
  EXPECT_EQ(pipeline().getGeometryPass()->getColorBuffer()->getTexture()->getSize(), glm::ivec2(40, 20));
}

TEST_F(RenderPipelineTest, TheShadersTimeStandsStillWithinAFrame)
{
  using namespace std::chrono_literals;
  // milliseconds since the render system (its scene graph) was made
  const auto created = system->getSceneGraph()->getCreationTime();
  // A zero-sized screen quad exists only so that the water material has a mesh to bind against.
  const auto water = system->getMaterialManager().getWaterSurface();
  const auto quad = render::scene::createScreenQuad(
    {0, 0}, {0, 0}, water.get(), render::scene::Translucency::Opaque, "quad");
  const auto program = water->getShaderProgram()->getHandle().getHandle();
  // The shader must declare u_time; otherwise the test cannot read it back and stops here.
  const auto location = glGetUniformLocation(program, "u_time");
  ASSERT_GE(location, 0);
  // Binding sets the material's uniforms, and glGetUniformfv then reads back the value the program
  // actually holds. The -1 start would show if the read failed.
  const auto boundTime = [&]()
  {
    water->bind(nullptr, *quad);
    float value = -1;
    glGetUniformfv(program, location, &value);
    return value;
  };
  const auto millisecondsSince = [](std::chrono::steady_clock::time_point from)
  {
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - from).count();
  };

  // Until the first advanceFrameTime the shaders see time 0.
  EXPECT_FLOAT_EQ(boundTime(), 0.0f) << "before the first frame";
  std::this_thread::sleep_for(20ms);
  // The frame time is sampled inside advanceFrameTime, so it must lie between these two
  // measurements. The 0.01 ms slack covers float rounding.
  const auto before = millisecondsSince(created);
  system->advanceFrameTime();
  const auto after = millisecondsSince(created);
  const auto first = boundTime();
  EXPECT_GE(first, before - 0.01f);
  EXPECT_LE(first, after + 0.01f);
  // within the frame every draw gets the same time; the next frame a later one
  std::this_thread::sleep_for(50ms);
  // 50 ms later the bound time is unchanged within the same frame. The next frame's time is at
  // least 49 ms later, with 1 ms of slack.
  EXPECT_FLOAT_EQ(boundTime(), first);
  system->advanceFrameTime();
  EXPECT_GE(boundTime() - first, 49.0f);

  // a held time stays through the frames until released; a time set and held is the shaders' time exactly
  system->holdFrameTime(true);
  const auto held = boundTime();
  std::this_thread::sleep_for(20ms);
  system->advanceFrameTime();
  EXPECT_FLOAT_EQ(boundTime(), held);
  // A held time set explicitly reaches the shaders exactly: 1500 ms becomes 1500.0.
  system->holdFrameTimeAt(1500ms);
  EXPECT_FLOAT_EQ(boundTime(), 1500.0f);
  // the effect passes' quads read the same time (the underwater movement's reads it from its quad)
  std::size_t effectsWithTime = 0;
  // Effects whose shader has no u_time are skipped. The others are bound 20 ms apart each, to show
  // that the held time does not drift between draws.
  for(const auto& effect : pipeline().getWorldEffects())
  {
    const auto& mesh = *effect->getMesh();
    const auto material = mesh.getMaterialGroup().get(render::scene::RenderMode::Full);
    ASSERT_NE(material, nullptr) << effect->getName();
    const auto effectProgram = material->getShaderProgram()->getHandle().getHandle();
    const auto effectLocation = glGetUniformLocation(effectProgram, "u_time");
    if(effectLocation < 0)
      continue;
    ++effectsWithTime;
    std::this_thread::sleep_for(20ms);
    material->bind(nullptr, mesh);
    float value = -1;
    glGetUniformfv(effectProgram, effectLocation, &value);
    EXPECT_FLOAT_EQ(value, 1500.0f) << effect->getName();
  }
  // At least one world effect must read u_time, or the loop would have checked nothing.
  EXPECT_GE(effectsWithTime, 1u);
  system->advanceFrameTime();
  EXPECT_FLOAT_EQ(boundTime(), 1500.0f);
  // After release the next advance takes the clock again, so the time is at least the elapsed time
  // measured just before.
  system->holdFrameTime(false);
  const auto released = millisecondsSince(created);
  system->advanceFrameTime();
  EXPECT_GE(boundTime(), released - 0.01f);
}

// Reads a texture of 8-bit RGB texels.
std::vector<uint8_t> readRgb(const gl::Texture2D<gl::SRGB8>& texture)
{
  const auto size = texture.getSize();
  // Three bytes per texel, with rows in GL order: row 0 is the bottom of the image.
  std::vector<uint8_t> data(static_cast<std::size_t>(size.x * size.y * 3));
  // A pack alignment of 1 keeps the rows tightly packed at width * 3 bytes, matching the size of
  // the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTextureImage(texture.getHandle(), 0, GL_RGB, GL_UNSIGNED_BYTE, static_cast<GLsizei>(data.size()), data.data());
  return data;
}

// A room of the test: the inside of a box, floor grey-green, back wall red, side walls blue and yellow,
// ceiling grey, untextured, drawn with a world geometry material and lit by one light.
struct RoomVertex
{
  // The field order and types must match the attribute mapping built in TestRoom.
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 color;
  glm::vec3 texCoord;
};

struct TestRoom
{
  using Mesh = render::scene::MeshImpl<uint16_t, RoomVertex>;
  using Lights = gl::Buffer<std::array<float, 12>, gl::api::BufferTarget::ShaderStorageBuffer>;

  std::shared_ptr<render::scene::Node> node = std::make_shared<render::scene::Node>("room");
  std::shared_ptr<Lights> lights;
  std::shared_ptr<Lights> noLights;

  explicit TestRoom(render::material::MaterialManager& manager)
  {
    // Maps each shader attribute name to its RoomVertex member.
    static const gl::VertexAttributeMapping attributes{
      {"a_position", gl::VertexAttribute{&RoomVertex::position}},
      {"a_normal", gl::VertexAttribute{&RoomVertex::normal}},
      {"a_color", gl::VertexAttribute{&RoomVertex::color}},
      {"a_texCoord", gl::VertexAttribute{&RoomVertex::texCoord}},
    };
    std::vector<RoomVertex> vertices;
    std::vector<uint16_t> indices;
    // Appends four vertices and two triangles, (0,1,2) and (0,2,3), with their indices offset by
    // the vertices already present. The five quads use 20 vertices, well within uint16_t indices.
    const auto quad = [&](const std::array<glm::vec3, 4>& corners, const glm::vec3& normal, const glm::vec4& color)
    {
      const auto first = static_cast<uint16_t>(vertices.size());
      for(const auto& corner : corners)
        vertices.push_back({corner, normal, color, {0, 0, -1}});
      for(const int i : {0, 1, 2, 0, 2, 3})
        indices.push_back(static_cast<uint16_t>(first + i));
    };
    // The box spans x -1024..1024, y 0..1536 and z -2048..2048. Each quad's normal points into the
    // box.
    constexpr float X = 1024, Y = 1536, Z = 2048;
    quad({{{-X, 0, -Z}, {X, 0, -Z}, {X, 0, Z}, {-X, 0, Z}}}, {0, 1, 0}, {0.5f, 0.6f, 0.5f, 1});
    quad({{{-X, 0, -Z}, {X, 0, -Z}, {X, Y, -Z}, {-X, Y, -Z}}}, {0, 0, 1}, {0.8f, 0.2f, 0.2f, 1});
    quad({{{-X, 0, -Z}, {-X, 0, Z}, {-X, Y, Z}, {-X, Y, -Z}}}, {1, 0, 0}, {0.2f, 0.3f, 0.8f, 1});
    quad({{{X, 0, -Z}, {X, 0, Z}, {X, Y, Z}, {X, Y, -Z}}}, {-1, 0, 0}, {0.8f, 0.8f, 0.2f, 1});
    quad({{{-X, Y, -Z}, {X, Y, -Z}, {X, Y, Z}, {-X, Y, Z}}}, {0, -1, 0}, {0.5f, 0.5f, 0.5f, 1});

    const auto material = manager.getGeometry(false, false, true, true, []() { return false; }, []() { return 1; });
    auto vertexBuffer = gsl_lite::make_shared<gl::VertexBuffer<RoomVertex>>(gl::VertexAttributeMapping{attributes},
      "room:vbo", gl::api::BufferUsage::StaticDraw, std::span<const RoomVertex>{vertices});
    auto indexBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
      "room:idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{indices});
    // The vertex array is built against the material's program so that the attribute names above
    // resolve to its locations.
    auto vertexArray = std::make_shared<Mesh::VertexArray>(indexBuffer, vertexBuffer,
      std::vector<const gl::Program*>{&material->getShaderProgram()->getHandle()}, "room:vao");
    auto mesh = std::make_shared<Mesh>(vertexArray, nullptr);
    mesh->getMaterialGroup().set(render::scene::RenderMode::Full, material.get());
    node->setRenderable(mesh);
    // Face culling is off, so each quad is drawn whatever its winding.
    node->getRenderState().setCullFace(false);

    // position, colour (intensity), fade distance and padding
    const std::array<float, 12> light{0, 1200, -600, 0, 1.2f, 1.2f, 1.2f, 1.2f, 3000, 0, 0, 0};
    // noLights is a zeroed record of the same layout, bound as the dynamic lights.
    lights = std::make_shared<Lights>("lights", gl::api::BufferUsage::StaticDraw, light);
    noLights = std::make_shared<Lights>("no-lights", gl::api::BufferUsage::StaticDraw, std::array<float, 12>{});
    node->bind("u_lightAmbient",
      [](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform& uniform)
      { uniform.set(0.5f); });
    // These binders capture this, so the room object must stay at its address for as long as the
    // node can be drawn.
    node->bind(
      "b_lights", [this](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                    const gl::ShaderStorageBlock& block) { block.bind(*lights); });
    node->bind(
      "b_dynLights", [this](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                       const gl::ShaderStorageBlock& block) { block.bind(*noLights); });
  }
};

TEST_F(RenderPipelineTest, FramesRunThroughEveryPassWithEachEffectOnAndOff)
{
  auto& p = pipeline();
  auto& manager = system->getMaterialManager();
  auto textures = gsl_lite::make_shared<render::material::MaterialManager::GeometryTextures>(
    glm::ivec3{4, 4, 1}, 1, "textures");
  manager.setGeometryTextures(textures);
  const TestRoom room{manager};
  // Attached to the scene graph's root, so that the scene graph's render call in each frame draws
  // the room.
  render::scene::setParent(gsl_lite::make_not_null(room.node), system->getSceneGraph()->getRootNode());
  const auto& camera = system->getCamera();
  // The eye stands inside the box, near its front, and looks down toward the red back wall at z
  // -2048.
  camera->setViewMatrix(glm::lookAt(glm::vec3{0, 700, 1800}, glm::vec3{0, 500, -2048}, glm::vec3{0, 1, 0}));

  // Nothing casts shadows: every split's depth keeps its clear value. The camera stays, so the shadow maps
  // serve every frame.
  auto& csm = *system->getCSM();
  // All four splits are rendered with an empty draw. Because the camera never moves, these maps
  // stay valid for every frame below.
  csm.update(*camera);
  for(std::size_t i = 0; i < 4; ++i)
  {
    csm.setActiveSplit(i);
    csm.renderSplit([](const gl::RenderState&, const glm::mat4&) {});
    csm.renderSquare();
    csm.renderBlur();
  }

  // One whole frame in pipeline order: clear, camera, G-buffer, portals, world composition, UI,
  // backbuffer effects. The resize call is a no-op when the viewports match. glFinish completes
  // the frame before pixels or GL errors are read.
  const auto drawFrame = [&]()
  {
    p.resize(manager, RenderViewport, UiViewport, DisplayViewport, false);
    p.clearBackbuffer();
    p.updateCamera(camera);
    p.bindGeometryFrameBuffer([&]() { system->getSceneGraph()->render(); }, camera->getFarPlane());
    p.bindPortalFrameBuffer([](const gl::RenderState&) {});
    const std::array rooms{render::RoomDust{room.node.get(), nullptr}};
    p.worldCompositionPass(rooms, false);
    p.bindUiFrameBuffer([]() {});
    p.renderUiFrameBuffer(1.0f);
    p.renderBackbufferEffects();
    glFinish();
  };

  // The G-buffer after its clear, before anything is drawn.
  p.bindGeometryFrameBuffer([]() {}, 1000.0f);
  const auto& geometry = *p.getGeometryPass();
  std::array<uint8_t, 4> colour{};
  // Reads the single texel at (3, 3) of the colour buffer.
  glGetTextureSubImage(geometry.getColorBuffer()->getTexture()->getHandle(), 0, 3, 3, 0, 1, 1, 1, GL_RGBA,
    GL_UNSIGNED_BYTE, sizeof(colour), colour.data());
  EXPECT_EQ(colour, (std::array<uint8_t, 4>{0, 0, 0, 1}));
  std::array<float, 3> position{};
  glGetTextureSubImage(geometry.getPositionBuffer()->getTexture()->getHandle(), 0, 3, 3, 0, 1, 1, 1, GL_RGB, GL_FLOAT,
    sizeof(position), position.data());
  EXPECT_EQ(position, (std::array<float, 3>{0, 0, -1000.0f}));

  drawFrame();
  // The world is drawn at half the display size: every world pixel is a 2 x 2 block of the backbuffer.
  const auto pixels = readRgb(*p.getBackbufferTexture()->getTexture());
  // Indexes row-major RGB. Because of GL row order, y counts up from the bottom of the frame.
  const auto at = [&](int x, int y, int channel)
  {
    return pixels.at(static_cast<std::size_t>((y * DisplayViewport.x + x) * 3 + channel));
  };
  // The world is rendered at 32 x 24 and shown at 64 x 48, so each 2 x 2 block must hold one
  // colour.
  for(int y = 0; y < DisplayViewport.y; y += 2)
    for(int x = 0; x < DisplayViewport.x; x += 2)
      for(int c = 0; c < 3; ++c)
      {
        ASSERT_EQ(at(x, y, c), at(x + 1, y, c)) << x << "," << y;
        ASSERT_EQ(at(x, y, c), at(x, y + 1, c)) << x << "," << y;
        ASSERT_EQ(at(x, y, c), at(x + 1, y + 1, c)) << x << "," << y;
      }
  // The back wall in the middle is red, the floor at the bottom greener than red, and both are lit.
  EXPECT_GT(at(32, 26, 0), at(32, 26, 1) + 40);
  EXPECT_GT(at(32, 26, 0), 80);
  EXPECT_GT(at(32, 2, 1), at(32, 2, 0));
  EXPECT_GT(at(32, 2, 1), 60);

  std::filesystem::create_directories(testsupport::buildPath("QE_TEST_OUTPUT_DIR"));
  std::vector<uint8_t> rgba;
  // Walks the rows from the top down, so the saved image's first row is the top of the frame.
  for(int y = DisplayViewport.y - 1; y >= 0; --y)
    for(int x = 0; x < DisplayViewport.x; ++x)
      rgba.insert(rgba.end(), {at(x, y, 0), at(x, y, 1), at(x, y, 2), uint8_t{255}});
  gl::CImgWrapper{rgba.data(), DisplayViewport.x, DisplayViewport.y, false}.savePng(
    (testsupport::buildPath("QE_TEST_OUTPUT_DIR") / "renderpipeline-frame.png").string());

  // Every effect and pass switched on and off in turn draws a frame without GL errors.
  while(glGetError() != GL_NO_ERROR)
  {
  }
  // Each switch changes one setting on top of smallSettings. Brightness and contrast also get a
  // value other than 0, so that turning them on adds the adjustment.
  const std::vector<std::pair<const char*, std::function<void(RenderSettings&, bool)>>> switches{
    {"crt", [](RenderSettings& s, bool on) { s.crtActive = on; }},
    {"dof", [](RenderSettings& s, bool on) { s.dof = on; }},
    {"lens", [](RenderSettings& s, bool on) { s.lensDistortion = on; }},
    {"film grain", [](RenderSettings& s, bool on) { s.filmGrain = on; }},
    {"water denoise", [](RenderSettings& s, bool on) { s.waterDenoise = on; }},
    {"hbao", [](RenderSettings& s, bool on) { s.hbao = on; }},
    {"edges", [](RenderSettings& s, bool on) { s.edges = on; }},
    {"velvia", [](RenderSettings& s, bool on) { s.velvia = on; }},
    {"fxaa", [](RenderSettings& s, bool on) { s.fxaaActive = on; }},
    {"bloom", [](RenderSettings& s, bool on) { s.bloom = on; }},
    {"brightness", [](RenderSettings& s, bool on) { s.brightnessEnabled = on, s.brightness = 20; }},
    {"contrast", [](RenderSettings& s, bool on) { s.contrastEnabled = on, s.contrast = -20; }},
    {"divisor", [](RenderSettings& s, bool on) { s.renderResolutionDivisorActive = on; }},
  };
  // Each switch is turned on and then off. Every setting is applied and drawn, and the GL error
  // state is checked after each frame.
  for(const auto& [label, set] : switches)
    for(const bool on : {true, false})
    {
      auto settings = smallSettings();
      set(settings, on);
      apply(settings);
      drawFrame();
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << label << " " << on;
    }
  for(const bool inWater : {true, false})
  {
    // Composition with no rooms, both with the camera in water and out of it.
    p.worldCompositionPass({}, inWater);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "in water " << inWater;
  }
}

TEST_F(RenderPipelineTest, DustIsDrawnOnlyForVisibleRoomsInsideTheirPortalRectangles)
{
  auto settings = smallSettings();
  settings.bloom = false;
  apply(settings);
  auto& p = pipeline();

  // "Dust" that covers the whole target in white, as a child of its room's node.
  using White = gl::TextureHandle<gl::Texture2D<gl::SRGBA8>>;
  // A 1 x 1 opaque white texture with its own sampler serves as the input of the dust quad.
  auto whiteTexture = gsl_lite::make_shared<gl::Texture2D<gl::SRGBA8>>(glm::ivec2{1, 1}, "white");
  whiteTexture->assign(std::array{gl::SRGBA8{{255, 255, 255, 255}}});
  const auto white = gsl_lite::make_shared<White>(whiteTexture, std::make_unique<gl::Sampler>("white:sampler"));
  // Returns the room node and its dust child. The dust quad uses the flat material, with u_input
  // bound to the white texture.
  const auto makeRoom = [&](const std::string& name)
  {
    auto room = std::make_shared<render::scene::Node>(name);
    auto dust = std::make_shared<render::scene::Node>(name + "/dust");
    auto quad = render::scene::createScreenQuad({0, 0}, {0, 0}, system->getMaterialManager().getFlat(false, false, false),
      render::scene::Translucency::NonOpaque, name + "/dust");
    quad->bind(
      "u_input", [white](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                   gl::Uniform& uniform) { uniform.set(white); });
    dust->setRenderable(quad.get());
    render::scene::setParent(gsl_lite::make_not_null(dust), room);
    return std::pair{room, dust};
  };
  // Seen through the lower left quarter of the screen; a hidden room; a room without dust.
  const auto [seen, seenDust] = makeRoom("seen");
  // Scissors are stored as (yMin, yMax, xMin, xMax) in normalised screen coordinates, so this is x
  // and y from -1 to 0: the lower-left quarter.
  seen->addScissor({-1.0f, 0.0f, -1.0f, 0.0f});
  const auto [hidden, hiddenDust] = makeRoom("hidden");
  // The hidden room's dust must not appear even though its entry is passed.
  hidden->setVisible(false);
  const auto bare = std::make_shared<render::scene::Node>("bare");

  p.bindGeometryFrameBuffer([]() {}, 1000.0f);
  p.bindPortalFrameBuffer([](const gl::RenderState&) {});
  // The bare room has no dust node, so its entry carries nullptr.
  const std::array rooms{render::RoomDust{seen.get(), seenDust.get()},
    render::RoomDust{hidden.get(), hiddenDust.get()}, render::RoomDust{bare.get(), nullptr}};
  p.worldCompositionPass(rooms, false);

  // The composition target has the render viewport's 32 x 24 size, with rows counted from the
  // bottom.
  const auto pixels = readRgb(*p.getWorldCompositionPass()->getColorBuffer()->getTexture());
  const auto at = [&](int x, int y)
  {
    // Only the red channel is read: white gives 255 and the unlit background stays dark.
    return pixels.at(static_cast<std::size_t>((y * RenderViewport.x + x) * 3));
  };
  // (4, 4) and (15, 11) lie inside the lower-left quarter. (17, 4) lies right of it, (4, 13) above
  // it and (30, 22) in the far corner.
  EXPECT_EQ(at(4, 4), 255);
  EXPECT_EQ(at(RenderViewport.x / 2 - 1, RenderViewport.y / 2 - 1), 255);
  EXPECT_LT(at(RenderViewport.x / 2 + 1, 4), 10);
  EXPECT_LT(at(4, RenderViewport.y / 2 + 1), 10);
  EXPECT_LT(at(RenderViewport.x - 2, RenderViewport.y - 2), 10);

  // The next frame's composition, dust and effect draws allocate nothing.
  const auto allocations = testsupport::allocationCount();
  p.worldCompositionPass(rooms, false);
  EXPECT_EQ(testsupport::allocationCount(), allocations);
}
} // namespace
