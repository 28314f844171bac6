// Level meshes as render vertices and triangle lists: corner order, colours and shading, normals, the general
// quad mapping, the opaque split, merging parts and the 16-bit limits.
#include "engine/world/rendermeshdata.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace
{
using engine::world::AtlasTile;
using engine::world::RenderMeshData;
using Vec = core::GenericVec<core::Length>;

Vec vec(int32_t x, int32_t y, int32_t z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}

// Bit 15 is set in tileAndFlag next to the page; the tests expect texCoord.z to be the page alone,
// e.g. 6.0 for page 6.
AtlasTile tile(uint16_t blendingMode, uint16_t page)
{
  AtlasTile t;
  t.textureKey.blendingMode = blendingMode;
  t.textureKey.tileAndFlag = static_cast<uint16_t>(0x8000u | page);
  // Four uv corners in quad order; the general quad mapping copies the third and fourth into
  // quadUv34.
  t.uv = {glm::vec2{0.1f, 0.2f}, glm::vec2{0.3f, 0.2f}, glm::vec2{0.3f, 0.4f}, glm::vec2{0.1f, 0.4f}};
  return t;
}

// Palette, two tiles and a five-vertex mesh with a normal per vertex; each test adds faces and
// calls convert.
struct Fixture
{
  // tile 0 opaque on page 5, tile 1 blended on page 6
  std::vector<AtlasTile> tiles{tile(0, 5), tile(2, 6)};
  loader::file::Palette palette;
  loader::file::Mesh mesh;

  Fixture()
  {
    // Index 1 is opaque red and index 2 green with alpha 128, so a coloured face with index 2
    // lands in the non-opaque list.
    palette.colors[1] = {255, 0, 0, 255};
    palette.colors[2] = {0, 255, 0, 128};
    // a wall square in x/y at z = 0, and two more points
    mesh.vertices = {vec(0, 0, 0), vec(1024, 0, 0), vec(1024, -1024, 0), vec(0, -1024, 0), vec(512, -2048, 0)};
    mesh.normals.assign(mesh.vertices.size(), glm::ivec3{0, 0, -16});
  }

  [[nodiscard]] RenderMeshData convert() const
  {
    return RenderMeshData{mesh, tiles, palette};
  }
};

TEST(RenderMeshData, OneVertexPerCornerInFaceKindOrderSplitByOpacity)
{
  Fixture f;
  f.mesh.texturedRectangles = {{{0, 1, 2, 3}, 1, 0}};
  f.mesh.coloredRectangles = {{{0, 1, 2, 3}, 0x0101, 0}}; // the palette index is the low byte
  f.mesh.texturedTriangles = {{{0, 1, 4}, 0, 0}};
  f.mesh.coloredTriangles = {{{0, 1, 4}, 2, 0}};
  const auto data = f.convert();

  const auto& v = data.getVertices();
  // 4 + 4 + 3 + 3 corners: faces share no vertices even where they use the same mesh vertex.
  ASSERT_EQ(v.size(), 14u);
  // textured quad (blended tile 1), coloured quad (opaque red), textured triangle (tile 0), coloured triangle
  // (green, alpha 128)
  EXPECT_EQ(v[0].texCoord, (glm::vec3{0.1f, 0.2f, 6.0f}));
  EXPECT_EQ(v[2].texCoord, (glm::vec3{0.3f, 0.4f, 6.0f}));
  // Coloured corners carry texCoord (0, 0, -1) in place of an atlas coordinate and take the
  // palette colour scaled to 0..1.
  EXPECT_EQ(v[4].texCoord, (glm::vec3{0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(v[4].color, (glm::vec4{1, 0, 0, 1}));
  EXPECT_EQ(v[8].texCoord, (glm::vec3{0.1f, 0.2f, 5.0f}));
  // Textured corners keep a white colour, so only the texture decides their look.
  EXPECT_EQ(v[8].color, glm::vec4{1.0f});
  EXPECT_EQ(v[11].color, (glm::vec4{0, 1, 0, 128.0f / 255}));
  // Render coordinates negate y: corner (0, -1024, 0) becomes (0, 1024, 0).
  EXPECT_EQ(v[3].position, (glm::vec3{0, 1024, 0}));
  for(const auto& vertex : v)
  {
    EXPECT_EQ(vertex.boneIndex, -1);
    EXPECT_EQ(vertex.reflective, glm::vec4{0.0f});
  }

  // Each quad splits into (0, 1, 2) and (0, 2, 3) of its first corner; the list is chosen by the
  // tile's blending mode for textured faces and by the palette alpha for coloured ones.
  EXPECT_EQ(data.getOpaqueIndices(), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7, 8, 9, 10}));
  EXPECT_EQ(data.getNonOpaqueIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 11, 12, 13}));
  // A mesh converted on its own counts no parts; parts come only from append and skip.
  EXPECT_EQ(data.getPartCount(), 0);
  EXPECT_TRUE(data.hasGeometry());
  EXPECT_FALSE(RenderMeshData{}.hasGeometry());
}

