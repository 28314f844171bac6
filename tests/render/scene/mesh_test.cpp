// Meshes and material groups: which material and which vertex array a draw uses, and screen quads.
#include "render/material/materialgroup.h"
#include "render/scene/mesh.h"
#include "render/scene/rendercontext.h"
#include "scenesupport.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <array>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using render::scene::RenderMode;
using render::scene::Translucency;
using scenetest::Black;
using scenetest::Red;
using MeshTest = gltest::GlTest;

// A default group answers nullptr for each of the four listed modes, while the out-of-range values
// 4 and 255 make both get and set throw std::domain_error.
TEST(MaterialGroup, RejectsInvalidRenderModes)
{
  render::material::MaterialGroup group;
  for(const auto mode : {RenderMode::Full, RenderMode::FullNonOpaque, RenderMode::CSMDepthOnly, RenderMode::DepthOnly})
    EXPECT_EQ(group.get(mode), nullptr);
  for(const uint8_t invalid : {4, 255})
  {
    // A try block rather than EXPECT_THROW, so the message text can be compared as well as the
    // exception type.
    try
    {
      static_cast<void>(group.get(static_cast<RenderMode>(invalid)));
      // Reached only if get returned for the invalid mode instead of throwing.
      FAIL() << "expected an exception";
    }
    catch(const std::domain_error& e)
    {
      EXPECT_STREQ(e.what(), "Invalid render mode");
    }
    // set rejects the same values; a nullptr material keeps the check from depending on any real
    // material.
    EXPECT_THROW(group.set(static_cast<RenderMode>(invalid), nullptr), std::domain_error);
  }
}

// A quad over the left half of the target.
auto leftHalfQuad(const std::shared_ptr<render::material::Material>& material, Translucency translucency)
{
  // The colour is set on the material, not the quad, so every quad built from this material draws
  // red.
  material->getUniform("u_color")->set(glm::vec3{1, 0, 0});
  // Origin {-1,-1} and size {1,2} in clip space span x from -1 to 0 and y from -1 to 1; on a
  // 16-pixel-wide target that is columns 0 to 7.
  return render::scene::createScreenQuad({-1, -1}, {1, 2}, material, translucency, "left");
}

// Samples column 2 inside the quad and column 13 outside it, both on row 8: the outside pixel must
// stay black whether or not the quad drew.
void expectLeftHalf(const gltest::ColorTarget& target, bool drawn)
{
  const auto pixels = gltest::readPixels(*target.texture);
  EXPECT_EQ(gltest::pixelAt(pixels, 16, 2, 8), drawn ? Red : Black);
  EXPECT_EQ(gltest::pixelAt(pixels, 16, 13, 8), Black);
}

TEST_F(MeshTest, ScreenQuadDrawsOnlyInItsRenderModeAndTranslucency)
{
  struct Case
  {
    Translucency quad;
    RenderMode mode;
    Translucency selector;
    bool drawn;
  };
  // An opaque quad draws only under Full with an Opaque selector, a non-opaque quad only under
  // FullNonOpaque with a NonOpaque selector; every other pairing, DepthOnly included, leaves the
  // target black.
  for(const auto& c : {Case{Translucency::Opaque, RenderMode::Full, Translucency::Opaque, true},
        Case{Translucency::Opaque, RenderMode::FullNonOpaque, Translucency::Opaque, false},
        Case{Translucency::Opaque, RenderMode::Full, Translucency::NonOpaque, false},
        Case{Translucency::NonOpaque, RenderMode::FullNonOpaque, Translucency::NonOpaque, true},
        Case{Translucency::NonOpaque, RenderMode::Full, Translucency::NonOpaque, false},
        Case{Translucency::NonOpaque, RenderMode::FullNonOpaque, Translucency::Opaque, false},
        Case{Translucency::NonOpaque, RenderMode::DepthOnly, Translucency::NonOpaque, false}})
  {
    // A fresh target per case, cleared to opaque black, so no case sees pixels another one drew.
    const auto target = gltest::makeColorTarget({16, 16});
    gltest::clear(*target.framebuffer, {0, 0, 0, 1});
    const auto quad = leftHalfQuad(scenetest::makeMaterial(), c.quad);
    // A quad holds geometry only for the translucency it was built with; the other one reads as
    // empty.
    EXPECT_EQ(quad->empty(c.quad), false);
    EXPECT_EQ(quad->empty(c.quad == Translucency::Opaque ? Translucency::NonOpaque : Translucency::Opaque), true);
    scenetest::drawInto(target,
      [&]
      {
        render::scene::RenderContext context{c.mode, std::nullopt, c.selector};
        quad->render(nullptr, context);
      });
    expectLeftHalf(target, c.drawn);
  }
}

