// A CPU-side picture of texels, ready to be uploaded into a texture.
#pragma once

#include "pixel.h"

#include <cstddef>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <vector>

namespace gl
{
// width x height texels, row 0 first. Needs no GL context.
template <typename PixelT> class Image
{
public:
  using Pixel = PixelT;

  // Copies size.x * size.y texels from data, or zero-fills when data is null.
  explicit Image(const glm::ivec2& size, const PixelT* data = nullptr) : m_size{size}
  {
    gsl_Expects(size.x >= 0 && size.y >= 0);
    const auto count = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
    if(data == nullptr)
      m_data.resize(count);
    else
      m_data.assign(data, data + count);
  }

  [[nodiscard]] const glm::ivec2& getSize() const noexcept
  {
    return m_size;
  }
  [[nodiscard]] const std::vector<PixelT>& getData() const noexcept
  {
    return m_data;
  }
  [[nodiscard]] std::vector<PixelT>& getData() noexcept
  {
    return m_data;
  }
  [[nodiscard]] const PixelT& at(int x, int y) const
  {
    return m_data[index(x, y)];
  }
  [[nodiscard]] PixelT& at(int x, int y)
  {
    return m_data[index(x, y)];
  }

private:
  [[nodiscard]] std::size_t index(int x, int y) const
  {
    gsl_Expects(x >= 0 && x < m_size.x && y >= 0 && y < m_size.y);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.x) + static_cast<std::size_t>(x);
  }

  glm::ivec2 m_size;
  std::vector<PixelT> m_data;
};
} // namespace gl
