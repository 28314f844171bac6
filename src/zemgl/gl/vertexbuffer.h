// Array buffers that describe their vertex attributes by name, so vertex types and shaders meet only
// through attribute names.
#pragma once

#include "buffer.h"
#include "glenums.h"
#include "program.h"

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace gl
{
namespace detail
{
// Component type and count of a vertex member type.
template <typename M> struct AttributeFormat;
template <> struct AttributeFormat<int32_t>
{
  static constexpr api::VertexAttribType Type = api::VertexAttribType::Int;
  static constexpr int32_t Size = 1;
};
template <> struct AttributeFormat<glm::vec2>
{
  static constexpr api::VertexAttribType Type = api::VertexAttribType::Float;
  static constexpr int32_t Size = 2;
};
template <> struct AttributeFormat<glm::vec3>
{
  static constexpr api::VertexAttribType Type = api::VertexAttribType::Float;
  static constexpr int32_t Size = 3;
};
template <> struct AttributeFormat<glm::vec4>
{
  static constexpr api::VertexAttribType Type = api::VertexAttribType::Float;
  static constexpr int32_t Size = 4;
};
template <> struct AttributeFormat<glm::mat4>
{
  static constexpr api::VertexAttribType Type = api::VertexAttribType::Float;
  static constexpr int32_t Size = 16;
};

// Byte offset of a data member within T, without constructing a T.
template <typename T, typename M> std::size_t memberOffset(M T::*member) noexcept
{
  union Storage
  {
    Storage()
    {
    }
    ~Storage()
    {
    }
    char none;
    T value;
  };
  static const Storage storage;
  return static_cast<std::size_t>(
    reinterpret_cast<const char*>(&(storage.value.*member)) - reinterpret_cast<const char*>(&storage.value));
}
} // namespace detail

// One attribute within a vertex type: component type, byte offset, component count (1 to 4, or 16 for a
// 4x4 matrix, which takes four consecutive locations, one column each) and the normalized flag.
class VertexAttribute final
{
public:
  // The attribute of a data member: an int32_t, glm::vec2, vec3, vec4 or mat4.
  template <typename T, typename M>
  explicit VertexAttribute(M T::*member)
      : VertexAttribute{detail::AttributeFormat<M>::Type, static_cast<uint32_t>(detail::memberOffset(member)),
          detail::AttributeFormat<M>::Size, false}
  {
  }

  VertexAttribute(api::VertexAttribType type, uint32_t relativeOffset, int32_t size, bool normalized)
      : m_type{type}, m_relativeOffset{relativeOffset}, m_size{size}, m_normalized{normalized}
  {
  }

  // Enables, formats and assigns to bindingIndex the location(s) of one program input in vertexArray.
  // Integer components are declared with the floating-point format call, so they reach the shader as floats.
  void bind(uint32_t vertexArray, const ProgramInput& input, uint32_t bindingIndex) const;

  [[nodiscard]] api::VertexAttribType getType() const noexcept
  {
    return m_type;
  }
  [[nodiscard]] uint32_t getRelativeOffset() const noexcept
  {
    return m_relativeOffset;
  }
  [[nodiscard]] int32_t getSize() const noexcept
  {
    return m_size;
  }
  [[nodiscard]] bool isNormalized() const noexcept
  {
    return m_normalized;
  }

private:
  api::VertexAttribType m_type;
  uint32_t m_relativeOffset;
  int32_t m_size;
  bool m_normalized;
};

// Attribute name to attribute, for one vertex type.
using VertexAttributeMapping = std::map<std::string, VertexAttribute>;

namespace detail
{
void bindVertexAttributes(const VertexAttributeMapping& attributes, uint32_t divisor, uint32_t vertexArray,
  const Program& program, uint32_t bindingIndex);
} // namespace detail

// An array buffer of vertices of T with its named attributes and the divisor of its stream (0: advances
// per vertex, 1: per instance). Attributes and divisor are fixed at construction.
template <typename T> class VertexBuffer final : public Buffer<T, api::BufferTarget::ArrayBuffer>
{
public:
  // Takes the attribute map over (the argument is left empty).
  VertexBuffer(VertexAttributeMapping&& attributes, std::string_view label, api::BufferUsage usage,
    std::span<const T> data, uint32_t divisor = 0)
      : Buffer<T, api::BufferTarget::ArrayBuffer>{label, usage, data}, m_divisor{divisor}
  {
    m_attributes.swap(attributes);
  }

  // For each input of the program whose name is an attribute name of this buffer: binds that attribute
  // at bindingIndex of vertexArray and sets the binding's divisor. Other inputs and attributes are left
  // alone, silently.
  void bindVertexAttributes(uint32_t vertexArray, const Program& program, uint32_t bindingIndex) const
  {
    detail::bindVertexAttributes(m_attributes, m_divisor, vertexArray, program, bindingIndex);
  }

  [[nodiscard]] const VertexAttributeMapping& getAttributes() const noexcept
  {
    return m_attributes;
  }

  [[nodiscard]] uint32_t getDivisor() const noexcept
  {
    return m_divisor;
  }

private:
  VertexAttributeMapping m_attributes;
  uint32_t m_divisor;
};
} // namespace gl