TEST_F(MeshTest, ScreenQuadGeometryLabelsAndState)
{
  const auto material = scenetest::makeMaterial();
  // Created before the quad so the log captures the labelling calls made while the quad is built.
  gltest::GlCallLog calls;
  const auto quad = render::scene::createScreenQuad({0, 0}, {1, 1}, material, Translucency::Opaque, "L");
  // Labels "L:vbo", "L:idx", "L:vao": three labels of length 5.
  ASSERT_EQ(calls.calls("glObjectLabel").size(), 3u);
  for(const auto& label : calls.calls("glObjectLabel"))
    EXPECT_NE(label.find(",5,ptr)"), std::string::npos) << label;

  // The material is stored under Full only; the other modes have none, which is what keeps screen
  // quads out of depth-only passes.
  EXPECT_EQ(quad->getMaterialGroup().get(RenderMode::Full), material.get());
  for(const auto mode : {RenderMode::FullNonOpaque, RenderMode::CSMDepthOnly, RenderMode::DepthOnly})
    EXPECT_EQ(quad->getMaterialGroup().get(mode), nullptr);
  const auto& state = quad->getRenderState();
  // No culling, depth test or depth write, while blending stays unset so whatever the material or
  // context sets for it is kept.
  EXPECT_EQ(state.getCullFace(), false);
  EXPECT_EQ(state.getDepthTest(), false);
  EXPECT_EQ(state.getDepthWrite(), false);
  EXPECT_EQ(state.getBlend(0), std::nullopt);

  // A reference dynamic_cast throws std::bad_cast if createScreenQuad built some other Mesh type.
  const auto& impl = dynamic_cast<const render::scene::ScreenQuadMesh&>(*quad);
  const auto& vertexArray = impl.getVertexArray(Translucency::Opaque);
  ASSERT_NE(vertexArray, nullptr);
  EXPECT_EQ(impl.getVertexArray(Translucency::NonOpaque), nullptr);
  // Six indices: the quad's two triangles.
  EXPECT_EQ(vertexArray->getIndexBuffer()->size(), 6u);
}

// The quad's explicit depth test off beats the material's on, the material's blend survives
// because the quad leaves blend unset, and render pops whatever it pushed.
TEST_F(MeshTest, MeshStateWinsOverMaterialStateAndTheStackIsRestored)
{
  const auto material = scenetest::makeMaterial();
  material->getRenderState().setDepthTest(true);
  material->getRenderState().setBlend(0, true);
  const auto quad = leftHalfQuad(material, Translucency::Opaque);
  const auto target = gltest::makeColorTarget({16, 16});
  scenetest::drawInto(target,
    [&]
    {
      render::scene::RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
      const auto before = context.getCurrentState();
      quad->render(nullptr, context);
      EXPECT_EQ(context.getCurrentState(), before);
      // The global wanted state holds what render bound last, so reading it after the call shows
      // the state of the draw.
      const auto& drawn = gl::RenderState::getWantedState();
      EXPECT_EQ(drawn.getDepthTest(), false);
      EXPECT_EQ(drawn.getBlend(0), true);
      // The program bound is the material's own shader program, compared by raw GL handle.
      EXPECT_EQ(drawn.getProgram(), material->getShaderProgram()->getHandle().getHandle());

      // An invalid render mode throws before anything is pushed.
      render::scene::RenderContext invalid{static_cast<RenderMode>(4), std::nullopt, Translucency::Opaque};
      const auto invalidBefore = invalid.getCurrentState();
      EXPECT_THROW(quad->render(nullptr, invalid), std::domain_error);
      EXPECT_EQ(invalid.getCurrentState(), invalidBefore);
    });
}

