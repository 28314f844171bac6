// Sprite meshes: the exact vertices, labels and buffers, drawing only in the non-opaque full mode without
// scissors, and instanced drawing with one model matrix per copy.
#include "render/scene/rendercontext.h"
#include "render/scene/sprite.h"
#include "scenesupport.h"
#include "support/logcapture.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using render::scene::RenderMode;
using render::scene::SpriteVertex;
using render::scene::Translucency;
using SpriteTest = gltest::GlTest;

// Red when the texture index arrives as 7, green from colour and normal, blue from a_reflective's alpha.
constexpr const char* SpriteVertexBody = R"(
in vec3 a_position;
in vec3 a_texCoord;
in vec4 a_color;
in vec3 a_normal;
in vec4 a_reflective;
#ifdef INSTANCED
in mat4 a_modelMatrix;
#endif
IN_OUT vec4 v_color;
void main()
{
  v_color = vec4(a_texCoord.z == 7.0 ? 1.0 : 0.0, a_color.g * a_normal.z, a_reflective.a, 1.0);
#ifdef INSTANCED
  gl_Position = a_modelMatrix * vec4(a_position, 1.0);
#else
  gl_Position = vec4(a_position, 1.0);
#endif
}
)";
// The fragment stage writes the vertex colour unchanged, so each channel read back is one of the
// flags set in the vertex stage.
constexpr const char* SpriteFragmentBody = R"(
IN_OUT vec4 v_color;
layout(location = 0) out vec4 out_color;
void main() { out_color = v_color; }
)";

// Copies the buffer's buffer.size() vertices back from GL, that many times sizeof(SpriteVertex)
// bytes, so whole vertex structs can be compared.
std::vector<SpriteVertex> readVertices(const gl::VertexBuffer<SpriteVertex>& buffer)
{
  std::vector<SpriteVertex> vertices(buffer.size());
  glGetNamedBufferSubData(
    buffer.getHandle(), 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex)), vertices.data());
  return vertices;
}

