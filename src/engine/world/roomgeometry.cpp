/*
 * Builds the GPU-side pieces of room geometry: the shader attribute table of the room vertex, the
 * mesh a RoomRenderMesh turns into, and the per-density dust cache a RoomGeometry keeps. toMesh
 * shares one vertex stream and one texture-coordinate stream between an opaque and a non-opaque
 * index list, each with its own vertex array. It then hands the four materials to the mesh by
 * render mode. The dust cache is filled through setDustMesh and read back through getDustMesh.
 */
#include "roomgeometry.h"

#include "render/material/material.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/vertexarray.h"

namespace engine::world
{
namespace
{
using RoomMesh = render::scene::MeshImpl<uint16_t, RoomRenderVertex, render::AnimatedUV>;
} // namespace

const gl::VertexAttributeMapping& getRoomVertexAttributes()
{
  // A function-local static, so the table is built on the first call and every later call returns
  // the same object; each entry ties a shader input name to the vertex member it reads.
  static const gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{&RoomRenderVertex::position}},
    {"a_color", gl::VertexAttribute{&RoomRenderVertex::color}},
    {"a_normal", gl::VertexAttribute{&RoomRenderVertex::normal}},
    {"a_isQuad", gl::VertexAttribute{&RoomRenderVertex::isQuad}},
    {"a_quadVert1", gl::VertexAttribute{&RoomRenderVertex::quadVert1}},
    {"a_quadVert2", gl::VertexAttribute{&RoomRenderVertex::quadVert2}},
    {"a_quadVert3", gl::VertexAttribute{&RoomRenderVertex::quadVert3}},
    {"a_quadVert4", gl::VertexAttribute{&RoomRenderVertex::quadVert4}},
    {"a_reflective", gl::VertexAttribute{&RoomRenderVertex::reflective}},
  };
  return attributes;
}

gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> RoomRenderMesh::toMesh(
  const gsl_lite::not_null<std::shared_ptr<RoomVertexBuffer>>& vertexBuffer,
  const gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>>& uvBuffer, const std::string& label) const
{
  // Slot 0 gives the first program of the opaque array and slot 1 that of the non-opaque array, so
  // both must be set.
  gsl_Expects(materials[0] != nullptr && materials[1] != nullptr);

  auto opaqueBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{opaqueIndices});
  auto nonOpaqueBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{nonOpaqueIndices});
  const RoomMesh::VertexArray::VertexBufferPtrs buffers{vertexBuffer, uvBuffer};

  // Both arrays read the same two streams. They differ only in their index buffer and their first
  // program (materials[1] here, materials[0] for the opaque array); the programs of slots 3 and 2
  // follow in the same order.
  auto nonOpaqueArray = std::make_shared<RoomMesh::VertexArray>(nonOpaqueBuffer, buffers,
    std::vector{render::material::programOf(materials[1]), render::material::programOf(materials[3]),
      render::material::programOf(materials[2])},
    label + "-nonopaque:vao");
  auto opaqueArray = std::make_shared<RoomMesh::VertexArray>(opaqueBuffer, buffers,
    std::vector{render::material::programOf(materials[0]), render::material::programOf(materials[3]),
      render::material::programOf(materials[2])},
    label + "-opaque:vao");

  auto mesh = gsl_lite::make_shared<RoomMesh>(
    std::move(opaqueArray), std::move(nonOpaqueArray), gl::api::PrimitiveType::Triangles);
  // The slot index is cast straight to render::scene::RenderMode, so the array order must match
  // that enumeration's values.
  for(std::size_t mode = 0; mode < materials.size(); ++mode)
    mesh->getMaterialGroup().set(static_cast<render::scene::RenderMode>(mode), materials[mode]);
  return mesh;
}

RoomGeometry::RoomGeometry(std::shared_ptr<render::scene::Mesh> mesh,
  gsl_lite::not_null<std::shared_ptr<render::TextureAnimator>> textureAnimator,
  gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>> uvBuffer)
    : m_mesh{std::move(mesh)}, m_textureAnimator{std::move(textureAnimator)}, m_uvBuffer{std::move(uvBuffer)}
{
}

std::shared_ptr<render::scene::Mesh> RoomGeometry::getDustMesh(uint8_t density) const
{
  const auto it = m_dustCache.find(density);
  // it->second is a not_null, and get() yields the shared pointer inside it; a miss gives null,
  // leaving the caller to build and cache a mesh.
  return it == m_dustCache.end() ? nullptr : it->second.get();
}

void RoomGeometry::setDustMesh(uint8_t i, const gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>& mesh)
{
  // try_emplace leaves an existing entry untouched and reports false, so caching a density twice
  // fails the assertion instead of replacing the mesh.
  gsl_Assert(m_dustCache.try_emplace(i, mesh).second);
}
} // namespace engine::world
