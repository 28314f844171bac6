// Pose smoothing in a running kit level: the object manager's tick blends every animated object's pose once per
// tick, and the animSmoothing setting decides whether the smoothed or the raw pose reaches the matrix buffer.
#include "engine/objects/animating.h"
#include "engine/skeletalmodelnode.h"
#include "traptesting.h"

#include <glad/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace worldtest
{
namespace
{
// An animated object active from the start, turning a quarter turn about y over 8 frames and back (keyframes every
// 8 frames), in the trap room.
LevelBuilder turningLevel(std::size_t& id)
{
  auto b = trapLevel();
  AnimationSpec turning;
  turning.segmentLength = 8;
  turning.keyframes.assign(3, restKeyframe(1));
  turning.keyframes[1].rotations = {packRotation(0, 0x100, 0)};
  b.addSimpleModel(itemType(QX1ItemId::Animating1), 1, {turning});
  id = b.addItem(itemType(QX1ItemId::Animating1), 0, 5, 5, 0, 0x3E00);
  return b;
}

std::vector<glm::mat4> contents(const engine::SkeletalModelNode::MatricesBuffer& buffer)
{
  std::vector<glm::mat4> data(buffer.size());
  glGetNamedBufferSubData(buffer.getHandle(), 0, static_cast<GLsizeiptr>(data.size() * sizeof(glm::mat4)), data.data());
  return data;
}

void expectNear(const glm::mat4& actual, const glm::mat4& expected)
{
  for(int c = 0; c < 4; ++c)
    for(int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << c << " " << r;
}
} // namespace

TEST_F(TrapTest, TheTickSmoothsAnimatedPosesAndTheSettingChoosesWhatIsDrawn)
{
  std::size_t id = 0;
  auto& w = start(turningLevel(id));
  const auto animated = object<engine::objects::Animating>(id);
  const auto& skeleton = *animated->getSkeleton();
  const auto drawn = [&w, &skeleton]
  { return contents(skeleton.getMeshMatricesBuffer([&w] { return w.getAnimSmoothing(); })).at(0); };

  // the first blend takes the pose, each later one moves 0.8 of the way from the last smoothed pose to the new pose
  glm::mat4 smoothed{};
  int differing = 0;
  for(int tick = 0; tick < 6; ++tick)
  {
    w.gameTick(false);
    const auto pose = skeleton.getMeshPart(0).poseMatrix;
    smoothed = tick == 0 ? pose : pose * 0.8f + smoothed * 0.2f;

    standIn->config.animSmoothing = true;
    const auto on = drawn();
    expectNear(on, smoothed);
    standIn->config.animSmoothing = false;
    const auto off = drawn();
    EXPECT_EQ(off, pose);
    if(on != off)
      ++differing;
  }
  // every pose after the first lies between the keyframes, and the smoothed one lags behind it
  EXPECT_EQ(differing, 5);
}
} // namespace worldtest
