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

ParameterNames& parameterNames()
{
  static ParameterNames names;
  return names;
}

// The own function, else the mesh's override, else the node's; null when there is none.
template <typename Function, typename FindOverride>
const Function* chooseFunction(
  const Function& own, const DrawnNode* node, const MaterialParameterOverrider& mesh, const FindOverride& findOverride)
{
  if(own)
    return &own;
  if(const auto* function = findOverride(mesh))
    return function;
  if(node == nullptr)
    return nullptr;
  return findOverride(static_cast<const MaterialParameterOverrider&>(*node));
}

// The resource found before in the same program, else the result of find (a missing one is warned about and
// searched again next time).
template <typename Resource, typename Find>
Resource* resolve(ResolvedResource<Resource>& resolved, const char* kind, const std::string& name,
  const ShaderProgram& program, const Find& find)
{
  if(resolved.programSerial == program.getSerial())
    return resolved.resource;
  auto* resource = find();
  if(resource == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << kind << " '" << name << "' not found in program '" << program.getId() << "'";
    return nullptr;
  }
  resolved = {program.getSerial(), resource};
  return resource;
}

BufferParameter::Binder boneBinder(const std::function<bool()>& smooth, bool nextTick)
{
  return
    [smooth, nextTick](const DrawnNode* node, const MaterialParameterOverrider&, const gl::ShaderStorageBlock& block)
  {
    const auto* provider = node != nullptr ? node->getBoneMatrices() : nullptr;
    if(provider == nullptr)
      return;
    block.bind(nextTick ? provider->getNextMeshMatricesBuffer(smooth) : provider->getMeshMatricesBuffer(smooth));
  };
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
  const auto it = registry.names.find(name);
  return it == registry.names.end() ? nullptr : &*it;
}

bool UniformParameter::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program)
{
  const auto* setter = chooseFunction(m_setter, node, mesh,
    [this](const MaterialParameterOverrider& overrider) { return overrider.findUniformSetter(getKey()); });
  if(setter == nullptr)
    return true;
  auto* uniform = findUniform(program);
  if(uniform == nullptr)
    return false;
  (*setter)(node, mesh, *uniform);
  return true;
}

gl::Uniform* UniformParameter::findUniform(ShaderProgram& program) const
{
  return resolve(m_resolved, "Uniform", getName(), program, [&]() { return program.findUniform(getName()); });
}

void UniformBlockParameter::bindTransformBuffer()
{
  m_binder = [](const DrawnNode* node, const MaterialParameterOverrider&, const gl::UniformBlock& block)
  {
    gsl_Expects(node != nullptr);
    // The buffer is brought up to date by a non-const node operation; the node is drawn, not changed.
    const_cast<DrawnNode*>(node)->bindTransformBuffer(block);
  };
}

void UniformBlockParameter::bindCameraBuffer(const gsl_lite::not_null<std::shared_ptr<CameraProvider>>& camera)
{
  m_binder = [camera](const DrawnNode*, const MaterialParameterOverrider&, const gl::UniformBlock& block)
  {
    camera->bindMatricesBuffer(block);
  };
}

bool UniformBlockParameter::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program)
{
  const auto* binder = chooseFunction(m_binder, node, mesh,
    [this](const MaterialParameterOverrider& overrider) { return overrider.findUniformBlockBinder(getKey()); });
  if(binder == nullptr)
    return true;
  auto* block = findUniformBlock(program);
  if(block == nullptr)
    return false;
  (*binder)(node, mesh, *block);
  return true;
}

gl::UniformBlock* UniformBlockParameter::findUniformBlock(ShaderProgram& program) const
{
  return resolve(
    m_resolved, "Uniform block", getName(), program, [&]() { return program.findUniformBlock(getName()); });
}

void BufferParameter::bindBoneTransformBuffer(const std::function<bool()>& smooth)
{
  m_binder = boneBinder(smooth, false);
}

void BufferParameter::bindNextBoneTransformBuffer(const std::function<bool()>& smooth)
{
  m_binder = boneBinder(smooth, true);
}

bool BufferParameter::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh, ShaderProgram& program)
{
  const auto* binder = chooseFunction(m_binder, node, mesh,
    [this](const MaterialParameterOverrider& overrider) { return overrider.findBufferBinder(getKey()); });
  if(binder == nullptr)
    return true;
  auto* block = findShaderStorageBlock(program);
  if(block == nullptr)
    return false;
  (*binder)(node, mesh, *block);
  return true;
}

gl::ShaderStorageBlock* BufferParameter::findShaderStorageBlock(ShaderProgram& program) const
{
  return resolve(m_resolved, "Shader storage block", getName(), program,
    [&]() { return program.findShaderStorageBlock(getName()); });
}
} // namespace render::material
