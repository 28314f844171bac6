// Room visibility: which rooms the camera sees through the portals between rooms, and through which screen
// rectangles.
#pragma once

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace engine::world
{
struct Room;
struct Portal;
} // namespace engine::world

namespace render::scene
{
class Camera;
}

namespace render
{
// Walks from the camera's room through the portals that face the camera. Every room reached gets its scene
// node made visible, its render order set to minus its walking depth (the camera's room -1, its neighbours
// -2, ...; the last visit wins) and the screen rectangle of the portal it was seen through appended to its
// scissor rectangles. Each portal's rectangle is clipped to the rectangle through which its own room is
// seen, so a branch ends when nothing of the screen is left.
//
// The caller first makes every room's node invisible and clears its scissors; rooms the walk does not
// reach keep that state. Every room must have a scene node. A room reached along several paths is visited on
// each of them, but each portal is projected once per trace and only clipped per path; nothing of one trace
// is used by the next (the working tables keep only their capacity). Main thread.
class PortalTracer final
{
public:
  // A screen region in normalised device coordinates.
  struct ScreenRect
  {
    float xMin = -1.0f;
    float xMax = 1.0f;
    float yMin = -1.0f;
    float yMax = 1.0f;

    [[nodiscard]] bool operator==(const ScreenRect&) const noexcept = default;
  };
  // The whole screen, where the walk starts.
  static constexpr ScreenRect FullScreen{-1.0f, 1.0f, -1.0f, 1.0f};

  // What the projection needs of the render camera. Distances in render units.
  struct View
  {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    // the translation of the inverse view matrix
    glm::vec3 eye{0.0f};
    float nearPlane = 0.0f;
    float farPlane = 0.0f;

    [[nodiscard]] static View of(scene::Camera& camera);
  };

  // Views show a handful of water surfaces; the set holds that many in place so tracing a frame allocates
  // nothing.
  static constexpr std::size_t InlinePortals = 16;
  using PortalSet = boost::container::flat_set<const engine::world::Portal*, std::less<>,
    boost::container::small_vector<const engine::world::Portal*, InlinePortals>>;

  // Traces from startRoom (the room of the camera's eye) and returns the portals where the view passes
  // between dry rooms and water rooms: with the camera dry, on every path the first portal into a water
  // room; with the camera in water, every portal into a dry room.
  [[nodiscard]] static PortalSet trace(const engine::world::Room& startRoom, scene::Camera& camera);

  // The part of bounds through which the portal is seen, or nothing when it faces away from the eye, lies
  // wholly behind the eye or beyond the far plane, or leaves a region 2^-14 or less wide or high.
  [[nodiscard]] static std::optional<ScreenRect> projectPortal(
    const ScreenRect& bounds, const engine::world::Portal& portal, const View& view);

  // The point in eye space: view x (point, 1), with x, y and z divided by w.
  [[nodiscard]] static glm::vec3 projectVertex(const glm::mat4& view, const glm::vec3& point);

private:
  struct Projection;
  class ProjectionTable;
  struct Walk;

  // The part of projectPortal that does not depend on the bounds.
  [[nodiscard]] static Projection projectUnclipped(const engine::world::Portal& portal, const View& view);
  [[nodiscard]] static std::optional<ScreenRect> clip(const Projection& projection, const ScreenRect& bounds);

  // False, doing nothing, when the room already is on the current path.
  static bool traceRoom(
    const engine::world::Room& room, const ScreenRect& bounds, Walk& walk, bool pathInWater, int32_t depth);
};
} // namespace render