TEST_F(MeshTest, EmptyIndexBufferMakesTheMeshEmpty)
{
  using Mesh = render::scene::MeshImpl<uint16_t, render::scene::ScreenQuadVertex>;
  // One zeroed vertex; whether the mesh is empty depends here on the index buffer alone.
  const std::array<render::scene::ScreenQuadVertex, 1> vertices{};
  auto vertexBuffer = gsl_lite::make_shared<gl::VertexBuffer<render::scene::ScreenQuadVertex>>(
    gl::VertexAttributeMapping{}, "v", gl::api::BufferUsage::StaticDraw, std::span{vertices});
  auto indexBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    "i", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{});
  auto vertexArray =
    std::make_shared<Mesh::VertexArray>(indexBuffer, vertexBuffer, std::vector<const gl::Program*>{}, "a");
  // Arguments go opaque array first, non-opaque second: here the opaque one is missing and the
  // non-opaque one has no indices.
  const Mesh mesh{nullptr, vertexArray};
  EXPECT_TRUE(mesh.empty(Translucency::Opaque));
  EXPECT_TRUE(mesh.empty(Translucency::NonOpaque));
  // 2 is neither Opaque nor NonOpaque; empty answers true for it instead of throwing.
  EXPECT_TRUE(mesh.empty(static_cast<Translucency>(2)));
}

TEST_F(MeshTest, EachTranslucencyDrawsItsOwnArrayWithItsIndexCount)
{
  using Mesh = render::scene::MeshImpl<uint32_t, render::scene::ScreenQuadVertex>;
  const std::array<render::scene::ScreenQuadVertex, 3> vertices{};
  auto vertexBuffer = gsl_lite::make_shared<gl::VertexBuffer<render::scene::ScreenQuadVertex>>(
    gl::VertexAttributeMapping{}, "v", gl::api::BufferUsage::StaticDraw, std::span{vertices});
  // Every array shares the one vertex buffer and differs only in its index buffer.
  const auto makeArray = [&vertexBuffer](std::span<const uint32_t> indices)
  {
    auto indexBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint32_t>>(
      "i", gl::api::BufferUsage::StaticDraw, indices);
    return std::make_shared<Mesh::VertexArray>(indexBuffer, vertexBuffer, std::vector<const gl::Program*>{}, "a");
  };
  // Different index counts, 6 and 3, so the logged glDrawElements count shows which array drew.
  const std::array<uint32_t, 6> six{0, 1, 2, 2, 1, 0};
  const std::array<uint32_t, 3> three{0, 1, 2};
  const auto opaque = makeArray(six);
  const auto nonOpaque = makeArray(three);
  // Lines as the primitive, so the log shows the given type reaching glDrawElements; opaqueOnly
  // keeps the default primitive and has no non-opaque array.
  Mesh both{opaque, nonOpaque, gl::api::PrimitiveType::Lines};
  Mesh opaqueOnly{opaque, nullptr};

  using gltest::call;
  struct Case
  {
    Mesh* mesh;
    Translucency translucency;
    std::vector<std::string> calls;
  };
  // Each drawing case binds its own vertex array, then draws its index count as unsigned ints at
  // offset 0; a missing array or the out-of-range value 2 makes no GL call at all.
  for(const auto& c : {
        Case{&both, Translucency::Opaque,
          {call("glBindVertexArray", opaque->getHandle()), call("glDrawElements", GL_LINES, 6, GL_UNSIGNED_INT, static_cast<const void*>(nullptr))}},
        Case{&both, Translucency::NonOpaque,
          {call("glBindVertexArray", nonOpaque->getHandle()),
            call("glDrawElements", GL_LINES, 3, GL_UNSIGNED_INT, static_cast<const void*>(nullptr))}},
        Case{&opaqueOnly, Translucency::NonOpaque, {}},
        Case{&opaqueOnly, static_cast<Translucency>(2), {}},
      })
  {
    SCOPED_TRACE(static_cast<int>(c.translucency));
    // empty must agree with drawElements: true exactly when nothing would be drawn.
    EXPECT_EQ(c.mesh->empty(c.translucency), c.calls.empty());
    // A log per case, started after construction, so it holds only this drawElements call.
    gltest::GlCallLog log;
    c.mesh->drawElements(c.translucency);
    EXPECT_EQ(log.calls(), c.calls);
  }
}

