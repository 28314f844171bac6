/*
 * Links a program from shaders compiled beforehand, checks the link and copies its active inputs,
 * uniforms, uniform blocks and storage blocks into maps keyed by name, which the find methods
 * search. Both constructors create the GL program first and then run the same initialize step, so
 * a failed link throws before any map is filled. Each program also takes a serial from a
 * process-wide counter. Parameters compare that serial to tell whether a resource they found
 * before belongs to the program they are binding with.
 */
#include "shaderprogram.h"

#include "core/logging.h"
#include "zemgl/gl/renderstate.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace render::material
{
namespace
{
// The pointer points into the flat_map. Only initialize inserts into these maps, so a found
// resource keeps its address after construction.
template <typename Map> typename Map::mapped_type* findIn(Map& map, const std::string& name)
{
  const auto it = map.find(name);
  return it == map.end() ? nullptr : &it->second;
}

std::string locationText(const std::optional<int32_t>& location)
{
  return location.has_value() ? std::to_string(*location) : std::string{"-1"};
}

// The counter is pre-incremented, so the first program gets 1 and none ever gets 0, which
// ResolvedResource uses to mean no program searched. It has no lock, so programs must be made on
// one thread.
uint64_t nextSerial()
{
  static uint64_t serial = 0;
  return ++serial;
}

std::string bindingText(const std::optional<uint32_t>& binding)
{
  // Bindings are stored as the driver's int reinterpreted; show -1 for "none".
  return binding.has_value() ? std::to_string(static_cast<int32_t>(*binding)) : std::string{"-1"};
}
} // namespace

ShaderProgram::ShaderProgram(std::string_view id, const gl::VertexShader& vertex, const gl::FragmentShader& fragment)
    : m_handle{id, vertex, fragment}, m_id{id}, m_serial{nextSerial()}
{
  initialize();
}

ShaderProgram::ShaderProgram(std::string_view id, const gl::VertexShader& vertex, const gl::FragmentShader& fragment,
  const gl::GeometryShader& geometry)
    : m_handle{id, vertex, fragment, geometry}, m_id{id}, m_serial{nextSerial()}
{
  initialize();
}

void ShaderProgram::initialize()
{
  // The info log is written before the link status is checked, so the driver's reason is already
  // in the log when the exception follows.
  if(const auto log = m_handle.getInfoLog(); !log.empty())
    BOOST_LOG_TRIVIAL(debug) << "Shader program info log: " << log;
  if(!m_handle.getLinkStatus())
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to link program";
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to link program"});
  }

  // emplace keeps the first entry of a name, so if the driver reported a name twice, the earlier
  // resource would stay.
  for(auto&& input : m_handle.getInputs())
  {
    BOOST_LOG_TRIVIAL(debug) << "  input " << input.getName() << ", location=" << locationText(input.getLocation());
    m_inputs.emplace(input.getName(), std::move(input));
  }
  for(auto&& uniform : m_handle.getUniforms())
  {
    BOOST_LOG_TRIVIAL(debug) << "  uniform " << uniform.getName()
                             << ", location=" << locationText(uniform.getLocation());
    m_uniforms.emplace(uniform.getName(), std::move(uniform));
  }
  for(auto&& block : m_handle.getUniformBlocks())
  {
    BOOST_LOG_TRIVIAL(debug) << "  uniform block " << block.getName()
                             << ", binding=" << bindingText(block.getBinding());
    m_uniformBlocks.emplace(block.getName(), std::move(block));
  }
  for(auto&& block : m_handle.getShaderStorageBlocks())
  {
    BOOST_LOG_TRIVIAL(debug) << "  shader storage block " << block.getName()
                             << ", binding=" << bindingText(block.getBinding());
    m_shaderStorageBlocks.emplace(block.getName(), std::move(block));
  }
  // Outputs are only logged; nothing stores them or looks them up.
  for(const auto& output : m_handle.getOutputs())
    BOOST_LOG_TRIVIAL(debug) << "  output " << output.getName() << ", location=" << locationText(output.getLocation());
}

gl::Uniform* ShaderProgram::findUniform(const std::string& name)
{
  return findIn(m_uniforms, name);
}

gl::UniformBlock* ShaderProgram::findUniformBlock(const std::string& name)
{
  return findIn(m_uniformBlocks, name);
}

gl::ShaderStorageBlock* ShaderProgram::findShaderStorageBlock(const std::string& name)
{
  return findIn(m_shaderStorageBlocks, name);
}

void ShaderProgram::bind() const
{
  gl::RenderState::getWantedState().setProgram(m_handle.getHandle());
}
} // namespace render::material
