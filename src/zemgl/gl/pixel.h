// Texel types: a fixed number of channels of one component type, with the GL formats they upload as.
#pragma once

#include "glenums.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace gl
{
namespace detail
{
// The GL component type of a channel type.
template <typename T> constexpr api::PixelType pixelTypeOf() noexcept
{
  if constexpr(std::is_same_v<T, uint8_t>)
    return api::PixelType::UnsignedByte;
  else if constexpr(std::is_same_v<T, float>)
    return api::PixelType::Float;
  else
  {
    static_assert(std::is_same_v<T, api::core::Half>, "unsupported channel type");
    return api::PixelType::HalfFloat;
  }
}
} // namespace detail

// One texel of N channels in memory order (r, g, b, a for four channels). Plain data, usable without a GL
// context; default-constructed it is all zeros. Premultiplied marks colour channels already multiplied by
// alpha: it changes no GL value but keeps premultiplied and straight images apart as types.
template <typename T, std::size_t N, api::PixelFormat Format, api::SizedInternalFormat InternalFormat,
  bool IsPremultiplied, std::size_t Alignment>
struct alignas(Alignment) Pixel
{
  using Type = T;
  static constexpr std::size_t Channels = N;
  // Format and component type of uploads and clears.
  static constexpr api::PixelFormat PixelFormat = Format;
  static constexpr api::PixelType PixelType = detail::pixelTypeOf<T>();
  // Storage format of textures of this texel.
  static constexpr api::SizedInternalFormat SizedInternalFormat = InternalFormat;
  static constexpr bool Premultiplied = IsPremultiplied;

  std::array<T, N> channels{};

  [[nodiscard]] constexpr bool operator==(const Pixel&) const noexcept = default;
};

// Single 8-bit channel (text labels).
using ScalarByte = Pixel<uint8_t, 1, api::PixelFormat::Red, api::SizedInternalFormat::R8, false, 1>;
// sRGB colour without alpha (UI colour target, video pictures).
using SRGB8 = Pixel<uint8_t, 3, api::PixelFormat::Rgb, api::SizedInternalFormat::Srgb8, false, 1>;
// Linear RGBA, 8 bits a channel.
using RGBA8 = Pixel<uint8_t, 4, api::PixelFormat::Rgba, api::SizedInternalFormat::Rgba8, false, 4>;
// sRGB colour with straight (not premultiplied) alpha.
using SRGBA8 = Pixel<uint8_t, 4, api::PixelFormat::Rgba, api::SizedInternalFormat::Srgb8Alpha8, false, 4>;
// sRGB colour with premultiplied alpha (texture atlases, glyph images, loaded pictures).
using PremultipliedSRGBA8 = Pixel<uint8_t, 4, api::PixelFormat::Rgba, api::SizedInternalFormat::Srgb8Alpha8, true, 4>;
using ScalarFloat = Pixel<float, 1, api::PixelFormat::Red, api::SizedInternalFormat::R32f, false, 4>;
using RGB32F = Pixel<float, 3, api::PixelFormat::Rgb, api::SizedInternalFormat::Rgb32f, false, 4>;
using RG16F = Pixel<api::core::Half, 2, api::PixelFormat::Rg, api::SizedInternalFormat::Rg16f, false, 2>;
using RGB16F = Pixel<api::core::Half, 3, api::PixelFormat::Rgb, api::SizedInternalFormat::Rgb16f, false, 2>;

static_assert(sizeof(ScalarByte) == 1);
static_assert(sizeof(SRGB8) == 3);
static_assert(sizeof(RGBA8) == 4 && alignof(RGBA8) == 4);
static_assert(sizeof(SRGBA8) == 4);
static_assert(sizeof(PremultipliedSRGBA8) == 4);
static_assert(sizeof(ScalarFloat) == 4);
static_assert(sizeof(RGB32F) == 12);
static_assert(sizeof(RG16F) == 4);
static_assert(sizeof(RGB16F) == 6 && alignof(RGB16F) == 2);

// The depth texel.
template <typename T> struct ScalarDepth
{
  static_assert(std::is_same_v<T, float>, "only 32-bit float depth is in use");

  using Type = T;
  static constexpr std::size_t Channels = 1;
  static constexpr api::PixelFormat PixelFormat = api::PixelFormat::DepthComponent;
  static constexpr api::PixelType PixelType = api::PixelType::Float;
  static constexpr api::SizedInternalFormat SizedInternalFormat = api::SizedInternalFormat::DepthComponent32f;

  T value{};

  [[nodiscard]] constexpr bool operator==(const ScalarDepth&) const noexcept = default;
};
static_assert(sizeof(ScalarDepth<float>) == 4);
} // namespace gl
