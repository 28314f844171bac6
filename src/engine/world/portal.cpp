#include "portal.h"

#include "elementat.h"
#include "loader/file/primitives.h"
#include "room.h"

#include <glm/geometric.hpp>

namespace engine::world
{
namespace
{
[[nodiscard]] std::array<glm::vec3, 4> toRenderSystem(const loader::file::Portal& record)
{
  std::array<glm::vec3, 4> vertices{};
  for(std::size_t i = 0; i < vertices.size(); ++i)
    vertices[i] = record.vertices[i].toRenderSystem();
  return vertices;
}
} // namespace

Portal::Portal(const loader::file::Portal& record, const std::vector<Room>& rooms)
    : adjoiningRoom{&elementAt(rooms, record.adjoiningRoom)}, normal{static_cast<float>(record.normal.x),
                                                                -static_cast<float>(record.normal.y),
                                                                -static_cast<float>(record.normal.z)},
      vertices{toRenderSystem(record)}
{
}

std::array<glm::vec3, 4> Portal::meshVertices() const
{
  const auto offset = 8.0f * glm::normalize(normal);
  std::array<glm::vec3, 4> result{};
  for(std::size_t i = 0; i < result.size(); ++i)
    result[i] = vertices[i] - offset;
  return result;
}
} // namespace engine::world
