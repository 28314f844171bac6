// Sprite meshes: textured quads in the z = 0 plane of their node, drawn once per node or, with a
// per-instance model matrix, many times in one draw.
#pragma once

#include "mesh.h"
#include "zemgl/gl/vertexbuffer.h"

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <utility>

namespace render::material
{
class Material;
}

namespace render::scene
{
// The vertex of every sprite mesh, exactly as the GPU reads it.
struct SpriteVertex
{
  glm::vec3 position;                 // a_position: (x, y, 0)
  glm::vec3 texCoord;                 // a_texCoord: (u, v, texture index)
  glm::vec4 color{1.0f};              // a_color
  glm::vec3 normal{0.0f, 0.0f, 1.0f}; // a_normal
  glm::vec4 reflective{0.0f};         // a_reflective; not supplied to instanced sprite meshes
};
static_assert(sizeof(SpriteVertex) == 68);
static_assert(offsetof(SpriteVertex, texCoord) == 12 && offsetof(SpriteVertex, color) == 24 &&
              offsetof(SpriteVertex, normal) == 40 && offsetof(SpriteVertex, reflective) == 52);

using SpriteMesh = MeshImpl<uint16_t, SpriteVertex>;
using InstancedSpriteMesh = MeshImpl<uint16_t, SpriteVertex, glm::mat4>;
using SpriteMatricesBuffer = InstanceMatricesBuffer;

// Capacity of an instanced sprite mesh's matrix buffer: one draw places at most this many copies.
inline constexpr std::size_t MaxSpriteInstances = 4096;

// The quad (x0, y0) (x1, y0) (x1, y1) (x0, y1) with texture coordinates t0 at (x0, y0) and t1 at (x1, y1)
// and textureIndex as the third texture coordinate; the corners are used as given.
[[nodiscard]] gsl_lite::not_null<std::shared_ptr<gl::VertexBuffer<SpriteVertex>>> createSpriteVertexBuffer(float x0,
  float y0, float x1, float y1, const glm::vec2& t0, const glm::vec2& t1, int textureIndex, bool instanced,
  const std::string& label);

// A sprite drawn once per node, in render mode FullNonOpaque with translucency NonOpaque only, never
// scissored. material must not be null.
[[nodiscard]] gsl_lite::not_null<std::shared_ptr<Mesh>> createSpriteMesh(float x0, float y0, float x1, float y1,
  const glm::vec2& t0, const glm::vec2& t1, const std::shared_ptr<material::Material>& material, int textureIndex,
  const std::string& label);

// Whether renderable is a sprite mesh of createSpriteMesh: a cut-out whose texels of full and of partial alpha its
// material can draw apart (render::material::SpriteTexels).
[[nodiscard]] bool isSpriteMesh(const Renderable& renderable) noexcept;

// The same sprite with a per-instance model matrix (a_modelMatrix) from the returned buffer of
// MaxSpriteInstances matrices. Draw it with renderInstances, which splits larger counts into several draws.
[[nodiscard]] std::pair<gsl_lite::not_null<std::shared_ptr<SpriteMatricesBuffer>>,
  gsl_lite::not_null<std::shared_ptr<Mesh>>>
createInstancedSpriteMesh(float x0, float y0, float x1, float y1, const glm::vec2& t0, const glm::vec2& t1,
  const std::shared_ptr<material::Material>& material, int textureIndex, const std::string& label);
} // namespace render::scene
