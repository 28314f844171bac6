// Vertex buffers and arrays: attribute binding by name, and real draws compared pixel by pixel (among them textures
// sampled through bindless handles, after ten thousand such textures were made and dropped, with a thousand more
// alive or with more alive than the driver holds).
#include "glcalls.h"
#include "glfixture.h"
#include "rendersupport.h"
#include "shared/scopedenvironment.h"
#include "support/childprocess.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texturehandle.h"
#include "zemgl/gl/vertexarray.h"
#include "zemgl/gl/vertexbuffer.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using gl::api::BufferUsage;
using gl::api::PrimitiveType;
using gltest::call;
using gltest::GlCallLog;
using gltest::Rgba;
using VertexArrayTest = gltest::GlTest;

struct ColorVertex
{
  glm::vec2 position;
  glm::vec4 color;
};

struct SpriteVertex
{
  glm::vec3 position;
  glm::vec3 texCoord;
  glm::vec4 color;
  glm::vec3 normal;
  glm::vec4 reflective;
};
// The five fields hold 3 + 3 + 4 + 3 + 4 = 17 floats of 4 bytes, so 68 bytes means no padding.
// BindsOnlyTheAttributesTheProgramsUse relies on this for its stride of 68 and its texCoord offset
// of 12.
static_assert(sizeof(SpriteVertex) == 68);

// The integer bone index sits right after three floats, at byte offset 12.
// IntegerAttributesUseTheFloatFormatAndEmptyCountsDoNothing looks for that offset next to GL_INT.
struct BonedVertex
{
  glm::vec3 position;
  int32_t boneIndex;
};

// Each key must match an input name in ColorVertexBody. An array binds an attribute only when both
// the buffer's mapping and a program have that name.
gl::VertexAttributeMapping colorVertexAttributes()
{
  return {
    {"a_position", gl::VertexAttribute{&ColorVertex::position}}, {"a_color", gl::VertexAttribute{&ColorVertex::color}}};
}

// Positions go to gl_Position without a transform, so a quad given in normalized device
// coordinates covers exactly that part of the target.
constexpr const char* ColorVertexBody = R"(
in vec2 a_position;
in vec4 a_color;
IN_OUT vec4 v_color;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_color = a_color; }
)";

// Writes the interpolated vertex colour to output 0, the colour attachment that readPixels reads
// back.
constexpr const char* ColorFragmentBody = R"(
IN_OUT vec4 v_color;
layout(location = 0) out vec4 out_color;
void main() { out_color = v_color; }
)";

// A quad from (x0, y0) to (x1, y1) in normalized device coordinates, wound clockwise: the front face the default
// render state culls nothing of.
std::vector<ColorVertex> quad(float x0, float y0, float x1, float y1, const glm::vec4& color)
{
  // Vertex order is (x0,y0), (x0,y1), (x1,y1), (x1,y0), which QuadIndices splits into two
  // triangles along the diagonal from vertex 0 to vertex 2.
  return {{{x0, y0}, color}, {{x0, y1}, color}, {{x1, y1}, color}, {{x1, y0}, color}};
}
// Triangles 0-1-2 and 0-2-3 together cover the four vertices of quad().
constexpr std::array<uint16_t, 6> QuadIndices{0, 1, 2, 0, 2, 3};

// Passing an empty span makes an index buffer with nothing to draw, as
// EmptyArrayStillAppliesStateAndBinds does.
auto indexBuffer(std::span<const uint16_t> indices = QuadIndices)
{
  return gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>("quad:idx", BufferUsage::StaticDraw, indices);
}

// Draws into target with the framebuffer's render state merged into the wanted state.
template <typename Draw> void drawInto(const gltest::ColorTarget& target, const gl::Program& program, const Draw& draw)
{
  // The wanted state is shared by every draw, so the target's state is merged in and the program
  // set before binding. That way the draw applies both.
  auto& wanted = gl::RenderState::getWantedState();
  wanted.merge(target.framebuffer->getRenderState());
  wanted.setProgram(program.getHandle());
  // Binding only around the draw leaves no framebuffer bound for the next step of a test.
  target.framebuffer->bind();
  draw();
  target.framebuffer->unbind();
}

GLint vertexArrayBinding()
{
  // Starting at -1 tells a query that wrote nothing apart from a real binding of 0.
  GLint binding = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
  return binding;
}

