// Lighting: brightness of shades, the ambient easing and light-buffer choice of update(), the shared empty
// lights buffer and the three binders that bind() installs on a node.
#include "engine/lighting.h"
#include "engine/world/room.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "zemgl/gl/glfixture.h"
#include "zemgl/gl/rendersupport.h"

#include <algorithm>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using engine::Lighting;
using engine::LightsBuffer;
using engine::ShaderLight;

// Shade 0 gives 2.0 and 4096 gives 1.0, falling linearly as 2 - shade / 4096: 2048 gives 1.5, 8191
// gives 1/4096 and -4096 gives 3.0.
TEST(Lighting, ShadesBecomeBrightness)
{
  for(const auto& [shade, brightness] : std::vector<std::pair<int16_t, float>>{
        {0, 2.0f}, {4096, 1.0f}, {8191, 1.0f / 4096.0f}, {2048, 1.5f}, {-4096, 3.0f}})
    EXPECT_FLOAT_EQ(engine::toBrightness(shade).get(), brightness) << shade;
}

// A light buffer of n lights, each at (i, 0, 0).
std::shared_ptr<LightsBuffer> makeLights(std::size_t n, const std::string& label = "lights-buffer")
{
  std::vector<ShaderLight> lights(n);
  for(std::size_t i = 0; i < n; ++i)
    lights[i].position = glm::vec4{static_cast<float>(i), 0, 0, 0};
  return std::make_shared<LightsBuffer>(label, gl::api::BufferUsage::StaticDraw, std::span{std::as_const(lights)});
}

using LightingGl = gltest::GlTest;

// A new Lighting starts at ambient -1 with the shared empty buffer. The first update jumps to its
// target, and later ones move a fiftieth of the remaining gap: from 1.0 toward 2.0 this gives
// 1.02, then 1.0396. Shade -1 takes the room's shade and lights buffer, and any other shade is its
// own target and binds the empty buffer.
TEST_F(LightingGl, UpdateEasesTheAmbientAndPicksTheLightBuffer)
{
  engine::world::Room room;
  room.lightsBuffer = makeLights(2);
  const auto empty = engine::getEmptyLightsBuffer();

  Lighting lighting;
  EXPECT_EQ(lighting.ambient.get(), -1.0f);
  EXPECT_EQ(lighting.buffer, empty);

  struct Step
  {
    int16_t shade;
    int16_t roomShade;
    float ambient;
    bool roomLights;
  };
  const std::vector<Step> steps{
    {-1, 4096, 1.0f, true},                                // the first update takes the room's target at once
    {-1, 0, 1.0f + 1.0f / 50, true},                       // then a fiftieth of the way to 2.0
    {-1, 0, 1.02f + 0.98f / 50, true},                     // and again of what is left
    {0, 4096, 1.0396f + (2.0f - 1.0396f) / 50, false},     // an own shade: its target, and no lights
    {4096, 0, 1.058808f + (1.0f - 1.058808f) / 50, false}, // the room's shade plays no part
  };
  for(std::size_t i = 0; i < steps.size(); ++i)
  {
    room.ambientShade = steps[i].roomShade;
    lighting.update(steps[i].shade, room);
    EXPECT_NEAR(lighting.ambient.get(), steps[i].ambient, 1e-5f) << "step " << i;
    EXPECT_EQ(lighting.buffer.get(), steps[i].roomLights ? room.lightsBuffer : empty.get()) << "step " << i;
  }

  // An own shade lights a fresh lighting at once too.
  Lighting own;
  own.update(0, room);
  EXPECT_EQ(own.ambient.get(), 2.0f);
}

// With its own shade, update does not touch the room's buffer. Asking for the room's shade when
// the room has no lights buffer fails a gsl_lite check.
TEST_F(LightingGl, RoomLightsAreRequiredOnlyForTheRoomsShade)
{
  const engine::world::Room room; // no lights buffer yet
  Lighting lighting;
  lighting.update(100, room);
  EXPECT_THROW(lighting.update(-1, room), gsl_lite::fail_fast);
}

// Every Lighting built while the empty buffer is held gets that same buffer. Once nothing holds
// it, it is released, and the next getEmptyLightsBuffer makes a new empty one that later calls
// share.
TEST_F(LightingGl, EmptyLightsBufferIsSharedWhileHeld)
{
  std::weak_ptr<LightsBuffer> first;
  {
    const Lighting a;
    const Lighting b;
    EXPECT_EQ(a.buffer, b.buffer);
    EXPECT_TRUE(a.buffer->empty());
    first = a.buffer.get();
  }
  EXPECT_TRUE(first.expired());
  const auto fresh = engine::getEmptyLightsBuffer();
  EXPECT_EQ(fresh, engine::getEmptyLightsBuffer());
  EXPECT_TRUE(fresh->empty());
}

// The world as the dynamic-lights binder sees it.
struct StubWorld final : engine::DynamicLightsSource
{
  Lights lights;
  [[nodiscard]] Lights getPlayerDynamicLights() const override
  {
    return lights;
  }
};

// A mesh that is never drawn, for calling the binders.
struct StubMesh final : render::scene::Mesh
{
  StubMesh() : Mesh{gl::api::PrimitiveType::Triangles}
  {
  }
  void drawElementsInstanced(render::scene::Translucency, int32_t) override
  {
  }
  void drawElements(render::scene::Translucency) override
  {
  }
  [[nodiscard]] bool empty(render::scene::Translucency) const override
  {
    return true;
  }
};

