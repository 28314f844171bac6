// Material parameters: one per uniform, uniform block or storage block of a program, each binding its
// resource at draw time from its own setter or from the overrides of the mesh or node being drawn.
#pragma once

#include "zemgl/gl/buffer.h"
#include "zemgl/gl/pixel.h"
#include "zemgl/gl/program.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// What an own setter reads on a draw besides the draw's arguments: a value of up to 16 bytes (a constant, or a
// pointer to what the parameter keeps alive), so that a material's bind table holds a copy of it.
class SetterData final
{
public:
  template <typename T> [[nodiscard]] static SetterData of(const T& value) noexcept
  {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= Size);
    SetterData data{};
    std::memcpy(data.m_bytes.data(), &value, sizeof(T));
    return data;
  }

  template <typename T> [[nodiscard]] T as() const noexcept
  {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= Size);
    T value;
    std::memcpy(&value, m_bytes.data(), sizeof(T));
    return value;
  }

private:
  static constexpr std::size_t Size = 16;
  alignas(8) std::array<std::byte, Size> m_bytes;
};
static_assert(std::is_trivial_v<SetterData> && sizeof(SetterData) == 16);

// Tells the material owning a set of parameters that its bind table went stale: every change of the own setters of
// the set and every parameter added to it after its start marks the watching material (main thread only), so that
// a draw checks a flag of the material itself instead of this object, and a change to another material's
// parameters leaves it current.
class ParameterChanges final
{
public:
  ParameterChanges() = default;
  ~ParameterChanges() = default;
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;
  ParameterChanges(ParameterChanges&&) = delete;
  ParameterChanges& operator=(ParameterChanges&&) = delete;

  void markChanged() noexcept
  {
    if(m_stale != nullptr)
      *m_stale = true;
  }

  // Every change from now on sets *stale; null for none. The owner of stale calls watch(nullptr) before it goes,
  // as the parameters may outlive it.
  void watch(bool* stale) noexcept
  {
    m_stale = stale;
  }

private:
  bool* m_stale = nullptr;
};

// The base of the three parameter kinds: the resource name and the draw-time bind.
class MaterialParameter
{
public:
  // changes: the set the parameter belongs to (its material's); a parameter alone has a set of its own.
  explicit MaterialParameter(std::string name,
    gsl_lite::not_null<std::shared_ptr<ParameterChanges>> changes = gsl_lite::make_shared<ParameterChanges>())
      : m_name{std::move(name)}, m_key{internParameterName(m_name)}, m_changes{std::move(changes)}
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

  // The set this parameter belongs to, told of every change of its own setter.
  [[nodiscard]] ParameterChanges& getChanges() const noexcept
  {
    return *m_changes;
  }

private:
  std::string m_name;
  ParameterKey m_key;
  gsl_lite::not_null<std::shared_ptr<ParameterChanges>> m_changes;
};

// A parameter's own setter: a plain function and its data, which a material's bind table copies and calls without
// touching the parameter. A std::function setter is kept here and called through a function reading its address;
// what a fixed setter needs alive (a texture handle, a camera) is kept here too. Every change marks its
// parameter's set stale (ParameterChanges). Lives inside its parameter, at a fixed address.
template <typename Resource> class OwnSetter final
{
public:
  using Function =
    std::function<void(const DrawnNode* node, const MaterialParameterOverrider& mesh, Resource& resource)>;
  using Call = void (*)(
    const SetterData& data, const DrawnNode* node, const MaterialParameterOverrider& mesh, Resource& resource);

  // changes must outlive the setter (the parameter holding both keeps it).
  explicit OwnSetter(ParameterChanges& changes) noexcept : m_changes{&changes}
  {
  }
  ~OwnSetter() = default;
  OwnSetter(const OwnSetter&) = delete;
  OwnSetter& operator=(const OwnSetter&) = delete;
  OwnSetter(OwnSetter&&) = delete;
  OwnSetter& operator=(OwnSetter&&) = delete;

  // An empty function leaves no own setter.
  void assign(Function function)
  {
    m_function = std::move(function);
    m_keepAlive.reset();
    m_call = m_function ? &callFunction : nullptr;
    m_data = SetterData::of(&m_function);
    m_changes->markChanged();
  }

  // call (not null) reads data; keepAlive is held as long as this setter stays.
  void assign(Call call, const SetterData& data, std::shared_ptr<const void> keepAlive = nullptr)
  {
    gsl_Expects(call != nullptr);
    m_function = nullptr;
    m_keepAlive = std::move(keepAlive);
    m_call = call;
    m_data = data;
    m_changes->markChanged();
  }

  // Null when there is no own setter.
  [[nodiscard]] Call getCall() const noexcept
  {
    return m_call;
  }
  [[nodiscard]] const SetterData& getData() const noexcept
  {
    return m_data;
  }

private:
  static void callFunction(
    const SetterData& data, const DrawnNode* node, const MaterialParameterOverrider& mesh, Resource& resource)
  {
    (*data.as<const Function*>())(node, mesh, resource);
  }

  gsl_lite::not_null<ParameterChanges*> m_changes;
  Call m_call = nullptr;
  SetterData m_data{};
  Function m_function;
  std::shared_ptr<const void> m_keepAlive;
};

