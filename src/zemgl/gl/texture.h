// Immutable-storage textures, created with direct state access and reached by shaders only through
// bindless handles.
#pragma once

#include "api.h"
#include "livecount.h"
#include "pixel.h"
#include "resource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gl
{
// The common base that texture handles and framebuffer attachments hold.
class Texture : public Resource<api::ObjectIdentifier::Texture>
{
public:
  // Counts a live handle object for the bindless handle value; true for the first one, which must make the
  // handle resident.
  [[nodiscard]] bool acquireResidency(uint64_t handle);
  // Forgets a live handle object for the handle value; true for the last one, which must make the handle
  // non-resident. A value that was never acquired gives false.
  [[nodiscard]] bool releaseResidency(uint64_t handle);
  // The number of distinct handle values that are resident.
  [[nodiscard]] std::size_t getResidentHandleCount() const noexcept
  {
    return m_residencyCounts.size();
  }

  // The number of textures alive in the process.
  [[nodiscard]] static std::size_t getLiveCount() noexcept
  {
    return LiveCount<Texture>::get();
  }

  // Bindless handles made and deleted, kept within what the driver's handle table holds (see BindlessHandleTable).
  // useHandleTableOf: the table of the driver GL_RENDERER names, for the context just made current.
  static void useHandleTableOf(std::string renderer);
  static void handleDeleted() noexcept;
  static void framePresented() noexcept;
  // Before a handle is made while liveHandles others live; may wait for queued work. Throws std::runtime_error when
  // the live handles alone fill the driver's table.
  static void beforeHandleMade(std::size_t liveHandles);

protected:
  using Resource::Resource;

private:
  // The number of live handle objects per handle value; a texture has a handful of values at most.
  std::vector<std::pair<uint64_t, uint32_t>> m_residencyCounts;
  LiveCount<Texture> m_liveCount;
};

// A texture of one target and texel type; its constructor creates the GL object.
template <api::TextureTarget Target, typename PixelT> class TextureImpl : public Texture
{
public:
  using Pixel = PixelT;

protected:
  explicit TextureImpl(std::string_view label)
      : Texture{[](int32_t n, uint32_t* names) { api::createTextures(Target, n, names); },
          [](int32_t n, const uint32_t* names) { api::deleteTextures(n, names); }, label}
  {
    gsl_Assert(gl::api::isTexture(getHandle()));
  }
};

// A 2D texture of width x height texels and the given number of mip levels, every level cleared to the
// zero texel (black and transparent) at creation.
template <typename PixelT> class Texture2D final : public TextureImpl<api::TextureTarget::Texture2D, PixelT>
{
public:
  Texture2D(const glm::ivec2& size, int32_t levels, std::string_view label)
      : TextureImpl<api::TextureTarget::Texture2D, PixelT>{label}, m_size{size}
  {
    api::textureStorage2D(this->getHandle(), levels, PixelT::SizedInternalFormat, size.x, size.y);
    for(int32_t level = 0; level < levels; ++level)
      clear(PixelT{}, level);
  }

  Texture2D(const glm::ivec2& size, std::string_view label) : Texture2D{size, 1, label}
  {
  }

  // Uploads level 0 from width x height tightly packed texels, row by row.
  void assign(std::span<const PixelT> data)
  {
    const auto sizeX = std::max(m_size.x, 1);
    const auto sizeY = std::max(m_size.y, 1);
    gsl_Assert(gsl_lite::narrow<size_t>(sizeX) * gsl_lite::narrow<size_t>(sizeY) == data.size());
    api::textureSubImage2D(this->getHandle(), sizeX, sizeY, PixelT::PixelFormat, PixelT::PixelType,
      static_cast<std::size_t>(sizeX) * sizeof(PixelT), data.data());
  }

  void clear(const PixelT& pixel, int32_t level = 0)
  {
    api::clearTexImage(this->getHandle(), level, PixelT::PixelFormat, PixelT::PixelType, &pixel);
  }

  void generateMipmaps()
  {
    api::generateTextureMipmap(this->getHandle());
  }

  [[nodiscard]] const glm::ivec2& getSize() const noexcept
  {
    return m_size;
  }

private:
  glm::ivec2 m_size;
};

// Layers of 2D textures of one size (the world's texture atlases). The storage is not cleared.
template <typename PixelT> class Texture2DArray final : public TextureImpl<api::TextureTarget::Texture2DArray, PixelT>
{
public:
  // size: width, height and layer count.
  Texture2DArray(const glm::ivec3& size, int32_t levels, std::string_view label)
      : TextureImpl<api::TextureTarget::Texture2DArray, PixelT>{label}, m_size{size}
  {
    api::textureStorage3D(this->getHandle(), levels, PixelT::SizedInternalFormat, size.x, size.y, size.z);
  }

  // Uploads level 0 of one layer from width x height tightly packed texels.
  void assign(std::span<const PixelT> data, int32_t layer)
  {
    gsl_Assert(gsl_lite::narrow_cast<size_t>(m_size.x) * gsl_lite::narrow_cast<size_t>(m_size.y) == data.size());
    assignRows(data, layer, 0);
  }

  // Uploads whole rows of level 0 of one layer, from firstRow on, from tightly packed texels (a multiple of the
  // width, ending within the layer).
  void assignRows(std::span<const PixelT> data, int32_t layer, int32_t firstRow)
  {
    const auto width = gsl_lite::narrow_cast<size_t>(m_size.x);
    gsl_Assert(width > 0 && data.size() % width == 0);
    const auto rows = gsl_lite::narrow<int32_t>(data.size() / width);
    gsl_Assert(firstRow >= 0 && firstRow + rows <= m_size.y);
    api::textureSubImage3D(this->getHandle(), layer, firstRow, m_size.x, rows, PixelT::PixelFormat, PixelT::PixelType,
      width * sizeof(PixelT), data.data());
  }

  void generateMipmaps()
  {
    api::generateTextureMipmap(this->getHandle());
  }

  [[nodiscard]] const glm::ivec3& getSize() const noexcept
  {
    return m_size;
  }

private:
  glm::ivec3 m_size;
};

// A single-level depth texture; not cleared at creation.
template <typename T> class TextureDepth final : public TextureImpl<api::TextureTarget::Texture2D, ScalarDepth<T>>
{
public:
  using Pixel = ScalarDepth<T>;

  TextureDepth(const glm::ivec2& size, std::string_view label)
      : TextureImpl<api::TextureTarget::Texture2D, Pixel>{label}, m_size{size}
  {
    api::textureStorage2D(this->getHandle(), 1, Pixel::SizedInternalFormat, size.x, size.y);
  }

  void clear(const Pixel& depth)
  {
    api::clearTexImage(this->getHandle(), 0, Pixel::PixelFormat, Pixel::PixelType, &depth);
  }

  [[nodiscard]] const glm::ivec2& getSize() const noexcept
  {
    return m_size;
  }

private:
  glm::ivec2 m_size;
};
} // namespace gl