TEST_F(VertexArrayTest, DrawsAnIndexedQuadIntoAFramebuffer)
{
  // The red quad spans x from -1 to 0, the left half. On 16 pixels that makes columns 0 to 7 red
  // and leaves columns 8 to 15 the blue of the clear.
  constexpr int Size = 16;
  const auto target = gltest::makeColorTarget({Size, Size});
  gltest::clear(*target.framebuffer, {0, 0, 1, 1});
  const auto program = gltest::makeProgram(ColorVertexBody, ColorFragmentBody);
  const auto vertices = quad(-1, -1, 0, 1, {1, 0, 0, 1});
  const gl::VertexArray<uint16_t, ColorVertex> array{indexBuffer(),
    gsl_lite::make_shared<gl::VertexBuffer<ColorVertex>>(
      colorVertexAttributes(), "quad:vbo", BufferUsage::StaticDraw, std::span{vertices}),
    {program.get()}, "quad:vao"};

  // The log records only calls made from here on. The draw must therefore issue exactly one
  // glDrawElements and one glBindVertexArray with this array's handle.
  GlCallLog log;
  drawInto(target, *program, [&array] { array.drawIndexed(PrimitiveType::Triangles); });
  EXPECT_EQ(log.calls("glDrawElements").size(), 1u);
  EXPECT_EQ(log.calls("glBindVertexArray"), std::vector<std::string>{call("glBindVertexArray", array.getHandle())});
  // The array stays bound after the draw; nothing unbinds it.
  EXPECT_EQ(vertexArrayBinding(), static_cast<GLint>(array.getHandle()));

  const auto pixels = gltest::readPixels(*target.texture);
  // The four samples lie on both sides of the boundary: (7, 15) is the last red column and (8, 0)
  // the first blue one.
  for(const auto& [x, y, expected] : {std::tuple{0, 0, Rgba{255, 0, 0, 255}}, std::tuple{7, 15, Rgba{255, 0, 0, 255}},
        std::tuple{8, 0, Rgba{0, 0, 255, 255}}, std::tuple{15, 15, Rgba{0, 0, 255, 255}}})
    EXPECT_EQ(gltest::pixelAt(pixels, Size, x, y), expected) << x << ", " << y;
}

