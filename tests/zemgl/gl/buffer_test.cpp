// Typed buffers: store sizes, partial writes, mappings with explicit flushing, element-buffer draws, and the
// indexed binds that skip what a binding point already holds.
#include "glcalls.h"
#include "glfixture.h"
#include "zemgl/gl/api.h"
#include "zemgl/gl/buffer.h"

#include <array>
#include <functional>
#include <glm/vec4.hpp>
#include <memory>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using gl::api::BufferTarget;
using gl::api::BufferUsage;
using gl::api::PrimitiveType;
using gltest::call;
using gltest::GlCallLog;
using BufferTest = gltest::GlTest;
using Vec3Buffer = gl::Buffer<glm::vec3, BufferTarget::ArrayBuffer>;

// Asks GL itself for the store size, so the check does not go through the wrapper's size(); -1 is
// returned if the query writes nothing.
GLint64 storeBytes(const gl::Resource<gl::api::ObjectIdentifier::Buffer>& buffer)
{
  GLint64 bytes = -1;
  glGetNamedBufferParameteri64v(buffer.getHandle(), GL_BUFFER_SIZE, &bytes);
  return bytes;
}

// Reads back size() elements from the start of the store.
template <typename T, BufferTarget Target> std::vector<T> contents(const gl::Buffer<T, Target>& buffer)
{
  std::vector<T> data(buffer.size());
  glGetNamedBufferSubData(buffer.getHandle(), 0, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data());
  return data;
}

