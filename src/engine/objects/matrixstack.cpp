/*
 * Keeps a stack of matrices whose base is the identity and cannot be popped. Every transform
 * multiplies onto the top from the right, so later steps act in the local frame of earlier ones.
 * applyBone translates by the bone's offset, rotates by its packed angles and records the top as
 * that bone's item matrix. reset goes back to a single identity and drops the stored matrices.
 */
#include "matrixstack.h"

#include "core/elementat.h"
#include "engine/world/skeletalmodeltype.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gsl/gsl-lite.hpp>

namespace engine::objects
{
MatrixStack::MatrixStack() : m_stack{glm::mat4{1.0f}}
{
}

void MatrixStack::reset()
{
  m_stack.resize(1);
  m_stack.front() = glm::mat4{1.0f};
  m_itemMatrices.clear();
}

void MatrixStack::push()
{
  m_stack.push_back(top());
}

void MatrixStack::pop()
{
  // the base matrix stays
  gsl_Expects(m_stack.size() > 1);
  m_stack.pop_back();
}

const glm::mat4& MatrixStack::top() const
{
  gsl_Expects(!m_stack.empty());
  return m_stack.back();
}

glm::mat4& MatrixStack::top()
{
  gsl_Expects(!m_stack.empty());
  return m_stack.back();
}

void MatrixStack::applyMatrix(const glm::mat4& m)
{
  // Multiplying on the right applies m to a vector before the existing transforms, which means it
  // acts in the current local frame.
  top() = top() * m;
}

void MatrixStack::rotate(const core::QXRotation& rotation)
{
  applyMatrix(rotation.toMatrix());
}

void MatrixStack::rotate(const core::QXRotationXY& rotation)
{
  applyMatrix(rotation.toMatrix());
}

void MatrixStack::rotatePacked(const uint8_t* angles)
{
  applyMatrix(core::fromPackedAngles(angles));
}

void MatrixStack::translate(const glm::vec3& offset)
{
  top() = glm::translate(top(), offset);
}

void MatrixStack::resetRotation()
{
  auto& t = top();
  // Only the three axis columns are overwritten. Column 3 keeps the translation, so the position
  // stays while the rotation and any scale are removed.
  t[0] = {1, 0, 0, 0};
  t[1] = {0, 1, 0, 0};
  t[2] = {0, 0, 1, 0};
}

void MatrixStack::storeItemMatrix(std::size_t index)
{
  // The list grows with zero matrices. For example, storing index 3 into an empty list leaves 0 to
  // 2 as zeros until they are stored.
  if(index >= m_itemMatrices.size())
    m_itemMatrices.resize(index + 1, glm::mat4{0.0f});
  m_itemMatrices[index] = top();
}

void MatrixStack::applyBone(
  std::size_t index, const std::vector<world::Bone>& bones, std::span<const uint8_t> angleData)
{
  // The translation comes first so that the offset is taken in the parent's frame and the rotation
  // turns about the bone's own origin.
  translate(boneOffset(bones, index));
  rotatePacked(boneAngles(angleData, index));
  storeItemMatrix(index);
}

void MatrixStack::applyBones(
  std::span<const std::size_t> indices, const std::vector<world::Bone>& bones, std::span<const uint8_t> angleData)
{
  for(const auto index : indices)
    applyBone(index, bones, angleData);
}

const glm::vec3& boneOffset(const std::vector<world::Bone>& bones, std::size_t index)
{
  return core::elementAt(bones, index).position;
}

const uint8_t* boneAngles(std::span<const uint8_t> angleData, std::size_t index)
{
  // Each bone has four bytes. For example, index 2 needs at least 12 bytes and returns data + 8.
  gsl_Expects(4 * index + 4 <= angleData.size());
  return angleData.data() + 4 * index;
}
} // namespace engine::objects
