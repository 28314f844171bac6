/*
 * Checks the record readers in datatypes by writing each record with the levelfile writers and
 * reading it back, usually through readWhole, which also requires all written bytes to be
 * consumed. Sector, box, zone, light, static mesh and room records are covered for each
 * generation's form, with their unit conversions and default sentinels. Values that do not fit
 * their targets throw gsl_lite::narrowing_error, and counts that the stream cannot back end in the
 * EOF error. The fifth-generation room container is read from two layers into room-wide lists;
 * unexpected header values there produce warnings, while contradictory ones throw.
 */
#include "loader/file/datatypes.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>

using namespace loader::file;
using namespace loader::file::testing;
using namespace testsupport::levelfile;

namespace
{
// Shorthand for a position in Length units.
core::GenericVec<core::Length> at(int x, int y, int z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}
} // namespace

// A default Sector has box -1, no room above or below (255) and both heights at -32512. Heights
// are stored as one signed byte and multiplied by 256 on read: -128 gives -32768, 127 gives 32512
// and -1 gives -256.
TEST(Sector, HeightsInQuarterSectorsAndSentinels)
{
  const Sector fresh;
  EXPECT_EQ(fresh.boxIndex, -1);
  EXPECT_EQ(fresh.roomIndexBelow, 255);
  EXPECT_EQ(fresh.roomIndexAbove, 255);
  EXPECT_EQ(fresh.floorHeight, core::Length{-32512});
  EXPECT_EQ(fresh.ceilingHeight, core::Length{-32512});

  struct Case
  {
    int8_t height;
    int32_t expected;
  };
  for(const auto& c : {Case{-128, -32768}, Case{127, 32512}, Case{-127, -32512}, Case{0, 0}, Case{-1, -256}})
  {
    Writer w;
    // The ceiling byte is written as -height-1, so it also covers the full byte range, from 127
    // down to -128.
    writeSector(w, {0x1234, -1, 7, c.height, 255, static_cast<int8_t>(-c.height - 1)});
    const auto s = readWhole(w, &Sector::read);
    EXPECT_EQ(s.floorDataIndex, 0x1234);
    EXPECT_EQ(s.boxIndex, -1);
    EXPECT_EQ(s.roomIndexBelow, 7);
    EXPECT_EQ(s.roomIndexAbove, 255);
    EXPECT_EQ(s.floorHeight, core::Length{c.expected});
    EXPECT_EQ(s.ceilingHeight, core::Length{(-c.height - 1) * 256});
  }
}

// The QX1 box is 20 bytes and keeps its coordinates as written. The QX2 box is 8 bytes and
// multiplies its four signed coordinate bytes by 1024: -127 becomes -130048 and 2 becomes 2048,
// while the floor of 256 stays as written. In the overlap word, 0x4000 sets blocked, 0x8000 sets
// blockable and the low 14 bits are the index: 0xC005 gives index 5 with both flags, and 0x3FFF
// gives index 16383 with neither.
TEST(Box, OverlapWordAndBothForms)
{
  struct Case
  {
    Generation generation;
    BoxData file;
    core::Length zmin, zmax, xmin, xmax, floor;
    uint16_t overlapIndex;
    bool blocked, blockable;
  };
  const Case cases[] = {
    {Generation::Qx1, {0, 1023, 1024, 2047, -512, 0xC005}, core::Length{0}, core::Length{1023}, core::Length{1024},
      core::Length{2047}, core::Length{-512}, 5, true, true},
    {Generation::Qx1, {-4096, 4095, 0, 1023, 0, 0x4005}, core::Length{-4096}, core::Length{4095}, core::Length{0},
      core::Length{1023}, core::Length{0}, 5, true, false},
    {Generation::Qx2, {0x81 - 256, 2, -1, 127, 256, 0x3FFF}, core::Length{-130048}, core::Length{2048},
      core::Length{-1024}, core::Length{130048}, core::Length{256}, 16383, false, false},
  };
  for(const auto& c : cases)
  {
    Writer w;
    writeBox(w, c.file, c.generation);
    EXPECT_EQ(w.size(), c.generation == Generation::Qx1 ? 20u : 8u);
    const auto b = readWhole(w, c.generation == Generation::Qx1 ? &Box::readQx1 : &Box::readQx2);
    EXPECT_EQ(b.zmin, c.zmin);
    EXPECT_EQ(b.zmax, c.zmax);
    EXPECT_EQ(b.xmin, c.xmin);
    EXPECT_EQ(b.xmax, c.xmax);
    EXPECT_EQ(b.floor, c.floor);
    EXPECT_EQ(b.overlapIndex, c.overlapIndex);
    EXPECT_EQ(b.blocked, c.blocked);
    EXPECT_EQ(b.blockable, c.blockable);
  }
}

// A QX1 box must span at least 1024 units along both x and z (max minus min of at least 1023); a
// span of 1023 along either axis throws.
TEST(Box, FirstGenerationBoxIsAtLeastOneSectorWide)
{
  struct Case
  {
    BoxData file;
    const char* name;
  };
  // narrower along x (twice) and along z
  const Case cases[] = {
    {{0, 1023, 1024, 2046, 0, 0}, "x one short"},
    {{0, 1022, 1024, 2046, 0, 0}, "x two short"},
    {{0, 1022, 1024, 2047, 0, 0}, "z one short"},
  };
  for(const auto& c : cases)
  {
    Writer w;
    writeBox(w, c.file, Generation::Qx1);
    auto reader = readerOf(w);
    EXPECT_EQ(failureOf([&reader] { (void)Box::readQx1(reader); }), "a box is smaller than a sector") << c.name;
  }

  // The later form is not checked.
  Writer w;
  // A zero-size QX2 box reads without error.
  writeBox(w, {0, 0, 0, 0, 0, 0}, Generation::Qx2);
  auto reader = readerOf(w);
  EXPECT_NO_THROW((void)Box::readQx2(reader));
}

