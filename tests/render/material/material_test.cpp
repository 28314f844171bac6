// Materials and their parameters: which parameters exist, which setter a draw uses, what the transform, camera
// and bone binders bind, and how draws follow changes of setters, overrides and parameter lists.
#include "render/material/bonematricesprovider.h"
#include "render/material/material.h"
#include "render/material/shaderprogram.h"
#include "render/scene/camera.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "support/allocationcount.h"
#include "support/logcapture.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using boost::log::trivial::warning;
using gltest::call;
using render::material::Material;
using render::material::ShaderProgram;
using MaterialTest = gltest::GlTest;

// Every declared resource feeds gl_Position, so each one is used by the program: the named uniform
// blocks at bindings 4 and 5, the block with an instance name at 6, the storage block at 7, the
// structure and the two plain uniforms.
constexpr const char* Vertex = R"(
in vec2 a_position;
layout(std140, binding = 4) uniform Transform { mat4 u_modelMatrix; };
layout(std140, binding = 5) uniform Camera { mat4 u_viewProjection; };
layout(std140, binding = 6) uniform Lights { float u_brightness; } lights;
layout(std430, binding = 7) buffer BoneTransform { mat4 bones[]; };
uniform struct Tint { vec3 color; float strength; } u_tint;
uniform float u_value;
uniform int u_mode;
void main()
{
  gl_Position = u_viewProjection * u_modelMatrix * bones[0] * vec4(a_position * u_value * float(u_mode), 0.0, 1.0)
    * lights.u_brightness;
}
)";
constexpr const char* Fragment = R"(
uniform struct Tint { vec3 color; float strength; } u_tint;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_tint.color * u_tint.strength, 1.0); }
)";

// Every program made here is named "params-test", the name quoted by the warnings about missing
// resources.
gsl_lite::not_null<std::shared_ptr<ShaderProgram>> makeProgram(const char* vertex, const char* fragment)
{
  const gl::VertexShader vs{{}, vertex, {}, "vs"};
  const gl::FragmentShader fs{{}, fragment, {}, "fs"};
  return gsl_lite::make_shared<ShaderProgram>("params-test", vs, fs);
}

// A node with bone matrices, as skeletal models and ghosts have them.
class BonedNode final : public render::scene::Node, public render::material::BoneMatricesProvider
{
public:
  BonedNode() : Node{"boned"}
  {
  }
  // Records the result of the smoothing callback, so a test can see that the current bone buffer
  // was requested and that the callback was evaluated.
  const MatricesBuffer& getMeshMatricesBuffer(const std::function<bool()>& smooth) const override
  {
    smoothAsked = smooth();
    return current;
  }
  const MatricesBuffer& getNextMeshMatricesBuffer(const std::function<bool()>&) const override
  {
    return next;
  }

  // One matrix each; the tests compare only their handles.
  MatricesBuffer current{"current", gl::api::BufferUsage::DynamicDraw, std::size_t{1}};
  MatricesBuffer next{"next", gl::api::BufferUsage::DynamicDraw, std::size_t{1}};
  // Mutable because the overridden getters are const.
  mutable bool smoothAsked = false;
};

TEST_F(MaterialTest, ParametersFollowTheProgramAndGettersExtendThem)
{
  const Material material{makeProgram(Vertex, Fragment)};
  for(const auto* name : {"u_value", "u_mode"})
    EXPECT_NE(material.getUniform(name), nullptr) << name;
  // Repeated lookups return the same parameter object.
  EXPECT_EQ(material.getUniform("u_value"), material.getUniform("u_value"));
  EXPECT_NE(material.getUniformBlock("Transform"), nullptr);
  EXPECT_NE(material.getUniformBlock("Camera"), nullptr);
  EXPECT_NE(material.getBuffer("BoneTransform"), nullptr);

  // Structure members and block members with an instance name are made on first request only, then kept.
  const auto member = material.getUniform("u_tint.color");
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(material.getUniform("u_tint.color"), member);
  const auto blockMember = material.getUniform("Lights.u_brightness");
  ASSERT_NE(blockMember, nullptr);
  // The program itself reports location -1 for the block member, yet the material still hands out
  // a parameter for it.
  EXPECT_EQ(material.getShaderProgram()->findUniform("Lights.u_brightness")->getLocation(), -1);

  testsupport::LogCapture log;
  // Unknown names, and names of the wrong kind (a storage block asked for as a uniform block, and
  // the reverse), return null without logging.
  EXPECT_EQ(material.getUniform("u_missing"), nullptr);
  EXPECT_EQ(material.getUniformBlock("BoneTransform"), nullptr);
  EXPECT_EQ(material.getBuffer("Transform"), nullptr);
  EXPECT_TRUE(log.records().empty());
}

