// Level meshes as GPU-ready vertices and 16-bit triangle lists, merged part by part into skinned meshes.
#pragma once

#include "render/texture/atlastile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace loader::file
{
struct Mesh;
struct Palette;
} // namespace loader::file

namespace render::material
{
class Material;
class MaterialManager;
}

namespace render::scene
{
class Mesh;
}

namespace engine::world
{
// One level mesh (or several merged ones) as vertices with one bone index per appended part and two triangle
// lists, opaque and non-opaque faces. Indices are 16 bits wide, so one object holds at most 65,536 vertices.
class RenderMeshData final
{
public:
  // The GPU vertex. Render space is (x, -y, -z) of the level's coordinates.
  struct RenderVertex
  {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec4 color{1.0f};
    // u, v and the texture array layer; the layer is -1 for untextured faces
    glm::vec3 texCoord{0.0f};
    // the part the vertex belongs to; -1 until appended
    int32_t boneIndex = -1;
    // 1 for the corners of a textured quad that is not a rectangle: the shader maps its texture from the four
    // corners below instead of interpolating per triangle
    int32_t isQuad = 0;
    glm::vec3 quadVert1{0.0f};
    glm::vec3 quadVert2{0.0f};
    glm::vec3 quadVert3{0.0f};
    glm::vec3 quadVert4{0.0f};
    // u, v of the tile's corners 0 and 1, then of corners 2 and 3
    glm::vec4 quadUv12{0.0f};
    glm::vec4 quadUv34{0.0f};
    glm::vec4 reflective{0.0f};
  };

  RenderMeshData() = default;
  // Converts the level mesh: one vertex per face corner (textured quads, coloured quads, textured triangles,
  // coloured triangles). A vertex, normal, light or tile index out of range throws std::out_of_range naming the
  // face and the index ("textured triangle 2 uses normal 7 of 7"); more vertices than 16-bit indices reach throw gsl_lite::narrowing_error.
  RenderMeshData(const loader::file::Mesh& mesh, std::span<const AtlasTile> atlasTiles,
    const loader::file::Palette& palette);

  // Makes room for at least these many vertices and indices, so that appending parts up to them copies nothing
  // already appended.
  void reserve(std::size_t vertices, std::size_t opaqueIndices, std::size_t nonOpaqueIndices);
  // Appends the other object's geometry as one more part: its vertices get the current part count as bone
  // index and the reflection colour (each channel / 255). Throws gsl_lite::narrowing_error when an index no
  // longer fits 16 bits; the object is then left unchanged.
  void append(const RenderMeshData& other, const glm::u8vec4& reflective);
  // Counts a part that is not drawn, so that bone indices stay equal to part numbers.
  void skip() noexcept
  {
    ++m_partCount;
  }

  // A drawable mesh: a vertex buffer, both index lists (an empty list still gets its buffer and vertex array),
  // and the geometry materials for the full passes, the depth-only material and, for a shadow caster, the
  // cascaded-shadow depth material. GL objects are labelled label + ":vbo", ":idx", "-opaque:vao" and
  // "-nonopaque:vao". The getters are evaluated whenever the materials are bound. A fullMaterial, when given,
  // draws both full passes instead of the geometry materials; every material's program is wired into both
  // vertex arrays.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> toMesh(
    render::material::MaterialManager& materialManager, bool skeletal, bool shadowCaster,
    const std::function<bool()>& smoothing, const std::function<int32_t()>& lightingMode, const std::string& label,
    const std::shared_ptr<render::material::Material>& fullMaterial = nullptr) const;

  [[nodiscard]] const std::vector<RenderVertex>& getVertices() const noexcept
  {
    return m_vertices;
  }
  [[nodiscard]] const std::vector<uint16_t>& getOpaqueIndices() const noexcept
  {
    return m_opaqueIndices;
  }
  [[nodiscard]] const std::vector<uint16_t>& getNonOpaqueIndices() const noexcept
  {
    return m_nonOpaqueIndices;
  }
  [[nodiscard]] int32_t getPartCount() const noexcept
  {
    return m_partCount;
  }
  // At least one vertex and a triangle in either list.
  [[nodiscard]] bool hasGeometry() const noexcept
  {
    return !m_vertices.empty() && (!m_opaqueIndices.empty() || !m_nonOpaqueIndices.empty());
  }

private:
  std::vector<RenderVertex> m_vertices;
  std::vector<uint16_t> m_opaqueIndices;
  std::vector<uint16_t> m_nonOpaqueIndices;
  int32_t m_partCount = 0;
};

static_assert(sizeof(RenderMeshData::RenderVertex) == 156);
static_assert(offsetof(RenderMeshData::RenderVertex, normal) == 12);
static_assert(offsetof(RenderMeshData::RenderVertex, color) == 24);
static_assert(offsetof(RenderMeshData::RenderVertex, texCoord) == 40);
static_assert(offsetof(RenderMeshData::RenderVertex, boneIndex) == 52);
static_assert(offsetof(RenderMeshData::RenderVertex, isQuad) == 56);
static_assert(offsetof(RenderMeshData::RenderVertex, quadVert1) == 60);
static_assert(offsetof(RenderMeshData::RenderVertex, quadUv12) == 108);
static_assert(offsetof(RenderMeshData::RenderVertex, quadUv34) == 124);
static_assert(offsetof(RenderMeshData::RenderVertex, reflective) == 140);

// Helpers the room mesh shares with the level mesh conversion.

// normalize(cross(c - a, b - a)); (0, 0, 0) for a degenerate triangle, where normalising would give NaN.
[[nodiscard]] glm::vec3 faceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) noexcept;

// Whether a quad's corners, seen in x and y (render space), meet at right angles: every product of
// consecutive edges is at most 1e-14 in size. Other quads are drawn with the general quad mapping.
[[nodiscard]] bool isRectangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3) noexcept;

// The triangle list of a face whose N (3 or 4) corners start at vertex base: base + 0, 1, 2 and, for a quad,
// base + 0, 2, 3. An index beyond 16 bits throws gsl_lite::narrowing_error.
template <std::size_t N> void appendFaceIndices(std::vector<uint16_t>& indices, std::size_t base)
{
  static_assert(N == 3 || N == 4);
  constexpr std::array<std::size_t, 6> Offsets{0, 1, 2, 0, 2, 3};
  for(std::size_t i = 0; i < (N == 4 ? 6 : 3); ++i)
    indices.emplace_back(gsl_lite::narrow<uint16_t>(base + Offsets[i]));
}
} // namespace engine::world