TEST_F(VertexArrayTest, InstancedMatrixAttributeAdvancesPerInstance)
{
  constexpr int Size = 16;
  const auto target = gltest::makeColorTarget({Size, Size});
  gltest::clear(*target.framebuffer, {0, 0, 0, 1});
  const auto program = gltest::makeProgram(R"(
in vec2 a_position;
in vec4 a_color;
in mat4 a_modelMatrix;
IN_OUT vec4 v_color;
void main() { gl_Position = a_modelMatrix * vec4(a_position, 0.0, 1.0); v_color = a_color; }
)",
    ColorFragmentBody);
  // A quad over the lower-left quarter, moved to the lower-right and upper-right quarters by two instances.
  const auto vertices = quad(-1, -1, 0, 0, {0, 1, 0, 1});
  // Translating by (1, 0) moves the lower-left quarter to the lower-right. Translating by (1, 1)
  // moves it to the upper-right.
  const std::vector<glm::mat4> matrices{
    glm::translate(glm::mat4{1}, {1, 0, 0}), glm::translate(glm::mat4{1}, {1, 1, 0})};
  // The matrix is one attribute of 16 floats at offset 0. The trailing 1 is checked below as the
  // divisor on binding 1, so each matrix serves a whole instance rather than a vertex.
  auto matrixBuffer = gsl_lite::make_shared<gl::VertexBuffer<glm::mat4>>(
    gl::VertexAttributeMapping{{"a_modelMatrix", gl::VertexAttribute{gl::api::VertexAttribType::Float, 0, 16, false}}},
    "instances-matrices:vbo", BufferUsage::StreamDraw, std::span{matrices}, 1);

  GlCallLog log;
  const gl::VertexArray<uint16_t, ColorVertex, glm::mat4> array{indexBuffer(),
    {gsl_lite::make_shared<gl::VertexBuffer<ColorVertex>>(
       colorVertexAttributes(), "quad:vbo", BufferUsage::StaticDraw, std::span{vertices}),
      matrixBuffer},
    {nullptr, program.get()}, "instanced:vao"};

  // The matrix's columns are placed relative to whatever location the linker gave a_modelMatrix.
  const auto inputs = program->getInputs();
  const auto matrixInput = std::find_if(
    inputs.begin(), inputs.end(), [](const gl::ProgramInput& input) { return input.getName() == "a_modelMatrix"; });
  ASSERT_NE(matrixInput, inputs.end());
  const auto location = static_cast<GLuint>(*matrixInput->getLocation());
  std::vector<std::string> expectedFormats;
  // A mat4 takes four consecutive locations. Column c goes to location + c as 4 floats at byte
  // offset c * 16; for example, column 3 sits at offset 48.
  for(GLuint column = 0; column < 4; ++column)
    expectedFormats.emplace_back(
      call("glVertexArrayAttribFormat", array.getHandle(), location + column, 4, GL_FLOAT, 0, column * 16));
  const auto formats = log.calls("glVertexArrayAttribFormat");
  for(const auto& expected : expectedFormats)
    EXPECT_NE(std::find(formats.begin(), formats.end(), expected), formats.end()) << expected;
  // The last divisor call is for the matrix buffer, binding 1, with divisor 1.
  EXPECT_EQ(
    log.calls("glVertexArrayBindingDivisor").back(), call("glVertexArrayBindingDivisor", array.getHandle(), 1u, 1u));

  drawInto(target, *program, [&array] { array.drawIndexedInstanced(PrimitiveType::Triangles, 2); });
  const auto pixels = gltest::readPixels(*target.texture);
  // Row 2 is near the bottom. With both instances translated, the lower-left quarter keeps the
  // black of the clear.
  EXPECT_EQ(gltest::pixelAt(pixels, Size, 2, 2), (Rgba{0, 0, 0, 255})) << "the untranslated quad is not drawn";
  EXPECT_EQ(gltest::pixelAt(pixels, Size, 12, 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(gltest::pixelAt(pixels, Size, 12, 12), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(gltest::pixelAt(pixels, Size, 2, 12), (Rgba{0, 0, 0, 255}));
}

TEST_F(VertexArrayTest, BindsOnlyTheAttributesTheProgramsUse)
{
  // a_unknown is read by the shader but named by no buffer. a_color, a_normal and a_reflective are
  // named by the buffer but absent from the shader, so only position and texCoord overlap.
  const auto program = gltest::makeProgram(R"(
in vec3 a_position;
in vec3 a_texCoord;
in vec4 a_unknown;
IN_OUT vec4 v_color;
void main() { gl_Position = vec4(a_position + a_texCoord, 1.0) + a_unknown; v_color = vec4(1.0); }
)",
    ColorFragmentBody);
  const std::vector<SpriteVertex> vertices(4);
  auto buffer = gsl_lite::make_shared<gl::VertexBuffer<SpriteVertex>>(
    gl::VertexAttributeMapping{{"a_position", gl::VertexAttribute{&SpriteVertex::position}},
      {"a_texCoord", gl::VertexAttribute{&SpriteVertex::texCoord}},
      {"a_color", gl::VertexAttribute{&SpriteVertex::color}}, {"a_normal", gl::VertexAttribute{&SpriteVertex::normal}},
      {"a_reflective", gl::VertexAttribute{&SpriteVertex::reflective}}},
    "sprite:vbo", BufferUsage::StaticDraw, std::span{vertices});

  GlCallLog log;
  const gl::VertexArray<uint16_t, SpriteVertex> array{indexBuffer(), buffer, {program.get()}, "sprite:vao"};

  GLint position = -1;
  GLint texCoord = -1;
  GLint unknown = -1;
  // The shader has three inputs, so any input that is neither position nor texCoord is a_unknown.
  for(const auto& input : program->getInputs())
  {
    if(input.getName() == "a_position")
      position = *input.getLocation();
    else if(input.getName() == "a_texCoord")
      texCoord = *input.getLocation();
    else
      unknown = *input.getLocation();
  }
  const auto vao = array.getHandle();
  // Exactly two attributes get enabled: the two that are in both the program and the buffer.
  EXPECT_EQ(log.calls("glEnableVertexArrayAttrib").size(), 2u);
  // texCoord starts 12 bytes in, after position's three floats.
  for(const auto& [location, offset] : {std::pair{position, 0u}, std::pair{texCoord, 12u}})
  {
    const auto formats = log.calls("glVertexArrayAttribFormat");
    EXPECT_NE(std::find(formats.begin(), formats.end(),
                call("glVertexArrayAttribFormat", vao, static_cast<GLuint>(location), 3, GL_FLOAT, 0, offset)),
      formats.end())
      << location;
  }
  // There are two divisor calls, as many as bound attributes. Both are on binding 0 with divisor
  // 0, since the sprite buffer advances per vertex.
  EXPECT_EQ(log.calls("glVertexArrayBindingDivisor"),
    (std::vector<std::string>{
      call("glVertexArrayBindingDivisor", vao, 0u, 0u), call("glVertexArrayBindingDivisor", vao, 0u, 0u)}));
  // Starting at 1 makes the check fail if the query leaves the value untouched.
  GLint enabled = 1;
  glGetVertexArrayIndexediv(vao, static_cast<GLuint>(unknown), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, GL_FALSE) << "an input no buffer names stays disabled";
  GLint stride = 0;
  // Binding 0's stride equals sizeof(SpriteVertex), checked at 68 above.
  glGetVertexArrayIndexediv(vao, 0, GL_VERTEX_BINDING_STRIDE, &stride);
  EXPECT_EQ(stride, 68);
}

// A vertex shader body that declares the inputs and reads every one of them into its position, so none is
// optimised away.
std::string readingBody(const std::string& inputs)
{
  // Each known name maps to an expression that reads it into a vec4, and only the names found in
  // inputs are added. For example, "layout(location = 0) in vec3 a_position;" gives gl_Position =
  // vec4(0.0) + vec4(a_position, 1.0).
  const std::vector<std::pair<std::string, std::string>> reads{{"a_position", "vec4(a_position, 1.0)"},
    {"a_normal", "vec4(a_normal, 0.0)"}, {"a_boneIndex", "vec4(a_boneIndex)"},
    {"a_modelMatrix", "a_modelMatrix[0] + a_modelMatrix[3]"}, {"a_quadVert1", "vec4(a_quadVert1, 0.0)"}};
  std::string sum = "vec4(0.0)";
  for(const auto& [name, read] : reads)
    if(inputs.find(name) != std::string::npos)
      sum += " + " + read;
  return inputs + "\nIN_OUT vec4 v_color;\nvoid main() { v_color = vec4(1.0); gl_Position = " + sum + "; }\n";
}

// Two programs sharing one array and the contract failure their disagreement makes.
struct SharedLocationsCase
{
  // Label shown by SCOPED_TRACE when a case fails.
  const char* what;
  // Input declarations that readingBody turns into the first program's vertex shader; secondInputs
  // does the same for the second program.
  const char* firstInputs;
  const char* secondInputs;
  // empty: the programs agree and the array is made
  const char* message;
};

TEST_F(VertexArrayTest, ProgramsSharingAnArrayMustAgreeOnTheirInputLocations)
{
  // In the last case, the mat4 at location 4 fills locations 4 to 7. a_quadVert1 at 6 therefore
  // lands on its third column, and the message reports a_modelMatrix at location 6.
  const std::vector<SharedLocationsCase> cases{
    {"a subset at the same locations",
      "layout(location = 0) in vec3 a_position; layout(location = 12) in float a_boneIndex;"
      " layout(location = 1) in vec3 a_normal;",
      "layout(location = 0) in vec3 a_position; layout(location = 12) in float a_boneIndex;", ""},
    {"the bone index where the other program reads the position",
      "layout(location = 0) in vec3 a_position;", "layout(location = 0) in float a_boneIndex;",
      R"(the programs of vertex array "shared:vao" disagree on input locations: "first" has a_position at location 0,)"
      R"( "second" has a_boneIndex at location 0)"},
    {"one input at two locations", "layout(location = 0) in vec3 a_position;",
      "layout(location = 2) in vec3 a_position;",
      R"(the programs of vertex array "shared:vao" disagree on input locations: "first" has a_position at location 0,)"
      R"( "second" has a_position at location 2)"},
    {"an input inside a matrix's columns", "layout(location = 4) in mat4 a_modelMatrix;",
      "layout(location = 6) in vec3 a_quadVert1;",
      R"(the programs of vertex array "shared:vao" disagree on input locations: "first" has a_modelMatrix at)"
      R"( location 6, "second" has a_quadVert1 at location 6)"},
  };
  // The buffer names only a_position. Yet the first case's unmapped a_normal still passes and the
  // second case's unmapped a_boneIndex is reported, so the agreement check covers every program
  // input, mapped or not.
  std::vector<SpriteVertex> vertices(4);
  auto buffer = gsl_lite::make_shared<gl::VertexBuffer<SpriteVertex>>(
    gl::VertexAttributeMapping{{"a_position", gl::VertexAttribute{&SpriteVertex::position}}}, "shared:vbo",
    BufferUsage::StaticDraw, std::span{vertices});
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The program names "first" and "second" are the ones quoted in the expected messages.
    const auto first = gltest::makeProgram(readingBody(c.firstInputs), ColorFragmentBody, "first");
    const auto second = gltest::makeProgram(readingBody(c.secondInputs), ColorFragmentBody, "second");
    const auto make = [&]
    {
      // The null entry between the two programs still lets them be compared; the messages pair
      // "first" with "second".
      return gl::VertexArray<uint16_t, SpriteVertex>{indexBuffer(), buffer, {first.get(), nullptr, second.get()},
        "shared:vao"};
    };
    // An empty message marks the case where the programs agree.
    if(std::string{c.message}.empty())
    {
      EXPECT_NO_THROW(make());
      continue;
    }
    try
    {
      make();
      // This is reached only when construction did not throw.
      ADD_FAILURE() << "no contract failure";
    }
    catch(const gsl_lite::fail_fast& failure)
    {
      EXPECT_EQ(std::string{failure.what()}, c.message);
    }
  }
}