// Values and buffers already sent are not sent again (the uniform cache, the binding points): materials that share
// a program and meshes that bind their own buffers, drawn alternately, must each still draw with their own.
TEST_F(MeshTest, MaterialsSharingAProgramKeepTheirOwnValuesWhenDrawnAlternately)
{
  // The output adds u_color, a material value, and u_tint, read from whichever buffer sits at
  // uniform binding point 2.
  constexpr const char* TintedFragment = R"(
uniform vec3 u_color;
layout(std140, binding = 2) uniform Tint { vec4 u_tint; };
IN_OUT vec2 v_texCoord;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_color + u_tint.rgb, 1.0); }
)";
  const gl::VertexShader vs{{}, scenetest::ColorVertex, {}, "shared-vs"};
  const gl::FragmentShader fs{{}, TintedFragment, {}, "shared-fs"};
  // One program shared by both materials, so their u_color values differ only in what each
  // material stores.
  const auto program = gsl_lite::make_shared<render::material::ShaderProgram>("shared", vs, fs);
  const auto red = gsl_lite::make_shared<render::material::Material>(program);
  red->getUniform("u_color")->set(glm::vec3{1, 0, 0});
  const auto green = gsl_lite::make_shared<render::material::Material>(program);
  green->getUniform("u_color")->set(glm::vec3{0, 1, 0});
  using TintBuffer = gl::Buffer<glm::vec4, gl::api::BufferTarget::UniformBuffer>;
  const TintBuffer blue{"blue", gl::api::BufferUsage::StaticDraw, glm::vec4{0, 0, 1, 0}};
  // A zero tint leaves the material's colour as it is.
  const TintBuffer none{"none", gl::api::BufferUsage::StaticDraw, glm::vec4{0, 0, 0, 0}};

  // Four columns, left to right: red + blue, green + blue, red, green.
  struct Column
  {
    // A reference member: it binds to the red and green pointers above, which outlive the array.
    const std::shared_ptr<render::material::Material>& material;
    const TintBuffer& tint;
    gltest::Rgba expected;
  };
  // Expected colours are the sums: red plus blue gives 255,0,255 and green plus blue gives
  // 0,255,255; the untinted columns keep their material's colour.
  const std::array<Column, 4> columns{{{red, blue, {255, 0, 255, 255}}, {green, blue, {0, 255, 255, 255}},
    {red, none, {255, 0, 0, 255}}, {green, none, {0, 255, 0, 255}}}};
  std::vector<gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>> quads;
  for(std::size_t i = 0; i < columns.size(); ++i)
  {
    // Column i spans clip x from -1 + 0.5i to -0.5 + 0.5i, which is 4 of the 16 pixels: column 1,
    // for example, covers pixels 4 to 7.
    auto quad = render::scene::createScreenQuad({-1.0f + 0.5f * static_cast<float>(i), -1.0f}, {0.5f, 2.0f},
      columns[i].material, Translucency::Opaque, "column");
    // Each quad binds its own tint buffer to the Tint block when it draws, so alternating quads
    // switch binding point 2 back and forth.
    quad->bind("Tint",
      [&tint = columns[i].tint](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
        const gl::UniformBlock& block) { block.bind(tint); });
    quads.emplace_back(std::move(quad));
  }

  // Twice: what the first frame sent must not stand in for the second's.
  for(int frame = 0; frame < 2; ++frame)
  {
    const auto target = gltest::makeColorTarget({16, 16});
    gltest::clear(*target.framebuffer, {0, 0, 0, 1});
    scenetest::drawInto(target,
      [&]
      {
        render::scene::RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
        for(const auto& quad : quads)
          quad->render(nullptr, context);
      });
    const auto pixels = gltest::readPixels(*target.texture);
    // Pixel 2 + 4i lies inside column i, two pixels from its left edge, on row 8.
    for(std::size_t i = 0; i < columns.size(); ++i)
      EXPECT_EQ(gltest::pixelAt(pixels, 16, 2 + 4 * static_cast<int>(i), 8), columns[i].expected)
        << "frame " << frame << ", column " << i;
  }
}
} // namespace
