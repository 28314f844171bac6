// A room's polygons as one mesh, and the room's floating dust.
#pragma once

#include "render/texture/atlastile.h"
#include "engine/world/roomgeometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace loader::file
{
struct Room;
}

namespace render::material
{
class MaterialManager;
}

namespace engine::world
{
struct Room;

// A room's polygons as vertex streams and index lists: one vertex per corner of every quad and triangle in record
// order, except the polygons of a water surface (those between a water and a dry room, which the renderer draws
// through the portals).
struct RoomMeshData
{
  std::vector<RoomRenderVertex> vertices;
  // as long as vertices
  std::vector<render::AnimatedUV> uvs;
  std::vector<uint16_t> opaqueIndices;
  std::vector<uint16_t> nonOpaqueIndices;
};

// Converts the room's record polygons and registers every corner with the animator; logs (debug) a room with
// non-opaque polygons. A vertex or tile index out of
// range throws std::out_of_range, a corner past 16-bit indices gsl_lite::narrowing_error.
[[nodiscard]] RoomMeshData buildRoomMeshData(const Room& room, const loader::file::Room& record,
  std::span<const AtlasTile> atlasTiles, render::TextureAnimator& animator);

struct RoomMesh
{
  gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>> mesh;
  gsl_lite::not_null<std::shared_ptr<render::AnimatedUVBuffer>> uvBuffer;
};

// The room's mesh ("Room:<id>"): geometry materials for the opaque and non-opaque passes (in the room's water
// state, with room shadowing), the depth-only material, no shadow-map material, back faces culled. The texture
// coordinate buffer is dynamic, for the animator to rewrite. The lighting-mode getter is asked whenever the
// materials are bound.
[[nodiscard]] RoomMesh buildRoomMesh(const Room& room, const loader::file::Room& record,
  std::span<const AtlasTile> atlasTiles, render::TextureAnimator& animator,
  render::material::MaterialManager& materialManager, const std::function<int32_t()>& lightingMode);

// Distance between dust particles for a density (the share of particles shown is 1 / density): cbrt(density) / 12
// of a sector. A density of 0 counts as 1.
[[nodiscard]] float getDustSpacing(uint8_t density) noexcept;

// The most particles one room's dust holds: 64 MiB of positions and indices. Rooms of the games' levels stay well
// below it at the densest setting; a damaged level's room spanning the whole coordinate range would take gigabytes.
inline constexpr std::size_t MaxDustParticles = std::size_t{1} << 22u;

// The spacing, widened for a box whose lattice would hold more than MaxDustParticles so that it holds at most that
// many; unchanged for every other box.
[[nodiscard]] float boundDustSpacing(const std::pair<glm::vec3, glm::vec3>& box, float spacing) noexcept;

// The draws of the room's dust, seeded from the room (its index and the box of its vertices): a room's dust lies
// alike in every build of it, in every run.
[[nodiscard]] std::mt19937 dustRandom(const Room& room);

// One particle per cell of a lattice of the given spacing that fits into the box (min, max), each moved by up to
// half a cell on every axis with draws from the generator.
[[nodiscard]] std::vector<glm::vec3> generateDustPositions(
  const std::pair<glm::vec3, glm::vec3>& box, float spacing, std::mt19937& random);

// The colour of a room's dust.
[[nodiscard]] glm::vec3 getDustColor(bool waterRoom) noexcept;
} // namespace engine::world