TEST_F(BufferTest, StoreSizeFollowsTheConstructor)
{
  const std::vector<glm::vec3> three{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  struct Case
  {
    const char* name;
    std::unique_ptr<Vec3Buffer> buffer;
    std::size_t size;
  };
  Case cases[] = {
    {"from an empty span", std::make_unique<Vec3Buffer>("empty", BufferUsage::StaticDraw, std::span<const glm::vec3>{}),
      0},
    {"from one value", std::make_unique<Vec3Buffer>("one", BufferUsage::StaticDraw, glm::vec3{1, 2, 3}), 1},
    {"by size", std::make_unique<Vec3Buffer>("sized", BufferUsage::DynamicDraw, std::size_t{5}), 5},
    {"from data", std::make_unique<Vec3Buffer>("data", BufferUsage::StaticDraw, std::span{three}), 3},
  };
  for(const auto& c : cases)
  {
    EXPECT_EQ(c.buffer->size(), c.size) << c.name;
    EXPECT_EQ(c.buffer->empty(), c.size == 0) << c.name;
    // A glm::vec3 holds three floats, 12 bytes, so for example 5 elements need a 60-byte store.
    EXPECT_EQ(storeBytes(*c.buffer), static_cast<GLint64>(c.size * sizeof(glm::vec3))) << c.name;
  }
  // The data and single-value cases are the ones whose contents are known and can be compared.
  EXPECT_EQ(contents(*cases[3].buffer), three);
  EXPECT_EQ(contents(*cases[1].buffer), std::vector<glm::vec3>{glm::vec3(1, 2, 3)});
}

TEST_F(BufferTest, SubDataNeverGrowsTheStore)
{
  const std::vector<uint32_t> initial{1, 2, 3, 4};
  gl::Buffer<uint32_t, BufferTarget::ShaderStorageBuffer> buffer{"ssb", BufferUsage::DynamicDraw, std::span{initial}};

  const std::vector<uint32_t> two{10, 20};
  // Writing two elements at offset 0 replaces the first two and keeps 3 and 4.
  buffer.setSubData(std::span{two}, 0);
  EXPECT_EQ(contents(buffer), (std::vector<uint32_t>{10, 20, 3, 4}));

  const std::vector<uint32_t> tooMany{7, 7, 7, 7, 7};
  // Too many elements, and two elements written from offset 3, both fail the size check.
  EXPECT_THROW(buffer.setSubData(std::span{tooMany}, 0), gsl_lite::fail_fast);
  EXPECT_THROW(buffer.setSubData(std::span{two}, 3), gsl_lite::fail_fast);
  EXPECT_EQ(buffer.size(), 4u);
  EXPECT_EQ(contents(buffer), (std::vector<uint32_t>{10, 20, 3, 4})) << "a write past the end changes nothing";

  // With no offset given, a single value is written to the front.
  buffer.setSubData(uint32_t{99});
  EXPECT_EQ(contents(buffer).front(), 99u);
}

TEST_F(BufferTest, NullDataWithCountFailsBeforeCreatingAnything)
{
  // The log starts before construction, so a glCreateBuffers call would be seen.
  GlCallLog log;
  const glm::vec3* null = nullptr;
  // A span of three elements at a null address, as a broken caller could form it.
  const std::span<const glm::vec3> broken{null, std::size_t{3}};
  EXPECT_THROW((Vec3Buffer{"broken", BufferUsage::StaticDraw, broken}), gsl_lite::fail_fast);
  EXPECT_TRUE(log.calls("glCreateBuffers").empty());
}

TEST_F(BufferTest, MappingFlushesTheWholeStoreThenUnmaps)
{
  // 257 elements of 12 bytes are the 3084 bytes that the map and flush calls below carry.
  Vec3Buffer buffer{"points", BufferUsage::StreamDraw, std::size_t{257}};
  GlCallLog log;
  {
    auto mapping =
      buffer.map(gl::api::MapBufferAccessMask::MapWriteBit | gl::api::MapBufferAccessMask::MapFlushExplicitBit);
    ASSERT_EQ(mapping.size(), 257u);
    for(std::size_t i = 0; i < mapping.size(); ++i)
      mapping[i] = glm::vec3{static_cast<float>(i), 0, 0};
    // Index 257 is one past the end and fails its check.
    EXPECT_THROW(static_cast<void>(mapping[257]), gsl_lite::fail_fast);
  }
  // 18 is the write and explicit-flush bits together; the flush of the whole range and then the
  // unmap follow when the mapping leaves its scope.
  EXPECT_EQ(log.calls(), (std::vector<std::string>{call("glMapNamedBufferRange", buffer.getHandle(), 0, 3084, 18),
                           call("glFlushMappedNamedBufferRange", buffer.getHandle(), 0, 3084),
                           call("glUnmapNamedBuffer", buffer.getHandle())}));
  EXPECT_EQ(contents(buffer)[256], glm::vec3(256, 0, 0));

  Vec3Buffer empty{"empty", BufferUsage::StreamDraw, std::span<const glm::vec3>{}};
  log.clear();
  {
    const auto mapping = empty.map(gl::api::MapBufferAccessMask::MapWriteBit);
    EXPECT_EQ(mapping.size(), 0u);
  }
  // An empty store is not mapped: no map, flush or unmap calls are sent.
  EXPECT_TRUE(log.calls().empty()) << testing::PrintToString(log.calls());
}

TEST_F(BufferTest, ElementBuffersDrawTheirIndexType)
{
  const std::array<uint16_t, 6> shortIndices{0, 1, 2, 2, 1, 3};
  const std::array<uint32_t, 3> intIndices{0, 1, 2};
  const gl::ElementArrayBuffer<uint16_t> shorts{"short:idx", BufferUsage::StaticDraw, std::span{shortIndices}};
  const gl::ElementArrayBuffer<uint32_t> ints{"int:idx", BufferUsage::StaticDraw, std::span{intIndices}};
  const gl::ElementArrayBuffer<uint16_t> none{"none:idx", BufferUsage::StaticDraw, std::span<const uint16_t>{}};

  // Element buffers draw through the vertex array they are attached to.
  GLuint vertexArray = 0;
  glCreateVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  // An element draw reads its indices from the element buffer of the bound vertex array, so each
  // buffer is attached before it draws.
  const auto attach = [vertexArray](const auto& buffer)
  {
    glVertexArrayElementBuffer(vertexArray, buffer.getHandle());
  };

  GlCallLog log;
  attach(shorts);
  shorts.draw(PrimitiveType::Triangles);
  attach(ints);
  ints.draw(PrimitiveType::Points);
  attach(shorts);
  shorts.drawInstanced(PrimitiveType::Triangles, 5);
  attach(none);
  none.draw(PrimitiveType::Triangles);
  none.drawInstanced(PrimitiveType::Triangles, 2);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertexArray);
  // A null offset means the indices start at the beginning of the attached buffer.
  const void* null = nullptr;
  // The empty buffer's two draws send nothing, while the others send 6 indices as
  // GL_UNSIGNED_SHORT and 3 as GL_UNSIGNED_INT.
  EXPECT_EQ(log.calls("glDrawElements"),
    (std::vector<std::string>{call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, null),
      call("glDrawElements", GL_POINTS, 3, GL_UNSIGNED_INT, null)}));
  EXPECT_EQ(log.calls("glDrawElementsInstanced"),
    std::vector<std::string>{call("glDrawElementsInstanced", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, null, 5)});
}

