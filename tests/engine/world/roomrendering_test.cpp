// What rooms give the renderer, computed without GL: the mesh lists with the water-surface skip, the rooms
// whose lights reach a room, the dust lattice, and portals that cannot face anywhere.
#include "engine/world/room.h"
#include "engine/world/roommesh.h"
#include "loader/file/datatypes.h"
#include "support/logcapture.h"
#include "worldtesting.h"

#include <gtest/gtest.h>
#include <random>

using namespace engine::world;
using namespace engine::world::testing;

namespace
{
constexpr uint16_t Water = 1;

Vec vec(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

std::vector<AtlasTile> tiles()
{
  std::vector<AtlasTile> result(2);
  for(auto& t : result)
    t.uv = {glm::vec2{0.1f, 0.2f}, glm::vec2{0.3f, 0.2f}, glm::vec2{0.3f, 0.4f}, glm::vec2{0.1f, 0.4f}};
  result[0].textureKey.tileAndFlag = 3;
  // blended
  result[1].textureKey.blendingMode = 1;
  return result;
}

// Room 0 at the bottom, room 1 above it, room 2 above that, each 1024 high and 3 x 3 sectors; room 3 lies
// elsewhere and is room 2's alternate when asked.
struct Stack
{
  std::vector<loader::file::Room> records;
  TestWorld world;

  Stack(uint16_t flags0, uint16_t flags1, uint16_t flags2, uint16_t flags3, bool alternate)
  {
    const std::array<uint16_t, 3> flags{flags0, flags1, flags2};
    for(std::size_t i = 0; i < 3; ++i)
    {
      const auto floor = -1024 * static_cast<int32_t>(i);
      auto r = roomRecord(0, 0, 3, 3, floor, floor - 1024, flags[i]);
      for(auto& s : r.sectors)
      {
        s.roomIndexBelow = i == 0 ? 255 : static_cast<uint8_t>(i - 1);
        s.roomIndexAbove = i == 2 ? 255 : static_cast<uint8_t>(i + 1);
      }
      records.push_back(r);
    }
    // the alternate takes the place of room 2 when the rooms are swapped
    records.push_back(roomRecord(0, 0, 3, 3, 0, -1024, flags3));
    if(alternate)
      records[2].alternateRoom = 3;
  }

  // Room 1's polygons: a floor quad, a ceiling quad, a ceiling triangle and a wall quad, all over sector (1, 1).
  RoomMeshData buildRoom1(render::TextureAnimator& animator)
  {
    auto& r = records[1];
    r.vertices.clear();
    for(const auto& p : {vec(1024, -1024, 1024), vec(2048, -1024, 1024), vec(2048, -1024, 2048),
          vec(1024, -1024, 2048), vec(1024, -2048, 1024), vec(2048, -2048, 1024), vec(2048, -2048, 2048),
          vec(1024, -2048, 2048)})
    {
      loader::file::RoomVertex v;
      v.position = p;
      v.color = glm::vec4{0.5f};
      r.vertices.emplace_back(v);
    }
    r.rectangles = {{{0, 1, 2, 3}, 0, 0}, {{7, 6, 5, 4}, 0, 0}, {{0, 1, 5, 4}, 1, 0}};
    r.triangles = {{{6, 5, 4}, 1, 0}};
    world.build(records);
    return buildRoomMeshData(world.rooms[1], r, tiles(), animator);
  }
};

render::TextureAnimator animatorOfBothTiles()
{
  // one sequence of the tiles 0 and 1
  const std::vector<uint16_t> words{1, 1, 0, 1};
  return render::TextureAnimator{words, 2};
}

TEST(RoomMesh, WaterSurfacesAreLeftOutQuadsConsultingAlternateRooms)
{
  struct Case
  {
    const char* name;
    Stack stack;
    // how many of the floor quad, ceiling quad, wall quad and ceiling triangle stay
    std::size_t quads;
    std::size_t triangles;
  };
  const std::vector<Case> cases{
    {"all dry", Stack{0, 0, 0, 0, true}, 3, 1},
    {"dry above water: the floor is the surface", Stack{Water, 0, 0, 0, false}, 2, 1},
    {"water below water", Stack{Water, Water, Water, 0, false}, 3, 1},
    {"dry below water: the ceiling is the surface", Stack{0, 0, Water, 0, false}, 2, 0},
    {"dry above with a water alternate: quads only", Stack{0, 0, 0, Water, true}, 2, 1},
    {"the same alternate not linked", Stack{0, 0, 0, Water, false}, 3, 1},
  };
  for(auto c : cases)
  {
    SCOPED_TRACE(c.name);
    auto animator = animatorOfBothTiles();
    const auto data = c.stack.buildRoom1(animator);
    const auto vertices = 4 * c.quads + 3 * c.triangles;
    EXPECT_EQ(data.vertices.size(), vertices);
    EXPECT_EQ(data.uvs.size(), vertices);
    EXPECT_EQ(data.opaqueIndices.size() + data.nonOpaqueIndices.size(), 6 * c.quads + 3 * c.triangles);
    ASSERT_EQ(animator.getSequences().size(), 1u);
    EXPECT_EQ(animator.getSequences()[0].vertices.size(), vertices) << "every corner is registered";
  }
}

TEST(RoomMesh, VerticesAndListsOfOneRoom)
{
  Stack stack{0, 0, 0, 0, false};
  testsupport::LogCapture log;
  auto animator = animatorOfBothTiles();
  const auto data = stack.buildRoom1(animator);
  ASSERT_EQ(data.vertices.size(), 15u);

  // floor, ceiling (opaque tile 0), wall (blended tile 1), triangle (tile 1)
  EXPECT_EQ(data.opaqueIndices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(data.nonOpaqueIndices, (std::vector<uint16_t>{8, 9, 10, 8, 10, 11, 12, 13, 14}));
  EXPECT_EQ(data.vertices[1].position, (glm::vec3{2048, 1024, -1024}));
  EXPECT_EQ(data.vertices[1].color, glm::vec4{0.5f});
  // normalize((C - A) x (B - A)); the quad's last corner takes corners 0, 2 and 3; the ceiling runs the other way
  EXPECT_EQ(data.vertices[0].normal, (glm::vec3{0, -1, 0}));
  EXPECT_EQ(data.vertices[3].normal, (glm::vec3{0, -1, 0}));
  EXPECT_EQ(data.vertices[4].normal, (glm::vec3{0, 1, 0}));
  EXPECT_EQ(data.uvs[2].texCoord, (glm::vec3{0.3f, 0.4f, 3.0f}));
  EXPECT_EQ(data.uvs[2].quadUv34, (glm::vec4{0.3f, 0.4f, 0.1f, 0.4f}));
  EXPECT_EQ(data.uvs[12].texCoord, (glm::vec3{0.1f, 0.2f, 0.0f}));
  for(std::size_t i = 0; i < data.vertices.size(); ++i)
  {
    // the floor and ceiling seen in x and y are lines, the wall is a rectangle
    EXPECT_EQ(data.vertices[i].isQuad, 0) << i;
    EXPECT_EQ(data.vertices[i].reflective, glm::vec4{0.0f});
  }
  EXPECT_EQ(log.messages(boost::log::trivial::debug), (std::vector<std::string>{"room 1 is non-opaque"}));

  // a slanted wall quad uses the general quad mapping on all four corners
  auto& r = stack.records[1];
  r.vertices[5].position = vec(1792, -2048, 1024);
  r.rectangles = {{{0, 1, 5, 4}, 0, 0}};
  r.triangles.clear();
  log.clear();
  const auto slanted = buildRoomMeshData(stack.world.rooms[1], r, tiles(), animator);
  ASSERT_EQ(slanted.vertices.size(), 4u);
  for(const auto& v : slanted.vertices)
  {
    EXPECT_EQ(v.isQuad, 1);
    EXPECT_EQ(v.quadVert3, (glm::vec3{1792, 2048, -1024}));
  }
  EXPECT_TRUE(log.messages(boost::log::trivial::debug).empty()) << "only opaque polygons";

  r.rectangles = {{{0, 1, 5, 4}, 2, 0}};
  EXPECT_THROW(static_cast<void>(buildRoomMeshData(stack.world.rooms[1], r, tiles(), animator)), std::out_of_range);
  r.rectangles = {{{0, 1, 5, 8}, 0, 0}};
  EXPECT_THROW(static_cast<void>(buildRoomMeshData(stack.world.rooms[1], r, tiles(), animator)), std::out_of_range);
}

// Rooms 0 - 1 - 2 - 3 in a row, each with a portal to its neighbours.
TestWorld rowOfRooms(const std::vector<std::size_t>& withLights)
{
  std::vector<loader::file::Room> records;
  for(int32_t i = 0; i < 4; ++i)
    records.push_back(roomRecord(3072 * i, 0, 3, 3));
  const auto portal = [](uint16_t to, int32_t nx)
  {
    loader::file::Portal p;
    p.adjoiningRoom = to;
    p.normal = {nx, 0, 0};
    return p;
  };
  for(uint16_t i = 0; i < 4; ++i)
  {
    if(i > 0)
      records[i].portals.push_back(portal(i - 1, 1));
    if(i < 3)
      records[i].portals.push_back(portal(i + 1, -1));
  }
  for(const auto i : withLights)
    records[i].lights.emplace_back();
  TestWorld world;
  world.build(records);
  return world;
}

TEST(RoomLights, RoomsWithinDepthPortalsEachOnceInRoomOrder)
{
  const auto world = rowOfRooms({0, 1, 2, 3});
  const auto ids = [&](std::size_t room, std::size_t depth)
  {
    std::vector<std::size_t> result;
    for(const auto* r : world.rooms[room].collectLightRooms(depth))
      result.emplace_back(r->physicalId);
    return result;
  };
  EXPECT_EQ(ids(0, 1), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(ids(0, 2), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(ids(2, 1), (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(ids(2, 2), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(ids(1, 0), (std::vector<std::size_t>{1}));

  // a room without lights of its own takes none from its neighbours
  const auto dark = rowOfRooms({0, 2});
  EXPECT_TRUE(dark.rooms[1].collectLightRooms(2).empty());
}

TEST(RoomPortals, AZeroNormalLeavesThePortalOutWithAWarning)
{
  std::vector<loader::file::Room> records{roomRecord(0, 0, 3, 3), roomRecord(3072, 0, 3, 3)};
  records[0].portals.resize(2);
  records[0].portals[0].adjoiningRoom = 1;
  records[0].portals[1].adjoiningRoom = 1;
  records[0].portals[1].normal = {-1, 0, 0};
  testsupport::LogCapture log;
  TestWorld world;
  world.build(records);
  ASSERT_EQ(world.rooms[0].portals.size(), 1u);
  EXPECT_EQ(world.rooms[0].portals[0].normal, (glm::vec3{-1, 0, 0}));
  EXPECT_EQ(log.messages(boost::log::trivial::warning),
    (std::vector<std::string>{"Portal 0 of Room:0 has no normal, left out"}));
}

TEST(RoomDust, SpacingFollowsTheDensityAndTheLatticeFillsTheBox)
{
  EXPECT_FLOAT_EQ(getDustSpacing(1), 1024.0f / 12);
  EXPECT_FLOAT_EQ(getDustSpacing(8), 2048.0f / 12);
  EXPECT_FLOAT_EQ(getDustSpacing(64), 4096.0f / 12);
  // 0 would make a lattice without end
  EXPECT_FLOAT_EQ(getDustSpacing(0), getDustSpacing(1));

  const std::pair<glm::vec3, glm::vec3> box{glm::vec3{0, 0, 0}, glm::vec3{1000, 500, 2000}};
  struct Case
  {
    uint8_t density;
    std::size_t count;
  };
  for(const auto& c : {Case{1, 11 * 5 * 23}, Case{8, 5 * 2 * 11}, Case{64, 2 * 1 * 5}})
  {
    SCOPED_TRACE(int{c.density});
    const auto spacing = getDustSpacing(c.density);
    std::mt19937 first{1};
    std::mt19937 second{2};
    const auto a = generateDustPositions(box, spacing, first);
    const auto b = generateDustPositions(box, spacing, second);
    EXPECT_EQ(a.size(), c.count);
    EXPECT_EQ(b.size(), c.count);
    EXPECT_NE(a, b) << "positions depend on the draws";
    for(const auto& p : a)
    {
      EXPECT_GE(p.x, box.first.x);
      EXPECT_LE(p.x, box.second.x);
      EXPECT_GE(p.y, box.first.y);
      EXPECT_LE(p.y, box.second.y);
    }
  }

  // thinner than one cell on an axis: no particle at all
  std::mt19937 random{3};
  EXPECT_TRUE(generateDustPositions({glm::vec3{0}, glm::vec3{4096, 50, 4096}}, getDustSpacing(1), random).empty());
  // the starting box of a room without vertices
  EXPECT_TRUE(generateDustPositions({glm::vec3{FLT_MAX}, glm::vec3{-FLT_MAX}}, getDustSpacing(1), random).empty());
}

// A room's dust holds at most MaxDustParticles: a box spanning the whole 16-bit coordinate range would hold
// (65535 / 85.33)^3 = 4.5e8 at the densest setting. Its lattice is spread to a spacing of about 65535 / cbrt(2^22)
// = 406.4, so that it holds fewer than the bound, but not much fewer; a room of 20 x 20 sectors and 4 high (2.8e6
// at the densest) keeps its spacing.
TEST(RoomDust, AnOverlargeRoomsLatticeIsSpreadToTheBound)
{
  const std::pair<glm::vec3, glm::vec3> whole{glm::vec3{-32768}, glm::vec3{32767}};
  const auto spacing = boundDustSpacing(whole, getDustSpacing(1));
  EXPECT_NEAR(spacing, 406.4f, 1.0f);
  std::mt19937 random{4};
  const auto count = generateDustPositions(whole, spacing, random).size();
  EXPECT_LE(count, MaxDustParticles);
  EXPECT_GT(count, MaxDustParticles * 9 / 10);

  const std::pair<glm::vec3, glm::vec3> large{glm::vec3{0, -4096, 0}, glm::vec3{20480, 0, 20480}};
  EXPECT_EQ(boundDustSpacing(large, getDustSpacing(1)), getDustSpacing(1));
}
} // namespace
