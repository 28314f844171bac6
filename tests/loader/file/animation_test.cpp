/*
 * Round-trips animation, transition and skeletal model records. The test Writer's writeAnimation,
 * writeTransition and similar functions build the bytes for a given Generation, and the loader's
 * read functions must rebuild every field. The cases pin the size of each form, which fields only
 * later forms carry, and how 16-bit frame numbers and type ids are widened or cut.
 */
#include "loader/file/animation.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"
#include "support/logcapture.h"

using namespace loader::file;
using namespace loader::file::testing;
using namespace testsupport::levelfile;

TEST(Animation, BothFormsAndFrameWidening)
{
  struct Case
  {
    Generation generation;
    uint8_t segmentLength;
    std::size_t bytes;
    int32_t lateralSpeed, lateralAcceleration;
    int32_t expectedSegmentLength;
  };
  // The Qx1 form takes 32 bytes and the Qx4 form 40. The Qx1 form has no lateral speed or
  // acceleration, so these read as 0 even though the data holds -7 and 8. A segment length of 0
  // reads as 1 in both forms.
  for(const auto& c : {Case{Generation::Qx1, 0, 32, 0, 0, 1}, Case{Generation::Qx1, 5, 32, 0, 0, 5},
        Case{Generation::Qx4, 0, 40, -7, 8, 1}})
  {
    SCOPED_TRACE(static_cast<int>(c.generation));
    AnimationData file{0x10203, c.segmentLength, 9, 12, -65536, 3, -7, 8, 0xFFFF, 0x8000, 4, 0xFFFE, 2, 6, 3, 11};
    Writer w;
    writeAnimation(w, file, c.generation);
    // The trailing marker proves the reader consumed exactly the record's bytes, no more and no
    // fewer.
    w.u32(0xFEEDFACE);
    EXPECT_EQ(w.size(), c.bytes + 4);
    auto reader = readerOf(w);
    const auto a = Animation::read(reader, c.generation == Generation::Qx4);
    EXPECT_EQ(reader.read<uint32_t>(), 0xFEEDFACEu) << "the next record starts right after";
    EXPECT_EQ(a.poseDataOffset, 0x10203u);
    EXPECT_EQ(a.segmentLength, core::Frame{c.expectedSegmentLength});
    EXPECT_EQ(a.poseDataSize, 9);
    EXPECT_EQ(a.stateId, core::AnimStateId{uint16_t{12}});
    EXPECT_EQ(a.speed, -65536);
    EXPECT_EQ(a.acceleration, 3);
    EXPECT_EQ(a.lateralSpeed, c.lateralSpeed);
    EXPECT_EQ(a.lateralAcceleration, c.lateralAcceleration);
    // Frame fields are unsigned 16-bit values widened without sign extension: 0xFFFF becomes 65535
    // and 0x8000 becomes 32768.
    EXPECT_EQ(a.firstFrame, core::Frame{65535});
    EXPECT_EQ(a.lastFrame, core::Frame{32768});
    EXPECT_EQ(a.nextAnimationIndex, 4);
    EXPECT_EQ(a.nextFrame, core::Frame{65534});
    EXPECT_EQ(a.transitionsCount, 2);
    EXPECT_EQ(a.transitionsIndex, 6);
    EXPECT_EQ(a.animCommandCount, 3);
    EXPECT_EQ(a.animCommandIndex, 11);
  }
}

// Frame numbers in both records widen the same way, and the 0xFFFF case index is kept as a plain
// number.
TEST(Animation, TransitionsAndCases)
{
  Writer t;
  writeTransition(t, {3, 2, 0xFFFF});
  const auto transition = readWhole(t, &Transition::read);
  EXPECT_EQ(transition.stateId, 3);
  EXPECT_EQ(transition.transitionCaseCount, 2);
  EXPECT_EQ(transition.firstTransitionCase, 0xFFFF);

  Writer c;
  writeTransitionCase(c, {0xFFFF, 10, 5, 0x8001});
  const auto tc = readWhole(c, &TransitionCase::read);
  EXPECT_EQ(tc.firstFrame, core::Frame{65535});
  EXPECT_EQ(tc.lastFrame, core::Frame{10});
  EXPECT_EQ(tc.targetAnimationIndex, 5);
  EXPECT_EQ(tc.targetFrame, core::Frame{0x8001});
}

TEST(SkeletalModelType, FormsAndFiller)
{
  // The Qx1 form takes 18 bytes and keeps only the low 16 bits of the 32-bit type, so 0x12340007
  // gives 7. The Qx5 form adds a 2-byte filler, 20 bytes in all; 0xFFEF passes silently, while 0
  // is still read but logs one warning.
  const SkeletalModelTypeData file{0x12340007, -3, 10, 0x40, 0x800, 5};
  Writer w;
  writeSkeletalModelType(w, file, Generation::Qx1);
  EXPECT_EQ(w.size(), 18u);
  const auto model = readWhole(w, &SkeletalModelType::readQx1);
  EXPECT_EQ(model.type, core::TypeId{uint16_t{7}});
  EXPECT_EQ(model.meshCount, -3);
  EXPECT_EQ(model.meshBaseIndex, 10);
  EXPECT_EQ(model.boneIndex, 0x40u);
  EXPECT_EQ(model.poseDataOffset, 0x800u);
  EXPECT_EQ(model.animationIndex, 5);

  for(const uint16_t filler : {uint16_t{0xFFEF}, uint16_t{0}})
  {
    testsupport::LogCapture log;
    auto data = file;
    data.filler = filler;
    Writer qx5;
    writeSkeletalModelType(qx5, data, Generation::Qx5);
    EXPECT_EQ(qx5.size(), 20u);
    EXPECT_EQ(readWhole(qx5, &SkeletalModelType::readQx5).type, core::TypeId{uint16_t{7}});
    const auto expected =
      filler == 0xFFEF ? std::vector<std::string>{} : std::vector<std::string>{"QX5 Moveable: filler has wrong value"};
    EXPECT_EQ(log.messages(boost::log::trivial::warning), expected);
  }
}