// Zones::read takes a box count and reads three lists of that many 16-bit words, one after
// another.
TEST(Zones, ThreeListsOfOneWordPerBox)
{
  Writer w;
  // The trailing 0xAAAA is not part of the three lists and must be left unread.
  w.values(std::vector<uint16_t>{1, 2, 3, 4, 5, 6}).u16(0xAAAA);
  auto reader = readerOf(w);
  Zones zones;
  zones.read(2, reader);
  EXPECT_EQ(zones.groundZone1, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(zones.groundZone2, (std::vector<uint16_t>{3, 4}));
  EXPECT_EQ(zones.flyZone, (std::vector<uint16_t>{5, 6}));

  const auto before = reader.tell();
  // A count of 0 consumes no bytes and leaves all three lists empty, replacing what the previous
  // read stored.
  zones.read(0, reader);
  EXPECT_EQ(reader.tell(), before);
  EXPECT_TRUE(zones.groundZone1.empty() && zones.groundZone2.empty() && zones.flyZone.empty());
}

// QX1 lights are 18 bytes and leave colour, inner and outer at their defaults. QX2 and QX3 lights
// are 24 bytes and take outer from fade1 and inner from fade1 halved toward zero: 7 gives 3, -7
// gives -3, 4097 gives 2048. QX2 has no stored colour and gets (255, 255, 255, 0), while QX3 reads
// its colour; both get light type 1.
TEST(Light, FormsOfTheFirstFourGenerations)
{
  struct Case
  {
    const char* name;
    Generation generation;
    LightData file;
    std::size_t bytes;
    ByteColor color;
    int16_t intensity1, intensity2;
    int32_t fade1, fade2, inner, outer;
    uint8_t type;
  };
  const Case cases[] = {
    {"qx1", Generation::Qx1, {{1, 2, 3}, 4000, 0, 9000}, 18, {}, 4000, 0, 9000, 0, 0, 0, 0},
    {"qx2", Generation::Qx2, {{1, 2, 3}, 100, 200, 7, 11}, 24, {255, 255, 255, 0}, 100, 200, 7, 11, 3, 7, 1},
    {"qx2 negative fade", Generation::Qx2, {{1, 2, 3}, 0, 0, -7, 0}, 24, {255, 255, 255, 0}, 0, 0, -7, 0, -3, -7, 1},
    {"qx3", Generation::Qx3, {{1, 2, 3}, 0, 0, 4097, 8, {10, 20, 30, 40}}, 24, {10, 20, 30, 40}, 0, 0, 4097, 8, 2048,
      4097, 1},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Writer w;
    writeLight(w, c.file, c.generation);
    EXPECT_EQ(w.size(), c.bytes);
    const auto read = c.generation == Generation::Qx1   ? &Light::readQx1
                      : c.generation == Generation::Qx2 ? &Light::readQx2
                                                        : &Light::readQx3;
    const auto l = readWhole(w, read);
    EXPECT_EQ(l.position, at(1, 2, 3));
    EXPECT_EQ(l.color, c.color);
    EXPECT_EQ(l.intensity1, c.intensity1);
    EXPECT_EQ(l.intensity2, c.intensity2);
    EXPECT_EQ(l.fade1, c.fade1);
    EXPECT_EQ(l.fade2, c.fade2);
    EXPECT_EQ(l.inner, c.inner);
    EXPECT_EQ(l.outer, c.outer);
    EXPECT_EQ(l.lightType, c.type);
    EXPECT_EQ(l.length, 0);
    EXPECT_EQ(l.direction, glm::ivec3(0));
  }
}

TEST(Light, FourthGenerationColourAndWholeDistances)
{
  LightData file{{-1, -2, -3}};
  file.color = {63, 64, 1};
  file.type = 2;
  file.extra = 9;
  file.intensity = 200;
  file.inner = 1536.0f;
  file.outer = -4096.0f;
  file.length = 10.0f;
  file.cutoff = 0.0f;
  file.direction = {0.5f, -0.5f, 2.4f};
  Writer w;
  writeLight(w, file, Generation::Qx4);
  EXPECT_EQ(w.size(), 46u);
  const auto l = readWhole(w, &Light::readQx4);
  EXPECT_EQ(l.position, at(-1, -2, -3));
  EXPECT_EQ(l.color, (ByteColor{252, 0, 4, 255}));
  EXPECT_EQ(l.lightType, 2);
  EXPECT_EQ(l.extraByte, 9);
  EXPECT_EQ(l.intensity1, 200);
  EXPECT_EQ(l.inner, 1536);
  EXPECT_EQ(l.outer, -4096);
  EXPECT_EQ(l.length, 10);
  EXPECT_EQ(l.cutoff, 0);
  EXPECT_EQ(l.direction, glm::ivec3(1, -1, 2));

  // The distance floats have to be whole numbers that fit an int32; a fraction (1536.5), a value
  // too large (3e9) or NaN throws narrowing_error.
  for(const float inner : {1536.5f, 3e9f, std::numeric_limits<float>::quiet_NaN()})
  {
    file.inner = inner;
    Writer bad;
    writeLight(bad, file, Generation::Qx4);
    auto reader = readerOf(bad);
    EXPECT_THROW((void)Light::readQx4(reader), gsl_lite::narrowing_error) << inner;
  }
}

// The 88-byte QX5 light rounds its float position half away from zero (1.5 to 2, -2.5 to -3).
// Colour channels are scaled by 255, so 0.2 gives 51. The twelve 0x55 filler bytes are skipped,
// and the two int32 triples are kept as written.
TEST(Light, FifthGenerationForm)
{
  const auto write = [](float red, uint8_t separator3)
  {
    Writer w;
    w.f32(1.5f).f32(-2.5f).f32(3.0f);
    w.f32(red).f32(0.2f).f32(0.0f).f32(1.0f);
    w.f32(512.0f).f32(1024.0f).fill(12, 0x55);
    w.f32(-0.4f).f32(0.6f).f32(7.0f);
    w.i32(1).i32(2).i32(3).i32(-4).i32(-5).i32(-6);
    // The separator bytes are expected to be 0xCD; a wrong third separator only logs a warning.
    w.u8(3).u8(0xCD).u8(separator3).u8(0xCD);
    return w;
  };

  testsupport::LogCapture log;
  // With every separator in place, no warning is logged.
  auto good = write(1.0f, 0xCD);
  EXPECT_EQ(good.size(), 88u);
  const auto l = readWhole(good, &Light::readQx5);
  EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());
  EXPECT_EQ(l.position, at(2, -3, 3));
  EXPECT_EQ(l.color, (ByteColor{255, 51, 0, 255}));
  EXPECT_EQ(l.inner, 512);
  EXPECT_EQ(l.outer, 1024);
  EXPECT_EQ(l.direction, glm::ivec3(0, 1, 7));
  EXPECT_EQ(l.position2, glm::ivec3(1, 2, 3));
  EXPECT_EQ(l.direction2, glm::ivec3(-4, -5, -6));
  EXPECT_EQ(l.lightType, 3);

  auto separator = write(1.0f, 0);
  (void)readWhole(separator, &Light::readQx5);
  EXPECT_EQ(
    log.messages(boost::log::trivial::warning), std::vector<std::string>{"QX5 Room Light: separator3 has wrong value"});

  // Red values of 0.5, -0.2 and 1.2 do not give a representable channel, so the read throws
  // instead of clamping.
  for(const float red : {0.5f, -0.2f, 1.2f})
  {
    auto bad = write(red, 0xCD);
    auto reader = readerOf(bad);
    EXPECT_THROW((void)Light::readQx5(reader), gsl_lite::narrowing_error) << red;
  }
}

