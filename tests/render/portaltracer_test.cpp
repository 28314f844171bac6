// Portal tracing: projection of portals to screen rectangles, and the walk through rooms that sets visibility,
// render orders and scissor rectangles and collects the dry/water transitions.
#include "engine/world/portal.h"
#include "engine/world/room.h"
#include "loader/file/primitives.h"
#include "render/portaltracer.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "support/allocationcount.h"
#include "zemgl/gl/glfixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace
{
using engine::world::Portal;
using engine::world::Room;
using render::PortalTracer;
using Rect = PortalTracer::ScreenRect;

constexpr float Fov = std::numbers::pi_v<float> / 3.0f;
constexpr float NearPlane = 20.0f;
constexpr float FarPlane = 20480.0f;
// 1 / tan(30 degrees): screen x = x * Focal / distance for the square screen of these tests
const float Focal = 1.0f / std::tan(Fov / 2.0f);

// A portal from rooms[from] to rooms[to], corners and normal in render coordinates. The reference lasts until
// the room gets its next portal.
const Portal& addPortal(std::vector<Room>& rooms, std::size_t from, std::size_t to,
  const std::array<glm::vec3, 4>& corners, const glm::vec3& normal = {0, 0, 1})
{
  loader::file::Portal record;
  record.adjoiningRoom = gsl_lite::narrow<uint16_t>(to);
  const auto toWorld = [](float v)
  {
    return core::Length{static_cast<int32_t>(v)};
  };
  record.normal = glm::ivec3{static_cast<int>(normal.x), -static_cast<int>(normal.y), -static_cast<int>(normal.z)};
  for(std::size_t i = 0; i < 4; ++i)
    record.vertices[i] = {toWorld(corners[i].x), toWorld(-corners[i].y), toWorld(-corners[i].z)};
  return rooms.at(from).portals.emplace_back(record, rooms);
}

// A square facing the eye at the origin, centred on (cx, cy) at distance d in front of it.
std::array<glm::vec3, 4> square(float cx, float cy, float half, float d)
{
  return {glm::vec3{cx - half, cy - half, -d}, glm::vec3{cx - half, cy + half, -d}, glm::vec3{cx + half, cy + half, -d},
    glm::vec3{cx + half, cy - half, -d}};
}

// The eye at the origin looking along -z, with the render camera's projection.
PortalTracer::View viewAtOrigin()
{
  PortalTracer::View view;
  view.projection = glm::perspective(Fov, 1.0f, NearPlane, FarPlane);
  view.nearPlane = NearPlane;
  view.farPlane = FarPlane;
  return view;
}

void expectRect(const std::optional<Rect>& actual, const std::optional<Rect>& expected, const std::string& name)
{
  ASSERT_EQ(actual.has_value(), expected.has_value()) << name;
  if(!expected.has_value())
    return;
  EXPECT_NEAR(actual->xMin, expected->xMin, 1e-4f) << name;
  EXPECT_NEAR(actual->xMax, expected->xMax, 1e-4f) << name;
  EXPECT_NEAR(actual->yMin, expected->yMin, 1e-4f) << name;
  EXPECT_NEAR(actual->yMax, expected->yMax, 1e-4f) << name;
}

TEST(PortalTracerProjection, PortalsBecomeClippedScreenRectangles)
{
  const float s = 256 * Focal / 1024; // a 512-wide square 1024 in front
  const float n60 = 10 * Focal / 60;
  struct Case
  {
    std::string name;
    std::array<glm::vec3, 4> corners;
    glm::vec3 normal;
    Rect bounds;
    std::optional<Rect> expected;
  };
  const std::vector<Case> cases{
    {"facing the eye", square(0, 0, 256, 1024), {0, 0, 1}, PortalTracer::FullScreen, Rect{-s, s, -s, s}},
    {"clipped to the bounds", square(0, 0, 256, 1024), {0, 0, 1}, Rect{0, 1, -1, 0.1f}, Rect{0, s, -s, 0.1f}},
    {"facing away", square(0, 0, 256, 1024), {0, 0, -1}, PortalTracer::FullScreen, std::nullopt},
    {"seen edge-on", square(0, 0, 256, 1024), {1, -1, 0}, PortalTracer::FullScreen, std::nullopt},
    {"outside the bounds", square(0, 0, 256, 1024), {0, 0, 1}, Rect{0.5f, 1, -1, 1}, std::nullopt},
    {"all corners behind the eye", square(0, 0, 256, -1024), {0, 0, -1}, PortalTracer::FullScreen, std::nullopt},
    {"all corners beyond the far plane", square(0, 0, 256, 30000), {0, 0, 1}, PortalTracer::FullScreen, std::nullopt},
    // corner 2 lies behind the eye; both edges through the near plane run on the left and cross y = 0
    {"wrapping around the eye on the left",
      {glm::vec3{200, 0, -500}, glm::vec3{-100, 200, -500}, glm::vec3{-300, 0, 200}, glm::vec3{-100, -200, -500}},
      {0, 0, 1}, PortalTracer::FullScreen, Rect{-1, 200 * Focal / 500, -1, 1}},
    {"wrapping around the eye, then clipped",
      {glm::vec3{200, 0, -500}, glm::vec3{-100, 200, -500}, glm::vec3{-300, 0, 200}, glm::vec3{-100, -200, -500}},
      {0, 0, 1}, Rect{-0.5f, 1, -0.5f, 0.5f}, Rect{-0.5f, 200 * Focal / 500, -0.5f, 0.5f}},
    {"a corner 30 in front goes to its screen corner",
      {glm::vec3{10, -10, -30}, glm::vec3{-10, 10, -60}, glm::vec3{10, 10, -60}, glm::vec3{10, -10, -60}}, {0, 0, 1},
      PortalTracer::FullScreen, Rect{-n60, 1, -1, n60}},
    {"corners 60 in front project normally",
      {glm::vec3{10, -10, -60}, glm::vec3{-10, 10, -60}, glm::vec3{10, 10, -60}, glm::vec3{10, -10, -60}}, {0, 0, 1},
      PortalTracer::FullScreen, Rect{-n60, n60, -n60, n60}},
    {"a corner in the eye plane covers the bounds",
      {glm::vec3{100, 0, 0}, glm::vec3{-10, 10, -60}, glm::vec3{10, 10, -60}, glm::vec3{10, -10, -60}}, {-1, 0, 1},
      Rect{-0.3f, 0.2f, -0.1f, 0.4f}, Rect{-0.3f, 0.2f, -0.1f, 0.4f}},
    {"0.00005 wide is dropped", square(0, 0, 256, 1024), {0, 0, 1}, Rect{0, 0.00005f, -1, 1}, std::nullopt},
    {"0.0001 wide survives", square(0, 0, 256, 1024), {0, 0, 1}, Rect{0, 0.0001f, -1, 1}, Rect{0, 0.0001f, -s, s}},
    {"0.00005 high is dropped", square(0, 0, 256, 1024), {0, 0, 1}, Rect{-1, 1, 0, 0.00005f}, std::nullopt},
  };

  const auto view = viewAtOrigin();
  for(const auto& c : cases)
  {
    std::vector<Room> rooms(2);
    const auto& portal = addPortal(rooms, 0, 1, c.corners, c.normal);
    expectRect(PortalTracer::projectPortal(c.bounds, portal, view), c.expected, c.name);
  }
}

TEST(PortalTracerProjection, VerticesGoToEyeSpaceThroughTheViewMatrix)
{
  const auto view = glm::translate(glm::mat4{1.0f}, glm::vec3{-100, 0, 50});
  EXPECT_EQ(PortalTracer::projectVertex(view, {100, 20, -30}), (glm::vec3{0, 20, 20}));
  auto scaled = glm::mat4{1.0f};
  scaled[3][3] = 2.0f; // w = 2 halves every coordinate
  EXPECT_EQ(PortalTracer::projectVertex(scaled, {4, -6, 8}), (glm::vec3{2, -3, 4}));
}

// Rooms with scene nodes, and the camera at the origin looking along -z.
class PortalTracerWalk : public gltest::GlTest
{
protected:
  void SetUp() override
  {
    GlTest::SetUp();
    if(IsSkipped() || HasFatalFailure())
      return;
    m_camera = std::make_unique<render::scene::Camera>(glm::vec2{64, 64}, NearPlane, FarPlane);
  }

  // Rooms with the given water flags, every node invisible without scissors and render order 0.
  void makeRooms(const std::vector<bool>& water)
  {
    m_rooms.assign(water.size(), Room{});
    for(std::size_t i = 0; i < water.size(); ++i)
    {
      m_rooms[i].isWaterRoom = water[i];
      m_rooms[i].node = std::make_shared<render::scene::Node>("Room:" + std::to_string(i));
      m_rooms[i].node->setVisible(false);
    }
  }

  // A portal of rooms[from] at distance d in front of the eye, leading to rooms[to].
  void portal(std::size_t from, std::size_t to, float d, float cx = 0, float half = 256)
  {
    addPortal(m_rooms, from, to, square(cx, 0, half, d));
  }

  // Stable once every portal of the room is added.
  [[nodiscard]] const Portal& portalOf(std::size_t room, std::size_t index) const
  {
    return m_rooms.at(room).portals.at(index);
  }

  PortalTracer::PortalSet trace(std::size_t start)
  {
    return PortalTracer::trace(m_rooms.at(start), *m_camera);
  }

  [[nodiscard]] const render::scene::Node& node(std::size_t room) const
  {
    return *m_rooms.at(room).node;
  }

  std::unique_ptr<render::scene::Camera> m_camera;
  std::vector<Room> m_rooms;
};

TEST_F(PortalTracerWalk, CameraRoomWithoutPortalsIsVisibleAlone)
{
  makeRooms({false, false});
  EXPECT_TRUE(trace(0).empty());
  EXPECT_TRUE(node(0).isVisible());
  EXPECT_EQ(node(0).getRenderOrder(), -1);
  EXPECT_TRUE(node(0).getScissors().empty());
  EXPECT_FALSE(node(1).isVisible());
}

TEST_F(PortalTracerWalk, DepthGivesRenderOrderAndPortalsGiveScissors)
{
  // 0 -> 1 -> 2 in a line; 3 lies behind a portal that faces away; 4 is not connected
  makeRooms({false, false, false, false, false});
  portal(0, 1, 512);
  portal(1, 2, 1024);
  addPortal(m_rooms, 0, 3, square(0, 0, 256, 512), {0, 0, -1});
  EXPECT_TRUE(trace(0).empty());

  const float near = 256 * Focal / 512;
  const float far = 256 * Focal / 1024;
  const std::vector<std::tuple<std::size_t, bool, int32_t, std::vector<glm::vec4>>> expected{
    {0, true, -1, {}},
    {1, true, -2, {{-near, near, -near, near}}},
    {2, true, -3, {{-far, far, -far, far}}},
    {3, false, 0, {}},
    {4, false, 0, {}},
  };
  for(const auto& [room, visible, order, scissors] : expected)
  {
    EXPECT_EQ(node(room).isVisible(), visible) << room;
    EXPECT_EQ(node(room).getRenderOrder(), order) << room;
    ASSERT_EQ(node(room).getScissors().size(), scissors.size()) << room;
    for(std::size_t i = 0; i < scissors.size(); ++i)
      for(int c = 0; c < 4; ++c)
        EXPECT_NEAR(node(room).getScissors()[i][c], scissors[i][c], 1e-4f) << room << " component " << c;
  }
}

TEST_F(PortalTracerWalk, PortalsAreClippedToTheirRoomsRectangle)
{
  // room 1 is seen through the left half only; its far portal spans the screen but is cut to that half
  makeRooms({false, false, false});
  portal(0, 1, 512, -128, 128);
  portal(1, 2, 1024, 0, 1024);
  static_cast<void>(trace(0));
  const float x = 256 * Focal / 512;
  ASSERT_EQ(node(2).getScissors().size(), 1u);
  const auto scissor = node(2).getScissors()[0];
  EXPECT_NEAR(scissor[0], -x / 2, 1e-4f); // y range of the near portal
  EXPECT_NEAR(scissor[1], x / 2, 1e-4f);
  EXPECT_NEAR(scissor[2], -x, 1e-4f); // x range of the near portal
  EXPECT_NEAR(scissor[3], 0, 1e-4f);
}

TEST_F(PortalTracerWalk, RoomSeenTwiceKeepsBothRectanglesAndTheLaterOrder)
{
  // 0 sees 1 directly (depth 2) and then again through 2 (depth 3)
  makeRooms({false, false, false});
  portal(0, 1, 512, -256, 200);
  portal(0, 2, 512, 256, 200);
  portal(2, 1, 1024, 256, 100);
  static_cast<void>(trace(0));
  EXPECT_EQ(node(1).getScissors().size(), 2u);
  EXPECT_EQ(node(1).getRenderOrder(), -3);
  EXPECT_EQ(node(2).getRenderOrder(), -2);
}

TEST_F(PortalTracerWalk, CycleStopsAtARoomOnThePath)
{
  makeRooms({false, false, false});
  portal(0, 1, 512);
  portal(1, 2, 1024);
  portal(2, 0, 2048);
  EXPECT_TRUE(trace(0).empty());
  // the closing step only adds a rectangle to the camera's room
  EXPECT_EQ(node(0).getScissors().size(), 1u);
  EXPECT_EQ(node(0).getRenderOrder(), -1);
  EXPECT_EQ(node(2).getRenderOrder(), -3);
}

TEST_F(PortalTracerWalk, WaterTransitionsDependOnWhereTheCameraIs)
{
  // dry camera: 0 dry -> 1 water -> 2 water, and 0 -> 3 dry -> 4 water
  makeRooms({false, true, true, false, true});
  portal(0, 1, 512, -256, 200);
  portal(1, 2, 1024, -256, 100);
  portal(0, 3, 512, 256, 200);
  portal(3, 4, 1024, 256, 100);
  EXPECT_EQ(trace(0), (PortalTracer::PortalSet{&portalOf(0, 0), &portalOf(3, 0)}));

  // camera in water: 0 water -> 1 dry -> 2 dry, and 0 -> 3 water -> 4 dry
  makeRooms({true, false, false, true, false});
  portal(0, 1, 512, -256, 200);
  portal(1, 2, 1024, -256, 100);
  portal(0, 3, 512, 256, 200);
  portal(3, 4, 1024, 256, 100);
  EXPECT_EQ(trace(0), (PortalTracer::PortalSet{&portalOf(0, 0), &portalOf(1, 0), &portalOf(3, 0)}));

  // traced every frame: once warm, a trace through water portals allocates nothing (the rooms' scissor lists are
  // emptied before each frame, as the camera does)
  for(std::size_t room = 0; room < 5; ++room)
    m_rooms.at(room).node->clearScissors();
  const auto before = testsupport::allocationCount();
  const auto again = trace(0);
  EXPECT_EQ(testsupport::allocationCount(), before);
  EXPECT_EQ(again.size(), 3u);
}

TEST_F(PortalTracerWalk, EyePositionComesFromTheViewMatrix)
{
  // The eye moved behind the portal's plane sees its back: nothing beyond it.
  makeRooms({false, false});
  portal(0, 1, 512);
  m_camera->setViewMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, 1024}));
  static_cast<void>(trace(0));
  EXPECT_FALSE(node(1).isVisible());

  m_camera->setViewMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, -256}));
  static_cast<void>(trace(0));
  EXPECT_TRUE(node(1).isVisible());
}