TEST_F(MaterialTest, OwnSetterWinsOverMeshOverrideWhichWinsOverNodeOverride)
{
  const Material material{makeProgram(Vertex, Fragment)};
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  render::scene::Node node{"node"};
  std::vector<std::string> called;
  const auto recorder = [&called](const std::string& who)
  {
    return [&called, who](
             const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform&)
    {
      called.emplace_back(who);
    };
  };

  auto& program = *material.getShaderProgram();
  auto parameter = material.getUniform("u_value");
  // Each bind runs exactly one setter. Adding a higher-ranked source after each call shows the
  // ranking: node, then mesh, then the parameter's own setter.
  node.bind("u_value", recorder("node"));
  EXPECT_TRUE(parameter->bind(&node, mesh, program));
  mesh.bind("u_value", recorder("mesh"));
  EXPECT_TRUE(parameter->bind(&node, mesh, program));
  parameter->bind(recorder("own"));
  EXPECT_TRUE(parameter->bind(&node, mesh, program));
  EXPECT_EQ(called, (std::vector<std::string>{"node", "mesh", "own"}));

  // Binding a name again replaces the stored function.
  mesh.bind("u_mode", recorder("first"));
  mesh.bind("u_mode", recorder("second"));
  called.clear();
  // A null node is allowed here; the mesh override alone decides.
  EXPECT_TRUE(material.getUniform("u_mode")->bind(nullptr, mesh, program));
  EXPECT_EQ(called, std::vector<std::string>{"second"});
}

TEST_F(MaterialTest, AParameterBindsTheResourceOfTheProgramItIsBoundWith)
{
  auto first = makeProgram(Vertex, Fragment);
  const auto second = makeProgram(Vertex, Fragment);
  render::material::UniformParameter parameter{"u_value"};
  std::vector<const gl::Uniform*> bound;
  parameter.bind(
    [&bound](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
      gl::Uniform& uniform) { bound.emplace_back(&uniform); });
  const render::scene::ScreenQuadMesh mesh{nullptr, nullptr};

  // The parameter holds no program of its own: each bind looks up the uniform in the program
  // passed in, and going back to the first program finds its uniform again.
  EXPECT_TRUE(parameter.bind(nullptr, mesh, *first));
  EXPECT_TRUE(parameter.bind(nullptr, mesh, *second));
  EXPECT_TRUE(parameter.bind(nullptr, mesh, *first));
  EXPECT_EQ(bound, (std::vector<const gl::Uniform*>{
                     first->findUniform("u_value"), second->findUniform("u_value"), first->findUniform("u_value")}));

  // a program made after the first one is gone, perhaps at its address, is searched anew
  first = makeProgram(Vertex, Fragment);
  EXPECT_TRUE(parameter.bind(nullptr, mesh, *first));
  EXPECT_EQ(bound.back(), first->findUniform("u_value"));

  // a name nothing was ever bound under has no override
  EXPECT_EQ(mesh.findUniformSetter("u_never_bound_anywhere"), nullptr);
}

