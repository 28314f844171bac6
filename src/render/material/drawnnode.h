// What a material parameter's draw-time functions read of the node being drawn, so that materials bind
// node state without knowing the scene's node classes.
#pragma once

#include "bonematricesprovider.h"
#include "materialparameteroverrider.h"

#include <glm/mat4x4.hpp>

namespace render::material
{
// Implemented by scene nodes. The operations bring cached state up to date first, hence non-const; a
// binder receives the node as const and casts that away, as the node is drawn, not changed.
class DrawnNode : public MaterialParameterOverrider
{
public:
  // Parent's model matrix x local matrix.
  [[nodiscard]] virtual const glm::mat4& getModelMatrix() = 0;
  // Binds the node's "Transform" buffer to block.
  virtual void bindTransformBuffer(const gl::UniformBlock& block) = 0;

  // This node as a provider of bone matrices, or null when its class is none; looked up once, as a node's class
  // does not change. Never called from a constructor, where the class is not complete yet.
  [[nodiscard]] const BoneMatricesProvider* getBoneMatrices() const
  {
    if(!m_boneMatricesKnown)
    {
      m_boneMatrices = dynamic_cast<const BoneMatricesProvider*>(this);
      m_boneMatricesKnown = true;
    }
    return m_boneMatrices;
  }

private:
  mutable const BoneMatricesProvider* m_boneMatrices = nullptr;
  mutable bool m_boneMatricesKnown = false;
};
} // namespace render::material
