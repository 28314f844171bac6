/*
 * Round-trips static mesh, sprite sequence and sound effect records between the test Writer and
 * the loader's readers. The tests check sizes, sign handling, per-generation forms and the sample
 * count taken from the sound characteristics.
 */
#include "loader/file/definitions.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"

using namespace loader::file;
using namespace loader::file::testing;
using namespace testsupport::levelfile;

TEST(StaticMesh, BoxesSignExtended)
{
  Writer w;
  // The 32 bytes hold the 32-bit id, a 16-bit mesh index, twelve 16-bit box values and 16-bit
  // flags. Box values are sign-extended to int32, so -32768 and -1 stay negative.
  writeStaticMesh(w, {0xABCDEF, 12, {-1, 1, -2, 2, -3, 3}, {-32768, 32767, 0, 0, 5, 6}, 3});
  EXPECT_EQ(w.size(), 32u);
  const auto m = readWhole(w, &StaticMesh::read);
  EXPECT_EQ(m.id, 0xABCDEFu);
  EXPECT_EQ(m.mesh, 12);
  EXPECT_EQ(m.visibilityBox, (std::array<int32_t, 6>{-1, 1, -2, 2, -3, 3}));
  EXPECT_EQ(m.collisionBox, (std::array<int32_t, 6>{-32768, 32767, 0, 0, 5, 6}));
  EXPECT_EQ(m.flags, 3);
}

TEST(SpriteSequence, FirstGenerationDropsHighTypeIds)
{
  struct Case
  {
    uint32_t type;
    bool firstForm;
    int16_t length;
  };
  // With readQx1, type 190 keeps its length of -3, while 191 and 0x10005 read with length 0;
  // 0x10005 still gives type 5 from its low 16 bits. readQx2 keeps the length for 191.
  for(const auto& c : {Case{190, true, -3}, Case{191, true, 0}, Case{0x10000 + 5, true, 0}, Case{191, false, -3}})
  {
    Writer w;
    writeSpriteSequence(w, {c.type, -3, 40});
    const auto s = readWhole(w, c.firstForm ? &SpriteSequence::readQx1 : &SpriteSequence::readQx2);
    EXPECT_EQ(s.type, core::TypeId{static_cast<uint16_t>(c.type)}) << c.type;
    EXPECT_EQ(s.length, c.length) << c.type;
    EXPECT_EQ(s.offset, 40);
  }
}

TEST(SoundEffectProperties, FormsAndSampleCount)
{
  Writer first;
  // The Qx1 form reads range as 8 and pitch as 128, although 0 was written for both.
  writeSoundEffect(first, {0xFFFF, 0x7FFF, 0, 1000, 0, 0x3C, 0x11}, Generation::Qx1);
  EXPECT_EQ(first.size(), 8u);
  const auto p1 = readWhole(first, &SoundEffectProperties::readQx1);
  EXPECT_EQ(p1.sample, 0xFFFFu);
  EXPECT_EQ(p1.volume, 0x7FFF);
  EXPECT_EQ(p1.chance, 1000);
  EXPECT_EQ(p1.range, 8);
  EXPECT_EQ(p1.pitch, 128);
  EXPECT_EQ(p1.flags, 0x11);
  // All three expectations match bits 2 to 5 of characteristics: 0x3C >> 2 is 15, 0x44 >> 2 is
  // 0x11 whose low four bits give 1, and 0x03 >> 2 is 0.
  EXPECT_EQ(p1.getSampleCount(), 15);

  Writer third;
  writeSoundEffect(third, {3, 200, 12, 250, -16, 0x44, 0x80}, Generation::Qx3);
  EXPECT_EQ(third.size(), 8u);
  const auto p3 = readWhole(third, &SoundEffectProperties::readQx3);
  EXPECT_EQ(p3.sample, 3u);
  EXPECT_EQ(p3.volume, 200);
  EXPECT_EQ(p3.range, 12);
  EXPECT_EQ(p3.chance, 250);
  EXPECT_EQ(p3.pitch, -16);
  EXPECT_EQ(p3.flags, 0x80);
  EXPECT_EQ(p3.getSampleCount(), 1);

  EXPECT_EQ(SoundEffectProperties{.characteristics = 0x03}.getSampleCount(), 0);
}
