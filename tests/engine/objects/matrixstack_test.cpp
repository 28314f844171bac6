/*
 * Checks the matrix stacks that pose skeletal models. MatrixStack keeps an identity base that
 * cannot be popped, stores the top matrix at a bone index and fills any lower slots with zeros,
 * and applies packed angles after the current translation. applyBones composes each bone's offset
 * with its four bytes of packed angles and rejects bone indices or angle spans that run outside
 * their data. SegmentInterpolationMatrixStack does the same for two keyframes at once and blends
 * the results by its bias.
 */
#include "engine/objects/matrixstack.h"
#include "engine/objects/segmentinterpolationmatrixstack.h"
#include "engine/world/skeletalmodeltype.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>

using namespace engine;
using namespace engine::objects;

namespace
{
// y field 256 in bits 10..19: a quarter turn about y.
constexpr std::array<uint8_t, 4> QuarterTurnY{0x00, 0x00, 0x04, 0x00};
constexpr std::array<uint8_t, 4> NoTurn{0, 0, 0, 0};

// Bones that carry only a position offset; every other Bone field keeps its default.
std::vector<world::Bone> bones(std::initializer_list<glm::vec3> offsets)
{
  std::vector<world::Bone> result;
  for(const auto& offset : offsets)
  {
    world::Bone bone;
    bone.position = offset;
    result.emplace_back(bone);
  }
  return result;
}

TEST(MatrixStackTest, TheStackKeepsItsBaseAndStoresMatricesByBoneIndex)
{
  MatrixStack stack;
  EXPECT_EQ(stack.top(), glm::mat4{1.0f});
  stack.push();
  stack.translate({1, 2, 3});
  stack.pop();
  EXPECT_EQ(stack.top(), glm::mat4{1.0f});
  // Popping the base matrix fails the contract instead of leaving the stack empty.
  EXPECT_THROW(stack.pop(), gsl_lite::fail_fast) << "the base matrix stays";

  stack.translate({1, 2, 3});
  // Storing at index 5 grows the list to 6 entries, and slots 0..4 hold zero matrices.
  stack.storeItemMatrix(5);
  ASSERT_EQ(stack.getItemMatrices().size(), 6u);
  for(std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(stack.getItemMatrices()[i], glm::mat4{0.0f}) << i;
  EXPECT_EQ(stack.getItemMatrices()[5], glm::translate(glm::mat4{1.0f}, {1, 2, 3}));

  stack.rotatePacked(QuarterTurnY.data());
  const core::QXRotation quarterTurn{core::Angle{0}, core::Angle{0x40000000}, core::Angle{0}};
  // The rotation is multiplied on the right, so it turns about the translated origin.
  EXPECT_EQ(stack.top(), glm::translate(glm::mat4{1.0f}, {1, 2, 3}) * quarterTurn.toMatrix());
  stack.resetRotation();
  EXPECT_EQ(stack.top(), glm::translate(glm::mat4{1.0f}, {1, 2, 3})) << "the translation stays";
}

TEST(MatrixStackTest, BonesTranslateRotateAndStoreAndRefuseIndicesOutsideTheirData)
{
  const auto skeleton = bones({{0, 0, 0}, {0, 10, 0}});
  // Four bytes per bone: bone 0 gets zeros and bone 1 the quarter turn in bytes 4..7.
  std::array<uint8_t, 8> angles{};
  std::copy(QuarterTurnY.begin(), QuarterTurnY.end(), angles.begin() + 4);
  MatrixStack stack;
  const std::array<std::size_t, 2> indices{0, 1};
  stack.applyBones(indices, skeleton, angles);
  ASSERT_EQ(stack.getItemMatrices().size(), 2u);
  EXPECT_EQ(stack.getItemMatrices()[1],
    glm::translate(glm::mat4{1.0f}, {0, 10, 0}) * core::fromPackedAngles(QuarterTurnY.data()));

  try
  {
    // Bone 2 is past the two-bone skeleton; the check is on the message of the out_of_range that
    // the lookup throws.
    stack.applyBone(2, skeleton, angles);
    FAIL() << "no exception";
  }
  catch(const std::out_of_range& e)
  {
    EXPECT_STREQ(e.what(), "invalid vector subscript");
  }
  // Six bytes cannot hold bone 1's four bytes at offset 4, so this fails the contract.
  EXPECT_THROW(stack.applyBone(1, skeleton, std::span{angles}.first(6)), gsl_lite::fail_fast);
}

TEST(MatrixStackTest, SegmentInterpolationBlendsTheTwoKeyframesByTheBias)
{
  const auto skeleton = bones({{0, 0, 0}, {0, 10, 0}});
  std::array<uint8_t, 8> angles1{};
  std::array<uint8_t, 8> angles2{};
  std::copy(QuarterTurnY.begin(), QuarterTurnY.end(), angles2.begin() + 4);
  const std::array<std::size_t, 2> indices{0, 1};

  // The root is at (0, 0, 0) in the first keyframe and at (4, 0, 0) in the second, and only the
  // second keyframe turns bone 1; the plain stacks below pose each keyframe alone.
  const auto resultFor = [&](float bias)
  {
    SegmentInterpolationMatrixStack stack{bias};
    stack.translate({0, 0, 0}, {4, 0, 0});
    stack.applyBones(indices, skeleton, angles1, angles2);
    return std::pair{stack.getResult(), stack.itop()};
  };
  MatrixStack first;
  first.translate({0, 0, 0});
  first.applyBones(indices, skeleton, angles1);
  MatrixStack second;
  second.translate({4, 0, 0});
  second.applyBones(indices, skeleton, angles2);

  EXPECT_EQ(resultFor(0.0f).first, first.getItemMatrices());
  EXPECT_EQ(resultFor(1.0f).first, second.getItemMatrices());
  const auto [half, top] = resultFor(0.5f);
  // At bias 0.5 the root x goes halfway from 0 to 4, giving 2, and bone 1 adds its y offset of 10.
  EXPECT_EQ(half[1][3], glm::vec4(2, 10, 0, 1)) << "the translation halfway";
  // After applyBones the top is the last bone's matrix.
  EXPECT_EQ(top, half[1]);

  SegmentInterpolationMatrixStack stack{0.5f};
  EXPECT_THROW(stack.pop(), gsl_lite::fail_fast);
}
} // namespace