TEST_F(VertexArrayTest, IntegerAttributesUseTheFloatFormatAndEmptyCountsDoNothing)
{
  const auto program = gltest::makeProgram(R"(
in vec3 a_position;
in float a_boneIndex;
in vec4 a_nothing;
IN_OUT vec4 v_color;
void main() { gl_Position = vec4(a_position, a_boneIndex) + a_nothing; v_color = vec4(1.0); }
)",
    ColorFragmentBody);
  // The buffer maps three attributes.
  const std::vector<BonedVertex> vertices(3);
  GlCallLog log;
  const gl::VertexArray<uint16_t, BonedVertex> array{indexBuffer(),
    gsl_lite::make_shared<gl::VertexBuffer<BonedVertex>>(
      gl::VertexAttributeMapping{{"a_position", gl::VertexAttribute{&BonedVertex::position}},
        {"a_boneIndex", gl::VertexAttribute{&BonedVertex::boneIndex}},
        {"a_nothing", gl::VertexAttribute{gl::api::VertexAttribType::Float, 0, 0, false}}},
      "boned:vbo", BufferUsage::StaticDraw, std::span{vertices}),
    {program.get()}, "boned:vao"};

  const auto formats = log.calls("glVertexArrayAttribFormat");
  // Only position and boneIndex get a format call.
  ASSERT_EQ(formats.size(), 2u) << "the attribute with no components makes no call";
  // Exactly one call ends in GL_INT, not normalized, at offset 12: the bone index. It goes through
  // the float format call, matching the shader's float a_boneIndex.
  EXPECT_EQ(
    std::count_if(formats.begin(), formats.end(),
      [](const std::string& f) { return f.find("," + std::to_string(GL_INT) + ",0,12)") != std::string::npos; }),
    1)
    << testing::PrintToString(formats);
  EXPECT_TRUE(log.calls("glVertexArrayAttribIFormat").empty());
}

