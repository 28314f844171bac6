/*
 * Tests turning a loader portal record into a world Portal: the adjoining room index becomes a
 * pointer into the rooms, the normal and vertices move into render coordinates with y and z
 * negated, and meshVertices shifts each corner 8 units against the normal. An index past the rooms
 * fails.
 */
#include "engine/world/portal.h"
#include "loader/file/primitives.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

using namespace engine::world;
using namespace engine::world::testing;
using namespace core::literals;

TEST(Portal, RenderCoordinatesAndMeshCorners)
{
  TestWorld world;
  world.build({roomRecord(0, 0, 3, 3), roomRecord(3072, 0, 3, 3)});

  loader::file::Portal record;
  record.adjoiningRoom = 1;
  record.normal = {0, 0, 1024};
  record.vertices = {Vec{1024_len, 0_len, 2048_len}, Vec{1024_len, -2048_len, 2048_len},
    Vec{2048_len, -2048_len, 2048_len}, Vec{2048_len, 0_len, 2048_len}};
  const Portal portal{record, world.rooms};
  EXPECT_EQ(portal.adjoiningRoom.get(), &world.rooms[1]);
  EXPECT_EQ(portal.normal, (glm::vec3{0, 0, -1024}));
  EXPECT_EQ(portal.vertices[1], (glm::vec3{1024, 2048, -2048}));
  EXPECT_EQ(portal.mesh, nullptr);

  // the quad lies 8 units behind the opening, against the normal
  const auto corners = portal.meshVertices();
  for(std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(corners[i], portal.vertices[i] + glm::vec3(0, 0, 8)) << i;

  // In render space (-3, 4, 0) becomes (-3, -4, 0) with length 5, so a shift of 8 against it adds
  // 8 * 0.6 to x and 8 * 0.8 to y.
  record.normal = {-3, 4, 0};
  const auto tilted = Portal{record, world.rooms}.meshVertices();
  EXPECT_FLOAT_EQ(tilted[0].x, 1024 + 8 * 0.6f);
  EXPECT_FLOAT_EQ(tilted[0].y, 0 + 8 * 0.8f);
  EXPECT_FLOAT_EQ(tilted[0].z, -2048);

  record.adjoiningRoom = 2;
  EXPECT_EQ(failureOf([&] { const Portal bad{record, world.rooms}; }), "invalid vector subscript");
}