// The QX1 static mesh is 18 bytes and the later forms are 20. QX1 copies its one intensity into
// both shades, with a grey colour of intensity/16384 (8192 gives 0.5). QX2 turns each non-negative
// shade v into (8191 - v) * 4 (0 gives 32764, 8191 gives 0) but keeps negative values, and its
// grey comes from shade2/16384. From QX3 on, shade1 is a 15-bit colour with red in the low bits
// and blue in the high bits. Full red reads as 0.5 in QX3 and as 1 in QX4.
TEST(RoomStaticMesh, LightValuesAndColoursPerGeneration)
{
  struct Case
  {
    const char* name;
    Generation generation;
    RoomStaticMeshData file;
    int16_t shade1, shade2;
    glm::vec4 color;
  };
  const Case cases[] = {
    {"qx1", Generation::Qx1, {{1, 2, 3}, 0x4000, 8192, 0, 0xFFFF}, 8192, 8192, {0.5f, 0.5f, 0.5f, 1}},
    {"qx2 turned", Generation::Qx2, {{1, 2, 3}, 0x4000, 0, 8191, 0xFFFF}, 32764, 0, {0, 0, 0, 1}},
    {"qx2 negative kept", Generation::Qx2, {{1, 2, 3}, 0x4000, -1, -16384, 0xFFFF}, -1, -16384, {-1, -1, -1, 1}},
    {"qx3 red is low", Generation::Qx3, {{1, 2, 3}, 0x4000, 0x001F, 5, 0xFFFF}, 0x1F, 5, {0.5f, 0, 0, 1}},
    {"qx3 blue is high", Generation::Qx3, {{1, 2, 3}, 0x4000, 0x7C00, 5, 0xFFFF}, 0x7C00, 5, {0, 0, 0.5f, 1}},
    {"qx4", Generation::Qx4, {{1, 2, 3}, 0x4000, 0x001F, 5, 0xFFFF}, 0x1F, 5, {1, 0, 0, 1}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Writer w;
    writeRoomStaticMesh(w, c.file, c.generation);
    EXPECT_EQ(w.size(), c.generation == Generation::Qx1 ? 18u : 20u);
    const auto read = c.generation == Generation::Qx1   ? &RoomStaticMesh::readQx1
                      : c.generation == Generation::Qx2 ? &RoomStaticMesh::readQx2
                      : c.generation == Generation::Qx3 ? &RoomStaticMesh::readQx3
                                                        : &RoomStaticMesh::readQx4;
    const auto m = readWhole(w, read);
    EXPECT_EQ(m.position, at(1, 2, 3));
    EXPECT_EQ(m.rotation, core::Angle{0x40000000});
    EXPECT_EQ(m.shade1, c.shade1);
    EXPECT_EQ(m.shade2, c.shade2);
    EXPECT_EQ(m.meshId, 0xFFFFu);
    EXPECT_EQ(m.color, c.color);
  }

  Writer w;
  // With a QX2 shade of 20000, (8191 - 20000) * 4 = -47236 does not fit int16, so the read throws.
  writeRoomStaticMesh(w, {{0, 0, 0}, 0, 20000, 0, 0}, Generation::Qx2);
  auto reader = readerOf(w);
  EXPECT_THROW((void)RoomStaticMesh::readQx2(reader), gsl_lite::narrowing_error);
}

namespace
{
// A room at x 1024, z 2048 holding three vertices, one rectangle, two triangles, one sprite, one
// portal, a 2 by 3 grid of sectors with floor bytes 0 to 5, one light and one static mesh. Both
// ambient words have distinct high and low bytes so that each form's use of them can be seen.
RoomData sampleRoom()
{
  RoomData r;
  r.x = 1024;
  r.z = 2048;
  r.yBottom = 0;
  r.yTop = -2048;
  r.vertices = {{{0, 0, 0}, 100, 0x10, 0x7FFF}, {{1024, 0, 0}, 200, 0x20, 0x001F}, {{0, 0, 1024}, 300, 0x30, 0}};
  r.rectangles = {{{0, 1, 2, 0}, 3}};
  r.triangles = {{{0, 1, 2}, 4}, {{2, 1, 0}, 5}};
  r.sprites = {{1, 6}};
  r.portals = {{1, {1, 0, 0}, {{{0, 0, 0}, {0, -1024, 0}, {0, -1024, 1024}, {0, 0, 1024}}}}};
  r.sectorCountZ = 2;
  r.sectorCountX = 3;
  for(int i = 0; i < 6; ++i)
    r.sectors.push_back({static_cast<uint16_t>(i), static_cast<int16_t>(i - 1), 255, static_cast<int8_t>(i), 255, -4});
  r.ambient1 = 0x2040;
  r.ambient2 = static_cast<int16_t>(0x8010);
  r.lightMode = 3;
  r.lights = {LightData{{5, 6, 7}, 10, 20, 30, 40, {1, 2, 3, 4}, 1, 2, 3, 8, 16}};
  r.staticMeshes = {{{9, 8, 7}, 0x2000, 0x001F, 6, 42}};
  r.alternateRoom = 4;
  r.flags = 0x00A1;
  r.waterScheme = 6;
  r.reverb = 3;
  r.alternateGroup = 9;
  return r;
}

// Selects the room reader for a generation; QX4 and QX5 break out of the switch to the readQx4
// call after it.
Room readRoom(io::SDLReader& reader, Generation g)
{
  switch(g)
  {
  case Generation::Qx1:
    return Room::readQx1(reader);
  case Generation::Qx2:
    return Room::readQx2(reader);
  case Generation::Qx3:
    return Room::readQx3(reader);
  case Generation::Qx4:
  case Generation::Qx5:
    break;
  }
  return Room::readQx4(reader);
}
} // namespace

// Reads the sample room in the first four forms. QX1 copies ambient1 into ambient2 with reverb 2
// and a white ambient colour. QX2 turns ambient1 into (8191 - 0x2040) * 4 and derives a grey from
// it over 16384, while QX3 uses ambient1 / 65535. QX3 and QX4 read water scheme and reverb, and
// only QX4 reads the alternate group. QX4's ambient colour comes from the bytes of the two ambient
// words, each divided by 255.
TEST(Room, WholeRecordPerGeneration)
{
  struct Case
  {
    Generation generation;
    int16_t ambient1, ambient2, lightMode;
    uint16_t flags;
    uint8_t waterScheme, reverb, alternateGroup;
    glm::vec4 ambientColor;
  };
  const Case cases[] = {
    {Generation::Qx1, 0x2040, 0x2040, 0, 0x00A1, 0, 2, 0, {1, 1, 1, 1}},
    {Generation::Qx2, static_cast<int16_t>((8191 - 0x2040) * 4), static_cast<int16_t>((8191 + 0x7FF0) * 4), 3, 0x00A1,
      0, 0, 0, {(8191 - 0x2040) * 4 / 16384.0f, (8191 - 0x2040) * 4 / 16384.0f, (8191 - 0x2040) * 4 / 16384.0f, 1}},
    {Generation::Qx3, 0x2040, static_cast<int16_t>(0x8010), 0, 0x0023, 6, 3, 0,
      {0x2040 / 65535.0f, 0x2040 / 65535.0f, 0x2040 / 65535.0f, 1}},
    {Generation::Qx4, 0x2040, static_cast<int16_t>(0x8010), 0, 0x00A1, 6, 3, 9,
      {16 / 255.0f, 32 / 255.0f, 64 / 255.0f, 128 / 255.0f}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.generation));
    auto data = sampleRoom();
    data.blockPadding = 5;
    Writer w;
    writeRoom(w, data, c.generation);
    // The sentinel written after the room can only be read back intact if the room reader consumed
    // exactly its own bytes.
    w.u32(0xDEADBEEF);
    auto reader = readerOf(w);
    const auto room = readRoom(reader, c.generation);
    EXPECT_EQ(reader.read<uint32_t>(), 0xDEADBEEFu) << "the reader stands after the room";

    EXPECT_EQ(room.position, at(1024, 0, 2048));
    EXPECT_EQ(room.yBottom, 0);
    EXPECT_EQ(room.yTop, -2048);
    ASSERT_EQ(room.vertices.size(), 3u);
    EXPECT_EQ(room.vertices[1].position, at(1024, 0, 0));
    EXPECT_EQ(room.rectangles, (std::vector<QuadFace>{{{0, 1, 2, 0}, 3, 0}}));
    EXPECT_EQ(room.triangles, (std::vector<Triangle>{{{0, 1, 2}, 4, 0}, {{2, 1, 0}, 5, 0}}));
    EXPECT_EQ(room.sprites, (std::vector<SpriteInstance>{{1, 6}}));
    ASSERT_EQ(room.portals.size(), 1u);
    // Portal corners are moved by the room's x and z: (0, -1024, 1024) becomes (1024, -1024,
    // 3072).
    EXPECT_EQ(room.portals[0].vertices[2], at(1024, -1024, 3072));
    EXPECT_EQ(room.sectorCountZ, 2);
    EXPECT_EQ(room.sectorCountX, 3);
    ASSERT_EQ(room.sectors.size(), 6u);
    EXPECT_EQ(room.sectors[5].floorDataIndex, 5);
    // The floor byte 5 becomes 5 * 256.
    EXPECT_EQ(room.sectors[5].floorHeight, core::Length{5 * 256});
    EXPECT_EQ(room.ambientIntensity1, c.ambient1);
    EXPECT_EQ(room.ambientIntensity2, c.ambient2);
    EXPECT_EQ(room.lightMode, c.lightMode);
    ASSERT_EQ(room.lights.size(), 1u);
    EXPECT_EQ(room.lights[0].position, at(5, 6, 7));
    ASSERT_EQ(room.static_meshes.size(), 1u);
    EXPECT_EQ(room.static_meshes[0].meshId, 42u);
    // A 16-bit rotation of 0x2000 is widened to the Angle 0x20000000.
    EXPECT_EQ(room.static_meshes[0].rotation, core::Angle{0x20000000});
    EXPECT_EQ(room.alternateRoom, 4);
    EXPECT_EQ(room.flags, c.flags);
    EXPECT_EQ(room.waterScheme, c.waterScheme);
    EXPECT_EQ(room.reverbInfo, c.reverb);
    EXPECT_EQ(room.alternateGroup, c.alternateGroup);
    EXPECT_EQ(room.ambientColor, c.ambientColor);
    EXPECT_TRUE(room.layers.empty());
  }
}

