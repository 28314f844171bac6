// The interface of nodes that carry bone matrices (skeletal models, ghosts), so that material parameters
// can bind them without knowing the node classes.
#pragma once

#include "zemgl/gl/buffer.h"

#include <functional>
#include <glm/mat4x4.hpp>

namespace render::material
{
// Implemented by scene nodes whose meshes are skinned. The getters bring the buffer up to date before
// returning it, so they may change cached state behind const.
class BoneMatricesProvider
{
public:
  using MatricesBuffer = gl::Buffer<glm::mat4, gl::api::BufferTarget::ShaderStorageBuffer>;

  virtual ~BoneMatricesProvider() = default;

  // One matrix per mesh part for the current tick; smooth says whether smoothed matrices are wanted.
  [[nodiscard]] virtual const MatricesBuffer& getMeshMatricesBuffer(const std::function<bool()>& smooth) const = 0;
  // The same for the next tick; providers without next-tick matrices return the current ones.
  [[nodiscard]] virtual const MatricesBuffer& getNextMeshMatricesBuffer(const std::function<bool()>& smooth) const = 0;
};
} // namespace render::material
