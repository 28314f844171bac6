// Bindless texture handles: a texture paired with a sampler of its own, resident while any handle object
// for the same handle value lives.
#pragma once

#include "api.h"
#include "sampler.h"
#include "texture.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <utility>

namespace gl
{
// The kind that LiveCount counts every texture handle as, of whatever texture type.
struct AnyTextureHandle;

// The number of texture handles alive in the process.
[[nodiscard]] inline std::size_t getLiveTextureHandleCount() noexcept
{
  return LiveCount<AnyTextureHandle>::get();
}

// TextureT: a Texture2D of any texel type, a Texture2DArray or a TextureDepth. Held by shared pointers;
// the handle keeps its texture alive. Samplers must be fully configured before they are handed over: GL
// forbids changes to them once a handle exists.
template <typename TextureT> class TextureHandle final
{
public:
  TextureHandle(gsl_lite::not_null<std::shared_ptr<TextureT>> texture, std::unique_ptr<Sampler> sampler)
      : m_texture{std::move(texture)}, m_sampler{std::move(sampler)}
  {
    gsl_Expects(m_sampler != nullptr);
    // the count includes this handle, whose member has been made
    Texture::beforeHandleMade(getLiveTextureHandleCount() - 1);
    m_handle = api::getTextureSamplerHandle(m_texture->getHandle(), m_sampler->getHandle());
    gsl_Ensures(m_handle != 0);

    if(m_texture->acquireResidency(m_handle))
      api::makeTextureHandleResident(m_handle);
    else
      gsl_Assert(gl::api::isTextureHandleResident(m_handle));
  }

  ~TextureHandle()
  {
    if(m_texture->releaseResidency(m_handle))
    {
      api::makeTextureHandleNonResident(m_handle);
    }
    else
    {
      gsl_Assert(gl::api::isTextureHandleResident(m_handle));
    }
    // The sampler goes first, and the handle with it, then the texture reference.
    m_sampler.reset();
    Texture::handleDeleted();
  }

  TextureHandle(const TextureHandle&) = delete;
  TextureHandle& operator=(const TextureHandle&) = delete;
  TextureHandle(TextureHandle&&) = delete;
  TextureHandle& operator=(TextureHandle&&) = delete;

  // The 64-bit bindless handle.
  [[nodiscard]] uint64_t getHandle() const noexcept
  {
    return m_handle;
  }

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<TextureT>>& getTexture() const noexcept
  {
    return m_texture;
  }

private:
  gsl_lite::not_null<std::shared_ptr<TextureT>> m_texture;
  std::unique_ptr<Sampler> m_sampler;
  uint64_t m_handle = 0;
  LiveCount<AnyTextureHandle> m_liveCount;
};
} // namespace gl