// In QX2, flags of 0 give reverb 2, and ambient1 of 0 gives (8191 - 0) * 4 = 32764.
TEST(Room, SecondGenerationReverbAndAmbientRange)
{
  auto data = sampleRoom();
  data.flags = 0;
  data.ambient1 = 0;
  Writer w;
  writeRoom(w, data, Generation::Qx2);
  auto reader = readerOf(w);
  const auto room = Room::readQx2(reader);
  EXPECT_EQ(room.reverbInfo, 2);
  EXPECT_EQ(room.ambientIntensity1, 32764);

  // (8191 + 32768) * 4 = 163836 does not fit int16, so the read throws narrowing_error.
  data.ambient1 = -32768;
  Writer bad;
  writeRoom(bad, data, Generation::Qx2);
  auto badReader = readerOf(bad);
  EXPECT_THROW((void)Room::readQx2(badReader), gsl_lite::narrowing_error);
}

// An empty room reads with empty lists and alternate room -1 and consumes exactly the written
// bytes; a QX3 room cut by 1 byte, 3 bytes or half its length ends in the EOF error.
TEST(Room, EmptyRoomAndTruncatedRoom)
{
  RoomData empty;
  Writer w;
  writeRoom(w, empty, Generation::Qx1);
  const auto full = w.data();
  auto reader = readerOf(w);
  const auto room = Room::readQx1(reader);
  EXPECT_TRUE(room.sectors.empty());
  EXPECT_TRUE(room.vertices.empty());
  EXPECT_EQ(room.alternateRoom, -1);
  EXPECT_EQ(reader.tell(), full.size());

  auto data = sampleRoom();
  Writer whole;
  writeRoom(whole, data, Generation::Qx3);
  auto bytes = whole.take();
  for(const std::size_t cut : {std::size_t{1}, std::size_t{3}, bytes.size() / 2})
  {
    auto truncated = bytes;
    truncated.resize(bytes.size() - cut);
    io::SDLReader r{std::move(truncated)};
    EXPECT_EQ(failureOf([&r] { (void)Room::readQx3(r); }), "EOF unexpectedly reached") << cut;
  }
}

