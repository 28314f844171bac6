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
struct Room;

// An opening in a room's boundary through which the adjoining room is seen
// and entered, in render coordinates (x, -y, -z). The room keeps its portals
// in record order; light gathering and the portal tracer walk rooms through
// them. The renderer draws the portal's quad mesh where the water state
// changes (the water surfaces).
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

  // Whether the record's normal is (0, 0, 0): such a portal has no side to
  // face and gives no mesh; the rooms leave it out.
  [[nodiscard]] static bool hasZeroNormal(const loader::file::Portal& record) noexcept;

  // The corners of the portal's quad mesh: each corner in render coordinates
  // moved 8 units against the normalised normal, so the quad lies just
  // behind the opening. Drawn as the triangles 0, 1, 2 and 0, 2, 3. The
  // normal must not be zero.
  [[nodiscard]] std::array<glm::vec3, 4> meshVertices() const;

  // Builds mesh from meshVertices(): labelled "portal" (":vbo", ":idx",
  // ":vao"), without opaque geometry, drawn with the material in the
  // depth-only pass and in no other. Needs the GL context.
  void buildMesh(const gsl_lite::not_null<std::shared_ptr<render::material::Material>>& material);
};
} // namespace engine::world
