// A generated atlas-like page of mixed content for codec tests and benchmarks, and the PSNR of a decoded copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace testsupport
{
namespace detail
{
inline std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) noexcept
{
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  return h ^ (h >> 15);
}

// Smooth noise in [0, 1): bilinear between hashed lattice values `grid` texels apart.
inline float valueNoise(int x, int y, int grid, std::uint32_t seed) noexcept
{
  const int gx = x / grid;
  const int gy = y / grid;
  const float fx = static_cast<float>(x % grid) / static_cast<float>(grid);
  const float fy = static_cast<float>(y % grid) / static_cast<float>(grid);
  const auto at = [seed](int i, int j)
  {
    return static_cast<float>(hash(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), seed) >> 8) /
           16777216.0f;
  };
  const float top = at(gx, gy) + (at(gx + 1, gy) - at(gx, gy)) * fx;
  const float bottom = at(gx, gy + 1) + (at(gx + 1, gy + 1) - at(gx, gy + 1)) * fx;
  return top + (bottom - top) * fy;
}

inline std::uint8_t u8(float v) noexcept
{
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}
} // namespace detail

// size x size premultiplied RGBA8 texels, row by row, in square cells of `cell` texels (size a multiple of cell):
// smooth gradients, grainy stone, cut-outs (alpha 0 or 255), bricks, soft smoke and free space (transparent
// black), the kinds taking turns from cell to cell.
inline std::vector<std::uint8_t> makeMixedPage(int size, int cell)
{
  using detail::u8;
  std::vector<std::uint8_t> page(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
  const int cells = size / cell;
  for(int y = 0; y < size; ++y)
  {
    for(int x = 0; x < size; ++x)
    {
      const int cx = x / cell;
      const int cy = y / cell;
      const int lx = x % cell;
      const int ly = y % cell;
      const auto seed = static_cast<std::uint32_t>(cy * cells + cx);
      const float u = static_cast<float>(lx) / static_cast<float>(cell);
      const float v = static_cast<float>(ly) / static_cast<float>(cell);
      float r = 0;
      float g = 0;
      float b = 0;
      float a = 0;
      switch((cx + cy * 2) % 6)
      {
      case 0: // gradient
        r = 255 * u;
        g = 255 * v;
        b = 128 + 100 * (u - v);
        a = 255;
        break;
      case 1: // grainy stone
      {
        const float grain = static_cast<float>(detail::hash(static_cast<std::uint32_t>(x),
                              static_cast<std::uint32_t>(y), seed) % 25) - 12.0f;
        const float shade = 60 * detail::valueNoise(lx, ly, 16, seed);
        r = 90 + shade + grain;
        g = 84 + shade + grain;
        b = 70 + shade + grain;
        a = 255;
        break;
      }
      case 2: // cut-out: a shaded disc on transparent black
      {
        const float dx = u - 0.5f;
        const float dy = v - 0.5f;
        if(dx * dx + dy * dy < 0.16f)
        {
          r = 220 - 120 * v;
          g = 60 + 150 * u;
          b = 40;
          a = 255;
        }
        break;
      }
      case 3: // bricks with mortar
      {
        const int row = ly / 16;
        const int bx = (lx + (row % 2) * 16) / 32;
        if(ly % 16 < 2 || (lx + (row % 2) * 16) % 32 < 2)
        {
          r = g = b = 150;
        }
        else
        {
          const float tint = static_cast<float>(detail::hash(static_cast<std::uint32_t>(bx),
                               static_cast<std::uint32_t>(row), seed) % 40);
          const float grain = static_cast<float>(detail::hash(static_cast<std::uint32_t>(x),
                                static_cast<std::uint32_t>(y), seed) % 13) - 6.0f;
          r = 140 + tint + grain;
          g = 60 + tint / 2 + grain;
          b = 40 + grain;
        }
        a = 255;
        break;
      }
      case 4: // smoke: soft alpha, premultiplied grey
      {
        const float dx = u - 0.5f;
        const float dy = v - 0.5f;
        const float falloff = std::max(0.0f, 1.0f - 4.0f * (dx * dx + dy * dy));
        a = 255 * falloff * (0.4f + 0.6f * detail::valueNoise(lx, ly, 32, seed));
        r = g = b = 0.8f * a;
        break;
      }
      default: // free space
        break;
      }
      auto* texel = page.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + x) * 4;
      texel[0] = u8(r);
      texel[1] = u8(g);
      texel[2] = u8(b);
      texel[3] = u8(a);
    }
  }
  return page;
}

struct Psnr
{
  double rgb = 0;   // dB over the red, green and blue samples
  double alpha = 0; // dB over the alpha samples
};

// Peak signal-to-noise ratios of a copy of RGBA8 texels; identical samples give infinity.
inline Psnr psnr(const std::vector<std::uint8_t>& original, const std::vector<std::uint8_t>& copy)
{
  double rgbSum = 0;
  double alphaSum = 0;
  for(std::size_t i = 0; i < original.size(); ++i)
  {
    const double d = static_cast<double>(original[i]) - static_cast<double>(copy[i]);
    (i % 4 == 3 ? alphaSum : rgbSum) += d * d;
  }
  const auto texels = static_cast<double>(original.size() / 4);
  const auto db = [](double sum, double count)
  {
    return sum == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 * count / sum);
  };
  return {db(rgbSum, texels * 3), db(alphaSum, texels)};
}
} // namespace testsupport