TEST(RenderMeshData, GeneralQuadMappingForQuadsThatAreNotRectanglesInXAndY)
{
  struct Case
  {
    const char* name;
    std::vector<Vec> corners;
    int32_t isQuad;
  };
  // A quad whose corners form an axis-aligned rectangle keeps isQuad 0; a trapezoid or a turned
  // floor sets isQuad 1 on all four corners, with the third corner in render space in quadVert3
  // and the uv of the third and fourth corners in quadUv34.
  const std::vector<Case> cases{
    {"wall rectangle", {vec(0, 0, 0), vec(1024, 0, 0), vec(1024, -1024, 0), vec(0, -1024, 0)}, 0},
    {"wall trapezoid", {vec(0, 0, 0), vec(1024, 0, 0), vec(768, -1024, 0), vec(256, -1024, 0)}, 1},
    {"floor along x and z", {vec(0, 0, 0), vec(1024, 0, 0), vec(1024, 0, 1024), vec(0, 0, 1024)}, 0},
    {"floor turned by 45 degrees", {vec(0, 0, 0), vec(512, 0, 512), vec(0, 0, 1024), vec(-512, 0, 512)}, 1},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.mesh.vertices = c.corners;
    f.mesh.normals.assign(4, glm::ivec3{0, -1, 0});
    f.mesh.texturedRectangles = {{{0, 1, 2, 3}, 0, 0}};
    f.mesh.coloredRectangles = {{{0, 1, 2, 3}, 1, 0}};
    const auto data = f.convert();
    const auto& v = data.getVertices();
    ASSERT_EQ(v.size(), 8u);
    for(std::size_t i = 0; i < 4; ++i)
    {
      EXPECT_EQ(v[i].isQuad, c.isQuad);
      EXPECT_EQ(v[i].quadVert3, c.isQuad == 1 ? c.corners[2].toRenderSystem() : glm::vec3{0.0f});
      EXPECT_EQ(v[i].quadUv34, c.isQuad == 1 ? (glm::vec4{0.3f, 0.4f, 0.1f, 0.4f}) : glm::vec4{0.0f});
      // coloured quads never use the mapping
      EXPECT_EQ(v[4 + i].isQuad, 0);
    }
  }
}