// 65535 × 65535 sectors are far more than the bytes written, so the read has to end in the EOF
// error.
TEST(Room, CorruptSectorCountFailsWithoutAllocating)
{
  auto data = sampleRoom();
  data.sectorCountZ = 0xFFFF;
  data.sectorCountX = 0xFFFF;
  Writer w;
  writeRoom(w, data, Generation::Qx1);
  auto reader = readerOf(w);
  EXPECT_EQ(failureOf([&reader] { (void)Room::readQx1(reader); }), "EOF unexpectedly reached");
}

namespace
{
// Two layers of 10 and 5 vertices; each face names its layer's own
// vertices, the second layer's from 0 again.
Qx5RoomData qx5Room()
{
  // Two layers of 10 and 5 vertices; each vertex's x is its index within the layer plus 100 times
  // the layer's vertex count, so layer 0 runs from 1000 to 1009 and layer 1 from 500 to 504.
  Qx5RoomData r;
  r.position = {1024, -512, 2048};
  r.yBottom = 256;
  r.yTop = -2048;
  r.sectorCountZ = 2;
  r.sectorCountX = 1;
  r.sectors = {{7, 1, 255, 2, 255, -8}, {8, -1, 3, -1, 255, -8}};
  r.portals = {{5, {0, 0, -1}, {{{0, 0, 0}, {0, -1024, 0}, {1024, -1024, 0}, {1, -2, 3}}}}};
  r.color = {0x10, 0x20, 0x40, 0x80};
  Qx5LightData light;
  light.position = {100.0f, -200.0f, 300.0f};
  light.color = {1.0f, 0.2f, 0.0f, 1.0f};
  light.inner = 512;
  light.outer = 2048;
  light.type = 2;
  r.lights = {light, light};
  r.staticMeshes = {{{9, 8, 7}, 0x2000, 0x001F, 6, 42}};
  r.reverb = 3;
  r.alternateGroup = 4;
  r.waterScheme = 255;
  r.alternateRoom = 6;
  r.flags = 0x0041;
  r.values = {11, 12, 13, 14, 15};
  r.shorts = {21, 22};
  r.floats = {1.5f, 2.5f, 3.5f, 4.5f};

  for(const uint16_t vertexCount : {10, 5})
  {
    LayerData layer;
    for(uint16_t i = 0; i < vertexCount; ++i)
      layer.vertices.push_back({{static_cast<float>(layer.vertices.size() + vertexCount * 100), 0, 0}, {}, {}});
    layer.rectangles = {{{0, 1, 2, 3}, 1, 0x10}};
    layer.triangles = {{{3, 4, 0}, 2, 0x20}};
    layer.word2 = vertexCount;
    layer.bounds = {1, 2, 3, 4, 5, 6};
    layer.shorts = {-1, -2, -3, -4, -5, -6};
    r.layers.push_back(layer);
  }
  return r;
}

// The room that was read, together with the warnings logged while reading it.
struct Qx5Read
{
  Room room;
  std::vector<std::string> warnings;
};

// Reads the room and checks that the reader ends up after the container.
Qx5Read readQx5(const Qx5RoomData& data)
{
  // The capture covers only this one read, so the warnings returned belong to this room alone.
  testsupport::LogCapture log;
  Writer w;
  writeQx5Room(w, data);
  w.u32(0xDEADBEEF);
  auto reader = readerOf(w);
  auto room = Room::readQx5(reader);
  EXPECT_EQ(reader.read<uint32_t>(), 0xDEADBEEFu) << "the reader stands after the container";
  return {std::move(room), log.messages(boost::log::trivial::warning)};
}
} // namespace

