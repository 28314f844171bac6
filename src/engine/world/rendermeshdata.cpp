/*
 * Turns a level mesh into RenderMeshData. MeshConverter walks each face list, emits one
 * RenderVertex per corner with its position, normal, baked shade or palette colour and texture
 * coordinates, and appends the face's triangles to the opaque or non-opaque index list. append
 * merges converted meshes part by part: it rebases their indices and stamps each part's vertices
 * with its bone index and reflection colour. toMesh uploads the result into one vertex buffer
 * shared by two vertex arrays and attaches a material for each render mode. reserveMore and
 * reserve keep repeated appends from recopying everything appended so far.
 */
#include "rendermeshdata.h"

#include "core/elementat.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "shaderlight.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/vertexarray.h"
#include "zemgl/gl/vertexbuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <string>

namespace engine::world
{
namespace
{
using RenderVertex = RenderMeshData::RenderVertex;
using RenderMesh = render::scene::MeshImpl<uint16_t, RenderVertex>;

// Static, so one mapping serves every render mesh; each entry ties a RenderVertex field to the
// attribute name it feeds.
const gl::VertexAttributeMapping& renderVertexAttributes()
{
  static const gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{&RenderVertex::position}},
    {"a_normal", gl::VertexAttribute{&RenderVertex::normal}},
    {"a_color", gl::VertexAttribute{&RenderVertex::color}},
    {"a_texCoord", gl::VertexAttribute{&RenderVertex::texCoord}},
    {"a_boneIndex", gl::VertexAttribute{&RenderVertex::boneIndex}},
    {"a_isQuad", gl::VertexAttribute{&RenderVertex::isQuad}},
    {"a_quadVert1", gl::VertexAttribute{&RenderVertex::quadVert1}},
    {"a_quadVert2", gl::VertexAttribute{&RenderVertex::quadVert2}},
    {"a_quadVert3", gl::VertexAttribute{&RenderVertex::quadVert3}},
    {"a_quadVert4", gl::VertexAttribute{&RenderVertex::quadVert4}},
    {"a_quadUv12", gl::VertexAttribute{&RenderVertex::quadUv12}},
    {"a_quadUv34", gl::VertexAttribute{&RenderVertex::quadUv34}},
    {"a_reflective", gl::VertexAttribute{&RenderVertex::reflective}},
  };
  return attributes;
}

// A face named in failures: its kind ("textured rectangle" ...) and its place in its list.
struct FaceName
{
  const char* kind;
  std::size_t index;

  // With kind "textured triangle", index 2 and what "normal" this gives "textured triangle 2 uses
  // normal"; it is built only inside the lambdas passed to elementAt, so only when a lookup fails.
  [[nodiscard]] std::string uses(const char* what) const
  {
    return std::string{kind} + " " + std::to_string(index) + " uses " + what;
  }
};

// Converts one mesh; the faces of one kind go through addFace in stored order.
class MeshConverter
{
public:
  // Holds references to the output vectors of the RenderMeshData under construction and appends to
  // them in place, so it must not outlive them.
  MeshConverter(const loader::file::Mesh& mesh, std::span<const AtlasTile> tiles,
    const loader::file::Palette& palette, std::vector<RenderVertex>& vertices, std::vector<uint16_t>& opaque,
    std::vector<uint16_t>& nonOpaque)
      : m_mesh{mesh}, m_tiles{tiles}, m_palette{palette}, m_vertices{vertices}, m_opaque{opaque},
        m_nonOpaque{nonOpaque}
  {
  }

