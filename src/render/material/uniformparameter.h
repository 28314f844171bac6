// Material parameters: one per uniform, uniform block or storage block of a program, each binding its
// resource at draw time from its own setter or from the overrides of the mesh or node being drawn.
#pragma once

#include "zemgl/gl/buffer.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <type_traits>

namespace render::material
{
class CameraProvider;
class DrawnNode;
class MaterialParameterOverrider;
class ShaderProgram;

// A resource name interned for the life of the process: equal names give the same key, so that a draw matches a
// parameter with its overrides by comparing keys, not strings.
using ParameterKey = const std::string*;
// The key of name, interned now if it is new; thread-safe.
[[nodiscard]] ParameterKey internParameterName(const std::string& name);
// The key of name, or null when it was never interned (so nothing can be stored under it); thread-safe.
[[nodiscard]] ParameterKey findParameterName(const std::string& name);

// The program resource a parameter binds, found by name on the first bind with a program and kept for the
// binds that follow with the same program.
template <typename Resource> struct ResolvedResource
{
  // ShaderProgram::getSerial of the program searched; 0 for none.
  uint64_t programSerial = 0;
  Resource* resource = nullptr;
};

// The base of the three parameter kinds: the resource name and the draw-time bind.
class MaterialParameter
{
public:
  explicit MaterialParameter(std::string name) : m_name{std::move(name)}, m_key{internParameterName(m_name)}
  {
  }
  virtual ~MaterialParameter() = default;
  MaterialParameter(const MaterialParameter&) = delete;
  MaterialParameter& operator=(const MaterialParameter&) = delete;
  MaterialParameter(MaterialParameter&&) = delete;
  MaterialParameter& operator=(MaterialParameter&&) = delete;

  [[nodiscard]] const std::string& getName() const noexcept
  {
    return m_name;
  }
  [[nodiscard]] ParameterKey getKey() const noexcept
  {
    return m_key;
  }

  // Chooses the own setter, else the mesh's override, else (node not null) the node's override, and calls
  // it with the program's resource of this name. True when nothing was to be done or the setter ran;
  // false when the program lacks the resource (a warning is logged each time).
  virtual bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) = 0;

private:
  std::string m_name;
  ParameterKey m_key;
};

class UniformParameter final : public MaterialParameter
{
public:
  using Setter =
    std::function<void(const DrawnNode* node, const MaterialParameterOverrider& mesh, gl::Uniform& uniform)>;
  using TextureHandle = gl::TextureHandle<gl::Texture2D<gl::RGBA8>>;

  explicit UniformParameter(std::string name) : MaterialParameter{std::move(name)}
  {
  }

  // The own setter writes value on every bind (float, int32_t, glm::vec3); gl::Uniform drops repeats.
  template <typename T> void set(const T& value)
  {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, glm::vec3>);
    m_setter = [value](const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
    {
      uniform.set(value);
    };
  }

  // The own setter writes the handle; it keeps the handle alive.
  void set(const gsl_lite::not_null<std::shared_ptr<TextureHandle>>& handle)
  {
    m_setter = [handle](const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
    {
      uniform.set(handle);
    };
  }

  void bind(Setter setter)
  {
    m_setter = std::move(setter);
  }

  bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) override;

  // The program's uniform of this name, or null after the warning "Uniform '...' not found in program '...'".
  [[nodiscard]] gl::Uniform* findUniform(ShaderProgram& program) const;

private:
  Setter m_setter;
  mutable ResolvedResource<gl::Uniform> m_resolved;
};

class UniformBlockParameter final : public MaterialParameter
{
public:
  using Binder = std::function<void(
    const DrawnNode* node, const MaterialParameterOverrider& mesh, const gl::UniformBlock& uniformBlock)>;

  explicit UniformBlockParameter(std::string name) : MaterialParameter{std::move(name)}
  {
  }

  void bind(Binder binder)
  {
    m_binder = std::move(binder);
  }

  // The own binder binds the drawn node's "Transform" buffer; drawing without a node fails "node != nullptr".
  void bindTransformBuffer();
  // The own binder binds the camera's matrices buffer; it keeps the camera alive.
  void bindCameraBuffer(const gsl_lite::not_null<std::shared_ptr<CameraProvider>>& camera);

  bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) override;

  [[nodiscard]] gl::UniformBlock* findUniformBlock(ShaderProgram& program) const;

private:
  Binder m_binder;
  mutable ResolvedResource<gl::UniformBlock> m_resolved;
};

class BufferParameter final : public MaterialParameter
{
public:
  using Binder = std::function<void(
    const DrawnNode* node, const MaterialParameterOverrider& mesh, const gl::ShaderStorageBlock& shaderStorageBlock)>;

  explicit BufferParameter(std::string name) : MaterialParameter{std::move(name)}
  {
  }

  void bind(Binder binder)
  {
    m_binder = std::move(binder);
  }

  // The own binder binds the bone matrices of the drawn node (current tick), when the node has any
  // (BoneMatricesProvider); for any other node the binding point is left as it is.
  void bindBoneTransformBuffer(const std::function<bool()>& smooth);
  // The same for the next tick's bone matrices.
  void bindNextBoneTransformBuffer(const std::function<bool()>& smooth);

  bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) override;

  [[nodiscard]] gl::ShaderStorageBlock* findShaderStorageBlock(ShaderProgram& program) const;

private:
  Binder m_binder;
  mutable ResolvedResource<gl::ShaderStorageBlock> m_resolved;
};
} // namespace render::material