// Reads a full QX5 container that has 40 extra bytes at its end, which must be skipped.
TEST(Room, FifthGenerationContainer)
{
  auto data = qx5Room();
  data.trailingBytes = 40;
  const auto [room, warnings] = readQx5(data);
  EXPECT_TRUE(warnings.empty());

  EXPECT_EQ(room.position, at(1024, -512, 2048));
  EXPECT_EQ(room.yBottom, 256);
  EXPECT_EQ(room.yTop, -2048);
  // The colour bytes 0x10, 0x20, 0x40, 0x80 come back with the first and third swapped, then
  // divided by 255; both ambient intensities are fixed at 0x7FFF.
  EXPECT_EQ(room.ambientColor, (glm::vec4{0x40, 0x20, 0x10, 0x80} / 255.0f));
  EXPECT_EQ(room.ambientIntensity1, 0x7FFF);
  EXPECT_EQ(room.ambientIntensity2, 0x7FFF);
  EXPECT_EQ(room.lightMode, 0);
  EXPECT_EQ(room.reverbInfo, 3);
  EXPECT_EQ(room.alternateGroup, 4);
  EXPECT_EQ(room.waterScheme, 255);
  EXPECT_EQ(room.alternateRoom, 6);
  EXPECT_EQ(room.flags, 0x0041);
  EXPECT_EQ((std::array{room.qx5Value1, room.qx5Value2, room.qx5Value3, room.qx5Value4, room.qx5Value5}),
    (std::array<uint32_t, 5>{11, 12, 13, 14, 15}));
  EXPECT_EQ(room.qx5Short1, 21);
  EXPECT_EQ(room.qx5Short2, 22);
  // The first float is read as written, and the last three are expected negated.
  EXPECT_EQ((std::array{room.qx5Float1, room.qx5Float2, room.qx5Float3, room.qx5Float4}),
    (std::array{1.5f, -2.5f, -3.5f, -4.5f}));

  ASSERT_EQ(room.sectors.size(), 2u);
  EXPECT_EQ(room.sectors[1].floorDataIndex, 8);
  EXPECT_EQ(room.sectors[1].roomIndexBelow, 3);
  ASSERT_EQ(room.portals.size(), 1u);
  EXPECT_EQ(room.portals[0].adjoiningRoom, 5);
  // The corner (1, -2, 3) is moved by the room position (1024, -512, 2048) to (1025, -514, 2051).
  EXPECT_EQ(room.portals[0].vertices[3], at(1025, -514, 2051)) << "corners are moved by the room's y too";
  ASSERT_EQ(room.lights.size(), 2u);
  EXPECT_EQ(room.lights[1].color, (ByteColor{255, 51, 0, 255}));
  EXPECT_EQ(room.lights[1].outer, 2048);
  ASSERT_EQ(room.static_meshes.size(), 1u);
  EXPECT_EQ(room.static_meshes[0].meshId, 42u);
  EXPECT_EQ(room.static_meshes[0].color, glm::vec4(1, 0, 0, 1));

  ASSERT_EQ(room.layers.size(), 2u);
  EXPECT_EQ(room.layers[1].vertexCount, 5);
  EXPECT_EQ(room.layers[1].layerWord2, 5);
  EXPECT_EQ(room.layers[1].rectangleCount, 1);
  EXPECT_EQ(room.layers[1].triangleCount, 1);
  EXPECT_EQ(room.layers[0].bounds, (std::array<float, 6>{1, -2, -3, 4, -5, -6}));
  EXPECT_EQ(room.layers[0].layerShorts, (std::array<int16_t, 6>{-1, -2, -3, -4, -5, -6}));

  // Room-wide vertex indices: the second layer's count from 10.
  ASSERT_EQ(room.vertices.size(), 15u);
  // Vertices are not moved by the room position: vertex 9 is layer 0's x 1009, and vertex 13 is
  // layer 1's fourth vertex at 503.
  EXPECT_EQ(room.vertices[9].position, at(1009, 0, 0));
  EXPECT_EQ(room.vertices[13].position, at(503, 0, 0));
  // Layer 1's faces have 10, layer 0's vertex count, added to their indices, so (0, 1, 2, 3)
  // becomes (10, 11, 12, 13).
  EXPECT_EQ(room.rectangles, (std::vector<QuadFace>{{{0, 1, 2, 3}, 1, 0x10}, {{10, 11, 12, 13}, 1, 0x10}}));
  EXPECT_EQ(room.triangles, (std::vector<Triangle>{{{3, 4, 0}, 2, 0x20}, {{13, 14, 10}, 2, 0x20}}));
  EXPECT_TRUE(room.sprites.empty());
}