TEST_F(VertexArrayTest, EmptyArrayStillAppliesStateAndBinds)
{
  const auto program = gltest::makeProgram(ColorVertexBody, ColorFragmentBody);
  const std::vector<ColorVertex> vertices(1);
  // Both the index buffer and the program list are empty.
  const gl::VertexArray<uint16_t, ColorVertex> array{indexBuffer({}),
    gsl_lite::make_shared<gl::VertexBuffer<ColorVertex>>(
      colorVertexAttributes(), "none:vbo", BufferUsage::StaticDraw, std::span{vertices}),
    {}, "none:vao"};
  EXPECT_TRUE(array.empty());

  // With nothing to draw, the array still applies the wanted state and then binds. The whole log
  // is exactly those two calls in that order, with no draw call.
  gl::RenderState::getWantedState().setDepthTest(false);
  GlCallLog log;
  array.drawIndexed(PrimitiveType::Triangles);
  EXPECT_EQ(log.calls(),
    (std::vector<std::string>{call("glDisable", GL_DEPTH_TEST), call("glBindVertexArray", array.getHandle())}));
}

TEST_F(VertexArrayTest, SamplesATextureThroughItsBindlessHandle)
{
  // On an 8 by 8 target, each texel of the 2 by 2 texture covers a 4 by 4 block of pixels.
  constexpr int Size = 8;
  const auto target = gltest::makeColorTarget({Size, Size});
  // Dividing gl_FragCoord by 8 maps the target onto texture coordinates 0 to 1.
  const auto program = gltest::makeProgram(ColorVertexBody, R"(
IN_OUT vec4 v_color;
layout(bindless_sampler) uniform sampler2D u_texture;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(u_texture, gl_FragCoord.xy / 8.0); }
)");
  // 2 x 2 texels, bottom row first, so a flipped axis or swapped channel shows.
  const std::array<gl::RGBA8, 4> texels{
    {{{200, 16, 32, 255}}, {{16, 200, 64, 255}}, {{32, 64, 200, 255}}, {{120, 130, 140, 255}}}};
  auto texture = gsl_lite::make_shared<gl::Texture2D<gl::RGBA8>>(glm::ivec2{2, 2}, "texels");
  texture->assign(texels);
  auto handle = gsl_lite::make_shared<gl::TextureHandle<gl::Texture2D<gl::RGBA8>>>(
    texture, std::make_unique<gl::Sampler>("texels-sampler"));
  auto uniforms = program->getUniforms();
  // The only uniform is u_texture, which takes the bindless handle.
  ASSERT_EQ(uniforms.size(), 1u);
  uniforms[0].set(handle);

  const auto vertices = quad(-1, -1, 1, 1, {1, 1, 1, 1});
  const gl::VertexArray<uint16_t, ColorVertex> array{indexBuffer(),
    gsl_lite::make_shared<gl::VertexBuffer<ColorVertex>>(
      colorVertexAttributes(), "full:vbo", BufferUsage::StaticDraw, std::span{vertices}),
    {program.get()}, "full:vao"};
  drawInto(target, *program, [&array] { array.drawIndexed(PrimitiveType::Triangles); });

  const auto pixels = gltest::readPixels(*target.texture);
  for(int y = 0; y < Size; ++y)
  {
    for(int x = 0; x < Size; ++x)
    {
      // Pixel (x, y) should show texel (y / 4) * 2 + x / 4. For example, (5, 2) gives 0 * 2 + 1,
      // texel 1, and (1, 6) gives 2. Texel row 0 and pixel row 0 are both the bottom, so no flip
      // appears in the formula.
      const auto& texel = texels.at(static_cast<std::size_t>((y / 4) * 2 + x / 4));
      EXPECT_EQ(gltest::pixelAt(pixels, Size, x, y), texel.channels) << x << ", " << y;
    }
  }
}