TEST_F(MaterialTest, MissingResourcesWarnOnEveryBindAndLeaveOthersBound)
{
  auto program = makeProgram(Vertex, Fragment);
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  render::scene::Node node{"node"};
  testsupport::LogCapture log;

  // No function anywhere: nothing to do, the program is not consulted.
  render::material::UniformParameter unset{"u_absent"};
  // With or without a node, a parameter with no value and no setter returns true and logs nothing.
  EXPECT_TRUE(unset.bind(nullptr, mesh, *program));
  EXPECT_TRUE(unset.bind(&node, mesh, *program));
  EXPECT_TRUE(log.records().empty());

  render::material::UniformParameter uniform{"u_absent"};
  uniform.set(1.0f);
  render::material::UniformBlockParameter block{"Absent"};
  block.bindTransformBuffer();
  render::material::BufferParameter buffer{"AbsentBones"};
  buffer.bind([](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                const gl::ShaderStorageBlock&) {});
  // Two draws show that the warning is not logged once and then suppressed: each failing bind
  // returns false and logs again.
  for(int draw = 0; draw < 2; ++draw)
  {
    EXPECT_FALSE(uniform.bind(&node, mesh, *program));
    EXPECT_FALSE(block.bind(&node, mesh, *program));
    EXPECT_FALSE(buffer.bind(&node, mesh, *program));
  }
  const std::vector<std::string> once{"Uniform 'u_absent' not found in program 'params-test'",
    "Uniform block 'Absent' not found in program 'params-test'",
    "Shader storage block 'AbsentBones' not found in program 'params-test'"};
  auto expected = once;
  // The expected log is the three warnings twice, in the order the binds run.
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(log.messages(warning), expected);

  // A node override for a block member finds it (location -1): no warning, the setter runs.
  bool ran = false;
  // The node override is found by its qualified name even though the program reports no location
  // for it.
  node.bind("Lights.u_brightness",
    [&ran](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform& u)
    {
      ran = true;
      u.set(2.0f);
    });
  log.clear();
  const Material material{program};
  EXPECT_TRUE(material.getUniform("Lights.u_brightness")->bind(&node, mesh, *program));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(log.records().empty());
}

TEST_F(MaterialTest, BindersBindNodeCameraAndBoneBuffers)
{
  const Material material{makeProgram(Vertex, Fragment)};
  auto& program = *material.getShaderProgram();
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  auto camera = gsl_lite::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f);
  BonedNode boned;
  render::scene::Node plain{"plain"};
  const auto transform = material.getUniformBlock("Transform");
  // Transform takes the node's own buffer, Camera takes the camera's matrices, and BoneTransform
  // takes the node's bone matrices through BoneMatricesProvider.
  transform->bindTransformBuffer();
  material.getUniformBlock("Camera")->bindCameraBuffer(camera);
  const auto bones = material.getBuffer("BoneTransform");
  bones->bindBoneTransformBuffer([] { return true; });

  gltest::GlCallLog calls;
  material.bind(&boned, mesh);
  // Blocks bind in the program's order, which the driver chooses.
  auto bound = calls.calls("glBindBufferBase");
  // Sorting both sides compares the set of bindings, not the order the driver chose.
  std::sort(bound.begin(), bound.end());
  std::vector<std::string> expected{call("glBindBufferBase", 35345u, 4u, boned.getTransformBuffer().getHandle()),
    call("glBindBufferBase", 35345u, 5u, camera->getMatricesBuffer().getHandle()),
    call("glBindBufferBase", 37074u, 7u, boned.current.getHandle())};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(bound, expected);
  EXPECT_TRUE(boned.smoothAsked);
  // Binding also makes the material's program the wanted program in the render state.
  EXPECT_EQ(gl::RenderState::getWantedState().getProgram(), program.getHandle().getHandle());

  // The next-tick binder takes the other buffer; the points that hold their buffers already are not sent again.
  bones->bindNextBoneTransformBuffer([] { return false; });
  calls.clear();
  material.bind(&boned, mesh);
  // Only binding point 7 changes, to the next buffer; the transform and camera points were sent by
  // the previous draw and still hold the same buffers.
  EXPECT_EQ(calls.calls("glBindBufferBase"),
    std::vector<std::string>{call("glBindBufferBase", 37074u, 7u, boned.next.getHandle())});
  // A plain node binds its transform and no bones at all.
  calls.clear();
  // plain is not a BoneMatricesProvider, so point 7 gets nothing. Point 4 changes to plain's own
  // transform buffer, while the camera point stays as it was.
  material.bind(&plain, mesh);
  EXPECT_EQ(calls.calls("glBindBufferBase"),
    std::vector<std::string>{call("glBindBufferBase", 35345u, 4u, plain.getTransformBuffer().getHandle())});

  // The transform binder needs a node.
  testsupport::LogCapture log;
  // The contract failure throws gsl_lite::fail_fast and logs the failed condition.
  EXPECT_THROW(material.bind(nullptr, mesh), gsl_lite::fail_fast);
  EXPECT_TRUE(log.contains("node != nullptr"));
}

