#include "material.h"

#include "drawnnode.h"

#include <algorithm>

namespace render::material
{
namespace
{
template <typename Parameter, typename Find>
std::shared_ptr<Parameter> findOrAdd(std::vector<gsl_lite::not_null<std::shared_ptr<Parameter>>>& parameters,
  const gsl_lite::not_null<std::shared_ptr<ParameterChanges>>& changes, const std::string& name, const Find& inProgram)
{
  const auto it = std::find_if(
    parameters.begin(), parameters.end(), [&name](const auto& parameter) { return parameter->getName() == name; });
  if(it != parameters.end())
    return it->get();
  if(!inProgram())
    return nullptr;
  auto added = parameters.emplace_back(gsl_lite::make_shared<Parameter>(name, changes)).get();
  changes->markChanged();
  return added;
}

// Asks for the entries of a table and the resources they bind all at once: after the driver ran between two draws
// they are cold, and the walk, calling through pointers, would otherwise wait for them one after the other.
template <typename Entry> void prefetch(const std::vector<Entry>& table)
{
  for(const auto& entry : table)
    __builtin_prefetch(entry.resource);
}

// Parameters are only ever appended and the program stays, so entries filled before keep their resource.
template <typename Parameter, typename Entry, typename Find>
void fillTable(std::vector<Entry>& table, const std::vector<gsl_lite::not_null<std::shared_ptr<Parameter>>>& parameters,
  const Find& findResource)
{
  const auto resolved = table.size();
  table.resize(parameters.size());
  for(std::size_t i = 0; i < parameters.size(); ++i)
  {
    auto& entry = table[i];
    const auto& parameter = *parameters[i];
    const auto& own = parameter.getOwnSetter();
    entry.call = own.getCall();
    if(entry.call != nullptr)
      entry.data = own.getData();
    else
      entry.key = parameter.getKey();
    if(i >= resolved)
      entry.resource = findResource(parameter.getName());
  }
}
} // namespace

Material::Material(gsl_lite::not_null<std::shared_ptr<ShaderProgram>> shaderProgram)
    : m_shaderProgram{std::move(shaderProgram)}
{
  m_changes->watch(&m_tablesStale);
  const auto& program = m_shaderProgram->getHandle();
  for(const auto& uniform : program.getUniforms())
  {
    if(uniform.getName().find('.') == std::string::npos)
      m_uniforms.emplace_back(gsl_lite::make_shared<UniformParameter>(uniform.getName(), m_changes));
  }
  for(const auto& block : program.getUniformBlocks())
    m_uniformBlocks.emplace_back(gsl_lite::make_shared<UniformBlockParameter>(block.getName(), m_changes));
  for(const auto& block : program.getShaderStorageBlocks())
    m_buffers.emplace_back(gsl_lite::make_shared<BufferParameter>(block.getName(), m_changes));
  updateBindTables();
}

Material::~Material()
{
  m_changes->watch(nullptr);
}

std::shared_ptr<UniformParameter> Material::getUniform(const std::string& name) const
{
  auto parameter =
    findOrAdd(m_uniforms, m_changes, name, [this, &name]() { return m_shaderProgram->findUniform(name) != nullptr; });
  growBindTables();
  return parameter;
}

std::shared_ptr<UniformBlockParameter> Material::getUniformBlock(const std::string& name) const
{
  auto parameter = findOrAdd(
    m_uniformBlocks, m_changes, name, [this, &name]() { return m_shaderProgram->findUniformBlock(name) != nullptr; });
  growBindTables();
  return parameter;
}

std::shared_ptr<BufferParameter> Material::getBuffer(const std::string& name) const
{
  auto parameter = findOrAdd(
    m_buffers, m_changes, name, [this, &name]() { return m_shaderProgram->findShaderStorageBlock(name) != nullptr; });
  growBindTables();
  return parameter;
}

void Material::growBindTables() const
{
  if(m_uniformTable.size() != m_uniforms.size() || m_uniformBlockTable.size() != m_uniformBlocks.size() ||
     m_bufferTable.size() != m_buffers.size())
    updateBindTables();
}

void Material::updateBindTables() const
{
  if(!m_tablesStale)
    return;
  // cleared first: a find below changes nothing, and a change while filling is not lost
  m_tablesStale = false;
  auto& program = *m_shaderProgram;
  fillTable(m_uniformTable, m_uniforms, [&program](const std::string& name) { return program.findUniform(name); });
  fillTable(m_uniformBlockTable, m_uniformBlocks,
    [&program](const std::string& name) { return program.findUniformBlock(name); });
  fillTable(
    m_bufferTable, m_buffers, [&program](const std::string& name) { return program.findShaderStorageBlock(name); });
}

// The same choice as MaterialParameter::bind, from the table.
template <typename Parameter>
void Material::bindAll(const std::vector<gsl_lite::not_null<std::shared_ptr<Parameter>>>& parameters,
  const BindTable<typename Parameter::Resource>& table, const DrawnNode* node,
  const MaterialParameterOverrider& mesh) const
{
  using Resource = typename Parameter::Resource;
  // by index: a setter that changes setters makes the tables fill again, and the walk goes on with the new ones;
  // the entry is a copy, as a getter a setter calls may grow the table under it
  for(std::size_t i = 0; i < table.size(); ++i)
  {
    const auto entry = table[i];
    const typename OwnSetter<Resource>::Function* function = nullptr;
    if(entry.call == nullptr)
    {
      function = findOverride<Resource>(entry.key, node, mesh);
      if(function == nullptr)
        continue;
    }
    if(entry.resource == nullptr)
      static_cast<void>(parameters[i]->bind(node, mesh, *m_shaderProgram)); // warns
    else if(function != nullptr)
      (*function)(node, mesh, *entry.resource);
    else
      entry.call(entry.data, node, mesh, *entry.resource);
    // the common case, no change, without the call: this runs after every parameter of every draw
    if(m_tablesStale)
      updateBindTables();
  }
}

void Material::bind(const DrawnNode* node, const MaterialParameterOverrider& mesh) const
{
  updateBindTables();
  prefetch(m_uniformTable);
  prefetch(m_uniformBlockTable);
  prefetch(m_bufferTable);
  mesh.prefetchOverrides();
  if(node != nullptr)
    node->prefetchOverrides();
  bindAll(m_uniforms, m_uniformTable, node, mesh);
  bindAll(m_uniformBlocks, m_uniformBlockTable, node, mesh);
  bindAll(m_buffers, m_bufferTable, node, mesh);
  m_shaderProgram->bind();
}
} // namespace render::material
