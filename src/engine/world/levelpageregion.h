// Private to the texture set-up: copying a rectangle of a level page out as an atlas image.
#pragma once

#include "loader/file/texture.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <vector>

namespace engine::world::detail
{
// Texels (x0, y0) to (x1, y1) of the page, both corners included (x0 <= x1, y0 <= y1); texels outside the page are
// transparent black. Only the rectangle is copied. Premultiplied when `premultiply`.
inline gl::CImgWrapper cropLevelPage(
  const loader::file::TextureTile32& page, int x0, int y0, int x1, int y1, bool premultiply)
{
  gsl_Expects(x0 <= x1 && y0 <= y1);
  constexpr int Size = static_cast<int>(loader::file::TileSize);
  const int width = x1 - x0 + 1;
  const int height = y1 - y0 + 1;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  for(int y = std::max(y0, 0); y <= std::min(y1, Size - 1); ++y)
  {
    for(int x = std::max(x0, 0); x <= std::min(x1, Size - 1); ++x)
    {
      const auto& texel = page.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
      const auto offset =
        (static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x - x0)) * 4;
      std::copy(texel.channels.begin(), texel.channels.end(), rgba.begin() + static_cast<std::ptrdiff_t>(offset));
    }
  }
  gl::CImgWrapper image{rgba.data(), width, height, false};
  if(premultiply)
    image.premultiplyAlpha();
  return image;
}
} // namespace engine::world::detail
