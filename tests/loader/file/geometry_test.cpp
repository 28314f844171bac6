/*
 * Checks the per-generation room vertex readers, the short and long face forms, sprite instances
 * and portals, writing each record with the test Writer and reading it back. readVertex picks the
 * reader for a Generation, so one case table covers all five vertex forms. The shade, attribute
 * and colour expectations show how each generation turns its stored lighting into a colour.
 */
#include "loader/file/primitives.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"

#include <gsl/gsl-lite.hpp>

using namespace loader::file;
using namespace loader::file::testing;
using testsupport::levelfile::Generation;
using testsupport::levelfile::Writer;

namespace
{
struct VertexCase
{
  const char* name;
  Generation generation;
  testsupport::levelfile::RoomVertexData file;
  int16_t shade1;
  uint16_t attributes;
  int16_t shade2;
  glm::vec4 color;
};

RoomVertex readVertex(io::SDLReader& reader, Generation g)
{
  switch(g)
  {
  case Generation::Qx1:
    return RoomVertex::readQx1(reader);
  case Generation::Qx2:
    return RoomVertex::readQx2(reader);
  case Generation::Qx3:
    return RoomVertex::readQx3(reader);
  case Generation::Qx4:
    return RoomVertex::readQx4(reader);
  case Generation::Qx5:
    return RoomVertex::readQx5(reader);
  }
  // Reached only for a Generation value outside the five listed.
  return {};
}
} // namespace