// A texture as the renderer makes one: uploaded, given a sampler and a handle made resident, and dropped. Ten
// thousand of them in a row leave no texture, sampler or handle behind, and the driver still uploads and samples the
// next one.
TEST_F(VertexArrayTest, TexturesWithResidentHandlesMadeAndDroppedTenThousandTimesLeaveNothingBehind)
{
  using Texture = gl::Texture2D<gl::RGBA8>;
  // Counts of live textures, samplers and texture handles, in that order.
  const auto live = []
  {
    return std::array{gl::Texture::getLiveCount(), gl::Sampler::getLiveCount(), gl::getLiveTextureHandleCount()};
  };
  const auto before = live();
  // The returned handle holds the texture and takes ownership of the sampler, so dropping the
  // handle is what releases all three.
  const auto makeHandle = [](const gl::RGBA8& texel)
  {
    auto texture = gsl_lite::make_shared<Texture>(glm::ivec2{1, 1}, "churn");
    texture->assign(std::array{texel});
    return gsl_lite::make_shared<gl::TextureHandle<Texture>>(texture, std::make_unique<gl::Sampler>("churn-sampler"));
  };
  // Each handle dies at the end of its iteration. Inside the iteration, exactly one handle more
  // than before is live.
  for(int i = 0; i < 10000; ++i)
  {
    // The cast wraps, so red runs through 0 to 255 over and over.
    const auto handle = makeHandle(gl::RGBA8{{static_cast<uint8_t>(i), 0, 0, 255}});
    ASSERT_TRUE(glIsTextureHandleResidentARB(handle->getHandle())) << i;
    ASSERT_EQ(live()[2], before[2] + 1);
  }
  // All ten thousand are released, textures and samplers included.
  EXPECT_EQ(live(), before);

  constexpr int Size = 4;
  const auto target = gltest::makeColorTarget({Size, Size});
  const auto program = gltest::makeProgram(ColorVertexBody, R"(
IN_OUT vec4 v_color;
layout(bindless_sampler) uniform sampler2D u_texture;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(u_texture, vec2(0.5)); }
)");
  // A 1 by 1 texture sampled at its centre gives its one colour to every pixel.
  const auto handle = makeHandle(gl::RGBA8{{200, 100, 50, 255}});
  auto uniforms = program->getUniforms();
  ASSERT_EQ(uniforms.size(), 1u);
  uniforms[0].set(handle);
  const auto vertices = quad(-1, -1, 1, 1, {1, 1, 1, 1});
  const gl::VertexArray<uint16_t, ColorVertex> array{indexBuffer(),
    gsl_lite::make_shared<gl::VertexBuffer<ColorVertex>>(
      colorVertexAttributes(), "last:vbo", BufferUsage::StaticDraw, std::span{vertices}),
    {program.get()}, "last:vao"};
  drawInto(target, *program, [&array] { array.drawIndexed(PrimitiveType::Triangles); });
  for(const auto& pixel : gltest::readPixels(*target.texture))
    ASSERT_EQ(pixel, (Rgba{200, 100, 50, 255}));
}

