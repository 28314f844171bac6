/*
 * Builds sprite quads on the GPU: four corners in a vertex buffer and two triangles in an index
 * buffer, plus a buffer of per-instance model matrices for the instanced form. Both builders share
 * the vertex and index construction and end in finishMesh, which attaches the material under
 * FullNonOpaque and turns scissoring off. The plain form also feeds a_reflective; the instanced
 * form leaves it out and adds a_modelMatrix as a second vertex stream.
 */
#include "sprite.h"

#include "render/material/material.h"

#include <array>
#include <vector>

namespace render::scene
{
namespace
{
// the quad wound clockwise, the front face: from (x0, y0) up to (x0, y1) first
constexpr std::array<uint16_t, 6> SpriteIndices{0, 2, 1, 0, 3, 2};

// Binds attribute names to SpriteVertex members. a_reflective is added only on request, so that
// member stays stored in every vertex but unread in the instanced layout.
gl::VertexAttributeMapping spriteAttributes(bool withReflective)
{
  gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{&SpriteVertex::position}},
    {"a_texCoord", gl::VertexAttribute{&SpriteVertex::texCoord}},
    {"a_color", gl::VertexAttribute{&SpriteVertex::color}},
    {"a_normal", gl::VertexAttribute{&SpriteVertex::normal}},
  };
  if(withReflective)
    attributes.emplace("a_reflective", gl::VertexAttribute{&SpriteVertex::reflective});
  return attributes;
}

const gl::VertexAttributeMapping& instanceAttributes()
{
  // Built once and copied into each instanced mesh: a single attribute of 16 non-normalised floats
  // at offset 0.
  static const gl::VertexAttributeMapping attributes{
    {"a_modelMatrix", gl::VertexAttribute{gl::api::VertexAttribType::Float, 0, 16, false}}};
  return attributes;
}

auto createIndexBuffer(const std::string& label)
{
  // Each mesh gets its own buffer of the same six indices, labelled after the mesh.
  return gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{SpriteIndices});
}

template <typename MeshT>
gsl_lite::not_null<std::shared_ptr<Mesh>> finishMesh(
  std::shared_ptr<typename MeshT::VertexArray> vertexArray, const std::shared_ptr<material::Material>& material)
{
  auto mesh = gsl_lite::make_shared<MeshT>(nullptr, std::move(vertexArray), gl::api::PrimitiveType::Triangles);
  mesh->getMaterialGroup().set(RenderMode::FullNonOpaque, material);
  mesh->getRenderState().setScissorTest(false);
  return mesh;
}
} // namespace

gsl_lite::not_null<std::shared_ptr<gl::VertexBuffer<SpriteVertex>>> createSpriteVertexBuffer(float x0, float y0,
  float x1, float y1, const glm::vec2& t0, const glm::vec2& t1, int textureIndex, bool instanced,
  const std::string& label)
{
  // The texture index becomes the float third coordinate of every corner: index 3 gives (u, v,
  // 3.0).
  const auto k = static_cast<float>(textureIndex);
  // Corners go (x0, y0), (x1, y0), (x1, y1), (x0, y1). For example, x0 = -8, y0 = -16, x1 = 8, y1
  // = 0 gives (-8, -16), (8, -16), (8, 0), (-8, 0). The indices 0 2 1 and 0 3 2 split the quad
  // along the diagonal from corner 0 to corner 2.
  const std::array<SpriteVertex, 4> vertices{{
    {{x0, y0, 0.0f}, {t0.x, t0.y, k}},
    {{x1, y0, 0.0f}, {t1.x, t0.y, k}},
    {{x1, y1, 0.0f}, {t1.x, t1.y, k}},
    {{x0, y1, 0.0f}, {t0.x, t1.y, k}},
  }};
  return gsl_lite::make_shared<gl::VertexBuffer<SpriteVertex>>(spriteAttributes(!instanced), label + ":vbo",
    gl::api::BufferUsage::StaticDraw, std::span<const SpriteVertex>{vertices});
}

gsl_lite::not_null<std::shared_ptr<Mesh>> createSpriteMesh(float x0, float y0, float x1, float y1, const glm::vec2& t0,
  const glm::vec2& t1, const std::shared_ptr<material::Material>& material, int textureIndex, const std::string& label)
{
  gsl_Expects(material != nullptr);
  auto vertexBuffer = createSpriteVertexBuffer(x0, y0, x1, y1, t0, t1, textureIndex, false, label);
  auto indexBuffer = createIndexBuffer(label);
  auto vertexArray = std::make_shared<SpriteMesh::VertexArray>(
    indexBuffer, vertexBuffer, std::vector{material::programOf(material)}, label + ":vao");
  return finishMesh<SpriteMesh>(std::move(vertexArray), material);
}

bool isSpriteMesh(const Renderable& renderable) noexcept
{
  // True for SpriteMesh and for types derived from it, and false for every other renderable.
  return dynamic_cast<const SpriteMesh*>(&renderable) != nullptr;
}

std::pair<gsl_lite::not_null<std::shared_ptr<SpriteMatricesBuffer>>, gsl_lite::not_null<std::shared_ptr<Mesh>>>
createInstancedSpriteMesh(float x0, float y0, float x1, float y1, const glm::vec2& t0, const glm::vec2& t1,
  const std::shared_ptr<material::Material>& material, int textureIndex, const std::string& label)
{
  gsl_Expects(material != nullptr);
  auto vertexBuffer = createSpriteVertexBuffer(x0, y0, x1, y1, t0, t1, textureIndex, true, label);
  // Zero-filled so the buffer has its full size of 4096 matrices × 64 bytes, that is 262144 bytes,
  // before any instance is written.
  const std::vector<glm::mat4> zeroMatrices(MaxSpriteInstances, glm::mat4{0.0f});
  auto matrices = gsl_lite::make_shared<SpriteMatricesBuffer>(gl::VertexAttributeMapping{instanceAttributes()},
    label + "-matrices:vbo", gl::api::BufferUsage::StreamDraw, std::span<const glm::mat4>{zeroMatrices}, 1);
  auto indexBuffer = createIndexBuffer(label);
  auto vertexArray = std::make_shared<InstancedSpriteMesh::VertexArray>(indexBuffer,
    InstancedSpriteMesh::VertexArray::VertexBufferPtrs{vertexBuffer, matrices},
    std::vector{material::programOf(material)}, label + ":vao");
  // The caller keeps the matrix buffer and writes instance matrices into it; the mesh reads them
  // as its second vertex stream.
  return {matrices, finishMesh<InstancedSpriteMesh>(std::move(vertexArray), material)};
}
} // namespace render::scene
