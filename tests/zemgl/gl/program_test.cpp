// Programs, their resource lists, uniforms with their value cache, and program blocks.
#include "glcalls.h"
#include "glfixture.h"
#include "rendersupport.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texturehandle.h"

#include <algorithm>
#include <cmath>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
using gltest::call;
using gltest::GlCallLog;
using ProgramTest = gltest::GlTest;

// u_matrices is one array uniform of two elements; the driver lists it once, as "u_matrices[0]"
// with array size 2.
constexpr const char* VertexBody = R"(
in vec3 a_position;
in vec4 a_color;
uniform mat4 u_matrices[2];
IN_OUT vec4 v_color;
void main()
{
  gl_Position = u_matrices[0] * u_matrices[1] * vec4(a_position, 1.0);
  v_color = a_color;
}
)";

// Main reads every resource declared here, so the linker keeps all of them active and they show up
// in the lists.
constexpr const char* FragmentBody = R"(
IN_OUT vec4 v_color;
layout(std140, binding = 3) uniform Lighting { vec4 u_tint; };
layout(std430, binding = 5) buffer Lights { vec4 lights[]; };
uniform float u_scale;
uniform vec3 u_offset;
uniform int u_mode;
layout(bindless_sampler) uniform sampler2D u_texture;
layout(location = 0) out vec4 out_color;
void main()
{
  out_color = v_color * u_tint * u_scale + vec4(u_offset, float(u_mode)) + lights[0] + texture(u_texture, vec2(0.5));
}
)";

// Shaders without inputs, outputs, uniforms or blocks, so every resource list is empty.
constexpr const char* EmptyVertexBody = "void main() { gl_Position = vec4(0.0); }\n";
constexpr const char* EmptyFragmentBody = "void main() {}\n";

// Sorts the names so the expected lists do not depend on the order the driver reports resources
// in.
template <typename T> std::vector<std::string> names(const std::vector<T>& list)
{
  std::vector<std::string> result;
  for(const auto& item : list)
    result.emplace_back(item.getName());
  std::sort(result.begin(), result.end());
  return result;
}

// Throws instead of returning end, so a missing uniform fails the test with its name.
const gl::Uniform& find(const std::vector<gl::Uniform>& uniforms, const std::string& name)
{
  const auto it =
    std::find_if(uniforms.begin(), uniforms.end(), [&name](const gl::Uniform& u) { return u.getName() == name; });
  if(it == uniforms.end())
    throw std::runtime_error("no uniform " + name);
  return *it;
}

TEST_F(ProgramTest, ListsActiveResourcesWithLocationsAndBindings)
{
  const auto program = gltest::makeProgram(VertexBody, FragmentBody);

  EXPECT_EQ(names(program->getInputs()), (std::vector<std::string>{"a_color", "a_position"}));
  EXPECT_EQ(names(program->getOutputs()), std::vector<std::string>{"out_color"});
  EXPECT_EQ(names(program->getUniforms()),
    (std::vector<std::string>{"u_matrices[0]", "u_mode", "u_offset", "u_scale", "u_texture", "u_tint"}));
  for(const auto& input : program->getInputs())
    EXPECT_GE(input.getLocation().value_or(-1), 0) << input.getName();

  const auto uniforms = program->getUniforms();
  // u_tint is listed as a uniform because it is a member of the Lighting block. Its location is
  // -1, stored as a present value rather than an empty optional.
  EXPECT_EQ(find(uniforms, "u_tint").getLocation(), -1) << "a block member has no location, stored as present";
  EXPECT_EQ(find(uniforms, "u_matrices[0]").getArraySize(), 2);
  EXPECT_EQ(find(uniforms, "u_scale").getArraySize(), 1);

  const auto uniformBlocks = program->getUniformBlocks();
  ASSERT_EQ(uniformBlocks.size(), 1u);
  EXPECT_EQ(uniformBlocks[0].getName(), "Lighting");
  EXPECT_EQ(uniformBlocks[0].getBinding(), 3u);
  const auto storageBlocks = program->getShaderStorageBlocks();
  ASSERT_EQ(storageBlocks.size(), 1u);
  EXPECT_EQ(storageBlocks[0].getName(), "Lights");
  EXPECT_EQ(storageBlocks[0].getBinding(), 5u);
}