TEST(RoomVertex, ShadesAndColoursPerGeneration)
{
  // In Qx1 both shades equal the stored value and the colour is (8192 - shade) / 4096: 0 gives 2,
  // 4096 gives 1 and 8192 gives 0. The Qx2 values fit (8191 - stored) * 4, so 0 reads as 32764 and
  // 8191 as 0, and a stored -32768 wraps past 16 bits to 32764 in the second shade. The Qx2 colour
  // is the second shade over 32768. Qx3 and Qx4 hold 15-bit colours with red high and blue low,
  // each 5-bit channel divided by 62 or by 31: 31 gives 0.5 or 1.
  const VertexCase cases[] = {
    {"qx1 brightest", Generation::Qx1, {{1, -2, 3}, 0}, 0, 0, 0, {2, 2, 2, 1}},
    {"qx1 darkest", Generation::Qx1, {{1, -2, 3}, 8192}, 8192, 0, 8192, {0, 0, 0, 1}},
    {"qx1 half", Generation::Qx1, {{1, -2, 3}, 4096}, 4096, 0, 4096, {1, 1, 1, 1}},
    {"qx2 counted down", Generation::Qx2, {{1, -2, 3}, 0, 0x1234, 8191}, 32764, 0x1234, 0, {0, 0, 0, 1}},
    {"qx2 second wraps", Generation::Qx2, {{1, -2, 3}, 8191, 0, -32768}, 0, 0, 32764,
      {32764 / 32768.0f, 32764 / 32768.0f, 32764 / 32768.0f, 1}},
    {"qx3 divides by 62", Generation::Qx3, {{1, -2, 3}, 5, 7, 0x7FFF}, 5, 7, 0x7FFF, {0.5f, 0.5f, 0.5f, 1}},
    {"qx3 red is high", Generation::Qx3, {{1, -2, 3}, 0, 0, 0x7C00}, 0, 0, 0x7C00, {0.5f, 0, 0, 1}},
    {"qx4 divides by 31", Generation::Qx4, {{1, -2, 3}, 0, 0, 0x7FFF}, 0, 0, 0x7FFF, {1, 1, 1, 1}},
    {"qx4 blue is low", Generation::Qx4, {{1, -2, 3}, 0, 0, 0x001F}, 0, 0, 0x001F, {0, 0, 1, 1}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Writer w;
    writeRoomVertex(w, c.file, c.generation);
    const auto v = readWhole(w, [&c](io::SDLReader& r) { return readVertex(r, c.generation); });
    EXPECT_EQ(v.position, (core::GenericVec{core::Length{1}, core::Length{-2}, core::Length{3}}));
    EXPECT_EQ(v.shade1, c.shade1);
    EXPECT_EQ(v.attributes, c.attributes);
    EXPECT_EQ(v.shade2, c.shade2);
    EXPECT_EQ(v.color, c.color);
    // Only the Qx5 form carries a normal; the other forms read it as zero.
    EXPECT_EQ(v.normal, glm::ivec3(0));
  }
}

TEST(RoomVertex, SecondGenerationFirstShadeMustFit16Bits)
{
  Writer w;
  // By that fit, a stored -32768 gives 163836, which the first shade may not wrap, so readQx2
  // raises narrowing_error.
  writeRoomVertex(w, {{0, 0, 0}, -32768, 0, 0}, Generation::Qx2);
  auto reader = readerOf(w);
  EXPECT_THROW((void)RoomVertex::readQx2(reader), gsl_lite::narrowing_error);
}

TEST(RoomVertex, FifthGenerationRoundsHalfAwayFromZero)
{
  Writer w;
  // Six floats and four colour bytes make 28 bytes. Positions 2.5, -2.5 and 1.49 round to 3, -3
  // and 1, and normals 0.5, -0.5 and -1.2 round to 1, -1 and -1. The colour takes the first three
  // bytes in reverse order with the fourth last, unscaled.
  w.f32(2.5f).f32(-2.5f).f32(1.49f).f32(0.5f).f32(-0.5f).f32(-1.2f).u8(10).u8(20).u8(30).u8(40);
  const auto v = readWhole(w, &RoomVertex::readQx5);
  EXPECT_EQ(v.position, (core::GenericVec{core::Length{3}, core::Length{-3}, core::Length{1}}));
  EXPECT_EQ(v.normal, glm::ivec3(1, -1, -1));
  EXPECT_EQ(v.color, glm::vec4(30, 20, 10, 40));
  EXPECT_EQ(v.shade1, 0);
  EXPECT_EQ(v.shade2, 0);
  EXPECT_EQ(v.attributes, 0);

  Writer huge;
  // fill(24) supplies the rest of the 28 bytes, so the failure comes from 3e9 not fitting a
  // position rather than from reaching the end.
  huge.f32(3e9f).fill(24);
  auto reader = readerOf(huge);
  EXPECT_THROW((void)RoomVertex::readQx5(reader), gsl_lite::narrowing_error);
}

TEST(Faces, ShortAndLongForms)
{
  struct Case
  {
    bool longForm;
    std::size_t quadBytes;
    std::size_t triangleBytes;
    uint16_t attributes;
  };
  // The short quad holds four 16-bit indices and one more 16-bit value, 10 bytes, and the long
  // form adds 16-bit attributes; the triangle has three indices, 8 or 10 bytes. The short form
  // reads attributes as 0, and 0xFFFF indices stay 65535.
  for(const auto& c : {Case{false, 10, 8, 0}, Case{true, 12, 10, 0xBEEF}})
  {
    SCOPED_TRACE(c.longForm);
    Writer quad;
    writeQuad(quad, {{1, 0xFFFF, 3, 4}, 0x8005, 0xBEEF}, c.longForm);
    EXPECT_EQ(quad.size(), c.quadBytes);
    const auto q = readWhole(quad, [&c](io::SDLReader& r) { return QuadFace::read(r, c.longForm); });
    EXPECT_EQ(q, (QuadFace{{1, 65535, 3, 4}, 0x8005, c.attributes}));

    Writer triangle;
    writeTriangle(triangle, {{7, 8, 0xFFFE}, 2, 0xBEEF}, c.longForm);
    EXPECT_EQ(triangle.size(), c.triangleBytes);
    const auto t = readWhole(triangle, [&c](io::SDLReader& r) { return Triangle::read(r, c.longForm); });
    EXPECT_EQ(t, (Triangle{{7, 8, 65534}, 2, c.attributes}));
  }

  Writer sprite;
  sprite.u16(12).u16(0xFFFF);
  EXPECT_EQ(readWhole(sprite, &SpriteInstance::read), (SpriteInstance{12, 0xFFFF}));
}

TEST(Portal, CornersBecomeWorldCoordinates)
{
  Writer w;
  // 32 bytes: the adjoining room, a normal and four corners, each a 16-bit value or triple.
  writePortal(w, {5, {0, -1, 0}, {{{1, -2, 3}, {-4, 5, -6}, {0, 0, 0}, {32767, -32768, 1}}}});
  EXPECT_EQ(w.size(), 32u);
  const core::GenericVec roomPosition{core::Length{1024}, core::Length{0}, core::Length{2048}};
  const auto p = readWhole(w, [&](io::SDLReader& r) { return Portal::read(r, roomPosition); });
  EXPECT_EQ(p.adjoiningRoom, 5);
  EXPECT_EQ(p.normal, glm::ivec3(0, -1, 0));
  const auto at = [](int x, int y, int z)
  {
    return core::GenericVec{core::Length{x}, core::Length{y}, core::Length{z}};
  };
  // Corners are added to the room position: (1, -2, 3) + (1024, 0, 2048) gives (1025, -2, 2051).
  // 32767 + 1024 gives 33791, so the sum is taken wider than 16 bits. The normal is not offset.
  EXPECT_EQ(p.vertices[0], at(1025, -2, 2051));
  EXPECT_EQ(p.vertices[1], at(1020, 5, 2042));
  EXPECT_EQ(p.vertices[2], at(1024, 0, 2048));
  EXPECT_EQ(p.vertices[3], at(33791, -32768, 2049));
}