// A 4 x 4 grid of 1024-wide rooms: room (column c, row r) spans x c*1024 .. (c+1)*1024 and z -(r+1)*1024 ..
// -r*1024, y 0 .. 1024. Neighbours see each other through openings of alternating widths in their shared wall.
// Rooms where (3c + r) % 4 == 1 are water rooms.
class PortalTracerGrid : public PortalTracerWalk
{
protected:
  static constexpr int Grid = 4;
  static constexpr float Size = 1024;

  static std::size_t roomAt(int column, int row)
  {
    return static_cast<std::size_t>(row * Grid + column);
  }

  void makeGrid()
  {
    std::vector<bool> water;
    for(int row = 0; row < Grid; ++row)
      for(int column = 0; column < Grid; ++column)
        water.emplace_back((3 * column + row) % 4 == 1);
    makeRooms(water);
    for(int row = 0; row < Grid; ++row)
    {
      for(int column = 0; column < Grid; ++column)
      {
        const float half = (column + row) % 2 == 0 ? 384 : 256;
        if(column + 1 < Grid)
        {
          // the wall at x = (column + 1) * 1024
          const float x = (column + 1) * Size;
          const float z = -(row + 0.5f) * Size;
          const std::array<glm::vec3, 4> corners{glm::vec3{x, 128, z - half}, glm::vec3{x, 896, z - half},
            glm::vec3{x, 896, z + half}, glm::vec3{x, 128, z + half}};
          addPortal(m_rooms, roomAt(column, row), roomAt(column + 1, row), corners, {-1, 0, 0});
          addPortal(m_rooms, roomAt(column + 1, row), roomAt(column, row), corners, {1, 0, 0});
        }
        if(row + 1 < Grid)
        {
          // the wall at z = -(row + 1) * 1024
          const float x = (column + 0.5f) * Size;
          const float z = -(row + 1) * Size;
          const std::array<glm::vec3, 4> corners{glm::vec3{x - half, 128, z}, glm::vec3{x - half, 896, z},
            glm::vec3{x + half, 896, z}, glm::vec3{x + half, 128, z}};
          addPortal(m_rooms, roomAt(column, row), roomAt(column, row + 1), corners, {0, 0, 1});
          addPortal(m_rooms, roomAt(column, row + 1), roomAt(column, row), corners, {0, 0, -1});
        }
      }
    }
  }

