#include "frame.h"

#include <glad/gl.h>

namespace gl
{
static_assert(static_cast<GLenum>(api::ClearBufferMask::DepthBufferBit) == GL_DEPTH_BUFFER_BIT &&
              static_cast<GLenum>(api::ClearBufferMask::ColorBufferBit) == GL_COLOR_BUFFER_BIT);
static_assert(static_cast<GLenum>(api::MemoryBarrierMask::UniformBarrierBit) == GL_UNIFORM_BARRIER_BIT &&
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
} // namespace gl
