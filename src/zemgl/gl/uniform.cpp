/*
 * Implements Uniform's construction, moves and setters. The constructor asks GL for the uniform's
 * array size and type and, for the types in CacheStorages, gives the cache a vector of that many
 * elements. Each setter passes its value through cacheValue and calls glProgramUniform* with the
 * stored program name and location only when the value changed, so a repeat sends nothing and the
 * program is never bound.
 */
#include "uniform.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <glad/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace gl
{
namespace
{
// The count elements are value-initialized, but m_hasValue stays false, so they are never taken
// for a value already sent; the first array of at most count elements is assigned into this
// capacity.
template <typename T> Uniform::Value storageOf(std::size_t count)
{
  return std::vector<T>(count);
}

// The cache's storage per uniform type, in the kind of value the setters of that type write; samplers take
// bindless handles. Other types get their storage from their first value.
struct CacheStorage
{
  GLenum type;
  Uniform::Value (*make)(std::size_t count);
};
// GL_BOOL shares int32_t storage because booleans are set through set(int32_t); samplers hold
// uint64_t because setTextureHandle caches the handle as one. An unlisted type keeps the variant's
// default, an empty vector<int32_t>.
constexpr std::array CacheStorages{
  CacheStorage{GL_INT, &storageOf<int32_t>},
  CacheStorage{GL_BOOL, &storageOf<int32_t>},
  CacheStorage{GL_FLOAT, &storageOf<float>},
  CacheStorage{GL_FLOAT_VEC2, &storageOf<glm::vec2>},
  CacheStorage{GL_FLOAT_VEC3, &storageOf<glm::vec3>},
  CacheStorage{GL_FLOAT_VEC4, &storageOf<glm::vec4>},
  CacheStorage{GL_FLOAT_MAT3, &storageOf<glm::mat3>},
  CacheStorage{GL_FLOAT_MAT4, &storageOf<glm::mat4>},
  CacheStorage{GL_SAMPLER_2D, &storageOf<uint64_t>},
  CacheStorage{GL_SAMPLER_2D_ARRAY, &storageOf<uint64_t>},
};
} // namespace

Uniform::Uniform(const Program& program, uint32_t index)
    : LocatableProgramInterface{program, index}, m_program{program.getHandle()}
{
  // -1 makes a query that wrote nothing fail the assertion below.
  GLint size = -1;
  glGetActiveUniformsiv(program.getHandle(), 1, &index, GL_UNIFORM_SIZE, &size);
  gsl_Assert(size >= 0);
  m_arraySize = size;
  GLint type = 0;
  glGetActiveUniformsiv(program.getHandle(), 1, &index, GL_UNIFORM_TYPE, &type);
  const auto storage = std::ranges::find(CacheStorages, static_cast<GLenum>(type), &CacheStorage::type);
  // Example: uniform mat4 bones[64] reports GL_FLOAT_MAT4 and size 64, so m_value becomes
  // vector<glm::mat4>(64) and the first set of 64 matrices copies in without allocating.
  if(storage != CacheStorages.end())
    m_value = storage->make(static_cast<std::size_t>(size));
}

// m_small is copied as bytes, but the source's kind drops to 0 and m_hasValue to false, so its
// bytes and moved-from vector are never compared again.
Uniform::Uniform(Uniform&& rhs) noexcept
    : LocatableProgramInterface{std::move(rhs)}, m_arraySize{std::exchange(rhs.m_arraySize, std::nullopt)},
      m_program{std::exchange(rhs.m_program, std::nullopt)}, m_small{rhs.m_small},
      m_smallKind{std::exchange(rhs.m_smallKind, uint8_t{0})}, m_hasValue{std::exchange(rhs.m_hasValue, false)},
      m_value{std::move(rhs.m_value)}
{
}

Uniform& Uniform::operator=(Uniform&& rhs) noexcept
{
  LocatableProgramInterface::operator=(std::move(rhs));
  m_arraySize = std::exchange(rhs.m_arraySize, std::nullopt);
  m_program = std::exchange(rhs.m_program, std::nullopt);
  m_small = rhs.m_small;
  m_smallKind = std::exchange(rhs.m_smallKind, uint8_t{0});
  m_hasValue = std::exchange(rhs.m_hasValue, false);
  m_value = std::move(rhs.m_value);
  return *this;
}

// Serves both GL_INT and GL_BOOL uniforms.
void Uniform::set(int32_t value)
{
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  if(cacheValue(value))
    glProgramUniform1i(*m_program, *getLocation(), value);
}

void Uniform::set(float value)
{
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  if(cacheValue(value))
    glProgramUniform1f(*m_program, *getLocation(), value);
}

void Uniform::set(const glm::vec2& value)
{
  if(!cacheValue(value))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniform2f(*m_program, *getLocation(), value.x, value.y);
}

void Uniform::set(const glm::vec3& value)
{
  if(!cacheValue(value))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniform3f(*m_program, *getLocation(), value.x, value.y, value.z);
}

void Uniform::set(const glm::vec4& value)
{
  if(!cacheValue(value))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniform4f(*m_program, *getLocation(), value.x, value.y, value.z, value.w);
}

// mat3 has no small kind, so even one matrix is cached in m_value as a one-element vector;
// GL_FALSE since glm stores columns first.
void Uniform::set(const glm::mat3& value)
{
  if(!cacheValue(value))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniformMatrix3fv(*m_program, *getLocation(), 1, GL_FALSE, glm::value_ptr(value));
}

void Uniform::set(const glm::mat4& value)
{
  if(!cacheValue(value))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniformMatrix4fv(*m_program, *getLocation(), 1, GL_FALSE, glm::value_ptr(value));
}

// An empty vector sends count 0 with a null pointer; once cached, another empty set compares equal
// and sends nothing.
void Uniform::set(const std::vector<glm::vec2>& values)
{
  if(!cacheValue(values))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniform2fv(*m_program, *getLocation(), gsl_lite::narrow<GLsizei>(values.size()),
    values.empty() ? nullptr : glm::value_ptr(values.front()));
}

void Uniform::set(const std::vector<glm::vec3>& values)
{
  if(!cacheValue(values))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniform3fv(*m_program, *getLocation(), gsl_lite::narrow<GLsizei>(values.size()),
    values.empty() ? nullptr : glm::value_ptr(values.front()));
}

void Uniform::set(const std::vector<glm::vec4>& values)
{
  if(!cacheValue(values))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniform4fv(*m_program, *getLocation(), gsl_lite::narrow<GLsizei>(values.size()),
    values.empty() ? nullptr : glm::value_ptr(values.front()));
}

void Uniform::set(const std::vector<glm::mat4>& values)
{
  if(!cacheValue(values))
    return;
  gsl_Expects(m_program.has_value());
  gsl_Expects(getLocation().has_value());
  glProgramUniformMatrix4fv(*m_program, *getLocation(), gsl_lite::narrow<GLsizei>(values.size()), GL_FALSE,
    values.empty() ? nullptr : glm::value_ptr(values.front()));
}

// Cached as a small uint64_t value, so binding the same handle every draw sends nothing; the
// residency assertion runs only for a changed handle.
void Uniform::setTextureHandle(uint64_t handle)
{
  if(!cacheValue(handle))
    return;
  gsl_Assert(m_program.has_value());
  gsl_Assert(getLocation().has_value());
  gsl_Assert(api::isTextureHandleResident(handle));
  glProgramUniformHandleui64ARB(*m_program, *getLocation(), handle);
}
} // namespace gl