  // What the walk yields, found by projecting every portal anew on every path.
  struct Outcome
  {
    std::vector<bool> visible;
    std::vector<int32_t> orders;
    std::vector<std::vector<glm::vec4>> scissors;
    PortalTracer::PortalSet waterPortals;
  };

  bool walkReference(const Room& room, const Rect& bounds, const PortalTracer::View& view, bool cameraInWater,
    bool pathInWater, int32_t depth, std::vector<const Room*>& path, Outcome& outcome) const
  {
    if(std::find(path.begin(), path.end(), &room) != path.end())
      return false;
    path.emplace_back(&room);
    const auto index = static_cast<std::size_t>(&room - m_rooms.data());
    outcome.visible[index] = true;
    outcome.orders[index] = -depth;
    for(const auto& portal : room.portals)
    {
      const auto rect = PortalTracer::projectPortal(bounds, portal, view);
      if(!rect.has_value())
        continue;
      const auto& target = *portal.adjoiningRoom;
      outcome.scissors[static_cast<std::size_t>(&target - m_rooms.data())].emplace_back(
        rect->yMin, rect->yMax, rect->xMin, rect->xMax);
      const bool transition = pathInWater == cameraInWater && target.isWaterRoom != cameraInWater;
      if(walkReference(target, *rect, view, cameraInWater, pathInWater || target.isWaterRoom, depth + 1, path, outcome)
         && transition)
        outcome.waterPortals.emplace(&portal);
    }
    path.pop_back();
    return true;
  }

