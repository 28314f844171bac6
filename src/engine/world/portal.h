// Openings between rooms.
#pragma once

#include <array>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <vector>

namespace loader::file
{
struct Portal;
}

namespace render::scene
{
class Mesh;
}

namespace engine::world
{
struct Room;

// An opening in a room's boundary through which the adjoining room is seen
// and entered, in render coordinates (x, -y, -z). The room keeps its portals
// in record order; light gathering and the portal tracer walk rooms through
// them. The quad mesh that draws water surfaces is made by the renderer
// from meshVertices().
struct Portal
{
  // an element of the world's room vector
  gsl_lite::not_null<const Room*> adjoiningRoom;
  // not normalised
  glm::vec3 normal;
  // world render coordinates, in record order
  std::array<glm::vec3, 4> vertices;
  std::shared_ptr<render::scene::Mesh> mesh;

  // An adjoining-room index at or past the end of rooms throws
  // std::out_of_range.
  Portal(const loader::file::Portal& record, const std::vector<Room>& rooms);

  // The corners of the portal's quad mesh: each corner in render coordinates
  // moved 8 units against the normalised normal, so the quad lies just
  // behind the opening. Drawn as the triangles 0, 1, 2 and 0, 2, 3.
  [[nodiscard]] std::array<glm::vec3, 4> meshVertices() const;
};
} // namespace engine::world
