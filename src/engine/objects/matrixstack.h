// A matrix stack that walks a skeleton's bone tree and collects one model
// matrix per bone index, for objects that compute their own pose.
#pragma once

#include "core/angle.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace engine::world
{
struct Bone;
}

namespace engine::objects
{
// Every operation acts on the top matrix T. The stack always keeps its base
// matrix: popping it is a contract failure.
class MatrixStack
{
public:
  MatrixStack();

  // Back to the identity base matrix and no stored matrices; keeps the storage for the next walk.
  void reset();
  // Pushes a copy of T.
  void push();
  void pop();
  [[nodiscard]] const glm::mat4& top() const;
  [[nodiscard]] glm::mat4& top();

  // T := T * m.
  void applyMatrix(const glm::mat4& m);
  void rotate(const core::QXRotation& rotation);
  void rotate(const core::QXRotationXY& rotation);
  // T := T * the rotation of the four bytes of keyframe angle data.
  void rotatePacked(const uint8_t* angles);
  void translate(const glm::vec3& offset);
  // Keeps only T's translation.
  void resetRotation();
  // Entry index of the result list := T; the list grows with all-zero matrices as needed.
  void storeItemMatrix(std::size_t index);

  // Translates by the bone's offset, rotates by its angles in the keyframe data and stores T as its matrix. A bone
  // outside the list throws std::out_of_range "invalid vector subscript"; angles outside the data fail a contract.
  void applyBone(std::size_t index, const std::vector<world::Bone>& bones, std::span<const uint8_t> angleData);
  void applyBones(
    std::span<const std::size_t> indices, const std::vector<world::Bone>& bones, std::span<const uint8_t> angleData);

  [[nodiscard]] const std::vector<glm::mat4>& getItemMatrices() const noexcept
  {
    return m_itemMatrices;
  }

private:
  std::deque<glm::mat4> m_stack;
  std::vector<glm::mat4> m_itemMatrices;
};

// The offset of bone index, or std::out_of_range "invalid vector subscript".
[[nodiscard]] const glm::vec3& boneOffset(const std::vector<world::Bone>& bones, std::size_t index);
// The four angle bytes of bone index in a keyframe's angle data, which must hold them.
[[nodiscard]] const uint8_t* boneAngles(std::span<const uint8_t> angleData, std::size_t index);
} // namespace engine::objects
