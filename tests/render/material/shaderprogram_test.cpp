// Shader programs: link failures, the interface tables and their debug listing, and binding.
#include "render/material/shaderprogram.h"
#include "support/logcapture.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/renderstate.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
using boost::log::trivial::debug;
using boost::log::trivial::error;
using render::material::ShaderProgram;
using ShaderProgramTest = gltest::GlTest;

// Each declared resource is read in main, so the linker keeps it active. A resource that goes
// unused can be dropped from the interface, and then from the listing the test expects.
// u_modelMatrix sits inside the Transform block, so it is listed as a uniform with location -1.
constexpr const char* InterfaceVertex = R"(
in vec3 a_position;
in vec4 a_color;
layout(std140, binding = 2) uniform Transform { mat4 u_modelMatrix; };
layout(std430, binding = 3) buffer Bones { mat4 bones[]; };
uniform float u_scale;
IN_OUT vec4 v_color;
void main() { v_color = a_color * bones[0][0][0]; gl_Position = u_modelMatrix * vec4(a_position * u_scale, 1.0); }
)";

// The fragment stage reads v_color, which the vertex stage writes, so this pair links.
constexpr const char* InterfaceFragment = R"(
IN_OUT vec4 v_color;
layout(location = 0) out vec4 out_color;
void main() { out_color = v_color; }
)";

// Builds both stages from the given sources and hands them to ShaderProgram with the id. The stage
// objects are locals and go out of scope once the program is built.
std::unique_ptr<ShaderProgram> makeProgram(const char* vertex, const char* fragment, const std::string& id = "test")
{
  const gl::VertexShader vs{{}, vertex, {}, "vs"};
  const gl::FragmentShader fs{{}, fragment, {}, "fs"};
  return std::make_unique<ShaderProgram>(id, vs, fs);
}

TEST_F(ShaderProgramTest, ListsInterfaceAndFindsResourcesByExactName)
{
  // The capture is created before the program so that the debug listing written while the program
  // is being built is recorded.
  testsupport::LogCapture log;
  const auto program = makeProgram(InterfaceVertex, InterfaceFragment, "iface.vert;iface.frag;");
  EXPECT_EQ(program->getId(), "iface.vert;iface.frag;");

  const auto lines = log.messages(debug);
  for(const auto* expected : {"  input a_position, location=", "  input a_color, location=",
        "  uniform u_scale, location=", "  uniform u_modelMatrix, location=-1", "  uniform block Transform, binding=2",
        "  shader storage block Bones, binding=3", "  output out_color, location=0"})
  {
    // Lines are matched by prefix because the driver picks the locations of inputs and plain
    // uniforms. Only the block member's -1 and the output's declared location 0 are fixed in the
    // strings.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(expected); }))
      << expected;
  }
  // Kinds come in the order inputs, uniforms, uniform blocks, storage blocks, outputs.
  const auto position = [&](const std::string& prefix)
  {
    // Returns the index of the first line with the prefix. If no line has it, the index is
    // lines.size(), so a missing kind sorts after every present one.
    return std::find_if(lines.begin(), lines.end(), [&](const auto& line) { return line.starts_with(prefix); }) -
           lines.begin();
  };
  // The prefix "  uniform u_" separates plain uniform lines from "  uniform block" lines, which
  // both start with "  uniform ".
  EXPECT_LT(position("  input"), position("  uniform u_"));
  EXPECT_LT(position("  uniform u_"), position("  uniform block"));
  EXPECT_LT(position("  uniform block"), position("  shader storage block"));
  EXPECT_LT(position("  shader storage block"), position("  output"));

  ASSERT_NE(program->findUniform("u_modelMatrix"), nullptr);
  // A uniform that belongs to a block has no plain location, so the lookup finds it and reports
  // -1.
  EXPECT_EQ(program->findUniform("u_modelMatrix")->getLocation(), -1);
  ASSERT_NE(program->findUniform("u_scale"), nullptr);
  EXPECT_NE(program->findUniformBlock("Transform"), nullptr);
  EXPECT_NE(program->findShaderStorageBlock("Bones"), nullptr);
  // The log is cleared so the failed lookups below can be checked for writing nothing.
  log.clear();
  // Lookups match exact names only: the prefix "u_scal", the longer "u_scale2" and the block name
  // "Transform" all miss.
  for(const auto* missing : {"u_input", "u_scal", "u_scale2", "Transform"})
    EXPECT_EQ(program->findUniform(missing), nullptr) << missing;
  // Each kind has its own table: a storage block name is not found among uniform blocks, and the
  // reverse also holds.
  EXPECT_EQ(program->findUniformBlock("Bones"), nullptr);
  EXPECT_EQ(program->findShaderStorageBlock("Transform"), nullptr);
  EXPECT_TRUE(log.records().empty());
}

TEST_F(ShaderProgramTest, ProgramWithoutBlocksListsNone)
{
  testsupport::LogCapture log;
  const auto program = makeProgram("in vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }",
    "layout(location = 0) out vec4 "
    "c; void main() { c = vec4(1); }");
  EXPECT_FALSE(log.contains("  uniform block"));
  EXPECT_FALSE(log.contains("  shader storage block"));
  EXPECT_EQ(program->findUniformBlock("Transform"), nullptr);
}

TEST_F(ShaderProgramTest, LinkFailureLogsAndThrows)
{
  testsupport::LogCapture log;
  // The fragment stage reads a varying the vertex stage never writes.
  const char* vertex = "void main() { gl_Position = vec4(0.0); }";
  // The fragment input v_missing has no matching vertex output, so linking fails rather than
  // compiling.
  const char* fragment = "in vec4 v_missing; layout(location = 0) out vec4 c; void main() { c = v_missing; }";
  try
  {
    // The result is discarded; only the exception matters.
    static_cast<void>(makeProgram(vertex, fragment));
    FAIL() << "expected a link failure";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Failed to link program");
  }
  // Exactly one error record is expected; a second copy of the message would fail this check.
  EXPECT_EQ(log.messages(error), std::vector<std::string>{"Failed to link program"});
  const auto debugLines = log.messages(debug);
  // The text of the info log comes from the driver, so only its prefix is checked.
  EXPECT_TRUE(std::any_of(debugLines.begin(), debugLines.end(),
    [](const auto& line) { return line.starts_with("Shader program info log: "); }));
}

TEST_F(ShaderProgramTest, BindSetsWantedProgramAndDrawSwitchesOnce)
{
  const auto first = makeProgram(InterfaceVertex, InterfaceFragment, "first");
  const auto second = makeProgram(InterfaceVertex, InterfaceFragment, "second");
  // The call log starts after both programs are built, so the calls made while building them are
  // not counted.
  gltest::GlCallLog calls;
  first->bind();
  second->bind();
  // binding only chooses the program; the draw sends it
  EXPECT_TRUE(calls.calls().empty());
  // The wanted state keeps only the last program bound.
  EXPECT_EQ(gl::RenderState::getWantedState().getProgram(), second->getHandle().getHandle());
  // Applying the wanted state sends one glUseProgram with the second handle; the first bind never
  // reaches GL.
  gl::RenderState::applyWantedState();
  EXPECT_EQ(calls.calls("glUseProgram"),
    std::vector<std::string>{gltest::call("glUseProgram", second->getHandle().getHandle())});
}
} // namespace