// Uses each input in its output, so the uniform and both storage blocks stay active and can be
// found in the linked program; bindings 1 and 2 are the indices storageBinding reads.
constexpr const char* LitFragment = R"(
uniform float u_lightAmbient;
layout(std430, binding = 1) readonly buffer b_lights { vec4 lights[]; };
layout(std430, binding = 2) readonly buffer b_dynLights { vec4 dynLights[]; };
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(u_lightAmbient) + lights[0] + dynLights[0]; }
)";

// The buffer name, offset and size at one indexed shader storage binding point, compared as a
// whole with the defaulted ==.
struct Binding
{
  int32_t buffer = 0;
  int64_t start = 0;
  int64_t size = 0;
  bool operator==(const Binding&) const = default;
};

// Reads the current GL state at one index; called right after a binder runs to see what it bound.
Binding storageBinding(uint32_t index)
{
  Binding b;
  glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, index, &b.buffer);
  glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_START, index, &b.start);
  glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_SIZE, index, &b.size);
  return b;
}

// bind installs a setter for u_lightAmbient and binders for b_lights and b_dynLights. The setter
// reads the ambient when it runs, so the 0.75 set after bind is what reaches the program. The
// dynamic binder binds the player's buffer with a range of 48 bytes per light here, 48 for one and
// 96 for two. It falls back to the empty buffer when there is no buffer or the count is 0.
TEST_F(LightingGl, BindInstallsAmbientRoomLightsAndPlayerLights)
{
  const auto program = gltest::makeProgram("void main() { gl_Position = vec4(0.0); }\n", LitFragment);
  auto uniforms = program->getUniforms();
  const auto ambientUniform = std::find_if(
    uniforms.begin(), uniforms.end(), [](const gl::Uniform& u) { return u.getName() == "u_lightAmbient"; });
  ASSERT_NE(ambientUniform, uniforms.end());
  const auto blocks = program->getShaderStorageBlocks();
  // The name must be one of the program's storage blocks, since the result of the search is
  // dereferenced.
  const auto block = [&blocks](const std::string& name)
  {
    return *std::find_if(
      blocks.begin(), blocks.end(), [&name](const gl::ShaderStorageBlock& b) { return b.getName() == name; });
  };

  engine::world::Room room;
  room.lightsBuffer = makeLights(3);
  const auto playerLights = makeLights(2, "dynamic-lights");
  StubWorld world;
  render::scene::Node node{"lit"};
  const StubMesh mesh;
  Lighting lighting;
  lighting.bind(node, world);
  lighting.update(-1, room);
  lighting.ambient = core::Brightness{0.75f}; // read when the material binds, not when bind() ran

  const auto* setAmbient = node.findUniformSetter("u_lightAmbient");
  const auto* bindLights = node.findBufferBinder("b_lights");
  const auto* bindDynLights = node.findBufferBinder("b_dynLights");
  ASSERT_NE(setAmbient, nullptr);
  ASSERT_NE(bindLights, nullptr);
  ASSERT_NE(bindDynLights, nullptr);

  (*setAmbient)(&node, mesh, *ambientUniform);
  float ambient = 0;
  glGetUniformfv(program->getHandle(), *ambientUniform->getLocation(), &ambient);
  EXPECT_EQ(ambient, 0.75f);

  (*bindLights)(&node, mesh, block("b_lights"));
  // After update(-1, room) the room binder binds the room's own lights buffer at index 1.
  EXPECT_EQ(storageBinding(1).buffer, static_cast<int32_t>(room.lightsBuffer->getHandle()));

  const auto emptyHandle = static_cast<int32_t>(engine::getEmptyLightsBuffer()->getHandle());
  const auto playerHandle = static_cast<int32_t>(playerLights->getHandle());
  struct Case
  {
    std::string name;
    engine::DynamicLightsSource::Lights lights;
    Binding expected;
  };
  const std::vector<Case> cases{
    {"no player object", {nullptr, 0}, {emptyHandle, 0, 0}},
    {"no muzzle flash", {playerLights.get(), 0}, {emptyHandle, 0, 0}},
    {"one flash", {playerLights.get(), 1}, {playerHandle, 0, 48}},
    {"two flashes", {playerLights.get(), 2}, {playerHandle, 0, 96}},
  };
  for(const auto& c : cases)
  {
    world.lights = c.lights;
    (*bindDynLights)(&node, mesh, block("b_dynLights"));
    EXPECT_EQ(storageBinding(2).buffer, c.expected.buffer) << c.name;
    // Offset and size are checked only when the player's buffer is bound; the empty buffer is
    // checked by its handle alone.
    if(c.expected.buffer == playerHandle)
    {
      EXPECT_EQ(storageBinding(2).start, c.expected.start) << c.name;
      EXPECT_EQ(storageBinding(2).size, c.expected.size) << c.name;
    }
  }

  // A later bind replaces the binders: the lights follow the new lighting.
  Lighting other;
  other.bind(node, world);
  (*node.findBufferBinder("b_lights"))(&node, mesh, block("b_lights"));
  // The new lighting has had no update, so it still holds the empty buffer.
  EXPECT_EQ(storageBinding(1).buffer, emptyHandle);
}
} // namespace
