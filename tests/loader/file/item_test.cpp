/*
 * Round-trips item, camera, sound source, flyby camera, AI object, cinematic frame and light map
 * records. Each test writes a record with the test support Writer, reads it back through the
 * matching loader read function via readWhole, and checks the fields. The item test runs one
 * record through all four generations' layouts. That shows which fields each layout carries and
 * how a 16-bit angle widens to core::Angle.
 */
#include "loader/file/item.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"

using namespace loader::file;
using namespace loader::file::testing;
using namespace testsupport::levelfile;

namespace
{
// Builds a position vector of core::Length from plain integers so the expectations read as
// coordinates.
core::GenericVec<core::Length> at(int x, int y, int z)
{
  return {core::Length{x}, core::Length{y}, core::Length{z}};
}
} // namespace

TEST(Item, FormsAndShadesPerGeneration)
{
  struct Case
  {
    Generation generation;
    std::size_t bytes;
    int16_t shade1, shade2, parameter;
  };
  // One item with a rotation whose sign bit is set and three distinct values 100, 200 and 300, so
  // each case shows which of them its layout keeps.
  const ItemData file{0x1234, 7, {-1, 2, 3}, static_cast<int16_t>(0x8000), 100, 200, 300, 0x3E00};
  // The first layout is 22 bytes and has no second shade or parameter. The second and third add
  // the second shade. The fourth stays 24 bytes but reads the third value as the parameter and
  // expects shade2 to equal shade1.
  for(const auto& c : {Case{Generation::Qx1, 22, 100, 0, 0}, Case{Generation::Qx2, 24, 100, 200, 0},
        Case{Generation::Qx3, 24, 100, 200, 0}, Case{Generation::Qx4, 24, 100, 100, 300}})
  {
    SCOPED_TRACE(static_cast<int>(c.generation));
    Writer w;
    writeItem(w, file, c.generation);
    EXPECT_EQ(w.size(), c.bytes);
    // Picks the reader whose layout matches the generation the writer used.
    const auto read = c.generation == Generation::Qx1   ? &Item::readQx1
                      : c.generation == Generation::Qx2 ? &Item::readQx2
                      : c.generation == Generation::Qx3 ? &Item::readQx3
                                                        : &Item::readQx4;
    const auto item = readWhole(w, read);
    EXPECT_EQ(item.type, core::TypeId{uint16_t{0x1234}});
    EXPECT_EQ(item.room, 7);
    EXPECT_EQ(item.position, at(-1, 2, 3));
    // The 16-bit rotation 0x8000 (-32768) widens by 16 bits: -32768 << 16 is INT32_MIN.
    EXPECT_EQ(item.rotation, core::Angle{INT32_MIN});
    EXPECT_EQ(item.shade1, c.shade1);
    EXPECT_EQ(item.shade2, c.shade2);
    EXPECT_EQ(item.parameter, c.parameter);
    EXPECT_EQ(item.flags, 0x3E00);
  }
}

TEST(Placements, CamerasSoundSourcesAndAIObjects)
{
  Writer camera;
  writeCamera(camera, {{1, -2, 3}, 4, 5});
  const auto cam = readWhole(camera, &Camera::read);
  EXPECT_EQ(cam.position, at(1, -2, 3));
  EXPECT_EQ(cam.room, 4);
  EXPECT_EQ(cam.flags, 5);

  Writer source;
  writeSoundSource(source, {{7, 8, -9}, 110, 0x80});
  const auto src = readWhole(source, &SoundSource::read);
  EXPECT_EQ(src.position, at(7, 8, -9));
  EXPECT_EQ(src.soundEffectId, 110);
  EXPECT_EQ(src.flags, 0x80);

  Writer flyby;
  writeFlybyCamera(flyby, {{1, 2, 3}, {4, 5, 6}, -1, 2, 0x2000, 0xFFFF, 0xFFFE, 30, 0x0101, 77});
  // A flyby camera record is 40 bytes, and roll 0xFFFF and timer 0xFFFE come back unchanged rather
  // than sign-extended.
  EXPECT_EQ(flyby.size(), 40u);
  const auto f = readWhole(flyby, &FlybyCamera::read);
  EXPECT_EQ(f.position, glm::ivec3(1, 2, 3));
  EXPECT_EQ(f.target, glm::ivec3(4, 5, 6));
  EXPECT_EQ(f.sequence, -1);
  EXPECT_EQ(f.index, 2);
  EXPECT_EQ(f.fov, 0x2000);
  EXPECT_EQ(f.roll, 0xFFFF);
  EXPECT_EQ(f.timer, 0xFFFEu);
  EXPECT_EQ(f.speed, 30);
  EXPECT_EQ(f.flags, 0x0101);
  EXPECT_EQ(f.roomId, 77u);

  Writer ai;
  writeAIObject(ai, {9, 3, {-5, 0, 5}, 0xFFFF, 2, -123456});
  EXPECT_EQ(ai.size(), 24u);
  const auto o = readWhole(ai, &AIObject::read);
  EXPECT_EQ(o.type, 9);
  EXPECT_EQ(o.room, 3);
  EXPECT_EQ(o.position, glm::ivec3(-5, 0, 5));
  EXPECT_EQ(o.parameter, 0xFFFF);
  EXPECT_EQ(o.flags, 2);
  // The AI angle is compared as a plain 32-bit value, so -123456 comes back as written with no
  // widening.
  EXPECT_EQ(o.angle, -123456);
}

TEST(CinematicFrame, AnglesWidenedAndCoordinatesSignExtended)
{
  Writer w;
  writeCinematicFrame(w, {{-1, 2, -3}, {4, -32768, 6}, 0x2000, -1});
  EXPECT_EQ(w.size(), 16u);
  const auto frame = readWhole(w, &CinematicFrame::read);
  EXPECT_EQ(frame.lookAt, at(-1, 2, -3));
  EXPECT_EQ(frame.position, at(4, -32768, 6));
  // fov and roll widen by 16 bits, so 0x2000 becomes 0x20000000 and -1 becomes -65536. The
  // coordinates keep their sign, so -32768 stays -32768.
  EXPECT_EQ(frame.fov, core::Angle{0x20000000});
  EXPECT_EQ(frame.roll, core::Angle{-65536});
}

TEST(LightMap, ReadInOnePiece)
{
  Writer w;
  // Byte i holds i * 7 truncated to 8 bits, so a byte read from the wrong offset would change the
  // values checked at both ends.
  for(std::size_t i = 0; i < LightMap::Size; ++i)
    w.u8(static_cast<uint8_t>(i * 7));
  const auto map = readWhole(w, &LightMap::read);
  EXPECT_EQ(map->data[0], 0);
  EXPECT_EQ(map->data[8191], static_cast<uint8_t>(8191 * 7));

  Writer shortMap;
  // One byte short of LightMap::Size, so the single read of the whole map fails with EOF instead
  // of returning a partial map.
  shortMap.fill(LightMap::Size - 1);
  auto reader = readerOf(shortMap);
  EXPECT_EQ(failureOf([&reader] { (void)LightMap::read(reader); }), "EOF unexpectedly reached");
}