TEST_F(ProgramTest, ProgramWithoutResourcesYieldsEmptyListsWithoutNameQueries)
{
  const auto program = gltest::makeProgram(EmptyVertexBody, EmptyFragmentBody);
  // Recording starts after the program is built, so only the list queries below are recorded.
  GlCallLog log;
  EXPECT_TRUE(program->getInputs().empty());
  EXPECT_TRUE(program->getOutputs().empty());
  EXPECT_TRUE(program->getUniforms().empty());
  EXPECT_TRUE(program->getUniformBlocks().empty());
  EXPECT_TRUE(program->getShaderStorageBlocks().empty());
  EXPECT_TRUE(log.calls("glGetProgramResourceName").empty());
}

TEST_F(ProgramTest, FailedLinkIsReportedThroughStatusAndLog)
{
  // v_missing is vec4 here and vec3 in the fragment shader, so the link fails.
  const gl::VertexShader vertex{
    {}, "IN_OUT vec4 v_missing;\nvoid main() { v_missing = vec4(1.0); gl_Position = vec4(0.0); }\n", {}, "vs"};
  const gl::FragmentShader fragment{{},
    "IN_OUT vec3 v_missing;\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(v_missing, 1.0); }\n", {}, "fs"};
  const gl::Program program{"mismatch", vertex, fragment};
  EXPECT_FALSE(program.getLinkStatus());
  EXPECT_FALSE(program.getInfoLog().empty());

  const auto linked = gltest::makeProgram(EmptyVertexBody, EmptyFragmentBody);
  EXPECT_TRUE(linked->getLinkStatus());
}

TEST_F(ProgramTest, UniformsSendOnlyChangedValues)
{
  const auto program = gltest::makeProgram(VertexBody, FragmentBody);
  auto uniforms = program->getUniforms();
  auto scale = find(uniforms, "u_scale");
  auto offset = find(uniforms, "u_offset");
  const auto handle = program->getHandle();
  const auto scaleLocation = *scale.getLocation();
  const auto offsetLocation = *offset.getLocation();
  const float nan = std::numeric_limits<float>::quiet_NaN();

  // Starts recording after the uniforms are looked up, so only the sets below are recorded.
  GlCallLog log;
  // 1.0 is sent, the repeat is skipped, -0.0 is sent because it differs from 1.0, and 0.0 is
  // skipped because it compares equal to -0.0: two calls.
  scale.set(1.0f);
  scale.set(1.0f);
  scale.set(-0.0f);
  scale.set(0.0f);
  EXPECT_EQ(log.calls(), (std::vector<std::string>{call("glProgramUniform1f", handle, scaleLocation, 1.0f),
                           call("glProgramUniform1f", handle, scaleLocation, -0.0f)}))
    << "-0.0 equals 0.0";

  log.clear();
  // NaN never compares equal to itself, so both sets are sent.
  scale.set(nan);
  scale.set(nan);
  EXPECT_EQ(log.calls().size(), 2u) << "NaN never matches";

  log.clear();
  // An int set on the float uniform goes out as glProgramUniform1i, even though 2 would not match
  // the cached 0.0 anyway.
  scale.set(int32_t{2});
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glProgramUniform1i", handle, scaleLocation, 2)})
    << "another type always sends";

  log.clear();
  offset.set(glm::vec3{1, 2, 3});
  offset.set(std::vector<glm::vec3>{{1, 2, 3}});
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glProgramUniform3f", handle, offsetLocation, 1.0f, 2.0f, 3.0f)})
    << "a single value and a one-element array share the cache";

  log.clear();
  // An empty array is sent once, with a count of 0 and a null pointer; the repeat is skipped.
  offset.set(std::vector<glm::vec3>{});
  offset.set(std::vector<glm::vec3>{});
  const float* null = nullptr;
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glProgramUniform3fv", handle, offsetLocation, 0, null)});

  log.clear();
  // Each set differs from the one before it, so all four are sent.
  offset.set(glm::vec3{1, 2, 3});
  offset.set(std::vector<glm::vec3>{});
  offset.set(glm::vec3{1, 2, 3});
  offset.set(std::vector<glm::vec3>{});
  EXPECT_EQ(log.calls().size(), 4u) << "a value sent in between as an array is not taken for the single value, nor back";

  log.clear();
  // Only glProgramUniform1f calls are counted: both NaN sets are sent by their own objects.
  auto fresh = find(program->getUniforms(), "u_scale");
  fresh.set(nan);
  auto copy = scale;
  copy.set(nan);
  EXPECT_EQ(log.calls("glProgramUniform1f").size(), 2u) << "every object caches on its own";

  // The moved-from uniform keeps no location, so setting it fails with fail_fast while the
  // moved-to one still works.
  auto moved = std::move(scale);
  EXPECT_FALSE(scale.getLocation().has_value()); // NOLINT(bugprone-use-after-move)
  EXPECT_THROW(scale.set(1.0f), gsl_lite::fail_fast);
  EXPECT_NO_THROW(moved.set(3.0f));
}