  template <std::size_t N>
  void addTextured(const std::array<uint32_t, N>& corners, uint16_t textureIndex, const FaceName& face)
  {
    // The tile and the corner positions are resolved before any vertex is appended, so a bad
    // texture or vertex index throws before this face adds anything.
    const auto& tile = core::elementAt(m_tiles, textureIndex, [&] { return face.uses("texture"); });
    const auto positions = cornerPositions(corners, face);
    // 3 % N keeps positions[3] in range when N is 3, where the && already skips the call. A quad
    // whose x-y corners are (0,0), (2,0), (2,1), (0,1) is a rectangle and keeps per-triangle UVs;
    // a trapezium gets the general quad mapping.
    const bool generalQuad = N == 4 && !isRectangle(positions[0], positions[1], positions[2], positions[3 % N]);
    const auto base = m_vertices.size();
    for(std::size_t i = 0; i < N; ++i)
    {
      RenderVertex vertex;
      vertex.position = positions[i];
      // Meshes with stored normals keep the default white colour; only meshes without normals bake
      // the per-vertex light into the colour as grey.
      if(!hasNormals())
      {
        const auto s = shade(corners[i], face);
        vertex.color = glm::vec4{s, s, s, 1.0f};
      }
      vertex.texCoord = glm::vec3{tile.uv[i], static_cast<float>(tile.textureKey.getPage())};
      vertex.normal = normalOf(corners, positions, i, face);
      if(generalQuad)
      {
        vertex.isQuad = 1;
        vertex.quadVert1 = positions[0];
        vertex.quadVert2 = positions[1];
        vertex.quadVert3 = positions[2];
        vertex.quadVert4 = positions[3 % N];
        vertex.quadUv12 = glm::vec4{tile.uv[0], tile.uv[1]};
        vertex.quadUv34 = glm::vec4{tile.uv[2], tile.uv[3]};
      }
      m_vertices.emplace_back(vertex);
    }
    // Blending mode 0 marks an opaque tile; any other mode sends the face to the non-opaque list.
    appendFaceIndices<N>(tile.textureKey.blendingMode == 0 ? m_opaque : m_nonOpaque, base);
  }

  template <std::size_t N>
  void addColored(const std::array<uint32_t, N>& corners, uint16_t textureIndex, const FaceName& face)
  {
    // Only the low byte of the texture index selects the palette entry; the high byte is ignored.
    const auto& paletteColor = m_palette.colors[textureIndex & 0xffu];
    // Channels scale from 0..255 to 0..1: alpha 255 gives 1.0, and the face counts as opaque
    // below.
    const glm::vec4 color = glm::vec4{paletteColor.r, paletteColor.g, paletteColor.b, paletteColor.a} / 255.0f;
    const auto positions = cornerPositions(corners, face);
    const auto base = m_vertices.size();
    for(std::size_t i = 0; i < N; ++i)
    {
      RenderVertex vertex;
      vertex.position = positions[i];
      vertex.color = color;
      if(!hasNormals())
      {
        // quads darken their alpha with the shade, triangles keep it
        const auto s = shade(corners[i], face);
        vertex.color = N == 4 ? color * s : glm::vec4{glm::vec3{color} * s, color.a};
      }
      vertex.texCoord = glm::vec3{0.0f, 0.0f, -1.0f};
      vertex.normal = normalOf(corners, positions, i, face);
      m_vertices.emplace_back(vertex);
    }
    // The test uses the palette alpha before shading, so a shaded quad whose alpha dropped still
    // goes to the opaque list when its palette alpha is 255.
    appendFaceIndices<N>(color.a >= 1.0f ? m_opaque : m_nonOpaque, base);
  }

private:
  [[nodiscard]] bool hasNormals() const noexcept
  {
    return !m_mesh.normals.empty();
  }

  // Reads the light of the corner's own vertex, so the shade can vary across a face.
  [[nodiscard]] float shade(uint32_t vertex, const FaceName& face) const
  {
    return toBrightness(core::elementAt(m_mesh.lights, vertex, [&] { return face.uses("light"); })).get();
  }

  template <std::size_t N>
  [[nodiscard]] std::array<glm::vec3, N> cornerPositions(
    const std::array<uint32_t, N>& corners, const FaceName& face) const
  {
    std::array<glm::vec3, N> positions{};
    for(std::size_t i = 0; i < N; ++i)
      positions[i] = core::elementAt(m_mesh.vertices, corners[i], [&] { return face.uses("vertex"); }).toRenderSystem();
    return positions;
  }

  // The stored normal unless the mesh asks for face normals (flag bit 0), has none, or stores (0, 0, 0).
  template <std::size_t N>
  [[nodiscard]] glm::vec3 normalOf(const std::array<uint32_t, N>& corners, const std::array<glm::vec3, N>& positions,
    std::size_t corner, const FaceName& face) const
  {
    // a mesh of the later generations may have fewer normals than vertices; a corner whose vertex has none fails
    if((m_mesh.flags & 1u) == 0 && hasNormals())
    {
      const auto& stored = core::elementAt(m_mesh.normals, corners[corner], [&] { return face.uses("normal"); });
      // A zero stored normal falls through to the computed face normal instead of reaching the
      // shader as (0, 0, 0).
      if(stored != glm::ivec3{0})
        return glm::vec3{static_cast<float>(stored.x), -static_cast<float>(stored.y), -static_cast<float>(stored.z)};
    }
    // A quad's fourth corner takes the normal of triangle 0-2-3, the one it belongs to; the other
    // corners take triangle 0-1-2's. 3 % N only keeps the index in range for triangles.
    if(N == 4 && corner == 3)
      return faceNormal(positions[0], positions[2], positions[3 % N]);
    return faceNormal(positions[0], positions[1], positions[2]);
  }

