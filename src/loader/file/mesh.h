// The mesh record of level files: one model part or static mesh.
#pragma once

#include "core/units.h"
#include "core/vec.h"
#include "primitives.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace loader::file
{
namespace io
{
class SDLReader;
}

// Vertices with either a normal or a light value each (never both), and
// textured faces; the first three generations also have coloured faces.
struct Mesh
{
  // generations one to three; 0 otherwise
  uint16_t flags = 0;
  // centre of the collision sphere
  core::GenericVec<core::Length> center;
  int32_t collisionSize = 0;
  std::vector<core::GenericVec<core::Length>> vertices;
  std::vector<glm::ivec3> normals;
  std::vector<int16_t> lights;
  std::vector<QuadFace> texturedRectangles;
  std::vector<Triangle> texturedTriangles;
  std::vector<QuadFace> coloredRectangles;
  std::vector<Triangle> coloredTriangles;

  // Generations one to three: as many normals or lights as vertices, else
  // std::runtime_error "a mesh has V vertices but N normals" (or lights).
  // The faces' vertex indices are taken as read in both forms: the world
  // checks them where it builds the mesh's render data.
  [[nodiscard]] static Mesh readQx1(io::SDLReader& reader);
  // Generations four and five: long face forms, no coloured faces, normal
  // and light counts taken as read (fewer normals than vertices included).
  [[nodiscard]] static Mesh readQx4(io::SDLReader& reader);
};
} // namespace loader::file
