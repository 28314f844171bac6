// The level the co-op target poses its ghosts in, shared with the seeds that show its meshes: meshes of textured
// quads (four vertices each) and textured triangles (three each), large enough that one state record can reach the
// 65,535 vertices a merged ghost mesh holds, and rooms the ghosts are hung under.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fuzz::coop
{
struct MeshSize
{
  std::size_t quads = 0;
  std::size_t triangles = 0;

  [[nodiscard]] constexpr std::size_t vertices() const noexcept
  {
    return 4 * quads + 3 * triangles;
  }
};

// By mesh number: a cube (24 vertices), 256, 4,096 and 65,532 vertices, one triangle (3) and a mesh without faces.
// 255 bones of mesh 1 make 65,280 vertices, 16 of mesh 2 one vertex too many, mesh 3 with one triangle exactly the
// limit and with two three too many.
inline constexpr std::array<MeshSize, 6> Meshes{{{6, 0}, {64, 0}, {1024, 0}, {16383, 0}, {0, 1}, {0, 0}}};
inline constexpr std::uint16_t CubeMesh = 0;
inline constexpr std::uint16_t SmallMesh = 1;
inline constexpr std::uint16_t MediumMesh = 2;
inline constexpr std::uint16_t HugeMesh = 3;
inline constexpr std::uint16_t TriangleMesh = 4;
inline constexpr std::uint16_t EmptyMesh = 5;

static_assert(255 * Meshes[SmallMesh].vertices() == 65280);
static_assert(16 * Meshes[MediumMesh].vertices() == 65536);
static_assert(Meshes[HugeMesh].vertices() + Meshes[TriangleMesh].vertices() == 65535);

// Rooms by physical id: room 0 shown; room 1 hidden while its alternate, room 2, is shown.
inline constexpr std::size_t RoomCount = 3;
} // namespace fuzz::coop
