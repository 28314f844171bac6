// A material: one shader program, a parameter per resource of it, and the render state it draws with.
#pragma once

#include "shaderprogram.h"
#include "uniformparameter.h"
#include "zemgl/gl/renderstate.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <vector>

namespace render::material
{
class DrawnNode;
class MaterialParameterOverrider;

// Made and configured by the material manager, shared by many meshes; what differs between meshes comes
// from their overrides and their nodes'. Main thread only.
class Material final
{
public:
  // One parameter per active uniform (except names with a '.'), uniform block and storage block.
  explicit Material(gsl_lite::not_null<std::shared_ptr<ShaderProgram>> shaderProgram);

  // The parameter of that name; a resource the constructor passed over (for example a block member) gets
  // one now. Null when the program has no such resource; nothing is logged.
  [[nodiscard]] std::shared_ptr<UniformParameter> getUniform(const std::string& name) const;
  [[nodiscard]] std::shared_ptr<UniformBlockParameter> getUniformBlock(const std::string& name) const;
  [[nodiscard]] std::shared_ptr<BufferParameter> getBuffer(const std::string& name) const;

  // Binds every parameter for this draw, then makes the program the wanted one.
  void bind(const DrawnNode* node, const MaterialParameterOverrider& mesh) const;

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<ShaderProgram>>& getShaderProgram() const noexcept
  {
    return m_shaderProgram;
  }

  [[nodiscard]] gl::RenderState& getRenderState() noexcept
  {
    return m_renderState;
  }
  [[nodiscard]] const gl::RenderState& getRenderState() const noexcept
  {
    return m_renderState;
  }

private:
  gsl_lite::not_null<std::shared_ptr<ShaderProgram>> m_shaderProgram;
  // Caches that the getters may extend, hence mutable.
  mutable std::vector<gsl_lite::not_null<std::shared_ptr<UniformParameter>>> m_uniforms;
  mutable std::vector<gsl_lite::not_null<std::shared_ptr<UniformBlockParameter>>> m_uniformBlocks;
  mutable std::vector<gsl_lite::not_null<std::shared_ptr<BufferParameter>>> m_buffers;
  gl::RenderState m_renderState;
};
} // namespace render::material
