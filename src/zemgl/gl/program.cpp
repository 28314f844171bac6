/*
 * Implements program creation, linking and the queries over GL's program interface API. The
 * private label constructor hands Resource a create callback calling glCreateProgram per name and
 * a delete callback calling glDeleteProgram; the public constructors delegate to it, then attach
 * and link the given shaders. Each resource list comes from listResources, which takes the count
 * from getActiveResourceCount and builds one element per index from 0 to count - 1, each element
 * querying its own name and, where it has one, location through the detail functions. Info logs go
 * through readInfoLog, shared with shaders.
 */
#include "program.h"

#include "infolog.h"

#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>

namespace gl
{
namespace detail
{
// One property and room for one value, so value receives exactly that property; it starts at 0.
int32_t getProgramResource(
  const Program& program, api::ProgramInterface type, uint32_t index, api::ProgramResourceProperty property)
{
  const auto prop = static_cast<GLenum>(property);
  GLint value = 0;
  glGetProgramResourceiv(program.getHandle(), static_cast<GLenum>(type), index, 1, &prop, 1, nullptr, &value);
  return value;
}

std::string getProgramResourceName(const Program& program, api::ProgramInterface type, uint32_t index)
{
  // The length includes the terminating NUL.
  const auto nameLength = getProgramResource(program, type, index, api::ProgramResourceProperty::NameLength);
  gsl_Assert(nameLength > 0);
  // A buffer of exactly the reported length: a name "pos" reports 4, filled as p, o, s, NUL.
  std::vector<char> nameData(static_cast<std::size_t>(nameLength), '\0');
  glGetProgramResourceName(program.getHandle(), static_cast<GLenum>(type), index, nameLength, nullptr, nameData.data());
  // Forcing the last byte to NUL keeps the std::string construction inside the buffer whatever the
  // driver wrote.
  nameData.back() = '\0';
  return std::string{nameData.data()};
}
} // namespace detail

namespace
{
template <typename T> std::vector<T> listResources(const Program& program, api::ProgramInterface type)
{
  const auto count = program.getActiveResourceCount(type);
  std::vector<T> result;
  // An interface with no active resources gives an empty vector without reserving.
  if(count != 0)
    result.reserve(count);
  for(uint32_t index = 0; index < count; ++index)
    result.emplace_back(program, index);
  return result;
}
} // namespace

Program::Program(const std::string_view& label)
    : Resource{[](int32_t n, uint32_t* names)
        {
          for(int32_t i = 0; i < n; ++i)
            names[i] = glCreateProgram();
        },
        [](int32_t n, const uint32_t* names)
        {
          for(int32_t i = 0; i < n; ++i)
            glDeleteProgram(names[i]);
        },
        label}
{
}

Program::Program(const std::string_view& label, const VertexShader& vertex, const FragmentShader& fragment)
    : Program{label}
{
  link({vertex.getHandle(), fragment.getHandle()});
}

Program::Program(const std::string_view& label, const VertexShader& vertex, const FragmentShader& fragment,
  const GeometryShader& geometry)
    : Program{label}
{
  link({vertex.getHandle(), fragment.getHandle(), geometry.getHandle()});
}

void Program::link(std::initializer_list<uint32_t> shaders)
{
  for(const auto shader : shaders)
    glAttachShader(getHandle(), shader);
  glLinkProgram(getHandle());
}

bool Program::getLinkStatus() const
{
  GLint status = 0;
  glGetProgramiv(getHandle(), GL_LINK_STATUS, &status);
  return status == GL_TRUE;
}

std::string Program::getInfoLog() const
{
  GLint length = 0;
  glGetProgramiv(getHandle(), GL_INFO_LOG_LENGTH, &length);
  // The lambda captures this so readInfoLog can fill its own buffer from this program's log.
  return detail::readInfoLog(
    length, [this](int32_t size, char* buffer) { glGetProgramInfoLog(getHandle(), size, nullptr, buffer); });
}

uint32_t Program::getActiveResourceCount(api::ProgramInterface what) const
{
  GLint count = 0;
  glGetProgramInterfaceiv(getHandle(), static_cast<GLenum>(what), GL_ACTIVE_RESOURCES, &count);
  return gsl_lite::narrow<uint32_t>(count);
}

std::vector<ProgramInput> Program::getInputs() const
{
  return listResources<ProgramInput>(*this, api::ProgramInterface::ProgramInput);
}

std::vector<ProgramOutput> Program::getOutputs() const
{
  return listResources<ProgramOutput>(*this, api::ProgramInterface::ProgramOutput);
}

std::vector<Uniform> Program::getUniforms() const
{
  return listResources<Uniform>(*this, api::ProgramInterface::Uniform);
}

std::vector<ShaderStorageBlock> Program::getShaderStorageBlocks() const
{
  return listResources<ShaderStorageBlock>(*this, api::ProgramInterface::ShaderStorageBlock);
}

std::vector<UniformBlock> Program::getUniformBlocks() const
{
  return listResources<UniformBlock>(*this, api::ProgramInterface::UniformBlock);
}
} // namespace gl
