// Packing of rectangular images into square texture-atlas pages, each image with a 16-pixel border of its own edge
// pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace gl
{
class CImgWrapper;
}

namespace render
{
// One rectangle of a page's split tree. A leaf is free (isFilled false) or used whole (isFilled true); an inner node
// is cut into two adjacent rectangles, left (at the node's own top-left corner) and right, that cover it exactly. A
// node whose both children are filled becomes a filled leaf itself, so placement never walks through used space.
class BSPTree final
{
public:
  // x, y >= 0 and w, h > 0.
  BSPTree(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

  // Vertical cut of a leaf: left keeps the first splitLocation columns. 0 < splitLocation < width.
  void splitX(std::int32_t splitLocation);
  // Horizontal cut of a leaf: left keeps the first splitLocation rows. 0 < splitLocation < height.
  void splitY(std::int32_t splitLocation);

  // Whether this node is free and at least w x h; w, h > 0.
  [[nodiscard]] bool canFit(std::int32_t w, std::int32_t h) const;

  // Reserves w x h (w, h > 0) in the first free leaf found depth first, left before right, at that leaf's top-left
  // corner; returns that corner, or nothing when no leaf of this subtree takes the rectangle.
  [[nodiscard]] std::optional<glm::ivec2> tryInsert(std::int32_t w, std::int32_t h);

  // Both present or both absent.
  std::unique_ptr<BSPTree> left;
  std::unique_ptr<BSPTree> right;
  bool isFilled = false;
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

// One square page. In image mode it owns a page image (RGBA8, transparent black at first) that placed images are
// copied into; in layout-only mode it only hands out positions.
class TextureAtlas final
{
public:
  // size > 0 (pixels per side).
  TextureAtlas(std::int32_t size, bool onlyLayout);

  // Image mode only: reserves the image's size and copies all four channels of its pixels there. Returns the
  // top-left corner, or nothing when the page has no room.
  [[nodiscard]] std::optional<glm::ivec2> put(gl::CImgWrapper& image);
  // Layout-only mode only: reserves size (both > 0). Returns the top-left corner, or nothing when there is no room.
  [[nodiscard]] std::optional<glm::ivec2> layout(const glm::ivec2& size);

  // Null in layout-only mode.
  [[nodiscard]] const std::shared_ptr<gl::CImgWrapper>& getImage() const noexcept
  {
    return m_image;
  }

  [[nodiscard]] const BSPTree& getRoot() const noexcept
  {
    return m_root;
  }

private:
  BSPTree m_root;
  std::shared_ptr<gl::CImgWrapper> m_image;
};

// Pages of one size, added whenever no page has room. Every image takes its size plus 32 pixels in each dimension
// (a 16-pixel border on every side), in both modes, so a layout-only atlas fed the sizes of the images places them
// exactly where an image atlas fed the images does. Pages are never removed.
class MultiTextureAtlas final
{
public:
  // pageSize > 0 (pixels per side). onlyLayout fixes the mode: positions only, or pages with images.
  MultiTextureAtlas(std::int32_t pageSize, bool onlyLayout);

  // Image mode only. Places a copy of the image with its border repeated outwards by 16 pixels; returns the page
  // index and the position of the image's own top-left pixel (inside the border). An image that does not fit an
  // empty page with its border is a contract failure, and the atlas stays unchanged.
  [[nodiscard]] std::pair<std::size_t, glm::ivec2> put(const gl::CImgWrapper& image);
  // Layout-only mode only. Reserves the place an image of size (both > 0) would take with its border; returns the
  // same as put with an image of that size.
  [[nodiscard]] std::pair<std::size_t, glm::ivec2> put(const glm::ivec2& size);

  [[nodiscard]] const std::vector<TextureAtlas>& getAtlases() const noexcept
  {
    return m_atlases;
  }

  [[nodiscard]] std::int32_t getPageSize() const noexcept
  {
    return m_pageSize;
  }

  [[nodiscard]] bool isOnlyLayout() const noexcept
  {
    return m_onlyLayout;
  }

private:
  std::vector<TextureAtlas> m_atlases;
  std::int32_t m_pageSize;
  bool m_onlyLayout;
};
} // namespace render
