// Vertex arrays: one element buffer and one or more vertex buffers, connected by attribute name to the
// inputs of a list of programs. Every draw of the engine goes through one.
#pragma once

#include "api.h"
#include "buffer.h"
#include "program.h"
#include "renderstate.h"
#include "resource.h"
#include "vertexbuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace gl
{
// Requires every two of the programs (null entries skipped) to agree on every vertex input location they
// share: an input of one name sits at the same locations in every program that has it, and no location is
// taken by inputs of different names. A vertex array connects each location to one attribute for all the
// programs that draw from it, so a disagreement would feed one of them another input's data; it is a contract
// failure whose message names the array, the two programs and the inputs.
void checkSharedInputLocations(const std::vector<const Program*>& programs, std::string_view arrayLabel);

// What an indexed draw of a vertex array needs: the array's name and its index count and type, none of which
// change once the array exists. Callers that draw an array many times a frame keep one instead of reaching
// the draw through the array and its element buffer.
struct IndexedDraw
{
  uint32_t vertexArray;
  std::size_t indexCount;
  api::DrawElementsType indexType;
};

// Applies the wanted render state, binds the array and draws all its indices once (no draw when there are
// none). An index count beyond a signed 32-bit count throws gsl_lite::narrowing_error before the draw.
inline void drawIndexed(const IndexedDraw& draw, api::PrimitiveType primitiveType)
{
  RenderState::applyWantedState();
  if(draw.vertexArray != 0)
    api::bindVertexArray(draw.vertexArray);
  if(draw.indexCount != 0)
    api::drawElements(primitiveType, gsl_lite::narrow<api::core::SizeType>(draw.indexCount), draw.indexType);
}

// Index type (uint16_t or uint32_t), then the vertex types in binding order: vertex buffer i sits at
// binding i with offset 0 and the stride of its type. All configuration happens in the constructor, with
// direct state access; a draw binds the object and leaves it bound (the engine changes vertex-array state with
// direct state access only, so the binding matters to draws alone, and a run of draws of one array binds it once).
template <typename IndexT, typename VertexT0, typename... VertexTs>
class VertexArray final : public BindableResource<api::ObjectIdentifier::VertexArray>
{
public:
  using IndexBufferPtr = gsl_lite::not_null<std::shared_ptr<ElementArrayBuffer<IndexT>>>;
  using VertexBufferPtrs = std::tuple<gsl_lite::not_null<std::shared_ptr<VertexBuffer<VertexT0>>>,
    gsl_lite::not_null<std::shared_ptr<VertexBuffer<VertexTs>>>...>;
  // One pointer for a single vertex type, a tuple of them otherwise.
  using VertexBuffersArg = std::conditional_t<sizeof...(VertexTs) == 0,
    gsl_lite::not_null<std::shared_ptr<VertexBuffer<VertexT0>>>, VertexBufferPtrs>;
  static constexpr std::size_t VertexBufferCount = 1 + sizeof...(VertexTs);

  // Every listed program's inputs are connected to the vertex-buffer attributes of the same name; null
  // entries are skipped. The programs must agree on the locations of their inputs (checkSharedInputLocations).
  VertexArray(IndexBufferPtr indexBuffer, VertexBuffersArg vertexBuffers, const std::vector<const Program*>& programs,
    std::string_view label)
      : BindableResource{[](int32_t n, uint32_t* names) { api::createVertexArrays(n, names); },
          [](uint32_t name) { api::bindVertexArray(name); },
          [](int32_t n, const uint32_t* names) { api::deleteVertexArrays(n, names); }, label},
        m_indexBuffer{std::move(indexBuffer)}, m_vertexBuffers{toTuple(std::move(vertexBuffers))}
  {
    checkSharedInputLocations(programs, label);
    api::vertexArrayElementBuffer(getHandle(), m_indexBuffer->getHandle());

    std::vector<uint32_t> vbos;
    std::vector<api::core::SizeType> strides;
    std::apply(
      [&vbos, &strides](const auto&... buffers)
      {
        (vbos.emplace_back(buffers->getHandle()), ...);
        (strides.emplace_back(
           gsl_lite::narrow<api::core::SizeType>(sizeof(typename std::decay_t<decltype(*buffers)>::Element))),
          ...);
      },
      m_vertexBuffers);
    gsl_Assert(vbos.size() == strides.size());
    gsl_Assert(vbos.size() == sizeof...(VertexTs) + 1);
    const std::vector<std::ptrdiff_t> offsets(vbos.size(), 0);
    api::vertexArrayVertexBuffers(
      getHandle(), gsl_lite::narrow<api::core::SizeType>(vbos.size()), vbos.data(), offsets.data(), strides.data());

    for(const auto* program : programs)
    {
      if(program == nullptr)
        continue;
      bindAttributes(*program, std::make_index_sequence<VertexBufferCount>{});
    }
  }

  // Applies the wanted render state, then draws all indices once. Ends with this array bound.
  void drawIndexed(api::PrimitiveType primitiveType) const
  {
    gl::drawIndexed(getIndexedDraw(), primitiveType);
  }

  [[nodiscard]] IndexedDraw getIndexedDraw() const noexcept
  {
    return IndexedDraw{getHandle(), m_indexBuffer->size(), ElementArrayBuffer<IndexT>::DrawElementsType};
  }

  // As drawIndexed, instanceCount times in one instanced call. Every per-instance buffer must hold the
  // elements of all the instances (a contract): the draw never reads past one.
  void drawIndexedInstanced(api::PrimitiveType primitiveType, api::core::SizeType instanceCount) const
  {
    gsl_Expects(instanceCount >= 0 && instanceBuffersHold(static_cast<std::size_t>(instanceCount)));
    RenderState::applyWantedState();
    bind();
    m_indexBuffer->drawInstanced(primitiveType, instanceCount);
  }

  // True when the element buffer holds no indices.
  [[nodiscard]] bool empty() const noexcept
  {
    return m_indexBuffer->empty();
  }

  [[nodiscard]] const IndexBufferPtr& getIndexBuffer() const noexcept
  {
    return m_indexBuffer;
  }

  [[nodiscard]] const VertexBufferPtrs& getVertexBuffers() const noexcept
  {
    return m_vertexBuffers;
  }

private:
  [[nodiscard]] bool instanceBuffersHold(std::size_t instanceCount) const
  {
    return std::apply(
      [instanceCount](const auto&... buffers)
      {
        return ((buffers->getDivisor() == 0 || instanceCount <= buffers->size() * buffers->getDivisor()) && ...);
      },
      m_vertexBuffers);
  }

  static VertexBufferPtrs toTuple(VertexBuffersArg&& buffers)
  {
    if constexpr(sizeof...(VertexTs) == 0)
      return VertexBufferPtrs{std::move(buffers)};
    else
      return std::move(buffers);
  }

  template <std::size_t... Is> void bindAttributes(const Program& program, std::index_sequence<Is...>) const
  {
    (std::get<Is>(m_vertexBuffers)->bindVertexAttributes(getHandle(), program, static_cast<uint32_t>(Is)), ...);
  }

  IndexBufferPtr m_indexBuffer;
  VertexBufferPtrs m_vertexBuffers;
};
} // namespace gl