  [[nodiscard]] Outcome reference(std::size_t start) const
  {
    Outcome outcome{std::vector<bool>(m_rooms.size(), false), std::vector<int32_t>(m_rooms.size(), 0),
      std::vector<std::vector<glm::vec4>>(m_rooms.size()), {}};
    std::vector<const Room*> path;
    const auto& room = m_rooms.at(start);
    static_cast<void>(walkReference(room, PortalTracer::FullScreen, PortalTracer::View::of(*m_camera),
      room.isWaterRoom, room.isWaterRoom, 1, path, outcome));
    return outcome;
  }

  // As the camera controller does before each trace.
  [[nodiscard]] Outcome traced(std::size_t start)
  {
    for(const auto& room : m_rooms)
    {
      room.node->setVisible(false);
      room.node->clearScissors();
    }
    Outcome outcome{{}, {}, {}, trace(start)};
    for(const auto& room : m_rooms)
    {
      outcome.visible.emplace_back(room.node->isVisible());
      outcome.orders.emplace_back(room.node->getRenderOrder());
      outcome.scissors.emplace_back(room.node->getScissors());
    }
    return outcome;
  }

  static void expectSame(const Outcome& actual, const Outcome& expected, const std::string& name)
  {
    for(std::size_t i = 0; i < expected.visible.size(); ++i)
    {
      EXPECT_EQ(actual.visible[i], expected.visible[i]) << name << ", room " << i;
      if(expected.visible[i])
      {
        EXPECT_EQ(actual.orders[i], expected.orders[i]) << name << ", room " << i;
      }
      EXPECT_EQ(actual.scissors[i], expected.scissors[i]) << name << ", room " << i;
    }
    EXPECT_EQ(actual.waterPortals, expected.waterPortals) << name;
  }
};