TEST_F(BufferTest, IndexedBindsSendOnlyWhatThePointDoesNotHoldYet)
{
  using UniformBuffer = gl::Buffer<glm::vec4, BufferTarget::UniformBuffer>;
  const UniformBuffer a{"a", BufferUsage::StaticDraw, std::size_t{4}};
  const UniformBuffer b{"b", BufferUsage::StaticDraw, std::size_t{4}};
  // Asks GL which buffer name the indexed binding point holds.
  const auto boundAt = [](GLenum binding, GLuint index)
  {
    GLint name = -1;
    glGetIntegeri_v(binding, index, &name);
    return static_cast<GLuint>(name);
  };
  // Returns the bind without running it, so that sent can log the calls of each step on its own.
  const auto whole = [](BufferTarget target, uint32_t index, const UniformBuffer& buffer)
  {
    return [=, &buffer]() { gl::api::bindBufferBase(target, index, buffer.getHandle()); };
  };
  const auto range = [](uint32_t index, const UniformBuffer& buffer, std::ptrdiff_t bytes)
  {
    return [=, &buffer]() { gl::api::bindBufferRange(BufferTarget::UniformBuffer, index, buffer.getHandle(), 0, bytes); };
  };
  // Counts base and range binds together; a bind skipped because the point already holds it counts
  // 0.
  const auto sent = [](const std::function<void()>& bind)
  {
    GlCallLog log;
    bind();
    return log.calls("glBindBufferBase").size() + log.calls("glBindBufferRange").size();
  };

  struct Step
  {
    const char* name;
    std::function<void()> bind;
    std::size_t calls;
  };
  // Binds are told apart by target, index, buffer and range: another range of the same buffer, or
  // the whole buffer after a range, is sent again, while binds at another target or index leave
  // uniform point 3 as it was.
  const Step steps[] = {
    {"a at 3", whole(BufferTarget::UniformBuffer, 3, a), 1},
    {"a at 3 again", whole(BufferTarget::UniformBuffer, 3, a), 0},
    {"b at 3", whole(BufferTarget::UniformBuffer, 3, b), 1},
    {"a at 3 once more", whole(BufferTarget::UniformBuffer, 3, a), 1},
    {"a's first element at 3", range(3, a, 16), 1},
    {"the same range again", range(3, a, 16), 0},
    {"a's first two elements", range(3, a, 32), 1},
    {"the whole of a", whole(BufferTarget::UniformBuffer, 3, a), 1},
    {"a at storage point 3", whole(BufferTarget::ShaderStorageBuffer, 3, a), 1},
    {"a at uniform point 4", whole(BufferTarget::UniformBuffer, 4, a), 1},
    {"a at uniform point 3, unchanged by the others", whole(BufferTarget::UniformBuffer, 3, a), 0},
  };
  for(const auto& step : steps)
    EXPECT_EQ(sent(step.bind), step.calls) << step.name;
  EXPECT_EQ(boundAt(GL_UNIFORM_BUFFER_BINDING, 3), a.getHandle());
  EXPECT_EQ(boundAt(GL_SHADER_STORAGE_BUFFER_BINDING, 3), a.getHandle());

  // A deleted buffer leaves its points; a new buffer there (which may get the same name) is sent.
  auto doomed = std::make_unique<UniformBuffer>("doomed", BufferUsage::StaticDraw, std::size_t{4});
  // Point 5 still holds doomed when it is destroyed; the bind of reborn must be sent even if GL
  // gives it the same name.
  whole(BufferTarget::UniformBuffer, 5, *doomed)();
  doomed.reset();
  const UniformBuffer reborn{"reborn", BufferUsage::StaticDraw, std::size_t{4}};
  EXPECT_EQ(sent(whole(BufferTarget::UniformBuffer, 5, reborn)), 1u);
  EXPECT_EQ(boundAt(GL_UNIFORM_BUFFER_BINDING, 5), reborn.getHandle());

  // A reset of the render state (as for a new context) forgets every point.
  gl::RenderState::resetWantedState();
  // After the reset, a bind that matched the tracked state before is sent again.
  EXPECT_EQ(sent(whole(BufferTarget::UniformBuffer, 3, a)), 1u);
}
} // namespace