TEST(RenderMeshData, ShadesWithoutNormalsAndComputesMissingNormals)
{
  Fixture f;
  f.mesh.normals.clear();
  // Without normals the lights shade each corner: light 0 gives factor 2, 4096 gives 1, 8192 gives
  // 0 and 2048 gives 1.5.
  f.mesh.lights = {0, 4096, 8192, 2048, 0};
  f.mesh.texturedRectangles = {{{0, 1, 2, 3}, 0, 0}};
  f.mesh.coloredRectangles = {{{0, 1, 2, 3}, 2, 0}};
  f.mesh.coloredTriangles = {{{0, 1, 2}, 2, 0}};
  const auto v = f.convert().getVertices();
  ASSERT_EQ(v.size(), 11u);
  // shade 2 - light / 4096
  EXPECT_EQ(v[1].color, (glm::vec4{1, 1, 1, 1}));
  EXPECT_EQ(v[2].color, (glm::vec4{0, 0, 0, 1}));
  // Vertex 3 has light 2048, so white is scaled by 1.5 in colour while textured alpha stays 1.
  EXPECT_EQ(v[3].color, (glm::vec4{1.5f, 1.5f, 1.5f, 1}));
  // coloured quads darken alpha too, coloured triangles keep it
  EXPECT_EQ(v[7].color, (glm::vec4{0, 1, 0, 128.0f / 255} * 1.5f));
  // v[8] is the coloured triangle's first corner with light 0: green doubles to 2 and alpha stays
  // 128 / 255.
  EXPECT_EQ(v[8].color, (glm::vec4{0, 2, 0, 128.0f / 255}));
  // normalize((C - A) x (B - A)) of the face's triangle; the quad's last corner takes corners 0, 2 and 3
  for(const auto& vertex : v)
    EXPECT_EQ(vertex.normal, (glm::vec3{0, 0, -1}));

  Fixture stored;
  // Vertex 0's zero normal is swapped for the face normal; the stored (3, 4, 5) only has y and z
  // negated for render space.
  stored.mesh.normals = {{0, 0, 0}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}};
  stored.mesh.coloredTriangles = {{{0, 1, 2}, 1, 0}};
  auto n = stored.convert().getVertices();
  EXPECT_EQ(n[0].normal, (glm::vec3{0, 0, -1})) << "a zero normal is replaced by the face's";
  EXPECT_EQ(n[1].normal, (glm::vec3{3, -4, -5})) << "others are kept as stored";

  stored.mesh.flags = 1;
  n = stored.convert().getVertices();
  EXPECT_EQ(n[1].normal, (glm::vec3{0, 0, -1})) << "flag bit 0 asks for face normals";

  // a degenerate face gets a zero normal, never NaN
  stored.mesh.flags = 0;
  stored.mesh.normals.clear();
  stored.mesh.lights.assign(5, 0);
  // Corners 0, 0 and 1 span no area, so the cross product is zero and normalizing it would divide
  // by zero.
  stored.mesh.coloredTriangles = {{{0, 0, 1}, 1, 0}};
  EXPECT_EQ(stored.convert().getVertices()[0].normal, glm::vec3{0.0f});
}

TEST(RenderMeshData, AppendedPartsGetBoneIndicesAndReflectiveColours)
{
  Fixture f;
  f.mesh.texturedTriangles = {{{0, 1, 2}, 1, 0}};
  f.mesh.coloredRectangles = {{{0, 1, 2, 3}, 1, 0}};
  // Holds 3 textured triangle corners with the blended tile 1, then 4 corners of the opaque red
  // quad.
  const auto part = f.convert();

  RenderMeshData merged;
  // Each append adds one part whose vertices take its part number as bone index and the colour
  // scaled to 0..1 as reflective; skip counts a part without vertices, so the second append gets
  // bone index 2.
  merged.append(part, glm::u8vec4{0});
  merged.skip();
  merged.append(part, glm::u8vec4{255, 192, 64, 255});
  EXPECT_EQ(merged.getPartCount(), 3);
  const auto& v = merged.getVertices();
  ASSERT_EQ(v.size(), 14u);
  EXPECT_EQ(v[0].boneIndex, 0);
  EXPECT_EQ(v[6].boneIndex, 0);
  EXPECT_EQ(v[7].boneIndex, 2);
  EXPECT_EQ(v[7].reflective, (glm::vec4{1.0f, 192.0f / 255, 64.0f / 255, 1.0f}));
  EXPECT_EQ(v[0].reflective, glm::vec4{0.0f});
  // The second copy's indices are shifted by the 7 vertices before it.
  EXPECT_EQ(merged.getOpaqueIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 7, 8, 9, 7, 9, 10}));
  EXPECT_EQ(merged.getNonOpaqueIndices(), (std::vector<uint16_t>{4, 5, 6, 11, 12, 13}));
}

