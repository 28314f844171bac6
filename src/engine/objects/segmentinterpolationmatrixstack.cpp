/*
 * Walks a skeleton for the two keyframes around the current frame at once. Every transform goes to
 * both matrix stacks, except the packed bone angles, which each stack takes from its own
 * keyframe's data. Blending happens only on reading, in itop and getResult, with the bias from
 * construction or the latest reset. Every push, pop and store goes to both stacks together, so
 * they hold the same bones in the same order.
 */
#include "segmentinterpolationmatrixstack.h"

#include "util/helpers.h"

#include <gsl/gsl-lite.hpp>

namespace engine::objects
{
void SegmentInterpolationMatrixStack::reset(float bias)
{
  m_stack1.reset();
  m_stack2.reset();
  m_bias = bias;
}

void SegmentInterpolationMatrixStack::push()
{
  m_stack1.push();
  m_stack2.push();
}

void SegmentInterpolationMatrixStack::pop()
{
  m_stack1.pop();
  m_stack2.pop();
}

void SegmentInterpolationMatrixStack::resetRotation()
{
  m_stack1.resetRotation();
  m_stack2.resetRotation();
}

void SegmentInterpolationMatrixStack::applyMatrix(const glm::mat4& m)
{
  m_stack1.applyMatrix(m);
  m_stack2.applyMatrix(m);
}

void SegmentInterpolationMatrixStack::rotate(const core::QXRotation& rotation)
{
  // Both rotate overloads go through applyMatrix, so the two stacks receive the same matrix.
  applyMatrix(rotation.toMatrix());
}

void SegmentInterpolationMatrixStack::rotate(const core::QXRotationXY& rotation)
{
  applyMatrix(rotation.toMatrix());
}

void SegmentInterpolationMatrixStack::rotatePacked(const uint8_t* angles1, const uint8_t* angles2)
{
  m_stack1.rotatePacked(angles1);
  m_stack2.rotatePacked(angles2);
}

void SegmentInterpolationMatrixStack::translate(const glm::vec3& offset)
{
  translate(offset, offset);
}

void SegmentInterpolationMatrixStack::translate(const glm::vec3& offset1, const glm::vec3& offset2)
{
  m_stack1.translate(offset1);
  m_stack2.translate(offset2);
}

glm::mat4 SegmentInterpolationMatrixStack::itop() const
{
  return util::mix(m_stack1.top(), m_stack2.top(), m_bias);
}

void SegmentInterpolationMatrixStack::storeItemMatrix(std::size_t index)
{
  m_stack1.storeItemMatrix(index);
  m_stack2.storeItemMatrix(index);
}

void SegmentInterpolationMatrixStack::applyBone(std::size_t index, const std::vector<world::Bone>& bones,
  std::span<const uint8_t> angleData1, std::span<const uint8_t> angleData2)
{
  // The bone offset is the same for both keyframes; only the angles differ.
  translate(boneOffset(bones, index));
  const auto* angles1 = boneAngles(angleData1, index);
  const auto* angles2 = boneAngles(angleData2, index);
  rotatePacked(angles1, angles2);
  // Both stacks store the bone under the same index, so getResult can blend them pair by pair.
  storeItemMatrix(index);
}

void SegmentInterpolationMatrixStack::applyBones(std::span<const std::size_t> indices,
  const std::vector<world::Bone>& bones, std::span<const uint8_t> angleData1, std::span<const uint8_t> angleData2)
{
  for(const auto index : indices)
    applyBone(index, bones, angleData1, angleData2);
}

std::vector<glm::mat4> SegmentInterpolationMatrixStack::getResult() const
{
  std::vector<glm::mat4> result;
  getResult(result);
  return result;
}

void SegmentInterpolationMatrixStack::getResult(std::vector<glm::mat4>& result) const
{
  const auto& matrices1 = m_stack1.getItemMatrices();
  const auto& matrices2 = m_stack2.getItemMatrices();
  // This holds because every store is made on both stacks.
  gsl_Assert(matrices1.size() == matrices2.size());
  // clear keeps the vector's capacity, so repeated calls with the same vector need no new
  // allocation once it is large enough.
  result.clear();
  for(std::size_t i = 0; i < matrices1.size(); ++i)
    result.emplace_back(util::mix(matrices1[i], matrices2[i], m_bias));
}
} // namespace engine::objects
