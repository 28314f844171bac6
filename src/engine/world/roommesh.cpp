/*
 * Turns a room's level record into render data and builds the room's dust particles.
 * buildRoomMeshData walks the rectangles, then the triangles, and drops faces lying on a water
 * line between rooms. Each kept face appends its own unshared vertices and texture-coordinate
 * records and registers them with the texture animator. buildRoomMesh uploads this into a static
 * vertex buffer and a dynamic UV buffer and assembles the mesh through RoomRenderMesh::toMesh. The
 * dust path picks a spacing from the density and caps it by the particle bound. It then fills the
 * room's vertex bounding box with a jittered lattice seeded from the room, caching one mesh per
 * density in the room geometry.
 */
#include "roommesh.h"

#include "core/elementat.h"
#include "core/i18n.h"
#include "core/logging.h"
#include "loader/file/datatypes.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "rendermeshdata.h"
#include "room.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/vertexarray.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace engine::world
{
namespace
{
// A room's face named in failures: "room 3's rectangle 5 uses texture 256 of 1".
struct RoomFace
{
  std::size_t room;
  const char* kind;
  std::size_t index;

  // Builds the text only when called; the lambdas below hand it to core::elementAt as the
  // description of a lookup, e.g. room 3's rectangle 5 uses vertex.
  [[nodiscard]] std::string uses(const char* what) const
  {
    return "room " + std::to_string(room) + "'s " + kind + " " + std::to_string(index) + " uses " + what;
  }
};

// Whether the other room (or, when asked, its alternate) is on the other side of the water line.
[[nodiscard]] bool differsInWater(const Room& room, const Room* other, bool consultAlternate) noexcept
{
  // With no room across the sector boundary there is no water line to hide.
  if(other == nullptr)
    return false;
  if(other->isWaterRoom != room.isWaterRoom)
    return true;
  // A neighbour in the same water state still counts when its alternate differs, so the face is
  // dropped whichever of the two rooms is swapped in.
  return consultAlternate && other->alternateRoom != nullptr && other->alternateRoom->isWaterRoom != room.isWaterRoom;
}

// A polygon whose centre lies on its sector's floor or ceiling where the room below or above is on the other side
// of the water line. Only quads consult the alternate rooms.
template <std::size_t N>
[[nodiscard]] bool isWaterSurface(
  const Room& room, const loader::file::Room& record, const std::array<uint32_t, N>& corners, const RoomFace& face)
{
  // Sums in 64 bits, then averages per axis; the record's vertex coordinates are room-local, so
  // the averages index the sector grid directly. Example: x coordinates 1024, 2048, 2048, 1024 sum
  // to 6144, averaging 1536, and 1536 / 1024 puts the centre in column 1.
  int64_t x = 0;
  int64_t y = 0;
  int64_t z = 0;
  for(const auto corner : corners)
  {
    const auto& position = core::elementAt(record.vertices, corner, [&] { return face.uses("vertex"); }).position;
    x += position.x.get();
    y += position.y.get();
    z += position.z.get();
  }
  const auto n = static_cast<int64_t>(N);
  // Integer division truncates toward zero; an index off the grid gives null with the lookup's
  // warning, and the face is then kept.
  const auto* sector = room.getSectorByIndex(static_cast<int>(x / n / 1024), static_cast<int>(z / n / 1024));
  if(sector == nullptr)
    return false;

  // The centre's height must equal the sector's ceiling or floor exactly; a face that is merely
  // near it is kept.
  const auto height = room.position.y + core::Length{static_cast<core::Length::type>(y / n)};
  constexpr bool ConsultAlternate = N == 4;
  return (sector->roomAbove != nullptr && height == sector->ceilingHeight &&
          differsInWater(room, sector->roomAbove, ConsultAlternate)) ||
         (sector->roomBelow != nullptr && height == sector->floorHeight &&
           differsInWater(room, sector->roomBelow, ConsultAlternate));
}

template <std::size_t N>
void addPolygon(RoomMeshData& data, const loader::file::Room& record, const std::array<uint32_t, N>& corners,
  uint16_t textureIndex, std::span<const AtlasTile> atlasTiles, render::TextureAnimator& animator,
  const RoomFace& face)
{
  // Texture and vertex indices go through core::elementAt with the face's description, so the
  // plain record.vertices[corners[i]] below reads only indices already looked up here.
  const auto& tile = core::elementAt(atlasTiles, textureIndex, [&] { return face.uses("texture"); });
  std::array<glm::vec3, N> positions{};
  for(std::size_t i = 0; i < N; ++i)
    positions[i] =
      core::elementAt(record.vertices, corners[i], [&] { return face.uses("vertex"); }).position.toRenderSystem();

  // 3 % N is 3 for quads and 0 for triangles, which keeps the index inside the array in both
  // instantiations. Only a quad whose corners do not form a rectangle fills the four-corner data
  // below.
  const bool generalQuad = N == 4 && !isRectangle(positions[0], positions[1], positions[2], positions[3 % N]);
  const auto layer = static_cast<float>(tile.textureKey.getPage());
  // All four tile corner UVs are packed into two vec4s for the shader's four-corner mapping; every
  // vertex carries them.
  const glm::vec4 quadUv12{tile.uv[0], tile.uv[1]};
  const glm::vec4 quadUv34{tile.uv[2], tile.uv[3]};
  // Faces share no vertices, so base is the index of this face's first vertex, and each corner can
  // get its own animated UV.
  const auto base = data.vertices.size();
  for(std::size_t i = 0; i < N; ++i)
  {
    RoomRenderVertex vertex;
    vertex.position = positions[i];
    vertex.color = record.vertices[corners[i]].color;
    // Corners 0, 1 and 2 take the normal of triangle 0-1-2, and a quad's corner 3 that of triangle
    // 0-2-3, so a bent quad gets its own normal on the fourth corner.
    vertex.normal = N == 4 && i == 3 ? faceNormal(positions[0], positions[2], positions[3 % N])
                                     : faceNormal(positions[0], positions[1], positions[2]);
    if(generalQuad)
    {
      vertex.isQuad = 1;
      vertex.quadVert1 = positions[0];
      vertex.quadVert2 = positions[1];
      vertex.quadVert3 = positions[2];
      vertex.quadVert4 = positions[3 % N];
    }
    data.vertices.emplace_back(vertex);
    // The tile's texture page goes into the third UV component as the layer.
    data.uvs.emplace_back(render::AnimatedUV{glm::vec3{tile.uv[i], layer}, quadUv12, quadUv34});
  }

  // Blending mode 0 goes to the opaque list; any other mode goes to the non-opaque list, which
  // gets its own vertex array.
  appendFaceIndices<N>(tile.textureKey.blendingMode == 0 ? data.opaqueIndices : data.nonOpaqueIndices, base);

  // Registering each vertex index with its texture index and corner lets the animator later
  // rewrite exactly this vertex's entry in the UV buffer.
  for(std::size_t i = 0; i < N; ++i)
    animator.registerVertex(textureIndex, static_cast<int32_t>(i), base + i);
}

// The lattice size as the product of the box's extents in cells.
[[nodiscard]] std::size_t estimateDustCount(const std::pair<glm::vec3, glm::vec3>& box, float spacing) noexcept
{
  // Approximates the lattice size: a box of 4096 by 2048 by 1024 at spacing 256 gives 16 * 8 * 4 =
  // 512. The untouched box (FLT_MAX to -FLT_MAX) has negative infinite extents whose product is
  // negative infinity, which the clamp turns into 0.
  const auto extent = box.second - box.first;
  return static_cast<std::size_t>(
    std::lround(std::max(0.0f, ((extent.y / spacing) * (extent.x / spacing)) * (extent.z / spacing))));
}

const gl::VertexAttributeMapping& dustAttributes()
{
  // Three unnormalized floats at offset 0: a dust vertex is nothing but its position.
  static const gl::VertexAttributeMapping attributes{
    {"a_position", gl::VertexAttribute{gl::api::VertexAttribType::Float, 0, 3, false}}};
  return attributes;
}

using DustMesh = render::scene::MeshImpl<uint32_t, glm::vec3>;

[[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> buildDustMesh(const Room& room,
  const gsl_lite::not_null<std::shared_ptr<render::material::Material>>& material, float spacing,
  const std::string& name)
{
  BOOST_LOG_TRIVIAL(debug) << "generating " << estimateDustCount(room.verticesBBox, spacing) << " particles for "
                           << name;
  // The generator is seeded from the room alone, so rebuilding gives the same points.
  auto random = dustRandom(room);
  const auto positions = generateDustPositions(room.verticesBBox, spacing, random);
  // There is one index per point, counting up from 0, since each particle is its own primitive.
  std::vector<uint32_t> indices(positions.size());
  for(std::size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<uint32_t>(i);

  const auto label = name + "-particles";
  auto vertexBuffer = gsl_lite::make_shared<gl::VertexBuffer<glm::vec3>>(gl::VertexAttributeMapping{dustAttributes()},
    label + ":vbo", gl::api::BufferUsage::StaticDraw, std::span<const glm::vec3>{positions});
  auto indexBuffer = gsl_lite::make_shared<gl::ElementArrayBuffer<uint32_t>>(
    label + ":idx", gl::api::BufferUsage::StaticDraw, std::span<const uint32_t>{indices});
  auto vertexArray = std::make_shared<DustMesh::VertexArray>(indexBuffer, vertexBuffer,
    std::vector<const gl::Program*>{&material->getShaderProgram()->getHandle()}, label + ":vao");

  // With no opaque vertex array and a material only in the FullNonOpaque mode, the particles draw
  // only in that mode; the program sets the point size.
  auto mesh = gsl_lite::make_shared<DustMesh>(nullptr, std::move(vertexArray), gl::api::PrimitiveType::Points);
  mesh->getMaterialGroup().set(render::scene::RenderMode::FullNonOpaque, material);
  mesh->getRenderState().setProgramPointSize(true);
  const auto color = getDustColor(room.isWaterRoom);
  // The colour is captured by value and set on u_baseColor whenever the uniform is bound.
  mesh->bind(
    "u_baseColor", [color](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                     gl::Uniform& uniform) { uniform.set(color); });
  return mesh;
}
} // namespace

RoomMeshData buildRoomMeshData(const Room& room, const loader::file::Room& record,
  std::span<const AtlasTile> atlasTiles, render::TextureAnimator& animator)
{
  RoomMeshData data;
  // Rectangles come before triangles, which fixes the order of the vertices in the buffers and of
  // the registrations with the animator.
  for(std::size_t i = 0; i < record.rectangles.size(); ++i)
  {
    const auto& quad = record.rectangles[i];
    const RoomFace face{room.physicalId, "rectangle", i};
    if(!isWaterSurface(room, record, quad.vertices, face))
      addPolygon(data, record, quad.vertices, quad.textureIndex, atlasTiles, animator, face);
  }
  for(std::size_t i = 0; i < record.triangles.size(); ++i)
  {
    const auto& triangle = record.triangles[i];
    const RoomFace face{room.physicalId, "triangle", i};
    if(!isWaterSurface(room, record, triangle.vertices, face))
      addPolygon(data, record, triangle.vertices, triangle.textureIndex, atlasTiles, animator, face);
  }
  if(!data.nonOpaqueIndices.empty())
    BOOST_LOG_TRIVIAL(debug) << "room " << room.physicalId << " is non-opaque";
  return data;
}

RoomMesh buildRoomMesh(const Room& room, const loader::file::Room& record, std::span<const AtlasTile> atlasTiles,
  render::TextureAnimator& animator, render::material::MaterialManager& materialManager,
  const std::function<int32_t()>& lightingMode)
{
  const auto data = buildRoomMeshData(room, record, atlasTiles, animator);

  // Every material built here asks this for smoothing and always gets false.
  const auto noSmoothing = []
  {
    return false;
  };
  RoomRenderMesh renderMesh{data.opaqueIndices, data.nonOpaqueIndices, {}};
  // Slots 0 and 1 differ only in the fourth flag and serve the opaque and non-opaque arrays. Slot
  // 3 is depth-only, and slot 2 stays null, so nothing draws in that mode.
  renderMesh.materials[0] =
    materialManager.getGeometry(room.isWaterRoom, false, true, true, noSmoothing, lightingMode);
  renderMesh.materials[1] =
    materialManager.getGeometry(room.isWaterRoom, false, true, false, noSmoothing, lightingMode);
  renderMesh.materials[3] = materialManager.getDepthOnly(false, noSmoothing);

  const auto name = room.getName();
  auto vertexBuffer = gsl_lite::make_shared<RoomVertexBuffer>(gl::VertexAttributeMapping{getRoomVertexAttributes()},
    name + ":vbo", gl::api::BufferUsage::StaticDraw, std::span<const RoomRenderVertex>{data.vertices});
  // The UV stream is DynamicDraw because the texture animator rewrites these coordinates while the
  // level runs; the vertex stream never changes and stays StaticDraw.
  auto uvBuffer = gsl_lite::make_shared<render::AnimatedUVBuffer>(render::AnimatedUV::getAttributeMapping(),
    name + "-uv:vbo", gl::api::BufferUsage::DynamicDraw, std::span<const render::AnimatedUV>{data.uvs});

  auto mesh = renderMesh.toMesh(vertexBuffer, uvBuffer, name);
  mesh->getRenderState().setCullFace(true);
  mesh->getRenderState().setCullFaceSide(gl::api::CullFaceMode::Back);
  // the full pass meets the depth the presenter's depth prepass left for the same triangles
  mesh->getRenderState().setDepthFunction(gl::api::DepthFunction::Lequal);
  return RoomMesh{mesh, uvBuffer};
}

float getDustSpacing(uint8_t density) noexcept
{
  // a density of 0 would make the spacing 0, and the lattice would never end
  const auto divisor = std::max<uint8_t>(density, 1);
  // Spacing grows with the cube root of the density: density 1 gives 1024 / 12, about 85.3 units,
  // and density 8 gives twice that, about 170.7.
  return static_cast<float>(std::cbrt(static_cast<double>(divisor)) / 12.0 * 1024.0);
}

float boundDustSpacing(const std::pair<glm::vec3, glm::vec3>& box, float spacing) noexcept
{
  const auto count = estimateDustCount(box, spacing);
  if(count <= MaxDustParticles)
    return spacing;
  // the count falls with the cube of the spacing; the margin keeps float rounding from landing just above the bound
  return static_cast<float>(
    static_cast<double>(spacing) * std::cbrt(static_cast<double>(count) / MaxDustParticles) * 1.001);
}

std::vector<glm::vec3> generateDustPositions(
  const std::pair<glm::vec3, glm::vec3>& box, float spacing, std::mt19937& random)
{
  // A spacing of 0 would never advance the loops below.
  gsl_Expects(spacing > 0.0f);
  const auto& [min, max] = box;
  std::vector<glm::vec3> positions;
  positions.reserve(estimateDustCount(box, spacing));

  const auto uniform = [&random]
  {
    // The top 24 bits of each 32-bit draw, times 2^-24, give a float in [0, 1) that the float
    // holds exactly.
    return static_cast<float>(random() >> 8u) * 0x1p-24f;
  };
  const auto half = spacing / 2;
  // Cell centres start at min + half and continue while a full cell still fits below max, so a box
  // narrower than one spacing on any axis yields no points. Each coordinate advances by repeated
  // float addition.
  for(float x = min.x + half; x <= max.x - half; x += spacing)
  {
    for(float y = min.y + half; y <= max.y - half; y += spacing)
    {
      for(float z = min.z + half; z <= max.z - half; z += spacing)
      {
        // The three draws go to z, y and x in that order, and reordering them changes every
        // position for the same seed. Each point lands anywhere from its cell centre minus half a
        // spacing to just under plus half.
        const auto u1 = uniform();
        const auto u2 = uniform();
        const auto u3 = uniform();
        positions.emplace_back(x + u3 * spacing - half, y + u2 * spacing - half, z + u1 * spacing - half);
      }
    }
  }
  return positions;
}

std::mt19937 dustRandom(const Room& room)
{
  const auto bits = [](float value)
  {
    return std::bit_cast<uint32_t>(value);
  };
  const auto& [min, max] = room.verticesBBox;
  // The 64-bit id is split into two 32-bit words, and the box corners enter by their bit patterns,
  // so one room with one box always gets the same sequence.
  const auto id = static_cast<uint64_t>(room.physicalId);
  std::seed_seq seed{static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32u), bits(min.x), bits(min.y), bits(min.z),
    bits(max.x), bits(max.y), bits(max.z)};
  return std::mt19937{seed};
}

glm::vec3 getDustColor(bool waterRoom) noexcept
{
  return waterRoom ? glm::vec3{0.146f, 0.485f, 0.216f} : glm::vec3{0.431f, 0.386f, 0.375f};
}

void Room::regenerateDust(const std::function<void(const std::string&)>& showLoadingScreen,
  const gsl_lite::not_null<std::shared_ptr<render::material::Material>>& material, bool enabled, uint8_t density)
{
  // Turning dust off only drops the node; the meshes stay cached in the room geometry.
  if(!enabled)
  {
    dust.reset();
    return;
  }
  gsl_Expects(roomGeometry != nullptr);

  // density 0 is cached and drawn as 1
  const auto effectiveDensity = std::max<uint8_t>(density, 1);
  const auto name = getName() + "/dust";
  auto mesh = roomGeometry->getDustMesh(effectiveDensity);
  // Only the first request for a density on this room geometry builds a mesh, and only then is the
  // loading screen shown.
  if(mesh == nullptr)
  {
    showLoadingScreen(core::gettext("Generating Dust Particles..."));
    const auto built
      = buildDustMesh(*this, material, boundDustSpacing(verticesBBox, getDustSpacing(effectiveDensity)), name);
    roomGeometry->setDustMesh(effectiveDensity, built);
    mesh = built;
  }

  // A new node on every call replaces the previous one. It is placed at the room's origin because
  // the box the points fill is in room-local render coordinates.
  dust = std::make_shared<render::scene::Node>(name + "-particles");
  dust->setLocalMatrix(glm::translate(glm::mat4{1.0f}, position.toRenderSystem()));
  dust->setRenderable(mesh);
  dust->setVisible(true);
}
} // namespace engine::world
