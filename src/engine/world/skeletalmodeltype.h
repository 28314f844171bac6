// The animated model types of a level: their bones with meshes, offsets and bone-tree flags.
#pragma once

#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/world/animation.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace engine::world
{
class RenderMeshData;

struct Bone
{
  std::shared_ptr<RenderMeshData> mesh; // never null once built; shared with the geometry's mesh list
  core::GenericVec<core::Length> collisionCenter{};
  core::Length collisionRadius{0};
  glm::vec3 position{0.0f}; // offset from the parent bone, render space
  bool pushMatrix = false;  // keep the parent's matrix for a later sibling
  bool popMatrix = false;   // continue from the matrix kept last
};

struct SkeletalModelType
{
  core::TypeId type{uint16_t{0}};
  int16_t meshBaseIndex = 0;
  std::vector<Bone> bones;               // one per mesh, root first
  Keyframe frames{};                     // the model's first keyframe
  const Animation* animations = nullptr; // the model's first animation; may be null
};
} // namespace engine::world