TEST_F(MaterialTest, EqualValuesOnOneProgramAreWrittenOnce)
{
  auto program = makeProgram(Vertex, Fragment);
  const Material first{program};
  const Material second{program};
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  // Both materials hold the same value for the same uniform of one shared program.
  first.getUniform("u_value")->set(0.5f);
  second.getUniform("u_value")->set(0.5f);
  gltest::GlCallLog calls;
  EXPECT_TRUE(first.getUniform("u_value")->bind(nullptr, mesh, *program));
  EXPECT_TRUE(second.getUniform("u_value")->bind(nullptr, mesh, *program));
  // The second bind writes nothing, because the program already holds 0.5 there.
  EXPECT_EQ(calls.calls("glProgramUniform1f").size(), 1u);
}

TEST_F(MaterialTest, MaterialWithoutParametersStillBindsItsProgram)
{
  const Material material{makeProgram(
    "void main() { gl_Position = vec4(0.0); }", "layout(location = 0) out vec4 c; void main() { c = vec4(1.0); }")};
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  // Clearing the wanted program first makes the check prove that this bind set it.
  gl::RenderState::getWantedState().setProgram(0);
  material.bind(nullptr, mesh);
  EXPECT_EQ(gl::RenderState::getWantedState().getProgram(), material.getShaderProgram()->getHandle().getHandle());
}

TEST_F(MaterialTest, AFirstDrawAllocatesNothing)
{
  // made and configured at level load, first drawn mid-level by an object coming into view
  const Material material{makeProgram(Vertex, Fragment)};
  material.getUniform("u_value")->set(0.5f);
  material.getUniform("u_mode")->set(int32_t{1});
  material.getUniform("u_tint.strength")->set(1.0f);
  material.getUniformBlock("Transform")->bindTransformBuffer();
  material.getBuffer("BoneTransform")->bindBoneTransformBuffer([] { return true; });
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  BonedNode node;
  (void)node.getTransformBuffer();

  // Every kind of parameter is configured: constants, a structure member, the transform binder and
  // the bone binder.
  const auto allocations = testsupport::allocationCount();
  material.bind(&node, mesh);
  EXPECT_EQ(testsupport::allocationCount(), allocations);
  EXPECT_TRUE(node.smoothAsked) << "the bone matrices were bound";
}

// Draws of materials whose parameters, overrides and parameter lists change between and during draws.

constexpr const char* FragmentWithTexture = R"(
uniform struct Tint { vec3 color; float strength; } u_tint;
layout(bindless_sampler) uniform sampler2D u_texture;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_tint.color * u_tint.strength, 1.0) * texture(u_texture, vec2(0.5)); }
)";

using Recorded = std::vector<std::string>;

template <typename Resource>
std::function<void(const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, Resource&)>
recording(Recorded& called, const std::string& who)
{
  return
    [&called, who](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, Resource&)
  {
    called.emplace_back(who);
  };
}

// Takes the list by value and returns it sorted, so expected and recorded lists compare regardless
// of binding order.
std::vector<std::string> sorted(std::vector<std::string> calls)
{
  std::sort(calls.begin(), calls.end());
  return calls;
}

// The uniform writes of all types, in the order of sorted().
std::vector<std::string> sortedUniformCalls(const gltest::GlCallLog& log)
{
  std::vector<std::string> calls;
  // Keeps the uniform writes of every type and drops buffer bindings and all other calls.
  std::copy_if(log.calls().begin(), log.calls().end(), std::back_inserter(calls),
    [](const std::string& call) { return call.starts_with("glProgramUniform"); });
  return sorted(std::move(calls));
}

