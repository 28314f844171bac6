/*
 * Builds a portal between two rooms from its level record and, when asked, a drawable quad for it.
 * The constructor resolves the adjoining room, flips the normal's y and z into render space and
 * converts the four corners. buildMesh later uploads a two-triangle quad pushed back along the
 * normal and assigns it to depth-only drawing. The helpers supply the corner conversion, a
 * position-only vertex layout shared by every portal mesh, and a fixed index list.
 */
#include "portal.h"

#include "core/elementat.h"
#include "loader/file/primitives.h"
#include "render/material/material.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "room.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/vertexarray.h"
#include "zemgl/gl/vertexbuffer.h"

#include <glm/geometric.hpp>

namespace engine::world
{
namespace
{
[[nodiscard]] std::array<glm::vec3, 4> toRenderSystem(const loader::file::Portal& record)
{
  std::array<glm::vec3, 4> vertices{};
  for(std::size_t i = 0; i < vertices.size(); ++i)
    vertices[i] = record.vertices[i].toRenderSystem();
  return vertices;
}

struct PortalVertex
{
  glm::vec3 position;
};
// The vertex buffer is packed as three floats per vertex, with no padding between vertices.
static_assert(sizeof(PortalVertex) == 12);

using PortalMesh = render::scene::MeshImpl<uint16_t, PortalVertex>;

const gl::VertexAttributeMapping& portalAttributes()
{
  static const gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{&PortalVertex::position}}};
  return attributes;
}

// Splits corners 0..3 into triangles 0-1-2 and 0-2-3, so the record's corners must run around the
// quad in order.
constexpr std::array<uint16_t, 6> PortalIndices{0, 1, 2, 0, 2, 3};
} // namespace

// Only y and z of the normal are negated, matching the (x, -y, -z) render space: a record normal
// (0, 1, -2) becomes (0, -1, 2), kept unnormalised.
Portal::Portal(const loader::file::Portal& record, const std::vector<Room>& rooms)
    : adjoiningRoom{&core::elementAt(rooms, record.adjoiningRoom)}, normal{static_cast<float>(record.normal.x),
                                                                      -static_cast<float>(record.normal.y),
                                                                      -static_cast<float>(record.normal.z)},
      vertices{toRenderSystem(record)}
{
}

bool Portal::hasZeroNormal(const loader::file::Portal& record) noexcept
{
  return record.normal == glm::ivec3{0};
}

std::array<glm::vec3, 4> Portal::meshVertices() const
{
  gsl_Expects(normal != glm::vec3{0.0f});
  // Normalising first makes the shift exactly 8 units whatever the stored normal's length: a
  // normal (0, 0, 4) gives the offset (0, 0, 8), which is subtracted from every corner.
  const auto offset = 8.0f * glm::normalize(normal);
  std::array<glm::vec3, 4> result{};
  for(std::size_t i = 0; i < result.size(); ++i)
    result[i] = vertices[i] - offset;
  return result;
}

void Portal::buildMesh(const gsl_lite::not_null<std::shared_ptr<render::material::Material>>& material)
{
  const auto corners = meshVertices();
  std::array<PortalVertex, 4> portalVertices{};
  for(std::size_t i = 0; i < corners.size(); ++i)
    portalVertices[i].position = corners[i];

  auto vertexBuffer =
    gsl_lite::make_shared<gl::VertexBuffer<PortalVertex>>(gl::VertexAttributeMapping{portalAttributes()},
      "portal:vbo", gl::api::BufferUsage::StaticDraw, std::span<const PortalVertex>{portalVertices});
  auto indexBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    "portal:idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{PortalIndices});
  auto vertexArray = std::make_shared<PortalMesh::VertexArray>(indexBuffer, vertexBuffer,
    std::vector<const gl::Program*>{&material->getShaderProgram()->getHandle()}, "portal:vao");
  // The opaque vertex array is nullptr, so the portal's single array is the one drawn in the
  // depth-only mode set below.
  auto portalMesh = std::make_shared<PortalMesh>(nullptr, std::move(vertexArray), gl::api::PrimitiveType::Triangles);
  portalMesh->getMaterialGroup().set(render::scene::RenderMode::DepthOnly, material);
  mesh = std::move(portalMesh);
}
} // namespace engine::world
