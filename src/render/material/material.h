// A material: one shader program, a parameter per resource of it, and the render state it draws with.
#pragma once

#include "shaderprogram.h"
#include "uniformparameter.h"
#include "zemgl/gl/renderstate.h"

#include <cstdint>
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
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;
  Material(Material&&) = delete;
  Material& operator=(Material&&) = delete;

  // The parameter of that name; a resource the constructor passed over (for example a block member) gets
  // one now. Null when the program has no such resource; nothing is logged.
  [[nodiscard]] std::shared_ptr<UniformParameter> getUniform(const std::string& name) const;
  [[nodiscard]] std::shared_ptr<UniformBlockParameter> getUniformBlock(const std::string& name) const;
  [[nodiscard]] std::shared_ptr<BufferParameter> getBuffer(const std::string& name) const;

  // Binds every parameter for this draw, then makes the program the wanted one. Walks a table of what each
  // parameter's bind needs (own setter, key, resource), filled again after any own setter changed or a getter
  // added a parameter.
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
  // One per parameter, at the parameter's index in its list.
  template <typename Resource> struct BindEntry
  {
    // The parameter's own setter; null when it has none, and a draw searches the overrides by key.
    typename OwnSetter<Resource>::Call call = nullptr;
    union
    {
      SetterData data;
      ParameterKey key = nullptr;
    };
    // Null when the program lacks it.
    Resource* resource = nullptr;
  };
  static_assert(sizeof(BindEntry<UniformParameter::Resource>) == 32);
  template <typename Resource> using BindTable = std::vector<BindEntry<Resource>>;

  // Fills the tables again when one of its parameters' own setters or the parameter lists changed since the last
  // time.
  void updateBindTables() const;
  // Fills the tables when a parameter was added since, so that they have their size before the first draw: a
  // material first drawn mid-level (an object coming into view) allocates nothing.
  void growBindTables() const;
  template <typename Parameter>
  void bindAll(const std::vector<gsl_lite::not_null<std::shared_ptr<Parameter>>>& parameters,
    const BindTable<typename Parameter::Resource>& table, const DrawnNode* node,
    const MaterialParameterOverrider& mesh) const;

  // What every draw reads comes first, together.
  // Filled by the binds, hence mutable.
  mutable BindTable<UniformParameter::Resource> m_uniformTable;
  mutable BindTable<UniformBlockParameter::Resource> m_uniformBlockTable;
  mutable BindTable<BufferParameter::Resource> m_bufferTable;
  // Set by m_changes on every change of this material's parameters' own setters or lists: the tables must be filled
  // again.
  mutable bool m_tablesStale = true;
  gsl_lite::not_null<std::shared_ptr<ShaderProgram>> m_shaderProgram;
  // Caches that the getters may extend, hence mutable.
  mutable std::vector<gsl_lite::not_null<std::shared_ptr<UniformParameter>>> m_uniforms;
  mutable std::vector<gsl_lite::not_null<std::shared_ptr<UniformBlockParameter>>> m_uniformBlocks;
  mutable std::vector<gsl_lite::not_null<std::shared_ptr<BufferParameter>>> m_buffers;
  // Shared with the parameters, which may outlive the material; watched by it while it lives.
  gsl_lite::not_null<std::shared_ptr<ParameterChanges>> m_changes = gsl_lite::make_shared<ParameterChanges>();
  gl::RenderState m_renderState;
};
// The material's program, as a vertex array takes it for one of its render modes; null without a material.
[[nodiscard]] inline const gl::Program* programOf(const std::shared_ptr<Material>& material)
{
  return material == nullptr ? nullptr : &material->getShaderProgram()->getHandle();
}
} // namespace render::material
