#include "portaltracer.h"

#include "engine/world/portal.h"
#include "engine/world/room.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <limits>

namespace render
{
namespace
{
// Rectangles this thin or thinner show nothing worth drawing and end a branch.
constexpr float MinRectExtent = 1.0f / 16384.0f;
// Corners closer to the eye plane than this are pushed to the screen corner on their side: their projection
// is too unstable to trust.
constexpr float NearEyeDistance = 50.0f;
// Ordinary levels walk without reallocating the path.
constexpr std::size_t ReservedPathLength = 32;
// The portals of the rooms one trace enters, with room to spare for ordinary levels: the first frames of a level
// see only part of it, and the table should not grow when the camera turns to more rooms.
constexpr std::size_t ReservedProjections = 1024;

// Widens the rectangle to the screen border on the side(s) of an edge that crosses the near plane.
void extendToBorder(float a, float b, float& min, float& max)
{
  if(a < 0 && b < 0)
  {
    min = -1;
  }
  else if(a > 0 && b > 0)
  {
    max = 1;
  }
  else
  {
    min = -1;
    max = 1;
  }
}
} // namespace

// A portal's projection before it is clipped to the rectangle of the path that reaches it.
struct PortalTracer::Projection
{
  enum class Kind : uint8_t
  {
    // faces away, or lies wholly behind the eye or beyond the far plane
    Hidden,
    // a corner too close to the eye plane to project: the portal covers whatever bounds it is seen in
    CoversBounds,
    // rect, to be clipped
    Rect
  };

  Kind kind = Kind::Hidden;
  ScreenRect rect{};
};

// The projections of the portals of every room the trace entered, each room's in portal order, made when the
// walk first enters the room. Open addressing over room addresses; cleared per trace, keeping its capacity.
class PortalTracer::ProjectionTable final
{
public:
  void clear()
  {
    if(m_slots.empty())
    {
      m_slots.resize(InitialSlots);
      m_projections.reserve(ReservedProjections);
    }
    else
      std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_rooms = 0;
    m_projections.clear();
  }

  // The index in the table of the first of room's portals, projecting them if the room is new to the trace.
  [[nodiscard]] std::size_t firstOf(const engine::world::Room& room, const View& view)
  {
    auto& slot = find(room);
    if(slot.room != nullptr)
      return slot.first;

    const auto first = m_projections.size();
    slot = {&room, first};
    for(const auto& portal : room.portals)
      m_projections.emplace_back(projectUnclipped(portal, view));
    if(++m_rooms * 2 > m_slots.size())
      grow();
    return first;
  }

  // Valid until the next firstOf.
  [[nodiscard]] const Projection& at(std::size_t index) const
  {
    return m_projections[index];
  }

private:
  struct Slot
  {
    const engine::world::Room* room = nullptr;
    std::size_t first = 0;
  };
  static constexpr std::size_t InitialSlots = 256;

  // The room's slot, or the empty slot where it belongs.
  [[nodiscard]] Slot& find(const engine::world::Room& room)
  {
    const auto mask = m_slots.size() - 1;
    auto i = (reinterpret_cast<std::uintptr_t>(&room) * UINT64_C(0x9E3779B97F4A7C15) >> 32) & mask;
    while(m_slots[i].room != nullptr && m_slots[i].room != &room)
      i = (i + 1) & mask;
    return m_slots[i];
  }

  void grow()
  {
    auto old = std::move(m_slots);
    m_slots.assign(old.size() * 2, Slot{});
    for(const auto& slot : old)
      if(slot.room != nullptr)
        find(*slot.room) = slot;
  }