TEST_F(PortalTracerGrid, EveryPathGivesWhatProjectingAnewGives)
{
  makeGrid();
  struct Case
  {
    std::string name;
    glm::vec3 eye;
    glm::vec3 lookAt;
    std::size_t startRoom;
    // a floor on the rectangles appended, so that the case walks many rooms, some along several paths
    std::size_t minScissors;
  };
  const std::vector<Case> cases{
    {"from a corner across the grid", {100, 512, -100}, {4000, 300, -4000}, roomAt(0, 0), 20},
    {"from the middle along -z", {1700, 600, -1500}, {1700, 600, -4000}, roomAt(1, 1), 4},
    {"eye in an opening's plane", {1024, 512, -512}, {3000, 512, -600}, roomAt(1, 0), 3},
    {"eye just before an opening", {1000, 512, -400}, {3000, 512, -900}, roomAt(0, 0), 8},
    {"looking back at the rooms passed", {2500, 512, -3500}, {2500, 512, 1000}, roomAt(2, 3), 8},
    {"from a water room", {500, 400, -1200}, {3500, 400, -3900}, roomAt(0, 1), 8},
  };
  ASSERT_TRUE(m_rooms[roomAt(0, 1)].isWaterRoom);
  for(const auto& c : cases)
  {
    m_camera->setViewMatrix(glm::lookAt(c.eye, c.lookAt, glm::vec3{0, 1, 0}));
    const auto expected = reference(c.startRoom);
    std::size_t scissors = 0;
    for(const auto& list : expected.scissors)
      scissors += list.size();
    EXPECT_GE(scissors, c.minScissors) << c.name;
    expectSame(traced(c.startRoom), expected, c.name);
  }
}

TEST_F(PortalTracerGrid, AMovedCameraIsTracedAfresh)
{
  // the same rooms traced twice: the second trace must not reuse the first one's projections
  makeGrid();
  m_camera->setViewMatrix(glm::lookAt(glm::vec3{100, 512, -100}, glm::vec3{4000, 300, -4000}, glm::vec3{0, 1, 0}));
  const auto first = traced(roomAt(0, 0));
  m_camera->setViewMatrix(glm::lookAt(glm::vec3{300, 512, -900}, glm::vec3{300, 512, -4000}, glm::vec3{0, 1, 0}));
  const auto expected = reference(roomAt(0, 0));
  ASSERT_NE(first.scissors, expected.scissors);
  expectSame(traced(roomAt(0, 0)), expected, "after the move");
}
} // namespace