// The header announces 3 rectangles while the layers hold 2, so the third comes back as a default
// QuadFace. 0xCDCDCDCD announces no triangles. 16 * 28 bytes of vertex data give 16 vertices, of
// which the layers fill 15, so the last stays at the origin.
TEST(Room, FifthGenerationListsSizedByTheHeader)
{
  // Layers may hold fewer faces and vertices than the header announces:
  // the rest stay zeroed.
  auto data = qx5Room();
  data.rectangleCount = 3;
  data.triangleCount = 0xCDCDCDCD;
  data.layers[0].triangles.clear();
  data.layers[1].triangles.clear();
  data.vertexDataSize = 16 * 28;
  const auto [room, warnings] = readQx5(data);
  EXPECT_TRUE(warnings.empty()) << "0xCDCDCDCD means no triangles";
  EXPECT_TRUE(room.triangles.empty());
  ASSERT_EQ(room.rectangles.size(), 3u);
  EXPECT_EQ(room.rectangles[2], QuadFace{});
  ASSERT_EQ(room.vertices.size(), 16u);
  EXPECT_EQ(room.vertices[15].position, at(0, 0, 0));
}

TEST(Room, FifthGenerationWarnings)
{
  struct Case
  {
    const char* name;
    std::function<void(Qx5RoomData&)> change;
    std::vector<std::string> warnings;
  };
  // Returns a change that overwrites one 32-bit header word at the given offset.
  const auto patch = [](std::size_t at, uint32_t value)
  {
    return [at, value](Qx5RoomData& r)
    {
      r.headerPatches.emplace_back(at, value);
    };
  };
  // Returns a change that grows a list to count entries by copying its first entry.
  const auto many = [](auto member, std::size_t count)
  {
    return [member, count](Qx5RoomData& r)
    {
      auto& list = r.*member;
      list.resize(count, list.front());
    };
  };
  // Each case produces exactly the warnings listed, in order; an empty list means the changed
  // value is accepted. Separators 2, 7 and 12 may be 0, but separator 13 may not. The size limits
  // apply to the room totals: 512 triangles in layer 0 plus one in layer 1 make 513, and 1024
  // rectangles in layer 1 plus one in layer 0 make 1025.
  const Case cases[] = {
    {"no marker",
      [](Qx5RoomData& r) {
        r.marker = {'K', 'V', 'E', 'Q'};
      },
      {"QX5 Room: 'KVEP' not found"}},
    {"separator1", patch(qx5room::Separator1, 0), {"QX5 Room: separator1 has wrong value"}},
    {"separator2 may be 0", patch(qx5room::Separator2, 0), {}},
    {"separator2", patch(qx5room::Separator2, 1), {"QX5 Room: separator2 has wrong value"}},
    {"filler1", patch(qx5room::Filler1, 0x7FFE), {"QX5 Room: filler1 has wrong value"}},
    {"filler2", patch(qx5room::Filler2, 0), {"QX5 Room: filler2 has wrong value"}},
    {"separator5", patch(qx5room::Separator4 + 4, 0), {"QX5 Room: separator5 has wrong value"}},
    {"separator6", patch(qx5room::Separator6, 0xCDCDCDCD), {"QX5 Room: separator6 has wrong value"}},
    {"separator7 may be 0", patch(qx5room::Separator7, 0), {}},
    {"separator7", patch(qx5room::Separator7, 7), {"QX5 Room: separator7 has wrong value"}},
    {"separator10", patch(qx5room::Separator8 + 8, 0), {"QX5 Room: separator10 has wrong value"}},
    {"separator12 may be 0", patch(qx5room::Separator12, 0), {}},
    {"separator13 may not", patch(qx5room::Separator13, 0), {"QX5 Room: separator13 has wrong value"}},
    {"separator14", patch(qx5room::Separator14, 0xCDCDCDCD), {"QX5 Room: separator14 has wrong value"}},
    {"separator18", patch(qx5room::Separator18, 0), {"QX5 Room: separator18 has wrong value"}},
    {"layer fillers",
      [](Qx5RoomData& r)
      {
        r.layers[1].filler2 = 1;
        r.layers[0].filler3 = 1;
      },
      {"Room Layer: filler3 has wrong value", "Room Layer: filler2 has wrong value"}},
    {"513 lights", many(&Qx5RoomData::lights, 513), {"QX5 Room: lights.size() > 512"}},
    {"513 static meshes", many(&Qx5RoomData::staticMeshes, 513), {"QX5 Room: static_meshes.size() > 512"}},
    {"513 triangles", [](Qx5RoomData& r) { r.layers[0].triangles.resize(512, r.layers[0].triangles[0]); },
      {"QX5 Room: triangles.size() > 512"}},
    {"1025 rectangles", [](Qx5RoomData& r) { r.layers[1].rectangles.resize(1024, r.layers[1].rectangles[0]); },
      {"QX5 Room: rectangles.size() > 1024"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto data = qx5Room();
    c.change(data);
    const auto [room, warnings] = readQx5(data);
    EXPECT_EQ(warnings, c.warnings);
    // Loading goes on with every value as read.
    EXPECT_EQ(room.position, at(1024, -512, 2048));
    EXPECT_EQ(room.lights.size(), data.lights.size());
    EXPECT_EQ(room.static_meshes.size(), data.staticMeshes.size());
    EXPECT_EQ(room.triangles.size(), data.layers[0].triangles.size() + data.layers[1].triangles.size());
    EXPECT_EQ(room.rectangles.size(), data.layers[0].rectangles.size() + data.layers[1].rectangles.size());
    // Layer 1's triangle (3, 4, 0) ends at 0 + 10 = 10, which shows that the layers are still
    // merged after a warning.
    EXPECT_EQ(room.triangles.back().vertices[2], 10u);
  }
}

// Header values that contradict each other or the layers throw. Counts too large for the remaining
// stream end in the EOF error.
TEST(Room, FifthGenerationErrors)
{
  struct Case
  {
    const char* name;
    std::function<void(Qx5RoomData&)> change;
    const char* error;
  };
  const auto patch = [](std::size_t at, uint32_t value)
  {
    return [at, value](Qx5RoomData& r)
    {
      r.headerPatches.emplace_back(at, value);
    };
  };
  // A vertex data size of 15 * 28 + 1 is not a whole number of 28-byte vertices. A water scheme of
  // 256 does not fit a byte. Header counts of 1 rectangle, no triangles (0xCDCDCDCD) or 14
  // vertices are smaller than what the layers hold.
  const Case cases[] = {
    {"second light count", patch(qx5room::LightCount2, 1), "QX5 Room: numLights2 != lights.size()"},
    {"second polygon offset", patch(qx5room::PolygonOffset2, 0), "QX5 Room: poly_offset != poly_offset2"},
    {"vertex data size", [](Qx5RoomData& r) { r.vertexDataSize = 15 * 28 + 1; },
      "QX5 Room: vertices_size has wrong value"},
    {"water scheme", [](Qx5RoomData& r) { r.waterScheme = 256; }, "narrowing_error"},
    // layers that claim more than the lists hold
    {"rectangles", [](Qx5RoomData& r) { r.rectangleCount = 1; },
      "QX5 Room: layers hold more rectangles than the room header announces"},
    {"triangles", [](Qx5RoomData& r) { r.triangleCount = 0xCDCDCDCD; },
      "QX5 Room: layers hold more triangles than the room header announces"},
    {"vertices", [](Qx5RoomData& r) { r.vertexDataSize = 14 * 28; },
      "QX5 Room: layers hold more vertices than the room's vertex data"},
    // counts that the stream cannot back fail before anything is allocated
    {"huge triangle count", [](Qx5RoomData& r) { r.triangleCount = 0x7FFFFFFF; }, "EOF unexpectedly reached"},
    {"huge rectangle count", [](Qx5RoomData& r) { r.rectangleCount = 0xFFFFFFFF; }, "EOF unexpectedly reached"},
    {"huge vertex data", [](Qx5RoomData& r) { r.vertexDataSize = 0xFFFFFFE0; }, "EOF unexpectedly reached"},
    {"huge layer count", patch(168, 0xFFFFFFFF), "EOF unexpectedly reached"},
    {"sectors past the end", patch(8, 0x7FFFFFFF), "EOF unexpectedly reached"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto data = qx5Room();
    c.change(data);
    Writer w;
    writeQx5Room(w, data);
    auto reader = readerOf(w);
    EXPECT_EQ(failureOf([&reader] { (void)Room::readQx5(reader); }), c.error);
  }

  // The header's own errors name the room reader as their throw site.
  auto data = qx5Room();
  data.headerPatches.emplace_back(qx5room::PolygonOffset2, 0);
  Writer w;
  writeQx5Room(w, data);
  auto reader = readerOf(w);
  try
  {
    (void)Room::readQx5(reader);
    ADD_FAILURE() << "no error";
  }
  catch(const std::runtime_error& e)
  {
    // The error records where it was thrown, and that site must name readQx5 and the datatypes
    // source file.
    const auto site = core::throwSite(e);
    ASSERT_TRUE(site.has_value());
    EXPECT_NE(site->function.find("readQx5"), std::string::npos) << site->function;
    EXPECT_NE(site->file.find("loader/file/datatypes"), std::string::npos) << site->file;
  }

  // A container cut anywhere ends with EOF.
  Writer whole;
  writeQx5Room(whole, qx5Room());
  const auto bytes = whole.take();
  // Cutting the container after 6, 100 or 300 bytes, or one byte before its end, always gives the
  // EOF error.
  for(const std::size_t keep : {std::size_t{6}, std::size_t{100}, std::size_t{300}, bytes.size() - 1})
  {
    io::SDLReader reader{std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep))};
    EXPECT_EQ(failureOf([&reader] { (void)Room::readQx5(reader); }), "EOF unexpectedly reached") << keep;
  }
}
