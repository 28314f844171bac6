// Uniforms with a cache of the last value sent, and program blocks that bind buffers to their binding index.
#pragma once

#include "buffer.h"
#include "glenums.h"
#include "program.h"
#include "texturehandle.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace gl
{
// One active uniform of a linked program, set without binding the program. Each object remembers the last
// value it sent and skips the GL call when the same value is set again; copies carry the cache along,
// and a uniform from a new getUniforms() list starts with an empty cache. After a move the source has
// neither program nor location, and setting it fails a contract check.
class Uniform final : public LocatableProgramInterface<api::ProgramInterface::Uniform>
{
public:
  // The cache of the value last sent when it is an array or a matrix (single scalars, vectors and handles are kept in
  // place, see cacheValues). The constructor gives it the storage of the uniform's type and array size, so that the
  // first value of a program first drawn mid-level is written into it without allocating; a value of another kind
  // makes its own storage.
  using Value = std::variant<std::vector<int32_t>, std::vector<float>, std::vector<glm::mat3>, std::vector<glm::mat4>,
    std::vector<glm::vec2>, std::vector<glm::vec3>, std::vector<glm::vec4>, std::vector<uint64_t>>;

  Uniform(const Program& program, uint32_t index);
  Uniform(const Uniform&) = default;
  Uniform& operator=(const Uniform&) = default;
  Uniform(Uniform&& rhs) noexcept;
  Uniform& operator=(Uniform&& rhs) noexcept;

  void set(int32_t value);
  void set(float value);
  void set(const glm::vec2& value);
  void set(const glm::vec3& value);
  void set(const glm::vec4& value);
  void set(const glm::mat3& value);
  void set(const glm::mat4& value);
  void set(const std::vector<glm::vec2>& values);
  void set(const std::vector<glm::vec3>& values);
  void set(const std::vector<glm::vec4>& values);
  void set(const std::vector<glm::mat4>& values);

  // Sets a sampler uniform to a resident bindless texture handle.
  template <typename TextureT> void set(const gsl_lite::not_null<std::shared_ptr<TextureHandle<TextureT>>>& handle)
  {
    setTextureHandle(handle->getHandle());
  }
  template <typename TextureT> void set(const TextureHandle<TextureT>& handle)
  {
    setTextureHandle(handle.getHandle());
  }

  // Compares value with the cache and stores it; true when it changed. Floating-point components compare
  // with ==, so NaN never matches and -0.0 matches 0.0.
  template <typename T> [[nodiscard]] bool cacheValue(const T& value)
  {
    return cacheValues(std::span<const T>{&value, 1});
  }
  template <typename T> [[nodiscard]] bool cacheValue(const std::vector<T>& values)
  {
    return cacheValues(std::span<const T>{values});
  }

  // Array size as reported by GL_UNIFORM_SIZE (1 for a non-array).
  [[nodiscard]] const std::optional<int32_t>& getArraySize() const noexcept
  {
    return m_arraySize;
  }

private:
  template <typename T> [[nodiscard]] static bool sameValue(const T& a, const T& b) noexcept
  {
    if constexpr(std::is_arithmetic_v<T>)
    {
      return a == b;
    }
    else
    {
      constexpr auto Components = sizeof(T) / sizeof(float);
      const float* lhs = glm::value_ptr(a);
      const float* rhs = glm::value_ptr(b);
      for(std::size_t i = 0; i < Components; ++i)
      {
        if(!(lhs[i] == rhs[i]))
          return false;
      }
      return true;
    }
  }

  // The kinds of single value kept in place (SmallValue), by their index here.
  template <typename T> static constexpr uint8_t SmallKind = std::is_same_v<T, int32_t>     ? 1
                                                           : std::is_same_v<T, float>     ? 2
                                                           : std::is_same_v<T, glm::vec2> ? 3
                                                           : std::is_same_v<T, glm::vec3> ? 4
                                                           : std::is_same_v<T, glm::vec4> ? 5
                                                           : std::is_same_v<T, uint64_t>  ? 6
                                                                                          : 0;

  // A single value is compared in place, within the uniform, as most values a draw sets are single ones and the
  // heap storage of m_value is one more cache miss per set; arrays and matrices use m_value, which the constructor
  // sized, so only a change of kind or a longer array allocates. Only one of the two holds the value last sent.
  template <typename T> [[nodiscard]] bool cacheValues(std::span<const T> values)
  {
    if constexpr(SmallKind<T> != 0)
    {
      if(values.size() == 1)
      {
        static_assert(sizeof(T) <= sizeof(m_small) && std::is_trivially_copyable_v<T>);
        if(m_smallKind == SmallKind<T>)
        {
          T cached;
          std::memcpy(&cached, m_small.data(), sizeof(T));
          if(sameValue(cached, values.front()))
            return false;
        }
        std::memcpy(m_small.data(), &values.front(), sizeof(T));
        m_smallKind = SmallKind<T>;
        m_hasValue = false;
        return true;
      }
    }
    m_smallKind = 0;
    if(auto* cached = std::get_if<std::vector<T>>(&m_value))
    {
      if(m_hasValue && std::equal(cached->begin(), cached->end(), values.begin(), values.end(), &sameValue<T>))
        return false;
      cached->assign(values.begin(), values.end());
    }
    else
    {
      m_value = std::vector<T>(values.begin(), values.end());
    }
    m_hasValue = true;
    return true;
  }
  void setTextureHandle(uint64_t handle);

  std::optional<int32_t> m_arraySize;
  std::optional<uint32_t> m_program;
  // The single value last sent, of the kind m_smallKind says (0: none).
  alignas(8) std::array<std::byte, 16> m_small{};
  uint8_t m_smallKind = 0;
  // whether m_value holds the value last sent
  bool m_hasValue = false;
  Value m_value;
};

// A uniform block or shader-storage block of a program. Binding points are global, so a buffer bound at index k
// serves every program whose block uses k; a bind of what the point already holds sends nothing (api::bindBufferBase).
template <api::ProgramInterface Type, api::BufferTarget Target> class ProgramBlock final : public ProgramInterface<Type>
{
public:
  ProgramBlock(const Program& program, uint32_t index)
      : ProgramInterface<Type>{program, index}, m_binding{static_cast<uint32_t>(detail::getProgramResource(
                                                  program, Type, index, api::ProgramResourceProperty::BufferBinding))}
  {
  }
  ProgramBlock(const ProgramBlock&) = default;
  ProgramBlock& operator=(const ProgramBlock&) = default;
  ProgramBlock(ProgramBlock&& rhs) noexcept
      : ProgramInterface<Type>{std::move(rhs)}, m_binding{std::exchange(rhs.m_binding, std::nullopt)}
  {
  }
  ProgramBlock& operator=(ProgramBlock&& rhs) noexcept
  {
    ProgramInterface<Type>::operator=(std::move(rhs));
    m_binding = std::exchange(rhs.m_binding, std::nullopt);
    return *this;
  }

  // Binds the whole buffer to the block's binding index.
  template <typename T> void bind(const Buffer<T, Target>& buffer) const
  {
    gsl_Assert(m_binding.has_value());
    api::bindBufferBase(Target, *m_binding, buffer.getHandle());
  }

  // Binds n elements of the buffer from element start; n is at least 1 (a range of no bytes is a GL error:
  // bind an empty buffer instead).
  template <typename T> void bindRange(const Buffer<T, Target>& buffer, std::size_t start, std::size_t n) const
  {
    gsl_Expects(n > 0);
    gsl_Expects(start < buffer.size());
    gsl_Expects(start + n <= buffer.size());
    gsl_Assert(m_binding.has_value());
    api::bindBufferRange(Target, *m_binding, buffer.getHandle(), gsl_lite::narrow<std::ptrdiff_t>(sizeof(T) * start),
      gsl_lite::narrow<std::ptrdiff_t>(sizeof(T) * n));
  }

  [[nodiscard]] const std::optional<uint32_t>& getBinding() const noexcept
  {
    return m_binding;
  }

private:
  std::optional<uint32_t> m_binding;
};
} // namespace gl