TEST_F(SpriteTest, VerticesIndicesAndLabels)
{
  const auto material = scenetest::makeMaterial(SpriteVertexBody, SpriteFragmentBody);
  gltest::GlCallLog calls;
  // Corners (-2, 0) and (2, 3), texture coordinates (0, 1) to (1, 0), texture index 7 and label
  // "spr". The expected vertices below show how these map onto the four corners.
  const auto mesh = render::scene::createSpriteMesh(-2, 0, 2, 3, {0, 1}, {1, 0}, material, 7, "spr");
  const auto labels = calls.calls("glObjectLabel");
  ASSERT_EQ(labels.size(), 3u); // "spr:vbo", "spr:idx", "spr:vao"
  // Each logged label call must contain ",7,ptr)". Each of the three names listed above is seven
  // characters long.
  for(const auto& label : labels)
    EXPECT_NE(label.find(",7,ptr)"), std::string::npos) << label;

  const auto& sprite = dynamic_cast<const render::scene::SpriteMesh&>(*mesh);
  // A sprite has only a non-opaque vertex array. Asking for the opaque one gives null.
  EXPECT_EQ(sprite.getVertexArray(Translucency::Opaque), nullptr);
  const auto& vertexArray = sprite.getVertexArray(Translucency::NonOpaque);
  ASSERT_NE(vertexArray, nullptr);
  const auto vertices = readVertices(*std::get<0>(vertexArray->getVertexBuffers()));
  // Counter-clockwise from the bottom left: v runs from 1 at y = 0 to 0 at y = 3, and the texture
  // index 7 rides in z.
  const std::vector<std::pair<glm::vec3, glm::vec3>> expected{
    {{-2, 0, 0}, {0, 1, 7}}, {{2, 0, 0}, {1, 1, 7}}, {{2, 3, 0}, {1, 0, 7}}, {{-2, 3, 0}, {0, 0, 7}}};
  ASSERT_EQ(vertices.size(), 4u);
  for(std::size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(vertices[i].position, expected[i].first) << i;
    EXPECT_EQ(vertices[i].texCoord, expected[i].second) << i;
    EXPECT_EQ(vertices[i].color, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(vertices[i].normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(vertices[i].reflective, glm::vec4(0, 0, 0, 0));
  }
  // Six 16-bit indices are 12 bytes, forming the triangles (0, 2, 1) and (0, 3, 2).
  std::vector<uint16_t> indices(6);
  glGetNamedBufferSubData(vertexArray->getIndexBuffer()->getHandle(), 0, 12, indices.data());
  EXPECT_EQ(indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
  // Five attributes: position, texture coordinate, colour, normal and reflective.
  EXPECT_EQ(std::get<0>(vertexArray->getVertexBuffers())->getAttributes().size(), 5u);

  EXPECT_TRUE(mesh->empty(Translucency::Opaque));
  EXPECT_FALSE(mesh->empty(Translucency::NonOpaque));
  EXPECT_EQ(mesh->getMaterialGroup().get(RenderMode::FullNonOpaque), material.get());
  EXPECT_EQ(mesh->getRenderState().getScissorTest(), false);

  // The 16-bit texture indices arrive exactly.
  const auto big = render::scene::createSpriteMesh(0, 0, 1, 1, {0, 0}, {1, 1}, material, 65535, "big");
  const auto& bigVertices =
    dynamic_cast<const render::scene::SpriteMesh&>(*big).getVertexArray(Translucency::NonOpaque);
  EXPECT_EQ(readVertices(*std::get<0>(bigVertices->getVertexBuffers()))[2].texCoord.z, 65535.0f);
}

TEST_F(SpriteTest, InstancedMeshHasAZeroMatrixBufferOfFixedCapacity)
{
  const auto material =
    scenetest::makeMaterial(std::string{"#define INSTANCED\n"} + SpriteVertexBody, SpriteFragmentBody, "instanced");
  gltest::GlCallLog calls;
  const auto [matrices, mesh] =
    render::scene::createInstancedSpriteMesh(-2, 0, 2, 3, {0, 1}, {1, 0}, material, 7, "spr");
  EXPECT_EQ(calls.calls("glObjectLabel").size(), 4u); // plus "spr-matrices:vbo"
  // Capacity is fixed at MaxSpriteInstances. The readback below takes 4096 mat4s of 16 floats,
  // 4096 × 64 = 262144 bytes. It is prefilled with 1.0, so only a real read of zeros passes.
  EXPECT_EQ(matrices->size(), render::scene::MaxSpriteInstances);
  // A divisor of 1 moves to the next matrix once per instance, not per vertex.
  EXPECT_EQ(matrices->getDivisor(), 1u);
  std::vector<float> contents(4096 * 16, 1.0f);
  glGetNamedBufferSubData(matrices->getHandle(), 0, 262144, contents.data());
  EXPECT_TRUE(std::all_of(contents.begin(), contents.end(), [](float f) { return f == 0.0f; }));

  const auto& sprite = dynamic_cast<const render::scene::InstancedSpriteMesh&>(*mesh);
  const auto& buffers = sprite.getVertexArray(Translucency::NonOpaque)->getVertexBuffers();
  // The mesh's second vertex buffer is the very matrix buffer that was returned, so writes through
  // it reach the draw.
  EXPECT_EQ(std::get<1>(buffers), matrices);
  // The instanced mesh has no a_reflective attribute. The colour test further down relies on this.
  EXPECT_EQ(std::get<0>(buffers)->getAttributes().count("a_reflective"), 0u);
}

// Samples row 8 of a 16 by 16 target at the given columns, reading each pixel once.
void expectDrawn(const gltest::ColorTarget& target, const std::vector<std::pair<int, gltest::Rgba>>& columns)
{
  const auto pixels = gltest::readPixels(*target.texture);
  for(const auto& [x, color] : columns)
    EXPECT_EQ(gltest::pixelAt(pixels, 16, x, 8), color) << "x=" << x;
}

TEST_F(SpriteTest, DrawsOnlyNonOpaqueInFullNonOpaqueModeAndIgnoresScissors)
{
  const auto material = scenetest::makeMaterial(SpriteVertexBody, SpriteFragmentBody);
  const auto mesh = render::scene::createSpriteMesh(-1, -1, 1, 1, {0, 0}, {1, 1}, material, 7, "spr");
  struct Case
  {
    RenderMode mode;
    Translucency selector;
    bool drawn;
  };
  // Of the five cases, only the FullNonOpaque mode with the NonOpaque selector draws.
  for(const auto& c : {Case{RenderMode::FullNonOpaque, Translucency::NonOpaque, true},
        Case{RenderMode::FullNonOpaque, Translucency::Opaque, false},
        Case{RenderMode::Full, Translucency::NonOpaque, false},
        Case{RenderMode::CSMDepthOnly, Translucency::NonOpaque, false},
        Case{RenderMode::DepthOnly, Translucency::NonOpaque, false}})
  {
    const auto target = gltest::makeColorTarget({16, 16});
    gltest::clear(*target.framebuffer, {0, 0, 0, 1});
    scenetest::drawInto(target,
      [&]
      {
        render::scene::RenderContext context{c.mode, std::nullopt, c.selector};
        gl::RenderState scissor;
        scissor.setScissorTest(true);
        // If this scissor were honoured, it would clip everything except a small patch near one
        // corner, and the centre pixel would stay black. Yellow there shows the sprite draws with
        // scissoring off.
        scissor.setScissorRegion({0.9f, 0.9f}, {0.05f, 0.05f});
        context.pushState(scissor);
        mesh->render(nullptr, context);
      });
    // Yellow is texture index 7 for red and colour green 1 × normal z 1 for green. Blue stays 0
    // because a_reflective's alpha is 0.
    expectDrawn(target, {{8, c.drawn ? gltest::Rgba{255, 255, 0, 255} : scenetest::Black}});
  }
}

TEST_F(SpriteTest, InstancesTakeTheirMatricesAndLackReflectivity)
{
  const auto material =
    scenetest::makeMaterial(std::string{"#define INSTANCED\n"} + SpriteVertexBody, SpriteFragmentBody, "instanced");
  const auto [matrices, mesh] =
    render::scene::createInstancedSpriteMesh(-0.25f, -1, 0.25f, 1, {0, 0}, {1, 1}, material, 7, "spr");
  // The quad spans x from -0.25 to 0.25. Shifted by ∓0.5 it covers -0.75..-0.25 and 0.25..0.75,
  // which are columns 2 to 5 and 10 to 13 of 16. So columns 4 and 12 are lit while 8 and 0 stay
  // black.
  const std::vector<glm::mat4> placed{
    glm::translate(glm::mat4{1.0f}, glm::vec3{-0.5f, 0, 0}), glm::translate(glm::mat4{1.0f}, glm::vec3{0.5f, 0, 0})};
  matrices->setSubData(placed, 0);
  const auto target = gltest::makeColorTarget({16, 16});
  gltest::clear(*target.framebuffer, {0, 0, 0, 1});
  scenetest::drawInto(target,
    [&]
    {
      render::scene::RenderContext context{RenderMode::FullNonOpaque, std::nullopt, Translucency::NonOpaque};
      mesh->render(nullptr, context, 2);
    });
  // The disabled a_reflective reads GL's default (0, 0, 0, 1): blue is on.
  const gltest::Rgba white{255, 255, 255, 255};
  expectDrawn(target, {{4, white}, {12, white}, {8, scenetest::Black}, {0, scenetest::Black}});
}
TEST_F(SpriteTest, InstancesBeyondTheBufferAreDrawnInFurtherDraws)
{
  const auto material =
    scenetest::makeMaterial(std::string{"#define INSTANCED\n"} + SpriteVertexBody, SpriteFragmentBody, "instanced");
  const auto [matrices, mesh] =
    render::scene::createInstancedSpriteMesh(-0.25f, -1, 0.25f, 1, {0, 0}, {1, 1}, material, 7, "spr");
  // the first instance stands left, the one after a full buffer right, the ones between off screen
  const auto at = [](float x) { return glm::translate(glm::mat4{1.0f}, glm::vec3{x, 0, 0}); };
  // 4097 matrices, one more than the buffer holds. All sit at x = 10, outside the view, except the
  // first and the last.
  std::vector<glm::mat4> placed(render::scene::MaxSpriteInstances + 1, at(10.0f));
  placed.front() = at(-0.5f);
  placed.back() = at(0.5f);

  const auto target = gltest::makeColorTarget({16, 16});
  gltest::clear(*target.framebuffer, {0, 0, 0, 1});
  gltest::GlCallLog calls;
  scenetest::drawInto(target,
    [&]
    {
      render::scene::RenderContext context{RenderMode::FullNonOpaque, std::nullopt, Translucency::NonOpaque};
      // The expected log shows the 4097 instances split into a full draw of 4096 and a second draw
      // of 1. With an empty list, no further call is logged.
      render::scene::renderInstances(*mesh, *matrices, placed, nullptr, context);
      // nothing to draw draws nothing
      render::scene::renderInstances(*mesh, *matrices, {}, nullptr, context);
    });
  const void* null = nullptr;
  EXPECT_EQ(calls.calls("glDrawElementsInstanced"),
    (std::vector<std::string>{gltest::call("glDrawElementsInstanced", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, null, 4096),
      gltest::call("glDrawElementsInstanced", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, null, 1)}));
  const gltest::Rgba white{255, 255, 255, 255};
  expectDrawn(target, {{4, white}, {12, white}, {8, scenetest::Black}});
  // Drawing past capacity reuses the buffer without growing it.
  EXPECT_EQ(matrices->size(), render::scene::MaxSpriteInstances);

  // one draw of more instances than the buffer holds would read past it
  testsupport::LogCapture log;
  render::scene::RenderContext context{RenderMode::FullNonOpaque, std::nullopt, Translucency::NonOpaque};
  // A direct render of 4097 instances is one more than the buffer holds, and it must fail with
  // gsl_lite::fail_fast instead of drawing.
  EXPECT_THROW(mesh->render(nullptr, context, 4097), gsl_lite::fail_fast);
}
} // namespace
