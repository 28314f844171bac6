#include "material.h"

#include <algorithm>

namespace render::material
{
namespace
{
template <typename Parameter, typename Find>
std::shared_ptr<Parameter> findOrAdd(std::vector<gsl_lite::not_null<std::shared_ptr<Parameter>>>& parameters,
  const std::string& name, const Find& inProgram)
{
  const auto it = std::find_if(
    parameters.begin(), parameters.end(), [&name](const auto& parameter) { return parameter->getName() == name; });
  if(it != parameters.end())
    return it->get();
  if(!inProgram())
    return nullptr;
  return parameters.emplace_back(gsl_lite::make_shared<Parameter>(name)).get();
}
} // namespace

Material::Material(gsl_lite::not_null<std::shared_ptr<ShaderProgram>> shaderProgram)
    : m_shaderProgram{std::move(shaderProgram)}
{
  const auto& program = m_shaderProgram->getHandle();
  for(const auto& uniform : program.getUniforms())
  {
    if(uniform.getName().find('.') == std::string::npos)
      m_uniforms.emplace_back(gsl_lite::make_shared<UniformParameter>(uniform.getName()));
  }
  for(const auto& block : program.getUniformBlocks())
    m_uniformBlocks.emplace_back(gsl_lite::make_shared<UniformBlockParameter>(block.getName()));
  for(const auto& block : program.getShaderStorageBlocks())
    m_buffers.emplace_back(gsl_lite::make_shared<BufferParameter>(block.getName()));
}

std::shared_ptr<UniformParameter> Material::getUniform(const std::string& name) const
{
  return findOrAdd(m_uniforms, name, [this, &name]() { return m_shaderProgram->findUniform(name) != nullptr; });
}

std::shared_ptr<UniformBlockParameter> Material::getUniformBlock(const std::string& name) const
{
  return findOrAdd(
    m_uniformBlocks, name, [this, &name]() { return m_shaderProgram->findUniformBlock(name) != nullptr; });
}

std::shared_ptr<BufferParameter> Material::getBuffer(const std::string& name) const
{
  return findOrAdd(
    m_buffers, name, [this, &name]() { return m_shaderProgram->findShaderStorageBlock(name) != nullptr; });
}

void Material::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh) const
{
  auto& program = *m_shaderProgram;
  for(const auto& parameter : m_uniforms)
    static_cast<void>(parameter->bind(node, mesh, program));
  for(const auto& parameter : m_uniformBlocks)
    static_cast<void>(parameter->bind(node, mesh, program));
  for(const auto& parameter : m_buffers)
    static_cast<void>(parameter->bind(node, mesh, program));
  program.bind();
}
} // namespace render::material
