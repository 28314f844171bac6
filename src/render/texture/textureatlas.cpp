/*
 * Packs rectangles into square pages by recursive guillotine cuts. Each page's BSPTree hands out
 * top-left corners, and TextureAtlas copies image rows to that corner when it owns a page image.
 * MultiTextureAtlas pads every request by Border on all sides, tries its pages in order and starts
 * a new page when none has room, then shifts the corner by Border so it names the image's own
 * first pixel.
 */
#include "render/texture/textureatlas.h"

#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <gsl/gsl-lite.hpp>

namespace render
{
namespace
{
// Pixels of border on each side of every placed image.
constexpr std::int32_t Border = 16;
} // namespace

BSPTree::BSPTree(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) : x{x}, y{y}, width{w}, height{h}
{
  gsl_Expects(x >= 0);
  gsl_Expects(y >= 0);
  gsl_Expects(w > 0);
  gsl_Expects(h > 0);
}

void BSPTree::splitX(std::int32_t splitLocation)
{
  gsl_Expects(splitLocation > 0 && splitLocation < width);
  gsl_Expects(left == nullptr && right == nullptr);
  left = std::make_unique<BSPTree>(x, y, splitLocation, height);
  right = std::make_unique<BSPTree>(x + splitLocation, y, width - splitLocation, height);
}

void BSPTree::splitY(std::int32_t splitLocation)
{
  gsl_Expects(splitLocation > 0 && splitLocation < height);
  gsl_Expects(left == nullptr && right == nullptr);
  left = std::make_unique<BSPTree>(x, y, width, splitLocation);
  right = std::make_unique<BSPTree>(x, y + splitLocation, width, height - splitLocation);
}

bool BSPTree::canFit(std::int32_t w, std::int32_t h) const
{
  gsl_Expects(w > 0);
  gsl_Expects(h > 0);
  return !isFilled && w <= width && h <= height;
}

std::optional<glm::ivec2> BSPTree::tryInsert(std::int32_t w, std::int32_t h)
{
  gsl_Expects(w > 0);
  gsl_Expects(h > 0);
  if(!canFit(w, h))
    return std::nullopt;

  if(left != nullptr)
  {
    std::optional<glm::ivec2> position;
    if(left->width >= w && left->height >= h)
      position = left->tryInsert(w, h);
    if(!position.has_value() && right->width >= w && right->height >= h)
      position = right->tryInsert(w, h);

    // Collapsing a node whose halves are both used frees its subtrees and lets canFit reject the
    // whole area at once on later calls.
    if(left->isFilled && right->isFilled)
    {
      isFilled = true;
      left.reset();
      right.reset();
    }
    return position;
  }

  // A leaf exactly as tall as the rectangle is either taken whole or cut once, leaving the
  // rectangle in left (marked used) and the remaining columns free in right.
  if(height == h)
  {
    if(width == w)
    {
      isFilled = true;
    }
    else
    {
      splitX(w);
      left->isFilled = true;
    }
    return glm::ivec2{x, y};
  }

  // Cut off the rectangle's columns or rows so that the larger leftover stays one strip of full width or height.
  if(width - w > height - h)
    splitX(w);
  else
    splitY(h);
  // E.g. a free 100 x 100 leaf taking 30 x 20: 70 > 80 fails, so splitY(20) makes a 100 x 20 left
  // child; there the height matches, splitX(30) marks 30 x 20 used and (0, 0) is returned, leaving
  // 70 x 20 and 100 x 80 free.
  return left->tryInsert(w, h);
}

TextureAtlas::TextureAtlas(std::int32_t size, bool onlyLayout)
    : m_root{0, 0, size, size}, m_image{onlyLayout ? nullptr : std::make_shared<gl::CImgWrapper>(size)}
{
}

std::optional<glm::ivec2> TextureAtlas::put(gl::CImgWrapper& image)
{
  gsl_Assert(m_image != nullptr);
  const auto position = m_root.tryInsert(image.width(), image.height());
  if(!position.has_value())
    return std::nullopt;

  const auto imageWidth = static_cast<std::size_t>(image.width());
  const auto pageWidth = static_cast<std::size_t>(m_image->width());
  const auto source = image.pixels();
  const auto target = m_image->pixels();
  // Rows are copied one at a time because image and page rows differ in stride. For example,
  // corner (48, 16) on a 1024-wide page puts row 2 at element 18 * 1024 + 48 = 18480.
  for(std::size_t row = 0; row < static_cast<std::size_t>(image.height()); ++row)
  {
    const auto sourceRow = source.subspan(row * imageWidth, imageWidth);
    const auto targetOffset =
      (static_cast<std::size_t>(position->y) + row) * pageWidth + static_cast<std::size_t>(position->x);
    std::copy(sourceRow.begin(), sourceRow.end(), target.begin() + static_cast<std::ptrdiff_t>(targetOffset));
  }
  return position;
}

std::optional<glm::ivec2> TextureAtlas::layout(const glm::ivec2& size)
{
  gsl_Assert(m_image == nullptr);
  return m_root.tryInsert(size.x, size.y);
}

MultiTextureAtlas::MultiTextureAtlas(std::int32_t pageSize, bool onlyLayout)
    : m_pageSize{pageSize}, m_onlyLayout{onlyLayout}
{
  gsl_Expects(pageSize > 0);
}

std::pair<std::size_t, glm::ivec2> MultiTextureAtlas::put(const gl::CImgWrapper& image)
{
  gsl_Assert(!m_onlyLayout);
  gsl_Expects(image.width() > 0 && image.height() > 0);

  gl::CImgWrapper bordered{image};
  bordered.extendBorder();

  // First fit in creation order, so earlier pages keep filling before later ones.
  for(std::size_t i = 0; i < m_atlases.size(); ++i)
  {
    if(const auto position = m_atlases[i].put(bordered))
      return {i, *position + Border};
  }

  // A new page joins the atlas only once the image is in it.
  TextureAtlas page{m_pageSize, false};
  const auto position = page.put(bordered);
  // A fresh page is a single free leaf, so this fails only when the bordered image is larger than
  // the page.
  gsl_Assert(position.has_value());
  m_atlases.emplace_back(std::move(page));
  return {m_atlases.size() - 1, *position + Border};
}

std::pair<std::size_t, glm::ivec2> MultiTextureAtlas::put(const glm::ivec2& size)
{
  gsl_Assert(m_onlyLayout);
  gsl_Expects(size.x > 0 && size.y > 0);

  // E.g. 100 x 50 reserves 132 x 82, and the returned corner lies 16 pixels in on each axis.
  const glm::ivec2 bordered = size + 2 * Border;
  for(std::size_t i = 0; i < m_atlases.size(); ++i)
  {
    if(const auto position = m_atlases[i].layout(bordered))
      return {i, *position + Border};
  }

  TextureAtlas page{m_pageSize, true};
  const auto position = page.layout(bordered);
  gsl_Assert(position.has_value());
  m_atlases.emplace_back(std::move(page));
  return {m_atlases.size() - 1, *position + Border};
}
} // namespace render
