// Two matrix stacks in lockstep over the keyframes around the current frame,
// blended by the keyframes' bias.
#pragma once

#include "matrixstack.h"

namespace engine::objects
{
class SegmentInterpolationMatrixStack
{
public:
  // bias: the weight of the second keyframe, 0 to 1
  explicit SegmentInterpolationMatrixStack(float bias) noexcept : m_bias{bias}
  {
  }

  // Both stacks back to their base with a new bias; keeps the storage for the next walk.
  void reset(float bias);
  void push();
  void pop();
  void resetRotation();
  void applyMatrix(const glm::mat4& m);
  void rotate(const core::QXRotation& rotation);
  void rotate(const core::QXRotationXY& rotation);
  // Each stack with its keyframe's angles of the same bone.
  void rotatePacked(const uint8_t* angles1, const uint8_t* angles2);
  void translate(const glm::vec3& offset);
  void translate(const glm::vec3& offset1, const glm::vec3& offset2);
  // The blend of both tops; the stacks stay as they are.
  [[nodiscard]] glm::mat4 itop() const;
  void storeItemMatrix(std::size_t index);

  // As MatrixStack::applyBone, each stack with its keyframe's angle data.
  void applyBone(std::size_t index, const std::vector<world::Bone>& bones, std::span<const uint8_t> angleData1,
    std::span<const uint8_t> angleData2);
  void applyBones(std::span<const std::size_t> indices, const std::vector<world::Bone>& bones,
    std::span<const uint8_t> angleData1, std::span<const uint8_t> angleData2);

  // The blended matrix of every stored bone.
  [[nodiscard]] std::vector<glm::mat4> getResult() const;
  // The same into result, reusing its storage.
  void getResult(std::vector<glm::mat4>& result) const;

private:
  MatrixStack m_stack1;
  MatrixStack m_stack2;
  float m_bias;
};
} // namespace engine::objects