TEST_F(MaterialTest, OwnSettersReplacedAfterADrawAreUsedFromTheNextDraw)
{
  const Material material{makeProgram(Vertex, FragmentWithTexture)};
  auto& program = *material.getShaderProgram();
  const auto handleOfProgram = program.getHandle().getHandle();
  const auto location = [&program](const char* name)
  {
    return *program.findUniform(name)->getLocation();
  };
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  render::scene::Node node{"node"};
  using Handle = render::material::UniformParameter::TextureHandle;
  const auto makeHandle = [](const char* label)
  {
    return gsl_lite::make_shared<Handle>(
      gsl_lite::make_shared<gl::Texture2D<gl::RGBA8>>(glm::ivec2{2, 2}, label), std::make_unique<gl::Sampler>(label));
  };
  // The parameters keep the handles alive; the test remembers their values only.
  uint64_t firstHandle = 0;
  uint64_t secondHandle = 0;
  const auto value = material.getUniform("u_value");
  const auto mode = material.getUniform("u_mode");
  const auto texture = material.getUniform("u_texture");
  Recorded called;

  struct Step
  {
    const char* change;
    std::function<void()> apply;
    // This is a function rather than a list because the handle values it needs exist only once
    // apply has run.
    std::function<std::vector<std::string>()> expectedCalls;
    Recorded expectedSetters;
  };
  const std::vector<Step> steps{
    {"constants and a handle",
      [&]()
      {
        value->set(0.5f);
        mode->set(int32_t{2});
        const auto handle = makeHandle("first");
        firstHandle = handle->getHandle();
        texture->set(handle);
      },
      [&]()
      {
        return std::vector<std::string>{call("glProgramUniform1f", handleOfProgram, location("u_value"), 0.5f),
          call("glProgramUniform1i", handleOfProgram, location("u_mode"), 2),
          call("glProgramUniformHandleui64ARB", handleOfProgram, location("u_texture"), firstHandle)};
      },
      {}},
    {"new constants, a new handle and a member a getter adds",
      [&]()
      {
        // u_mode keeps its value 2 and is not written again, while u_tint.color exists only from
        // this getter call on and is still written in this draw.
        value->set(0.25f);
        const auto handle = makeHandle("second");
        secondHandle = handle->getHandle();
        texture->set(handle);
        material.getUniform("u_tint.color")->set(glm::vec3{1.0f, 2.0f, 3.0f});
      },
      [&]()
      {
        return std::vector<std::string>{call("glProgramUniform1f", handleOfProgram, location("u_value"), 0.25f),
          call("glProgramUniformHandleui64ARB", handleOfProgram, location("u_texture"), secondHandle),
          call("glProgramUniform3f", handleOfProgram, location("u_tint.color"), 1.0f, 2.0f, 3.0f)};
      },
      {}},
    {"a function in place of a constant", [&]() { value->bind(recording<gl::Uniform>(called, "value")); },
      []() { return std::vector<std::string>{}; }, {"value"}},
    {"a constant in place of a function",
      [&]()
      {
        // Setting a constant replaces the function, and both values are new, so both are written;
        // the texture handle is unchanged and is not sent.
        mode->set(int32_t{3});
        value->set(0.75f);
      },
      [&]()
      {
        return std::vector<std::string>{call("glProgramUniform1f", handleOfProgram, location("u_value"), 0.75f),
          call("glProgramUniform1i", handleOfProgram, location("u_mode"), 3)};
      },
      {}},
    {"no own setter but a node override",
      [&]()
      {
        // An empty Setter removes the parameter's own setter, so the node override decides for
        // u_value.
        value->bind(render::material::UniformParameter::Setter{});
        node.bind("u_value", recording<gl::Uniform>(called, "node"));
      },
      []() { return std::vector<std::string>{}; }, {"node"}},
  };

  for(const auto& step : steps)
  {
    // The change is applied before the call log starts, so only the draw's own writes are
    // compared.
    step.apply();
    called.clear();
    gltest::GlCallLog calls;
    material.bind(&node, mesh);
    EXPECT_EQ(sortedUniformCalls(calls), sorted(step.expectedCalls())) << step.change;
    EXPECT_EQ(called, step.expectedSetters) << step.change;
  }
}