// Textures with handles as levels hold them, each 1 x 1 of a colour of its own, and draws that sample them.
class HandledTextures
{
public:
  using Texture = gl::Texture2D<gl::RGBA8>;
  using Handle = gl::TextureHandle<Texture>;

  // One 4 by 4 target and one program serve every draw. The shader samples at the centre, so the
  // whole frame shows the texture's single colour.
  HandledTextures()
      : m_target{gltest::makeColorTarget({4, 4})}, m_program{gltest::makeProgram(ColorVertexBody, R"(
IN_OUT vec4 v_color;
layout(bindless_sampler) uniform sampler2D u_texture;
layout(location = 0) out vec4 out_color;
void main() { out_color = texture(u_texture, vec2(0.5)); }
)")}
  {
  }

  static Rgba colorOf(int number)
  {
    // Red is number % 256 and green is number / 256, so colours stay distinct up to 65535. For
    // example, 1234 gives red 210 and green 4; 2099 gives red 51 and green 8.
    return {static_cast<uint8_t>(number % 256), static_cast<uint8_t>(number / 256), 77, 255};
  }

  // The returned handle keeps the texture and sampler alive, so dropping it releases all three.
  static std::shared_ptr<Handle> make(int number)
  {
    auto texture = gsl_lite::make_shared<Texture>(glm::ivec2{1, 1}, "handled");
    const auto color = colorOf(number);
    texture->assign(std::array{gl::RGBA8{{color[0], color[1], color[2], color[3]}}});
    return gsl_lite::make_shared<Handle>(texture, std::make_unique<gl::Sampler>("handled-sampler")).get();
  }

  // What a full-frame draw sampling the handle shows.
  Rgba draw(const std::shared_ptr<Handle>& handle)
  {
    // The uniforms are fetched again each time, so each draw samples the handle passed in.
    auto uniforms = m_program->getUniforms();
    EXPECT_EQ(uniforms.size(), 1u);
    uniforms[0].set(*handle);
    const auto vertices = quad(-1, -1, 1, 1, {1, 1, 1, 1});
    const gl::VertexArray<uint16_t, ColorVertex> array{indexBuffer(),
      gsl_lite::make_shared<gl::VertexBuffer<ColorVertex>>(
        colorVertexAttributes(), "handled:vbo", BufferUsage::StaticDraw, std::span{vertices}),
      {m_program.get()}, "handled:vao"};
    drawInto(m_target, *m_program, [&array] { array.drawIndexed(PrimitiveType::Triangles); });
    // Pixel (2, 2) of the 4 by 4 target stands for the whole frame, which is one colour.
    return gltest::pixelAt(gltest::readPixels(*m_target.texture), 4, 2, 2);
  }

private:
  gltest::ColorTarget m_target;
  std::unique_ptr<gl::Program> m_program;
};

// Run by TexturesWithHandlesNeverOutrunTheDriversTable in a child process: a driver that runs out of handle entries
// crashes. A thousand textures stay alive while ten thousand more are made and dropped with no frame between them;
// the live ones, and one made last, still sample their colours.
TEST_F(VertexArrayTest, DISABLED_AThousandAliveAndTenThousandMadeAndDroppedWithoutAFrame)
{
  // All the drawing goes through one HandledTextures.
  HandledTextures textures;
  std::vector<std::shared_ptr<HandledTextures::Handle>> alive;
  // Handles 0 to 999 stay held by alive, each with its own colour.
  for(int i = 0; i < 1000; ++i)
    alive.emplace_back(HandledTextures::make(i));
  for(int i = 0; i < 10000; ++i)
    ASSERT_NE(HandledTextures::make(1000 + i % 1000)->getHandle(), 0u);
  // Only the thousand held handles remain after the churn.
  EXPECT_EQ(gl::getLiveTextureHandleCount(), 1000u);

  // The first and last held handles, and one made after the churn, must still sample their own
  // colours.
  EXPECT_EQ(textures.draw(alive.front()), HandledTextures::colorOf(0));
  EXPECT_EQ(textures.draw(alive.back()), HandledTextures::colorOf(999));
  EXPECT_EQ(textures.draw(HandledTextures::make(1234)), HandledTextures::colorOf(1234));
}

// Run as above: textures with handles are made until 1,100 are alive. A driver whose table holds fewer has the one
// beyond refused with the driver's name and how many it holds (zink: 1,023, what it holds here), and once some are
// dropped, new ones are made and drawn again.
TEST_F(VertexArrayTest, DISABLED_MoreAliveThanTheDriverHolds)
{
  // The renderer's name chooses the expectations below and appears in the refusal message.
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  HandledTextures textures;
  std::vector<std::shared_ptr<HandledTextures::Handle>> alive;
  std::string refusal;
  // The loop stops at the first refusal or once 1100 handles are alive.
  for(int i = 0; i < 1100 && refusal.empty(); ++i)
  {
    try
    {
      alive.emplace_back(HandledTextures::make(i));
    }
    catch(const std::runtime_error& e)
    {
      refusal = e.what();
    }
  }
  // Under zink, exactly 1023 are made before the refusal, and the message names the renderer and
  // that limit.
  if(renderer.starts_with("zink"))
  {
    EXPECT_EQ(alive.size(), 1023u);
    EXPECT_EQ(refusal, "The graphics driver \"" + renderer +
                         "\" holds at most 1023 textures at once, and the game needs more of them here.");
  }
  else
  {
    // On other drivers, either nothing is refused or at least a thousand were made first.
    EXPECT_TRUE(refusal.empty() || alive.size() >= 1000u) << refusal;
  }
  // The live count equals what alive holds, so a refused attempt added nothing.
  EXPECT_EQ(gl::getLiveTextureHandleCount(), alive.size()) << "the refused one left nothing behind";

  // Dropping the first hundred (colours 0 to 99) and making numbers 2000 to 2099 leaves front at
  // colour 100 and back at 2099.
  alive.erase(alive.begin(), alive.begin() + 100);
  for(int i = 0; i < 100; ++i)
    alive.emplace_back(HandledTextures::make(2000 + i));
  EXPECT_EQ(textures.draw(alive.front()), HandledTextures::colorOf(100));
  EXPECT_EQ(textures.draw(alive.back()), HandledTextures::colorOf(2099));
}

// Each disabled test runs in a child process, so a driver crash fails this test instead of ending
// the whole run.
TEST_F(VertexArrayTest, TexturesWithHandlesNeverOutrunTheDriversTable)
{
  const testsupport::TemporaryFolder folder;
  for(const std::string test :
    {"DISABLED_AThousandAliveAndTenThousandMadeAndDroppedWithoutAFrame", "DISABLED_MoreAliveThanTheDriverHolds"})
  {
    SCOPED_TRACE(test);
    // /proc/self/exe reruns this test binary, filtered to one test. The disabled flag is needed
    // because both names start with DISABLED_. The child's output goes to a file in the temporary
    // folder.
    testsupport::ChildOptions options{"/proc/self/exe",
      {"--gtest_filter=VertexArrayTest." + test, "--gtest_also_run_disabled_tests"}, {}, {},
      folder.path() / "output.txt"};
    // a watchdog only: the child needs seconds
    options.limit = std::chrono::seconds{600};
    const auto result = testsupport::runChild(options);
    ASSERT_FALSE(result.timedOut) << result.output;
    // A child killed by a signal has not exited, and the output shows which signal it was.
    EXPECT_TRUE(result.exited) << "signal " << result.signal << "\n" << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Looking for "1 test" also catches a filter that matched nothing.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
  }
}
} // namespace