  const loader::file::Mesh& m_mesh;
  std::span<const AtlasTile> m_tiles;
  const loader::file::Palette& m_palette;
  std::vector<RenderVertex>& m_vertices;
  std::vector<uint16_t>& m_opaque;
  std::vector<uint16_t>& m_nonOpaque;
};
} // namespace

glm::vec3 faceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) noexcept
{
  // The argument order sets the direction: a = (0,0,0), b = (1,0,0), c = (0,1,0) gives
  // cross((0,1,0), (1,0,0)) = (0,0,-1).
  const auto n = glm::cross(c - a, b - a);
  const auto length = glm::length(n);
  return length > 0.0f ? n / length : glm::vec3{0.0f};
}

bool isRectangle(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3) noexcept
{
  const std::array<glm::vec2, 4> p{glm::vec2{p0}, glm::vec2{p1}, glm::vec2{p2}, glm::vec2{p3}};
  for(std::size_t i = 0; i < 4; ++i)
  {
    const auto e0 = p[(i + 1) % 4] - p[i];
    const auto e1 = p[(i + 2) % 4] - p[(i + 1) % 4];
    // Each i checks the corner between edge i and the next edge, wrapping round, so all four
    // corners must be right angles.
    if(std::abs(glm::dot(e0, e1)) > 1e-14f)
      return false;
  }
  return true;
}

RenderMeshData::RenderMeshData(
  const loader::file::Mesh& mesh, std::span<const AtlasTile> atlasTiles, const loader::file::Palette& palette)
{
  // The lists are converted in this fixed order, which fixes vertex and index order: rectangles
  // before triangles, and within each, textured before coloured.
  MeshConverter converter{mesh, atlasTiles, palette, m_vertices, m_opaqueIndices, m_nonOpaqueIndices};
  for(std::size_t i = 0; i < mesh.texturedRectangles.size(); ++i)
    converter.addTextured(mesh.texturedRectangles[i].vertices, mesh.texturedRectangles[i].textureIndex,
      FaceName{"textured rectangle", i});
  for(std::size_t i = 0; i < mesh.coloredRectangles.size(); ++i)
    converter.addColored(
      mesh.coloredRectangles[i].vertices, mesh.coloredRectangles[i].textureIndex, FaceName{"coloured rectangle", i});
  for(std::size_t i = 0; i < mesh.texturedTriangles.size(); ++i)
    converter.addTextured(
      mesh.texturedTriangles[i].vertices, mesh.texturedTriangles[i].textureIndex, FaceName{"textured triangle", i});
  for(std::size_t i = 0; i < mesh.coloredTriangles.size(); ++i)
    converter.addColored(
      mesh.coloredTriangles[i].vertices, mesh.coloredTriangles[i].textureIndex, FaceName{"coloured triangle", i});
}

namespace
{
// Room for extra more elements. A vector that must grow at least doubles its capacity, so that appending part after
// part copies every element a bounded number of times.
template <typename T> void reserveMore(std::vector<T>& vector, std::size_t extra)
{
  // Size 10, capacity 12 and extra 5 need 15, so the capacity becomes max(15, 24) = 24, and a
  // later append of 5 more then fits without reallocating.
  const auto needed = vector.size() + extra;
  if(needed > vector.capacity())
    vector.reserve(std::max(needed, 2 * vector.capacity()));
}
} // namespace

void RenderMeshData::reserve(std::size_t vertices, std::size_t opaqueIndices, std::size_t nonOpaqueIndices)
{
  m_vertices.reserve(vertices);
  m_opaqueIndices.reserve(opaqueIndices);
  m_nonOpaqueIndices.reserve(nonOpaqueIndices);
}

