/*
 * Checks Mesh::readQx1 and Mesh::readQx4 against records written by writeMesh from a small cube.
 * Each record is read back through readWhole, which also checks that the reader consumed exactly
 * the bytes that were written. The tests cover per-vertex normals versus lights in both forms, the
 * normal-count check that only the first form makes, faces whose vertex indices are kept
 * unchecked, and an empty mesh.
 */
#include "loader/file/mesh.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"
#include "support/logcapture.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace loader::file;
using namespace loader::file::testing;
using namespace testsupport::levelfile;

namespace
{
// Builds a cube whose corners come from the bits of i: bit 0 selects x, bit 1 y and bit 2 z, each
// ±100. Vertex 7 is therefore (100, 100, 100), and the textured triangle (5, 6, 7) uses it.
MeshData cube()
{
  MeshData m;
  m.center = {1, -2, 3};
  m.collisionSize = 700;
  m.flags = 0x5;
  for(int16_t i = 0; i < 8; ++i)
    m.vertices.push_back({static_cast<int16_t>(i & 1 ? 100 : -100), static_cast<int16_t>(i & 2 ? 100 : -100),
      static_cast<int16_t>(i & 4 ? 100 : -100)});
  m.texturedRectangles = {{{0, 1, 3, 2}, 7, 0x11}};
  m.texturedTriangles = {{{4, 5, 6}, 8, 0x22}, {{5, 6, 7}, 9, 0x33}};
  m.coloredRectangles = {{{1, 2, 3, 4}, 0xFF}};
  m.coloredTriangles = {{{0, 2, 4}, 0x10}};
  return m;
}
} // namespace

// Reads the cube once with normals and once with lights in each form. QX1 keeps the coloured faces
// and flags 5 but leaves rectangle attributes at 0. QX4 returns no coloured faces and flags 0, yet
// reads the textured rectangle's 0x11 as attributes.
TEST(Mesh, NormalsOrLightsInBothForms)
{
  struct Case
  {
    const char* name;
    Generation generation;
    bool withLights;
    std::size_t normals, lights, coloredRects, coloredTris;
    uint16_t flags;
    uint16_t attributes;
  };
  const Case cases[] = {
    {"qx1 normals", Generation::Qx1, false, 8, 0, 1, 1, 5, 0},
    {"qx1 lights", Generation::Qx1, true, 0, 8, 1, 1, 5, 0},
    {"qx4 normals", Generation::Qx4, false, 8, 0, 0, 0, 0, 0x11},
    {"qx4 lights", Generation::Qx4, true, 0, 8, 0, 0, 0, 0x11},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto data = cube();
    if(c.withLights)
      data.lights = {1, 2, 3, 4, 5, 6, 7, -8};
    else
      data.normals = std::vector<Short3>(8, Short3{0, -16384, 0});
    Writer w;
    writeMesh(w, data, c.generation);
    const auto mesh = readWhole(w, c.generation == Generation::Qx1 ? &Mesh::readQx1 : &Mesh::readQx4);
    EXPECT_EQ(mesh.center, (core::GenericVec{core::Length{1}, core::Length{-2}, core::Length{3}}));
    EXPECT_EQ(mesh.collisionSize, 700);
    EXPECT_EQ(mesh.flags, c.flags);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.vertices[7], (core::GenericVec{core::Length{100}, core::Length{100}, core::Length{100}}));
    EXPECT_EQ(mesh.normals.size(), c.normals);
    EXPECT_EQ(mesh.lights.size(), c.lights);
    if(c.withLights)
      EXPECT_EQ(mesh.lights.back(), -8);
    else
      EXPECT_EQ(mesh.normals.front(), glm::ivec3(0, -16384, 0));
    ASSERT_EQ(mesh.texturedRectangles.size(), 1u);
    EXPECT_EQ(mesh.texturedRectangles[0].attributes, c.attributes);
    EXPECT_EQ(mesh.texturedTriangles.size(), 2u);
    EXPECT_EQ(mesh.coloredRectangles.size(), c.coloredRects);
    EXPECT_EQ(mesh.coloredTriangles.size(), c.coloredTris);
  }
}

