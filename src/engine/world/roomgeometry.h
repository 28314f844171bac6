// The render geometry of level rooms: the room vertex record, the mesh made from a room's index lists and
// materials, and what a room keeps of its geometry for the whole level run (mesh, texture animator, the texture
// coordinate buffer the animator rewrites, and the dust meshes built so far).
#pragma once

#include "render/texture/textureanimator.h"

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace render::material
{
class Material;
}

namespace render::scene
{
class Mesh;
}

namespace engine::world
{
// The unchanging part of a room vertex; the texture coordinates come from a second stream of render::AnimatedUV.
// Positions are room-local render coordinates (x, -y, -z).
struct RoomRenderVertex
{
  glm::vec3 position{0.0f};
  glm::vec4 color{0.0f};
  glm::vec3 normal{0.0f};
  // 1 for the corners of a quad that is not a rectangle (the shader maps its texture from the four corners)
  int32_t isQuad = 0;
  glm::vec3 quadVert1{0.0f};
  glm::vec3 quadVert2{0.0f};
  glm::vec3 quadVert3{0.0f};
  glm::vec3 quadVert4{0.0f};
  glm::vec4 reflective{0.0f};

  [[nodiscard]] bool operator==(const RoomRenderVertex&) const noexcept = default;
};
static_assert(sizeof(RoomRenderVertex) == 108);
static_assert(offsetof(RoomRenderVertex, color) == 12 && offsetof(RoomRenderVertex, normal) == 28);
static_assert(offsetof(RoomRenderVertex, isQuad) == 40 && offsetof(RoomRenderVertex, quadVert1) == 44);
static_assert(offsetof(RoomRenderVertex, quadVert4) == 80 && offsetof(RoomRenderVertex, reflective) == 92);

using RoomVertexBuffer = gl::VertexBuffer<RoomRenderVertex>;

// What a room's mesh is made of.
struct RoomRenderMesh
{
  std::vector<uint16_t> opaqueIndices;
  std::vector<uint16_t> nonOpaqueIndices;
  // by render mode; Full and FullNonOpaque must be set, a null slot draws nothing in its mode
  std::array<std::shared_ptr<render::material::Material>, 4> materials;

  // The mesh over both vertex streams: index buffers label + ":idx", vertex arrays label + "-opaque:vao" and
  // label + "-nonopaque:vao" (an empty index list still gets both), triangles.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> toMesh(
    const gsl_lite::not_null<std::shared_ptr<RoomVertexBuffer>>& vertexBuffer,
    const gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>>& uvBuffer, const std::string& label) const;
};

// The attribute table of RoomRenderVertex, built once and shared.
[[nodiscard]] const gl::VertexAttributeMapping& getRoomVertexAttributes();

// A room's render geometry, built once per level run and reused by every world built on the same geometry.
class RoomGeometry final
{
public:
  RoomGeometry(std::shared_ptr<render::scene::Mesh> mesh,
    gsl_lite::not_null<std::shared_ptr<render::TextureAnimator>> textureAnimator,
    gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>> uvBuffer);

  [[nodiscard]] const std::shared_ptr<render::scene::Mesh>& getMesh() const noexcept
  {
    return m_mesh;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::TextureAnimator>>& getTextureAnimator() const noexcept
  {
    return m_textureAnimator;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>>& getUvBuffer() const noexcept
  {
    return m_uvBuffer;
  }

  // The dust mesh of that density, or null when none was built yet.
  [[nodiscard]] std::shared_ptr<render::scene::Mesh> getDustMesh(uint8_t density) const;
  // Caches a dust mesh; the density must not be cached yet.
  void setDustMesh(uint8_t density, const gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>& mesh);

private:
  std::shared_ptr<render::scene::Mesh> m_mesh;
  gsl_lite::not_null<std::shared_ptr<render::TextureAnimator>> m_textureAnimator;
  gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>> m_uvBuffer;
  std::map<uint8_t, gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>> m_dustCache;
};
} // namespace engine::world