TEST(RenderMeshData, IndicesBeyondSixteenBitsAndBadReferencesFail)
{
  Fixture f;
  // 21845 triangles are 65535 vertices, one more triangle reaches past the last 16-bit index
  f.mesh.coloredTriangles.assign(21845, loader::file::Triangle{{0, 1, 2}, 1, 0});
  const auto full = f.convert();
  EXPECT_EQ(full.getVertices().size(), 65535u);
  f.mesh.coloredTriangles.emplace_back(loader::file::Triangle{{0, 1, 2}, 1, 0});
  // 21846 triangles need 65538 vertices, so converting the last index into uint16_t throws a
  // narrowing error.
  EXPECT_THROW(static_cast<void>(f.convert()), gsl_lite::narrowing_error);

  // a failed append leaves the object as it was
  Fixture small;
  small.mesh.coloredTriangles = {{{0, 1, 2}, 1, 0}};
  auto merged = small.convert();
  // merged now holds 6 vertices and one part; the append of the full mesh after it must add no
  // vertices, indices or part.
  merged.append(small.convert(), glm::u8vec4{0});
  EXPECT_THROW(merged.append(full, glm::u8vec4{0}), gsl_lite::narrowing_error);
  EXPECT_EQ(merged.getVertices().size(), 6u);
  EXPECT_EQ(merged.getOpaqueIndices().size(), 6u);
  EXPECT_EQ(merged.getPartCount(), 1);

  // five vertices with normals, tiles 0 and 1
  struct Case
  {
    const char* name;
    loader::file::Triangle triangle;
    bool textured;
    std::function<void(loader::file::Mesh&)> damage;
    const char* message;
  };
  const auto asIs = [](loader::file::Mesh&) {};
  // Each case points one face at a vertex, tile, normal or light past the end; the message names
  // the face kind, its index, the value used and the count.
  const std::vector<Case> cases{
    {"vertex", {{0, 1, 5}, 1, 0}, false, asIs, "coloured triangle 0 uses vertex 5 of 5"},
    {"tile", {{0, 1, 2}, 2, 0}, true, asIs, "textured triangle 0 uses texture 2 of 2"},
    {"vertex of a textured face", {{7, 1, 2}, 0, 0}, true, asIs, "textured triangle 0 uses vertex 7 of 5"},
    // a mesh of the later generations may have fewer normals than vertices
    {"normal", {{0, 1, 4}, 0, 0}, true, [](loader::file::Mesh& m) { m.normals.resize(4); },
      "textured triangle 0 uses normal 4 of 4"},
    {"light", {{0, 1, 2}, 1, 0}, false,
      [](loader::file::Mesh& m)
      {
        m.normals.clear();
        // With the normals cleared the lights shade the corners, and two lights cannot cover
        // vertex 2.
        m.lights = {0, 0};
      },
      "coloured triangle 0 uses light 2 of 2"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Fixture bad;
    c.damage(bad.mesh);
    (c.textured ? bad.mesh.texturedTriangles : bad.mesh.coloredTriangles) = {c.triangle};
    // Only out_of_range is caught, so any other exception fails the test.
    try
    {
      static_cast<void>(bad.convert());
      ADD_FAILURE() << "converted";
    }
    catch(const std::out_of_range& e)
    {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  // fewer normals than vertices convert when no face uses a vertex without one
  Fixture fewerNormals;
  // Vertices 3 and 4 lose their normals, but the triangle uses only 0 to 2.
  fewerNormals.mesh.normals.resize(3);
  fewerNormals.mesh.texturedTriangles = {{{0, 1, 2}, 0, 0}};
  EXPECT_EQ(fewerNormals.convert().getVertices().size(), 3u);
}
} // namespace