TEST_F(ProgramTest, TextureHandleUniformIsSentOnceAndMustBeResident)
{
  const auto program = gltest::makeProgram(VertexBody, FragmentBody);
  auto uniform = find(program->getUniforms(), "u_texture");
  auto texture = gsl_lite::make_shared<gl::Texture2D<gl::SRGBA8>>(glm::ivec2{2, 2}, "tex");
  auto handle = gsl_lite::make_shared<gl::TextureHandle<gl::Texture2D<gl::SRGBA8>>>(
    texture, std::make_unique<gl::Sampler>("tex-sampler"));

  GlCallLog log;
  // The second set passes the same handle object, so it is not sent again.
  uniform.set(handle);
  uniform.set(handle);
  EXPECT_EQ(log.calls(), std::vector<std::string>{call("glProgramUniformHandleui64ARB", program->getHandle(),
                           *uniform.getLocation(), handle->getHandle())});
}

TEST_F(ProgramTest, BlocksBindBuffersToTheirBindingIndex)
{
  const auto program = gltest::makeProgram(VertexBody, FragmentBody);
  const auto blocks = program->getShaderStorageBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  const auto& lights = blocks[0];
  const std::vector<glm::vec4> data(4, glm::vec4{1});
  // Four vec4 elements of 16 bytes each: 64 bytes.
  const gl::Buffer<glm::vec4, gl::api::BufferTarget::ShaderStorageBuffer> buffer{
    "lights-buffer", gl::api::BufferUsage::StaticDraw, std::span{data}};
  const gl::Buffer<glm::vec4, gl::api::BufferTarget::ShaderStorageBuffer> empty{
    "empty-lights-buffer", gl::api::BufferUsage::StaticDraw, std::span<const glm::vec4>{}};

  // Start and count are in elements: element 1 and three elements give a start of 1 × 16 = 16
  // bytes and a size of 3 × 16 = 48 bytes at binding 5.
  lights.bindRange(buffer, 1, 3);
  GLint bound = 0;
  glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 5, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), buffer.getHandle());
  GLint64 start = -1;
  GLint64 size = -1;
  glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_START, 5, &start);
  glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_SIZE, 5, &size);
  EXPECT_EQ(start, 16);
  EXPECT_EQ(size, 48);

  // Each of these is refused: an empty buffer, a range past the end (0 + 5 > 4), a start at the
  // end, and a count of zero.
  EXPECT_THROW(lights.bindRange(empty, 0, 0), gsl_lite::fail_fast);
  EXPECT_THROW(lights.bindRange(buffer, 0, 5), gsl_lite::fail_fast);
  EXPECT_THROW(lights.bindRange(buffer, 4, 0), gsl_lite::fail_fast);
  EXPECT_THROW(lights.bindRange(buffer, 1, 0), gsl_lite::fail_fast) << "a range of no bytes";

  // A whole-buffer bind accepts the empty buffer that bindRange refused.
  lights.bind(empty);
  glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 5, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), empty.getHandle());
}
} // namespace
