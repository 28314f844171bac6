// Whole-framebuffer operations that are not render state: clearing the bound draw framebuffer and memory
// barriers between GPU writes and later reads.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <span>

namespace gl
{
namespace api
{
// Buffers glClear clears; combinable with |.
enum class ClearBufferMask : uint32_t
{
  None = 0,
  DepthBufferBit = 0x0100,
  ColorBufferBit = 0x4000,
};

[[nodiscard]] constexpr ClearBufferMask operator|(ClearBufferMask a, ClearBufferMask b) noexcept
{
  return static_cast<ClearBufferMask>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

[[nodiscard]] constexpr ClearBufferMask operator&(ClearBufferMask a, ClearBufferMask b) noexcept
{
  return static_cast<ClearBufferMask>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

// Kinds of earlier shader writes a barrier waits for; combinable with |.
enum class MemoryBarrierMask : uint32_t
{
  UniformBarrierBit = 0x0004,
  TextureUpdateBarrierBit = 0x0100,
  BufferUpdateBarrierBit = 0x0200,
  FramebufferBarrierBit = 0x0400,
  ShaderStorageBarrierBit = 0x2000,
};

[[nodiscard]] constexpr MemoryBarrierMask operator|(MemoryBarrierMask a, MemoryBarrierMask b) noexcept
{
  return static_cast<MemoryBarrierMask>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
} // namespace api

// The colour glClear writes, channels 0 to 1.
void setClearColor(float red, float green, float blue, float alpha);
// The depth glClear writes.
void setClearDepth(float depth);
// Clears the given buffers of the bound draw framebuffer (scissor test and write masks apply as usual).
void clear(api::ClearBufferMask mask);
void memoryBarrier(api::MemoryBarrierMask barriers);
// Reads size.x x size.y RGBA8 pixels from (0, 0) of the framebuffer bound for reading into rgba, rows bottom up as
// GL delivers them. rgba must hold exactly 4 bytes per pixel.
void readPixelsRgba8(const glm::ivec2& size, std::span<uint8_t> rgba);
} // namespace gl
