/*
 * Thin wrappers that pass frame.h's typed masks and values straight to the matching GL calls on
 * the current context. The static_asserts tie each mask bit to the loader's own constant, which is
 * what lets the plain casts below work.
 */
#include "frame.h"

#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>

namespace gl
{
// If an enumerator's value drifts from GL's, the build fails here instead of clearing or waiting
// on the wrong buffers at run time.
static_assert(static_cast<GLenum>(api::ClearBufferMask::DepthBufferBit) == GL_DEPTH_BUFFER_BIT &&
              static_cast<GLenum>(api::ClearBufferMask::ColorBufferBit) == GL_COLOR_BUFFER_BIT);
static_assert(static_cast<GLenum>(api::MemoryBarrierMask::UniformBarrierBit) == GL_UNIFORM_BARRIER_BIT &&
              static_cast<GLenum>(api::MemoryBarrierMask::TextureUpdateBarrierBit) == GL_TEXTURE_UPDATE_BARRIER_BIT &&
              static_cast<GLenum>(api::MemoryBarrierMask::BufferUpdateBarrierBit) == GL_BUFFER_UPDATE_BARRIER_BIT &&
              static_cast<GLenum>(api::MemoryBarrierMask::FramebufferBarrierBit) == GL_FRAMEBUFFER_BARRIER_BIT &&
              static_cast<GLenum>(api::MemoryBarrierMask::ShaderStorageBarrierBit) == GL_SHADER_STORAGE_BARRIER_BIT);

void setClearColor(float red, float green, float blue, float alpha)
{
  glClearColor(red, green, blue, alpha);
}

void setClearDepth(float depth)
{
  glClearDepth(depth);
}

void clear(api::ClearBufferMask mask)
{
  glClear(static_cast<GLbitfield>(mask));
}

void memoryBarrier(api::MemoryBarrierMask barriers)
{
  glMemoryBarrier(static_cast<GLbitfield>(barriers));
}

void readPixelsRgba8(const glm::ivec2& size, std::span<uint8_t> rgba)
{
  // A negative extent fails here, before the cast to size_t below could turn it into a huge byte
  // count.
  gsl_Expects(size.x >= 0 && size.y >= 0);
  // The buffer must be exactly width × height × 4 bytes; for size (3, 2) that is 3 × 2 × 4 = 24.
  // Both factors are cast to size_t before multiplying, so large sizes cannot overflow int.
  gsl_Expects(rgba.size() == static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
  // rows of RGBA8 are always a multiple of 4 bytes, so the default pack alignment fits
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}
} // namespace gl