// The first form compares the stored normal count with the vertex count; a negative count
// announces that many lights instead, so -9 means nine lights.
TEST(Mesh, NormalCountMustMatchVerticesInTheFirstForm)
{
  struct Case
  {
    int16_t normalCount;
    bool lights;
    const char* message;
  };
  for(const auto& c :
    {Case{7, false, "a mesh has 8 vertices but 7 normals"}, Case{-9, true, "a mesh has 8 vertices but 9 lights"}})
  {
    auto data = cube();
    // normalCount replaces the count that would otherwise be written, so the stored count and the
    // following list can disagree with the vertices.
    data.normalCount = c.normalCount;
    if(c.lights)
      data.lights = std::vector<int16_t>(9, 0);
    else
      data.normals = std::vector<Short3>(7);
    Writer w;
    writeMesh(w, data, Generation::Qx1);
    auto reader = readerOf(w);
    try
    {
      (void)Mesh::readQx1(reader);
      ADD_FAILURE() << c.message << ": read";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The read stops right after the 2-byte count: 6+2+2+2 bytes before the vertices, eight 6-byte
    // vertices and then the count make 62 bytes.
    EXPECT_EQ(reader.tell(), std::size_t{6 + 2 + 2 + 2 + 8 * 6 + 2}) << "fails before any normal is read";
  }

  // The fourth-generation form takes the count as read, also when a face uses the eighth vertex (the cube's
  // triangle 5, 6, 7 does): the world checks the faces where it draws them.
  auto data = cube();
  // In the QX4 form seven normals for eight vertices are accepted, and the lists come back at the
  // sizes written.
  data.normals = std::vector<Short3>(7);
  Writer w;
  writeMesh(w, data, Generation::Qx4);
  const auto mesh = readWhole(w, &Mesh::readQx4);
  EXPECT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.normals.size(), 7u);
  EXPECT_TRUE(mesh.lights.empty());
  EXPECT_EQ(mesh.texturedTriangles.at(1).vertices, (std::array<uint32_t, 3>{5, 6, 7}));
}

// Neither form checks face vertex indices against the vertex list or the count of normals and
// lights; every index is returned as written.
TEST(Mesh, FacesAreReadAsTheyAreWhateverTheyUse)
{
  // the cube's textured triangle (5, 6, 7) uses the eighth vertex
  struct Case
  {
    const char* name;
    Generation generation;
    std::function<void(MeshData&)> damage;
    std::size_t normals, lights;
  };
  const std::vector<Case> cases{
    {"qx4 lights short of the vertices", Generation::Qx4,
      [](MeshData& m) { m.lights = std::vector<int16_t>(7, 0); }, 0, 7},
    {"qx4 neither normals nor lights", Generation::Qx4, [](MeshData&) {}, 0, 0},
    {"qx4 corner past the vertices", Generation::Qx4,
      [](MeshData& m)
      {
        m.normals = std::vector<Short3>(9);
        m.texturedRectangles[0].vertices[3] = 8;
      },
      9, 0},
    {"qx1 coloured triangle past the vertices", Generation::Qx1,
      [](MeshData& m)
      {
        m.lights = std::vector<int16_t>(8, 0);
        m.coloredTriangles[0].vertices[2] = 8;
      },
      0, 8},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto data = cube();
    // Each case damages one part of a fresh cube, so the cases do not affect each other.
    c.damage(data);
    Writer w;
    writeMesh(w, data, c.generation);
    const auto mesh = readWhole(w, c.generation == Generation::Qx1 ? &Mesh::readQx1 : &Mesh::readQx4);
    EXPECT_EQ(mesh.normals.size(), c.normals);
    EXPECT_EQ(mesh.lights.size(), c.lights);
    // The rectangle's fourth corner comes back unchanged, including the out-of-range 8.
    EXPECT_EQ(mesh.texturedRectangles.at(0).vertices[3], data.texturedRectangles[0].vertices[3]);
    if(c.generation == Generation::Qx1)
    {
      EXPECT_EQ(mesh.coloredTriangles.at(0).vertices[2], 8u);
    }
  }
}

// A mesh with no vertices reads as empty lists, and readWhole confirms that no bytes were left
// over.
TEST(Mesh, EmptyMesh)
{
  Writer w;
  writeMesh(w, MeshData{}, Generation::Qx1);
  const auto mesh = readWhole(w, &Mesh::readQx1);
  EXPECT_TRUE(mesh.vertices.empty() && mesh.normals.empty() && mesh.lights.empty());
}