class UniformParameter final : public MaterialParameter
{
public:
  using Resource = gl::Uniform;
  using Setter = OwnSetter<Resource>::Function;
  using TextureHandle = gl::TextureHandle<gl::Texture2D<gl::RGBA8>>;

  explicit UniformParameter(std::string name,
    gsl_lite::not_null<std::shared_ptr<ParameterChanges>> changes = gsl_lite::make_shared<ParameterChanges>())
      : MaterialParameter{std::move(name), std::move(changes)}, m_setter{getChanges()}
  {
  }

  // The own setter writes value on every bind (float, int32_t, glm::vec3); gl::Uniform drops repeats.
  template <typename T> void set(const T& value)
  {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, glm::vec3>);
    m_setter.assign(&setValue<T>, SetterData::of(value));
  }

  // The own setter writes the handle; it keeps the handle alive.
  void set(const gsl_lite::not_null<std::shared_ptr<TextureHandle>>& handle);

  void bind(Setter setter)
  {
    m_setter.assign(std::move(setter));
  }
  // A plain function as own setter, called with data (see OwnSetter::assign): cheaper on a draw than a Setter.
  void bind(OwnSetter<Resource>::Call call, const SetterData& data, std::shared_ptr<const void> keepAlive = nullptr)
  {
    m_setter.assign(call, data, std::move(keepAlive));
  }

  bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) override;

  // The program's uniform of this name, or null after the warning "Uniform '...' not found in program '...'".
  [[nodiscard]] gl::Uniform* findUniform(ShaderProgram& program) const;

  [[nodiscard]] const OwnSetter<Resource>& getOwnSetter() const noexcept
  {
    return m_setter;
  }

private:
  template <typename T>
  static void setValue(
    const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
  {
    uniform.set(data.as<T>());
  }

  OwnSetter<Resource> m_setter;
  mutable ResolvedResource<gl::Uniform> m_resolved;
};

class UniformBlockParameter final : public MaterialParameter
{
public:
  using Resource = const gl::UniformBlock;
  using Binder = OwnSetter<Resource>::Function;

  explicit UniformBlockParameter(std::string name,
    gsl_lite::not_null<std::shared_ptr<ParameterChanges>> changes = gsl_lite::make_shared<ParameterChanges>())
      : MaterialParameter{std::move(name), std::move(changes)}, m_binder{getChanges()}
  {
  }

  void bind(Binder binder)
  {
    m_binder.assign(std::move(binder));
  }
  // A plain function as own binder, called with data (see OwnSetter::assign): cheaper on a draw than a Binder.
  void bind(OwnSetter<Resource>::Call call, const SetterData& data, std::shared_ptr<const void> keepAlive = nullptr)
  {
    m_binder.assign(call, data, std::move(keepAlive));
  }

  // The own binder binds the drawn node's "Transform" buffer; drawing without a node fails "node != nullptr".
  void bindTransformBuffer();
  // The own binder binds the camera's matrices buffer; it keeps the camera alive.
  void bindCameraBuffer(const gsl_lite::not_null<std::shared_ptr<CameraProvider>>& camera);

  bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) override;

  [[nodiscard]] gl::UniformBlock* findUniformBlock(ShaderProgram& program) const;

  [[nodiscard]] const OwnSetter<Resource>& getOwnSetter() const noexcept
  {
    return m_binder;
  }

private:
  OwnSetter<Resource> m_binder;
  mutable ResolvedResource<gl::UniformBlock> m_resolved;
};

class BufferParameter final : public MaterialParameter
{
public:
  using Resource = const gl::ShaderStorageBlock;
  using Binder = OwnSetter<Resource>::Function;

  explicit BufferParameter(std::string name,
    gsl_lite::not_null<std::shared_ptr<ParameterChanges>> changes = gsl_lite::make_shared<ParameterChanges>())
      : MaterialParameter{std::move(name), std::move(changes)}, m_binder{getChanges()}
  {
  }

  void bind(Binder binder)
  {
    m_binder.assign(std::move(binder));
  }
  // A plain function as own binder, called with data (see OwnSetter::assign): cheaper on a draw than a Binder.
  void bind(OwnSetter<Resource>::Call call, const SetterData& data, std::shared_ptr<const void> keepAlive = nullptr)
  {
    m_binder.assign(call, data, std::move(keepAlive));
  }

  // The own binder binds the bone matrices of the drawn node (current tick), when the node has any
  // (BoneMatricesProvider); for any other node the binding point is left as it is.
  void bindBoneTransformBuffer(const std::function<bool()>& smooth);
  // The same for the next tick's bone matrices.
  void bindNextBoneTransformBuffer(const std::function<bool()>& smooth);

  bool bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program) override;

  [[nodiscard]] gl::ShaderStorageBlock* findShaderStorageBlock(ShaderProgram& program) const;

  [[nodiscard]] const OwnSetter<Resource>& getOwnSetter() const noexcept
  {
    return m_binder;
  }

private:
  OwnSetter<Resource> m_binder;
  mutable ResolvedResource<gl::ShaderStorageBlock> m_resolved;
};
} // namespace render::material