  // a power of two, at most half used
  std::vector<Slot> m_slots;
  std::size_t m_rooms = 0;
  std::vector<Projection> m_projections;
};

struct PortalTracer::Walk
{
  View view;
  // The rooms of the current path, to stop at cycles.
  std::vector<const engine::world::Room*>& seenRooms;
  ProjectionTable& projections;
  PortalSet result;
  bool cameraInWater = false;
};

PortalTracer::View PortalTracer::View::of(scene::Camera& camera)
{
  View v;
  v.view = camera.getViewMatrix();
  v.projection = camera.getProjectionMatrix();
  v.eye = glm::vec3{glm::inverse(v.view)[3]};
  v.nearPlane = camera.getNearPlane();
  v.farPlane = camera.getFarPlane();
  return v;
}

PortalTracer::PortalSet PortalTracer::trace(const engine::world::Room& startRoom, scene::Camera& camera)
{
  // Traced every frame: the path and the table keep their capacity from frame to frame.
  thread_local std::vector<const engine::world::Room*> path;
  thread_local ProjectionTable projections;
  path.clear();
  path.reserve(ReservedPathLength);
  projections.clear();
  Walk walk{View::of(camera), path, projections, {}, startRoom.isWaterRoom};
  traceRoom(startRoom, FullScreen, walk, startRoom.isWaterRoom, 1);
  const auto& seenRooms = walk.seenRooms;
  gsl_Assert(seenRooms.empty());
  return std::move(walk.result);
}

bool PortalTracer::traceRoom(
  const engine::world::Room& room, const ScreenRect& bounds, Walk& walk, bool pathInWater, int32_t depth)
{
  if(std::find(walk.seenRooms.rbegin(), walk.seenRooms.rend(), &room) != walk.seenRooms.rend())
    return false;

  walk.seenRooms.emplace_back(&room);
  room.node->setVisible(true);
  room.node->setRenderOrder(-depth);

  const auto first = walk.projections.firstOf(room, walk.view);
  for(std::size_t i = 0; i < room.portals.size(); ++i)
  {
    const auto rect = clip(walk.projections.at(first + i), bounds);
    if(!rect.has_value())
      continue;

    const auto& portal = room.portals[i];
    const auto& target = *portal.adjoiningRoom;
    const bool waterTransition = pathInWater == walk.cameraInWater && target.isWaterRoom != walk.cameraInWater;
    target.node->addScissor(glm::vec4{rect->yMin, rect->yMax, rect->xMin, rect->xMax});
    if(traceRoom(target, *rect, walk, pathInWater || target.isWaterRoom, depth + 1) && waterTransition)
      walk.result.emplace(&portal);
  }

  walk.seenRooms.pop_back();
  return true;
}

std::optional<PortalTracer::ScreenRect> PortalTracer::projectPortal(
  const ScreenRect& bounds, const engine::world::Portal& portal, const View& view)
{
  return clip(projectUnclipped(portal, view), bounds);
}

PortalTracer::Projection PortalTracer::projectUnclipped(const engine::world::Portal& portal, const View& view)
{
  if(glm::dot(portal.vertices[0] - view.eye, portal.normal) >= 0)
    return {};

  ScreenRect rect{1.0f, -1.0f, 1.0f, -1.0f};
  std::array<glm::vec3, 4> eyeSpace{};
  int behind = 0;
  int beyondFar = 0;
  for(std::size_t i = 0; i < portal.vertices.size(); ++i)
  {
    const auto e = eyeSpace[i] = projectVertex(view.view, portal.vertices[i]);
    if(e.z > 0)
    {
      ++behind;
      continue;
    }
    if(-e.z >= view.farPlane)
      ++beyondFar;

    const auto c = view.projection * glm::vec4{e, 1.0f};
    if(c.w <= std::numeric_limits<float>::epsilon())
      return {Projection::Kind::CoversBounds};

    float x = c.x / c.w;
    float y = c.y / c.w;
    if(std::abs(e.z) < NearEyeDistance)
    {
      x = x > 0 ? 1.0f : -1.0f;
      y = y > 0 ? 1.0f : -1.0f;
    }
    rect.xMin = std::min(rect.xMin, x);
    rect.xMax = std::max(rect.xMax, x);
    rect.yMin = std::min(rect.yMin, y);
    rect.yMax = std::max(rect.yMax, y);
  }

  if(behind == 4 || beyondFar == 4)
    return {};

  if(behind > 0)
  {
    // The portal wraps around the eye: an edge through the near plane runs off the screen on its side.
    for(std::size_t i = 0; i < eyeSpace.size(); ++i)
    {
      const auto& a = eyeSpace[(i + eyeSpace.size() - 1) % eyeSpace.size()];
      const auto& b = eyeSpace[i];
      if((-a.z <= view.nearPlane) == (-b.z <= view.nearPlane))
        continue;
      extendToBorder(a.x, b.x, rect.xMin, rect.xMax);
      extendToBorder(a.y, b.y, rect.yMin, rect.yMax);
    }
  }
  return {Projection::Kind::Rect, rect};
}

std::optional<PortalTracer::ScreenRect> PortalTracer::clip(const Projection& projection, const ScreenRect& bounds)
{
  switch(projection.kind)
  {
  case Projection::Kind::Hidden:
    return std::nullopt;
  case Projection::Kind::CoversBounds:
    return bounds;
  case Projection::Kind::Rect:
    break;
  }

  ScreenRect rect = projection.rect;
  rect.xMin = std::max(rect.xMin, bounds.xMin);
  rect.xMax = std::min(rect.xMax, bounds.xMax);
  rect.yMin = std::max(rect.yMin, bounds.yMin);
  rect.yMax = std::min(rect.yMax, bounds.yMax);
  if(rect.xMax - rect.xMin <= MinRectExtent || rect.yMax - rect.yMin <= MinRectExtent)
    return std::nullopt;
  return rect;
}

glm::vec3 PortalTracer::projectVertex(const glm::mat4& view, const glm::vec3& point)
{
  const auto v = view * glm::vec4{point, 1.0f};
  return glm::vec3{v} / v.w;
}
} // namespace render
