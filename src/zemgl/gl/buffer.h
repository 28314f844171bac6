// Typed GL buffers: arrays of one trivially copyable element type, addressed only through direct state access.
#pragma once

#include "api.h"
#include "resource.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <span>
#include <string_view>
#include <type_traits>

namespace gl
{
template <typename T, api::BufferTarget Target> class Buffer;

// A writable view of a whole mapped buffer store, flushed and unmapped when it ends. It must end before
// its buffer, and the buffer must be neither drawn from nor rewritten while it lasts.
template <typename T, api::BufferTarget Target> class BufferMapping final
{
public:
  BufferMapping(const Buffer<T, Target>& buffer, std::span<T> data) : m_buffer{buffer}, m_data{data}
  {
  }

  ~BufferMapping()
  {
    if(m_data.empty())
      return;
    api::flushMappedNamedBufferRange(m_buffer.getHandle(), gsl_lite::narrow<std::ptrdiff_t>(m_data.size_bytes()));
    api::unmapNamedBuffer(m_buffer.getHandle());
  }

  BufferMapping(const BufferMapping&) = delete;
  BufferMapping& operator=(const BufferMapping&) = delete;
  BufferMapping(BufferMapping&&) = delete;
  BufferMapping& operator=(BufferMapping&&) = delete;

  [[nodiscard]] T& operator[](std::size_t i) const
  {
    gsl_Expects(i < m_data.size());
    return m_data[i];
  }

  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_data.size();
  }

  [[nodiscard]] std::span<T> data() const noexcept
  {
    return m_data;
  }

private:
  const Buffer<T, Target>& m_buffer;
  std::span<T> m_data;
};

// A buffer of a fixed number of elements of T. Target says what the buffer is for; the buffer never binds
// itself to it. Element counts throughout; byte counts are element counts times sizeof(T).
template <typename T, api::BufferTarget Target> class Buffer : public Resource<api::ObjectIdentifier::Buffer>
{
  static_assert(std::is_trivially_copyable_v<T>);

public:
  using Element = T;
  static constexpr api::BufferTarget BufferTarget = Target;

  // A store of exactly data.size() elements, filled from data.
  Buffer(std::string_view label, api::BufferUsage usage, std::span<const T> data)
      : Buffer{checked(data), label, usage, data.size()}
  {
  }

  // A store of one element: value.
  Buffer(std::string_view label, api::BufferUsage usage, const T& value)
      : Buffer{label, usage, std::span<const T>{&value, 1}}
  {
  }

  // A store of size elements of undefined content.
  Buffer(std::string_view label, api::BufferUsage usage, std::size_t size) : Buffer{nullptr, label, usage, size}
  {
  }

  // Element count of the store.
  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_size;
  }

  [[nodiscard]] bool empty() const noexcept
  {
    return m_size == 0;
  }

  // Writes data at element offset start. The store never grows: a write past its end fails a contract
  // check and leaves the store unchanged (the context reports no GL errors, so GL would not stop it).
  void setSubData(std::span<const T> data, std::size_t start)
  {
    gsl_Expects(start <= m_size && data.size() <= m_size - start);
    const auto offset = gsl_lite::narrow<std::ptrdiff_t>(sizeof(T) * start);
    api::namedBufferSubData(getHandle(), offset, gsl_lite::narrow<std::ptrdiff_t>(data.size_bytes()), data.data());
  }

  void setSubData(const T& value)
  {
    setSubData(std::span<const T>{&value, 1}, 0);
  }

  // Maps the whole store; an empty buffer maps to an empty view without any GL call.
  [[nodiscard]] BufferMapping<T, Target> map(api::MapBufferAccessMask access)
  {
    if(m_size == 0)
      return BufferMapping<T, Target>{*this, {}};
    auto* data = static_cast<T*>(api::mapNamedBufferRange(getHandle(), byteCount(m_size), access));
    gsl_Ensures(data != nullptr);
    return BufferMapping<T, Target>{*this, std::span<T>{data, m_size}};
  }

private:
  static const T* checked(std::span<const T> data)
  {
    gsl_Expects(data.data() != nullptr || data.empty());
    return data.data();
  }

  static std::ptrdiff_t byteCount(std::size_t elements)
  {
    return gsl_lite::narrow<std::ptrdiff_t>(sizeof(T) * elements);
  }

  Buffer(const T* data, std::string_view label, api::BufferUsage usage, std::size_t size)
      : Resource{[](int32_t n, uint32_t* names) { api::createBuffers(n, names); },
          [](int32_t n, const uint32_t* names) { api::deleteBuffers(n, names); }, label},
        m_size{size}
  {
    api::namedBufferData(getHandle(), byteCount(size), data, usage);
  }

  std::size_t m_size;
};

namespace detail
{
template <typename T> constexpr api::DrawElementsType drawElementsTypeOf() noexcept
{
  if constexpr(std::is_same_v<T, uint16_t>)
    return api::DrawElementsType::UnsignedShort;
  else
  {
    static_assert(std::is_same_v<T, uint32_t>, "indices are uint16_t or uint32_t");
    return api::DrawElementsType::UnsignedInt;
  }
}
} // namespace detail

// The index buffer: the only buffer that draws. Draws use the current vertex array and program.
template <typename T> class ElementArrayBuffer final : public Buffer<T, api::BufferTarget::ElementArrayBuffer>
{
public:
  static constexpr api::DrawElementsType DrawElementsType = detail::drawElementsTypeOf<T>();

  ElementArrayBuffer(std::string_view label, api::BufferUsage usage, std::span<const T> indices)
      : Buffer<T, api::BufferTarget::ElementArrayBuffer>{label, usage, indices}
  {
  }

  // Draws all indices once; nothing when there are none. An index count beyond a signed 32-bit count
  // throws gsl_lite::narrowing_error before any GL call.
  void draw(api::PrimitiveType primitiveType) const
  {
    if(this->empty())
      return;
    api::drawElements(primitiveType, gsl_lite::narrow<api::core::SizeType>(this->size()), DrawElementsType);
  }

  // Draws all indices instanceCount times in one call.
  void drawInstanced(api::PrimitiveType primitiveType, api::core::SizeType instanceCount) const
  {
    if(this->empty())
      return;
    api::drawElementsInstanced(
      primitiveType, gsl_lite::narrow<api::core::SizeType>(this->size()), DrawElementsType, instanceCount);
  }
};
} // namespace gl
