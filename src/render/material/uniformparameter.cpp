/*
 * Binds each parameter kind at draw time and interns resource names. A bind picks the parameter's
 * own setter, else an override found by key. Then it resolves the program's resource through a
 * per-parameter cache checked against the program's serial, and only then calls the setter. The
 * fixed setters read their inputs from SetterData, whose pointers point at objects the OwnSetter
 * keeps alive.
 */
#include "uniformparameter.h"

#include "bonematricesprovider.h"
#include "cameraprovider.h"
#include "core/logging.h"
#include "drawnnode.h"
#include "shaderprogram.h"

#include <mutex>
#include <unordered_set>

namespace render::material
{
namespace
{
struct ParameterNames
{
  std::mutex mutex;
  // nodes keep their addresses, which are the keys
  std::unordered_set<std::string> names;
};

// A function-local static is initialized once, on first use, with the language's guarantee for
// concurrent first calls.
ParameterNames& parameterNames()
{
  static ParameterNames names;
  return names;
}

// The resource found before in the same program, else the result of find (a missing one is warned about and
// searched again next time).
template <typename Resource, typename Find>
Resource* resolve(ResolvedResource<Resource>& resolved, const char* kind, const std::string& name,
  const ShaderProgram& program, const Find& find)
{
  // Serials start at 1, so a fresh cache with serial 0 always searches. For example, with resolved
  // = {5, p}, a bind with program 5 returns p without a lookup, while program 7 searches program
  // 7.
  if(resolved.programSerial == program.getSerial())
    return resolved.resource;
  auto* resource = find();
  // A miss leaves resolved untouched, so the warning repeats on every bind and the previous
  // program's entry stays.
  if(resource == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << kind << " '" << name << "' not found in program '" << program.getId() << "'";
    return nullptr;
  }
  resolved = {program.getSerial(), resource};
  return resource;
}

// MaterialParameter::bind with the parameter's own setter and the resource findResource gives.
template <typename Resource, typename Find>
bool bindParameter(const MaterialParameter& parameter, const OwnSetter<Resource>& own, const DrawnNode* node,
  const MaterialParameterOverrider& mesh, const Find& findResource)
{
  // The own setter wins. Overrides are looked up only when there is none, so a mesh or node
  // override is ignored while the parameter has its own setter.
  const auto call = own.getCall();
  const auto* function = call == nullptr ? findOverride<Resource>(parameter.getKey(), node, mesh) : nullptr;
  // With no setter of any kind, the resource is not even looked up, so a name the program lacks
  // goes unwarned and the result is true.
  if(call == nullptr && function == nullptr)
    return true;
  auto* resource = findResource();
  if(resource == nullptr)
    return false;
  if(function != nullptr)
    (*function)(node, mesh, *resource);
  else
    call(own.getData(), node, mesh, *resource);
  return true;
}

void setTextureHandle(const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
{
  uniform.set(*data.as<const UniformParameter::TextureHandle*>());
}

void bindTransform(
  const SetterData&, const DrawnNode* node, const MaterialParameterOverrider&, const gl::UniformBlock& block)
{
  // The transform setter needs a node to read the buffer from; a draw without one fails here.
  gsl_Expects(node != nullptr);
  // The buffer is brought up to date by a non-const node operation; the node is drawn, not changed.
  const_cast<DrawnNode*>(node)->bindTransformBuffer(block);
}

void bindCamera(
  const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, const gl::UniformBlock& block)
{
  // The raw pointer stays valid because the shared_ptr passed as keepAlive in bindCameraBuffer is
  // held by the setter.
  data.as<CameraProvider*>()->bindMatricesBuffer(block);
}

// data: the smoothing switch, kept by the parameter.
template <bool NextTick>
void bindBones(
  const SetterData& data, const DrawnNode* node, const MaterialParameterOverrider&, const gl::ShaderStorageBlock& block)
{
  // When there is no node or no bone matrices, nothing is bound, and the block keeps whatever
  // binding it had last.
  const auto* provider = node != nullptr ? node->getBoneMatrices() : nullptr;
  if(provider == nullptr)
    return;
  const auto& smooth = *data.as<const std::function<bool()>*>();
  block.bind(NextTick ? provider->getNextMeshMatricesBuffer(smooth) : provider->getMeshMatricesBuffer(smooth));
}

template <bool NextTick>
void assignBones(OwnSetter<const gl::ShaderStorageBlock>& binder, const std::function<bool()>& smooth)
{
  // The smoothing function is copied to the heap so that its address, stored in data, stays fixed.
  // The shared_ptr given as keepAlive frees it when the setter is reassigned or destroyed.
  auto kept = std::make_shared<const std::function<bool()>>(smooth);
  const auto data = SetterData::of(kept.get());
  binder.assign(&bindBones<NextTick>, data, std::move(kept));
}
} // namespace

ParameterKey internParameterName(const std::string& name)
{
  auto& registry = parameterNames();
  const std::lock_guard lock{registry.mutex};
  // a lookup first: emplacing a name that is there already would allocate a node only to drop it
  if(const auto it = registry.names.find(name); it != registry.names.end())
    return &*it;
  return &*registry.names.emplace(name).first;
}

ParameterKey findParameterName(const std::string& name)
{
  auto& registry = parameterNames();
  const std::lock_guard lock{registry.mutex};
  // Only a lookup: an unknown name gives null and is not added.
  const auto it = registry.names.find(name);
  return it == registry.names.end() ? nullptr : &*it;
}

bool UniformParameter::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program)
{
  return bindParameter(*this, m_setter, node, mesh, [&]() { return findUniform(program); });
}

void UniformParameter::set(const gsl_lite::not_null<std::shared_ptr<TextureHandle>>& handle)
{
  // data carries only the raw handle pointer; the shared_ptr is copied into keepAlive, so the
  // handle lives as long as this setter.
  const std::shared_ptr<TextureHandle>& kept = handle;
  m_setter.assign(&setTextureHandle, SetterData::of(static_cast<const TextureHandle*>(kept.get())), kept);
}

gl::Uniform* UniformParameter::findUniform(ShaderProgram& program) const
{
  return resolve(m_resolved, "Uniform", getName(), program, [&]() { return program.findUniform(getName()); });
}

void UniformBlockParameter::bindTransformBuffer()
{
  // No data and no keepAlive are needed, because the buffer comes from the node given to each
  // draw.
  m_binder.assign(&bindTransform, SetterData{});
}

void UniformBlockParameter::bindCameraBuffer(const gsl_lite::not_null<std::shared_ptr<CameraProvider>>& camera)
{
  const std::shared_ptr<CameraProvider>& kept = camera;
  m_binder.assign(&bindCamera, SetterData::of(kept.get()), kept);
}

bool UniformBlockParameter::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program)
{
  return bindParameter(*this, m_binder, node, mesh, [&]() { return findUniformBlock(program); });
}

gl::UniformBlock* UniformBlockParameter::findUniformBlock(ShaderProgram& program) const
{
  return resolve(
    m_resolved, "Uniform block", getName(), program, [&]() { return program.findUniformBlock(getName()); });
}

void BufferParameter::bindBoneTransformBuffer(const std::function<bool()>& smooth)
{
  assignBones<false>(m_binder, smooth);
}

void BufferParameter::bindNextBoneTransformBuffer(const std::function<bool()>& smooth)
{
  assignBones<true>(m_binder, smooth);
}

bool BufferParameter::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program)
{
  return bindParameter(*this, m_binder, node, mesh, [&]() { return findShaderStorageBlock(program); });
}

gl::ShaderStorageBlock* BufferParameter::findShaderStorageBlock(ShaderProgram& program) const
{
  return resolve(m_resolved, "Shader storage block", getName(), program,
    [&]() { return program.findShaderStorageBlock(getName()); });
}
} // namespace render::material
