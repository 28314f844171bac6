// Texel types: a fixed number of channels of one component type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gl
{
// One texel of N channels in memory order (r, g, b, a for four channels).
// Plain data, usable without a GL context.
template <typename T, std::size_t N> struct Pixel
{
  using Type = T;
  static constexpr std::size_t Channels = N;

  std::array<T, N> channels{};

  [[nodiscard]] constexpr bool operator==(const Pixel&) const noexcept = default;
};

// Four unsigned 8-bit channels, sRGB colour with straight (not premultiplied)
// alpha: GL_RGBA data for GL_SRGB8_ALPHA8 storage.
using SRGBA8 = Pixel<uint8_t, 4>;

static_assert(sizeof(SRGBA8) == 4);
} // namespace gl