void RenderMeshData::append(const RenderMeshData& other, const glm::u8vec4& reflective)
{
  // These sizes let a failing index conversion cut both lists back to what they held before.
  const auto base = m_vertices.size();
  const auto opaqueSize = m_opaqueIndices.size();
  const auto nonOpaqueSize = m_nonOpaqueIndices.size();
  try
  {
    // The vertex count before this part is the offset and must itself fit 16 bits: 70,000 existing
    // vertices throws here, before any index is written.
    const auto offset = gsl_lite::narrow<uint16_t>(base);
    const auto appendIndices = [offset](std::vector<uint16_t>& target, const std::vector<uint16_t>& source)
    {
      reserveMore(target, source.size());
      for(const auto index : source)
        target.emplace_back(gsl_lite::narrow<uint16_t>(std::size_t{offset} + index));
    };
    appendIndices(m_opaqueIndices, other.m_opaqueIndices);
    appendIndices(m_nonOpaqueIndices, other.m_nonOpaqueIndices);
  }
  catch(...)
  {
    // Only the index lists change inside the try block; vertices and the part count change after
    // it, so truncating both lists restores the object.
    m_opaqueIndices.resize(opaqueSize);
    m_nonOpaqueIndices.resize(nonOpaqueSize);
    throw;
  }

  // The reflective value (255, 128, 0, 255) becomes about (1.0, 0.5, 0.0, 1.0).
  const glm::vec4 reflection = glm::vec4{reflective} / 255.0f;
  reserveMore(m_vertices, other.m_vertices.size());
  for(auto vertex : other.m_vertices)
  {
    // m_partCount also counts the parts passed over by skip(), so each vertex's bone index equals
    // its part number.
    vertex.boneIndex = m_partCount;
    vertex.reflective = reflection;
    m_vertices.emplace_back(vertex);
  }
  ++m_partCount;
}

gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> RenderMeshData::toMesh(
  render::material::MaterialManager& materialManager, bool skeletal, bool shadowCaster,
  const std::function<bool()>& smoothing, const std::function<int32_t()>& lightingMode, const std::string& label,
  const std::shared_ptr<render::material::Material>& fullMaterial) const
{
  // One vertex buffer feeds both vertex arrays; each index list gets its own element buffer, even
  // when it is empty.
  auto vertexBuffer = gsl_lite::make_shared<gl::VertexBuffer<RenderVertex>>(
    gl::VertexAttributeMapping{renderVertexAttributes()}, label + ":vbo", gl::api::BufferUsage::StaticDraw,
    std::span<const RenderVertex>{m_vertices});
  auto opaqueIndices = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{m_opaqueIndices});
  auto nonOpaqueIndices = gsl_lite::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint16_t>{m_nonOpaqueIndices});

  // the given material draws both full passes; else the geometry material of each
  const auto fullPass = [&](bool opaque) -> std::shared_ptr<render::material::Material>
  {
    if(fullMaterial != nullptr)
      return fullMaterial;
    // A geometry material is requested once for each opacity; smoothing and lightingMode are
    // passed on as getters, not evaluated here.
    return materialManager.getGeometry(false, skeletal, false, opaque, smoothing, lightingMode);
  };
  const auto opaqueMaterial = fullPass(true);
  const auto nonOpaqueMaterial = fullPass(false);
  const auto csmMaterial = materialManager.getCSMDepthOnly(skeletal, smoothing);
  const auto depthMaterial = materialManager.getDepthOnly(skeletal, smoothing);

  // Each array is wired to the program of every material that may draw it: its full-pass material,
  // the depth-only material and the cascaded-shadow depth material.
  auto opaqueArray = std::make_shared<RenderMesh::VertexArray>(opaqueIndices, vertexBuffer,
    std::vector{render::material::programOf(opaqueMaterial), render::material::programOf(depthMaterial),
      render::material::programOf(csmMaterial)},
    label + "-opaque:vao");
  auto nonOpaqueArray = std::make_shared<RenderMesh::VertexArray>(nonOpaqueIndices, vertexBuffer,
    std::vector{render::material::programOf(nonOpaqueMaterial), render::material::programOf(depthMaterial),
      render::material::programOf(csmMaterial)},
    label + "-nonopaque:vao");

  auto mesh = gsl_lite::make_shared<RenderMesh>(
    std::move(opaqueArray), std::move(nonOpaqueArray), gl::api::PrimitiveType::Triangles);
  auto& materials = mesh->getMaterialGroup();
  materials.set(render::scene::RenderMode::Full, opaqueMaterial);
  materials.set(render::scene::RenderMode::FullNonOpaque, nonOpaqueMaterial);
  materials.set(render::scene::RenderMode::DepthOnly, depthMaterial);
  // Only shadow casters get the cascaded-shadow material, although both vertex arrays carry its
  // program either way.
  if(shadowCaster)
    materials.set(render::scene::RenderMode::CSMDepthOnly, csmMaterial);

  auto& state = mesh->getRenderState();
  state.setDepthTest(true);
  state.setDepthWrite(true);
  // equal depth passes: a mesh drawn after a depth prepass of itself meets the depth it left
  state.setDepthFunction(gl::api::DepthFunction::Lequal);
  return mesh;
}
} // namespace engine::world
