// Lightning bolt shapes: 257 points from exactly the start to exactly the end, midpoints displaced by the
// halving displacement perpendicular to their segment, and random directions too close to the segment drawn
// again.
#include "engine/objects/lightningbolt.h"
#include "support/testworld/scriptedrandom.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace
{
using engine::objects::Bolt;
using engine::objects::createBolt;

TEST(LightningBolt, EndsAreExactAndEveryMidpointSitsItsDisplacementOffItsSegment)
{
  testsupport::testworld::ScriptedRandom random{true};
  const glm::vec3 start{10.0f, -20.0f, 30.0f};
  const glm::vec3 end{1010.0f, -20.0f, 30.0f};
  const Bolt bolt = createBolt(start, end);
  ASSERT_EQ(bolt.size(), 257u);
  EXPECT_EQ(bolt.front(), start);
  EXPECT_EQ(bolt.back(), end);
  // three draws per direction, one direction at least for each of the 255 midpoints
  EXPECT_EQ(random.drawCount() % 3, 0u);
  EXPECT_GE(random.drawCount(), 3u * 255u);

  // pass k put the points at odd multiples of 128 / 2^k, each 0.3 x 1000 / 2^k off its segment's middle,
  // perpendicular to the segment
  float displacement = 300.0f;
  for(std::size_t half = 128; half >= 1; half /= 2, displacement *= 0.5f)
  {
    for(std::size_t i = half; i < 256; i += 2 * half)
    {
      const auto& a = bolt[i - half];
      const auto& b = bolt[i + half];
      const auto off = bolt[i] - (a + b) * 0.5f;
      ASSERT_NEAR(glm::length(off), displacement, displacement * 1e-4f) << i;
      ASSERT_NEAR(glm::dot(off, glm::normalize(b - a)), 0.0f, displacement * 1e-3f) << i;
    }
  }
}

TEST(LightningBolt, DirectionsAlongTheSegmentAreDrawnAgain)
{
  testsupport::testworld::ScriptedRandom random{true};
  // the first direction lies along the bolt (+x), the second across it (+y)
  random.queueSigned({16000, 0, 0, 0, 16000, 0});
  const glm::vec3 start{0.0f};
  const glm::vec3 end{100.0f, 0.0f, 0.0f};
  const Bolt bolt = createBolt(start, end);
  EXPECT_EQ(bolt[128].x, 50.0f);
  EXPECT_NEAR(bolt[128].y, 30.0f, 1e-4f);
  EXPECT_EQ(bolt[128].z, 0.0f);
  EXPECT_EQ(random.remaining(), 0u);
}
TEST(LightningBolt, ABoltWithoutLengthIsItsPointWithoutDraws)
{
  testsupport::testworld::ScriptedRandom random{true};
  const glm::vec3 point{0.0f, 1024.0f, 0.0f};
  const Bolt bolt = createBolt(point, point);
  for(const auto& p : bolt)
    ASSERT_EQ(p, point);
  EXPECT_EQ(random.drawCount(), 0u);
}
} // namespace