TEST_F(MaterialTest, EachDrawChoosesAmongTheOverridesItsMeshAndNodeHaveThen)
{
  const Material material{makeProgram(Vertex, Fragment)};
  render::scene::ScreenQuadMesh plainMesh{nullptr, nullptr};
  render::scene::ScreenQuadMesh overridingMesh{nullptr, nullptr};
  render::scene::Node plainNode{"plain"};
  render::scene::Node overridingNode{"overriding"};
  Recorded called;
  // Only one mesh and one node carry overrides; the plain ones have none, so the calls recorded in
  // each draw show which sources it consulted.
  overridingMesh.bind("u_value", recording<gl::Uniform>(called, "mesh uniform"));
  overridingNode.bind("u_value", recording<gl::Uniform>(called, "node uniform"));
  overridingMesh.bind("Lights", recording<const gl::UniformBlock>(called, "mesh block"));
  overridingNode.bind("BoneTransform", recording<const gl::ShaderStorageBlock>(called, "node buffer"));
  const auto transform = material.getUniformBlock("Transform");

  struct Draw
  {
    const render::scene::Node* node;
    const render::scene::Mesh* mesh;
    std::function<void()> before;
    Recorded expected;
  };
  // Apart from the Transform binder added later, the material has no setters or binders, so an
  // empty expectation means nothing ran. With a null node only the mesh overrides can apply, and
  // where both exist the mesh's u_value wins over the node's.
  const std::vector<Draw> draws{
    {&plainNode, &plainMesh, nullptr, {}},
    {&overridingNode, &plainMesh, nullptr, {"node uniform", "node buffer"}},
    {&overridingNode, &overridingMesh, nullptr, {"mesh uniform", "mesh block", "node buffer"}},
    {&plainNode, &plainMesh, nullptr, {}},
    {&plainNode, &overridingMesh, nullptr, {"mesh uniform", "mesh block"}},
    {nullptr, &overridingMesh, nullptr, {"mesh uniform", "mesh block"}},
    // an own setter set after the first draws wins from the next draw on, and gone, the overrides are back
    {&overridingNode, &overridingMesh,
      [&]() { transform->bind(recording<const gl::UniformBlock>(called, "own block")); },
      {"mesh uniform", "own block", "mesh block", "node buffer"}},
    {&overridingNode, &plainMesh, [&]() { transform->bind(render::material::UniformBlockParameter::Binder{}); },
      {"node uniform", "node buffer"}},
  };
  // Draws run in order so that the before actions carry forward: the own block binder is added
  // before draw 6 and removed before draw 7.
  for(std::size_t i = 0; i < draws.size(); ++i)
  {
    const auto& draw = draws[i];
    if(draw.before)
      draw.before();
    called.clear();
    material.bind(draw.node, *draw.mesh);
    // Sorted, because the order of parameters within a draw is not checked here.
    EXPECT_EQ(sorted(called), sorted(draw.expected)) << "draw " << i;
  }
}

TEST_F(MaterialTest, AParameterAGetterAddsAfterADrawIsBoundFromTheNextDraw)
{
  const Material material{makeProgram(Vertex, Fragment)};
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  render::scene::Node node{"node"};
  Recorded called;
  node.bind("u_tint.strength", recording<gl::Uniform>(called, "strength"));

  // u_tint.strength has no parameter yet, so the node override is not reached.
  material.bind(&node, mesh);
  EXPECT_TRUE(called.empty());
  ASSERT_NE(material.getUniform("u_tint.strength"), nullptr);
  material.bind(&node, mesh);
  // The getter has added the parameter, so the next draw consults the node.
  EXPECT_EQ(called, Recorded{"strength"});
}

TEST_F(MaterialTest, ASetterThatReplacesALaterSetterInTheDrawTakesEffectInThatDraw)
{
  auto program = makeProgram(Vertex, Fragment);
  const Material material{program};
  render::scene::ScreenQuadMesh mesh{nullptr, nullptr};
  // Added in this order by the getters, so bound in it.
  const auto color = material.getUniform("u_tint.color");
  const auto strength = material.getUniform("u_tint.strength");
  strength->set(1.0f);
  color->bind(
    [&strength](
      const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&, gl::Uniform& uniform)
    {
      // This changes strength before strength takes its own turn in the same draw.
      uniform.set(glm::vec3{0.5f});
      strength->set(2.0f);
    });

  gltest::GlCallLog calls;
  material.bind(nullptr, mesh);
  // Only one float write appears, with 2.0: the 1.0 set before the draw never reaches the program,
  // and u_value, which is unset, writes nothing.
  EXPECT_EQ(calls.calls("glProgramUniform1f"),
    std::vector<std::string>{call("glProgramUniform1f", program->getHandle().getHandle(),
      *program->findUniform("u_tint.strength")->getLocation(), 2.0f)});
}
} // namespace
