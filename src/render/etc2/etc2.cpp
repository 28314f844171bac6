#include "render/etc2/etc2.h"

#include <algorithm>
#include <cmath>
#include <gsl/gsl-lite.hpp>
#include <limits>

namespace render::etc2
{
namespace
{
// EAC alpha modifiers, one row per table index.
constexpr std::array<std::array<int, 8>, 16> AlphaModifiers{{
  {-3, -6, -9, -15, 2, 5, 8, 14},
  {-3, -7, -10, -13, 2, 6, 9, 12},
  {-2, -5, -8, -13, 1, 4, 7, 12},
  {-2, -4, -6, -13, 1, 3, 5, 12},
  {-3, -6, -8, -12, 2, 5, 7, 11},
  {-3, -7, -9, -11, 2, 6, 8, 10},
  {-4, -7, -8, -11, 3, 6, 7, 10},
  {-3, -5, -8, -11, 2, 4, 7, 10},
  {-2, -6, -8, -10, 1, 5, 7, 9},
  {-2, -5, -8, -10, 1, 4, 7, 9},
  {-2, -4, -8, -10, 1, 3, 7, 9},
  {-2, -5, -7, -10, 1, 4, 6, 9},
  {-3, -4, -7, -10, 2, 3, 6, 9},
  {-1, -2, -3, -10, 0, 1, 2, 9},
  {-4, -6, -8, -9, 3, 5, 7, 8},
  {-3, -5, -7, -9, 2, 4, 6, 8},
}};

// Colour modifiers of the individual and differential modes, by table: the small and the large step. A pixel index
// (msb, lsb) selects +small (0, 0), +large (0, 1), -small (1, 0) or -large (1, 1).
constexpr std::array<std::array<int, 2>, 8> ColorModifiers{{
  {2, 8},
  {5, 17},
  {9, 29},
  {13, 42},
  {18, 60},
  {24, 80},
  {33, 106},
  {47, 183},
}};

// Distances of the T and H modes.
constexpr std::array<int, 8> Distances{3, 6, 11, 16, 23, 32, 41, 64};

using Rgb = std::array<int, 3>;

constexpr int clamp255(int v) noexcept
{
  return std::clamp(v, 0, 255);
}

constexpr int extend4(int v) noexcept
{
  return (v << 4) | v;
}

constexpr int extend5(int v) noexcept
{
  return (v << 3) | (v >> 2);
}

constexpr int extend6(int v) noexcept
{
  return (v << 2) | (v >> 4);
}

constexpr int extend7(int v) noexcept
{
  return (v << 1) | (v >> 6);
}

// Bits [lowBit, lowBit + count) of word.
constexpr int bits(std::uint64_t word, int lowBit, int count) noexcept
{
  return static_cast<int>((word >> lowBit) & ((std::uint64_t{1} << count) - 1));
}

constexpr std::uint64_t put(std::uint64_t value, int lowBit) noexcept
{
  return value << lowBit;
}

std::uint64_t readWord(const std::uint8_t* p) noexcept
{
  std::uint64_t word = 0;
  for(int i = 0; i < 8; ++i)
    word = (word << 8) | p[i];
  return word;
}

void writeWord(std::uint64_t word, std::uint8_t* p) noexcept
{
  for(int i = 7; i >= 0; --i)
  {
    p[i] = static_cast<std::uint8_t>(word & 0xFF);
    word >>= 8;
  }
}

// The block's pixel number of texel (x, y): blocks number their pixels column by column.
constexpr int pixelNumber(int x, int y) noexcept
{
  return x * 4 + y;
}

// The 2-bit index of pixel number p in the colour word's low 32 bits: msb at 16 + p, lsb at p.
constexpr int pixelIndex(std::uint64_t word, int p) noexcept
{
  return (bits(word, 16 + p, 1) << 1) | bits(word, p, 1);
}

constexpr int signed3(int v) noexcept
{
  return v >= 4 ? v - 8 : v;
}

// ---- decoding

void decodeAlpha(std::uint64_t word, BlockTexels& texels) noexcept
{
  const int base = bits(word, 56, 8);
  const int multiplier = bits(word, 52, 4);
  const auto& modifiers = AlphaModifiers[static_cast<std::size_t>(bits(word, 48, 4))];
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      const int index = bits(word, 45 - 3 * pixelNumber(x, y), 3);
      texels[static_cast<std::size_t>(y * 4 + x)][3] =
        static_cast<std::uint8_t>(clamp255(base + modifiers[static_cast<std::size_t>(index)] * multiplier));
    }
  }
}

void setRgb(Texel& texel, const Rgb& c) noexcept
{
  for(std::size_t i = 0; i < 3; ++i)
    texel[i] = static_cast<std::uint8_t>(clamp255(c[i]));
}

// Individual and differential modes: two sub-blocks, each a base colour and a modifier table.
void decodeSubBlocks(std::uint64_t word, const Rgb& base1, const Rgb& base2, BlockTexels& texels) noexcept
{
  const bool flip = bits(word, 32, 1) != 0;
  const std::array<int, 2> tables{bits(word, 37, 3), bits(word, 34, 3)};
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      const bool second = flip ? y >= 2 : x >= 2;
      const auto& base = second ? base2 : base1;
      const auto& steps = ColorModifiers[static_cast<std::size_t>(tables[second ? 1 : 0])];
      const int index = pixelIndex(word, pixelNumber(x, y));
      const int step = steps[static_cast<std::size_t>(index & 1)];
      const int modifier = (index & 2) != 0 ? -step : step;
      setRgb(texels[static_cast<std::size_t>(y * 4 + x)], {base[0] + modifier, base[1] + modifier, base[2] + modifier});
    }
  }
}

// T and H modes: four paint colours chosen by the pixel indices.
void decodePaint(std::uint64_t word, const std::array<Rgb, 4>& paint, BlockTexels& texels) noexcept
{
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
      setRgb(texels[static_cast<std::size_t>(y * 4 + x)],
        paint[static_cast<std::size_t>(pixelIndex(word, pixelNumber(x, y)))]);
  }
}

Rgb offset(const Rgb& c, int d) noexcept
{
  return {c[0] + d, c[1] + d, c[2] + d};
}

void decodeT(std::uint64_t word, BlockTexels& texels) noexcept
{
  const Rgb base1{
    extend4((bits(word, 59, 2) << 2) | bits(word, 56, 2)), extend4(bits(word, 52, 4)), extend4(bits(word, 48, 4))};
  const Rgb base2{extend4(bits(word, 44, 4)), extend4(bits(word, 40, 4)), extend4(bits(word, 36, 4))};
  const int d = Distances[static_cast<std::size_t>((bits(word, 34, 2) << 1) | bits(word, 32, 1))];
  decodePaint(word, {base1, offset(base2, d), base2, offset(base2, -d)}, texels);
}

void decodeH(std::uint64_t word, BlockTexels& texels) noexcept
{
  const int r1 = bits(word, 59, 4);
  const int g1 = (bits(word, 56, 3) << 1) | bits(word, 52, 1);
  const int b1 = (bits(word, 51, 1) << 3) | bits(word, 47, 3);
  const int r2 = bits(word, 43, 4);
  const int g2 = bits(word, 39, 4);
  const int b2 = bits(word, 35, 4);
  const Rgb base1{extend4(r1), extend4(g1), extend4(b1)};
  const Rgb base2{extend4(r2), extend4(g2), extend4(b2)};
  const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
  const int d = Distances[static_cast<std::size_t>((bits(word, 34, 1) << 2) | (bits(word, 32, 1) << 1) | order)];
  decodePaint(word, {offset(base1, d), offset(base1, -d), offset(base2, d), offset(base2, -d)}, texels);
}

struct Planar
{
  Rgb o;
  Rgb h;
  Rgb v;
};

Rgb planarColor(const Planar& p, int x, int y) noexcept
{
  Rgb c{};
  for(std::size_t i = 0; i < 3; ++i)
    c[i] = clamp255((x * (p.h[i] - p.o[i]) + y * (p.v[i] - p.o[i]) + 4 * p.o[i] + 2) >> 2);
  return c;
}

void decodePlanar(std::uint64_t word, BlockTexels& texels) noexcept
{
  const Planar p{
    {extend6(bits(word, 57, 6)), extend7((bits(word, 56, 1) << 6) | bits(word, 49, 6)),
      extend6((bits(word, 48, 1) << 5) | (bits(word, 43, 2) << 3) | bits(word, 39, 3))},
    {extend6((bits(word, 34, 5) << 1) | bits(word, 32, 1)), extend7(bits(word, 25, 7)), extend6(bits(word, 19, 6))},
    {extend6(bits(word, 13, 6)), extend7(bits(word, 6, 7)), extend6(bits(word, 0, 6))},
  };
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
      setRgb(texels[static_cast<std::size_t>(y * 4 + x)], planarColor(p, x, y));
  }
}

void decodeColor(std::uint64_t word, BlockTexels& texels) noexcept
{
  if(bits(word, 33, 1) == 0)
  {
    decodeSubBlocks(word, {extend4(bits(word, 60, 4)), extend4(bits(word, 52, 4)), extend4(bits(word, 44, 4))},
      {extend4(bits(word, 56, 4)), extend4(bits(word, 48, 4)), extend4(bits(word, 40, 4))}, texels);
    return;
  }

  const Rgb first{bits(word, 59, 5), bits(word, 51, 5), bits(word, 43, 5)};
  const Rgb second{first[0] + signed3(bits(word, 56, 3)), first[1] + signed3(bits(word, 48, 3)),
    first[2] + signed3(bits(word, 40, 3))};
  const auto outside = [](int v)
  {
    return v < 0 || v > 31;
  };
  if(outside(second[0]))
    decodeT(word, texels);
  else if(outside(second[1]))
    decodeH(word, texels);
  else if(outside(second[2]))
    decodePlanar(word, texels);
  else
    decodeSubBlocks(word, {extend5(first[0]), extend5(first[1]), extend5(first[2])},
      {extend5(second[0]), extend5(second[1]), extend5(second[2])}, texels);
}

// ---- encoding

int squared(int v) noexcept
{
  return v * v;
}

int colorError(const Texel& t, const Rgb& c) noexcept
{
  return squared(t[0] - c[0]) + squared(t[1] - c[1]) + squared(t[2] - c[2]);
}

struct Encoded
{
  std::uint64_t word = 0;
  long error = std::numeric_limits<long>::max();
};

std::uint64_t encodeAlpha(const BlockTexels& texels) noexcept
{
  int lo = 255;
  int hi = 0;
  for(const auto& t : texels)
  {
    lo = std::min<int>(lo, t[3]);
    hi = std::max<int>(hi, t[3]);
  }
  // One alpha value: the base alone, exact.
  if(lo == hi)
    return put(static_cast<std::uint64_t>(lo), 56);

  Encoded best;
  for(std::size_t table = 0; table < AlphaModifiers.size(); ++table)
  {
    const auto& modifiers = AlphaModifiers[table];
    const int low = *std::min_element(modifiers.begin(), modifiers.end());
    const int high = *std::max_element(modifiers.begin(), modifiers.end());
    const int span = high - low;
    const int baseMultiplier = std::clamp((hi - lo + span / 2) / span, 1, 15);
    for(int multiplier = std::max(1, baseMultiplier - 1); multiplier <= std::min(15, baseMultiplier + 1); ++multiplier)
    {
      const int base = clamp255((lo + hi + 1) / 2 - multiplier * (high + low) / 2);
      std::uint64_t word =
        put(static_cast<std::uint64_t>(base), 56) | put(static_cast<std::uint64_t>(multiplier), 52) | put(table, 48);
      long error = 0;
      for(int x = 0; x < 4; ++x)
      {
        for(int y = 0; y < 4; ++y)
        {
          const int a = texels[static_cast<std::size_t>(y * 4 + x)][3];
          int bestIndex = 0;
          int bestError = std::numeric_limits<int>::max();
          for(int index = 0; index < 8; ++index)
          {
            const int e = squared(clamp255(base + modifiers[static_cast<std::size_t>(index)] * multiplier) - a);
            if(e < bestError)
            {
              bestError = e;
              bestIndex = index;
            }
          }
          error += bestError;
          word |= put(static_cast<std::uint64_t>(bestIndex), 45 - 3 * pixelNumber(x, y));
        }
      }
      if(error < best.error)
        best = {word, error};
      if(error == 0)
        return best.word;
    }
  }
  return best.word;
}

// The pixel indices and error of one sub-block (the texels where inSecond(x, y) equals second) with the given base
// colour and table; indices are or-ed into word.
long encodeSubBlock(
  const BlockTexels& texels, bool flip, bool second, const Rgb& base, int table, std::uint64_t& word) noexcept
{
  const auto& steps = ColorModifiers[static_cast<std::size_t>(table)];
  long error = 0;
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      if((flip ? y >= 2 : x >= 2) != second)
        continue;
      const auto& t = texels[static_cast<std::size_t>(y * 4 + x)];
      int bestIndex = 0;
      int bestError = std::numeric_limits<int>::max();
      for(int index = 0; index < 4; ++index)
      {
        const int step = steps[static_cast<std::size_t>(index & 1)];
        const int m = (index & 2) != 0 ? -step : step;
        const int e = colorError(t, {clamp255(base[0] + m), clamp255(base[1] + m), clamp255(base[2] + m)});
        if(e < bestError)
        {
          bestError = e;
          bestIndex = index;
        }
      }
      error += bestError;
      const int p = pixelNumber(x, y);
      word |=
        put(static_cast<std::uint64_t>(bestIndex >> 1), 16 + p) | put(static_cast<std::uint64_t>(bestIndex & 1), p);
    }
  }
  return error;
}

// The best table of one sub-block; its indices are or-ed into word.
long encodeBestTable(const BlockTexels& texels, bool flip, bool second, const Rgb& base, std::uint64_t& word) noexcept
{
  long bestError = std::numeric_limits<long>::max();
  std::uint64_t bestWord = 0;
  for(int table = 0; table < 8; ++table)
  {
    std::uint64_t w = put(static_cast<std::uint64_t>(table), second ? 34 : 37);
    const long e = encodeSubBlock(texels, flip, second, base, table, w);
    if(e < bestError)
    {
      bestError = e;
      bestWord = w;
    }
  }
  word |= bestWord;
  return bestError;
}

std::array<double, 3> subBlockAverage(const BlockTexels& texels, bool flip, bool second) noexcept
{
  std::array<double, 3> sum{};
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      if((flip ? y >= 2 : x >= 2) != second)
        continue;
      for(std::size_t i = 0; i < 3; ++i)
        sum[i] += texels[static_cast<std::size_t>(y * 4 + x)][i];
    }
  }
  for(auto& s : sum)
    s /= 8.0;
  return sum;
}

int quantize(double value, int maxCode) noexcept
{
  return std::clamp(static_cast<int>(std::lround(value * maxCode / 255.0)), 0, maxCode);
}

Encoded encodeSubBlockModes(const BlockTexels& texels, bool flip) noexcept
{
  const auto avg1 = subBlockAverage(texels, flip, false);
  const auto avg2 = subBlockAverage(texels, flip, true);
  const std::uint64_t flipBit = put(flip ? 1u : 0u, 32);

  std::array<int, 3> q1{};
  std::array<int, 3> q2{};
  bool differential = true;
  for(std::size_t i = 0; i < 3; ++i)
  {
    q1[i] = quantize(avg1[i], 31);
    q2[i] = quantize(avg2[i], 31);
    const int d = q2[i] - q1[i];
    differential = differential && d >= -4 && d <= 3;
  }

  Encoded result;
  if(differential)
  {
    std::uint64_t word = flipBit | put(1, 33);
    for(std::size_t i = 0; i < 3; ++i)
    {
      const int low = 59 - 8 * static_cast<int>(i);
      word |=
        put(static_cast<std::uint64_t>(q1[i]), low) | put(static_cast<std::uint64_t>((q2[i] - q1[i]) & 7), low - 3);
    }
    const Rgb base1{extend5(q1[0]), extend5(q1[1]), extend5(q1[2])};
    const Rgb base2{extend5(q2[0]), extend5(q2[1]), extend5(q2[2])};
    result.error = encodeBestTable(texels, flip, false, base1, word) + encodeBestTable(texels, flip, true, base2, word);
    result.word = word;
    return result;
  }

  std::uint64_t word = flipBit;
  Rgb base1{};
  Rgb base2{};
  for(std::size_t i = 0; i < 3; ++i)
  {
    const int c1 = quantize(avg1[i], 15);
    const int c2 = quantize(avg2[i], 15);
    base1[i] = extend4(c1);
    base2[i] = extend4(c2);
    const int high = 60 - 8 * static_cast<int>(i);
    word |= put(static_cast<std::uint64_t>(c1), high) | put(static_cast<std::uint64_t>(c2), high - 4);
  }
  result.error = encodeBestTable(texels, flip, false, base1, word) + encodeBestTable(texels, flip, true, base2, word);
  result.word = word;
  return result;
}

// The error of one channel's plane (codes of o, h and v already extended to 8 bits).
long planarChannelError(const BlockTexels& texels, std::size_t channel, int o, int h, int v) noexcept
{
  long error = 0;
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      const int c = clamp255((x * (h - o) + y * (v - o) + 4 * o + 2) >> 2);
      error += squared(c - texels[static_cast<std::size_t>(y * 4 + x)][channel]);
    }
  }
  return error;
}

// A least-squares plane through the block's colours, quantised to 6, 7 and 6 bits; each channel's three codes are
// then refined by trying their neighbours, since channels do not influence each other.
Encoded encodePlanar(const BlockTexels& texels) noexcept
{
  std::array<int, 3> o{};
  std::array<int, 3> h{};
  std::array<int, 3> v{};
  long error = 0;
  for(std::size_t i = 0; i < 3; ++i)
  {
    double mean = 0;
    double sx = 0;
    double sy = 0;
    for(int x = 0; x < 4; ++x)
    {
      for(int y = 0; y < 4; ++y)
      {
        const double c = texels[static_cast<std::size_t>(y * 4 + x)][i];
        mean += c;
        sx += (x - 1.5) * c;
        sy += (y - 1.5) * c;
      }
    }
    mean /= 16.0;
    // sum of (x - 1.5)^2 over the block is 20
    const double gx = sx / 20.0;
    const double gy = sy / 20.0;
    const double origin = mean - 1.5 * gx - 1.5 * gy;
    const int maxCode = i == 1 ? 127 : 63;
    const auto extend = [i](int code)
    {
      return i == 1 ? extend7(code) : extend6(code);
    };
    const int o0 = quantize(origin, maxCode);
    const int h0 = quantize(origin + 4 * gx, maxCode);
    const int v0 = quantize(origin + 4 * gy, maxCode);
    long best = std::numeric_limits<long>::max();
    for(int co = std::max(0, o0 - 1); co <= std::min(maxCode, o0 + 1); ++co)
    {
      for(int ch = std::max(0, h0 - 1); ch <= std::min(maxCode, h0 + 1); ++ch)
      {
        for(int cv = std::max(0, v0 - 1); cv <= std::min(maxCode, v0 + 1); ++cv)
        {
          const long e = planarChannelError(texels, i, extend(co), extend(ch), extend(cv));
          if(e < best)
          {
            best = e;
            o[i] = co;
            h[i] = ch;
            v[i] = cv;
          }
        }
      }
    }
    error += best;
  }

  const auto u = [](int value)
  {
    return static_cast<std::uint64_t>(value);
  };
  std::uint64_t word = put(u(o[0]), 57) | put(u(o[1] >> 6), 56) | put(u(o[1] & 63), 49) | put(u(o[2] >> 5), 48) |
                       put(u((o[2] >> 3) & 3), 43) | put(u(o[2] & 7), 39) | put(u(h[0] >> 1), 34) | put(1, 33) |
                       put(u(h[0] & 1), 32) | put(u(h[1]), 25) | put(u(h[2]), 19) | put(u(v[0]), 13) | put(u(v[1]), 6) |
                       put(u(v[2]), 0);

  // The free bits keep red and green of the differential reading in range and push blue out of it, which marks
  // the planar mode.
  const auto differentialSum = [&word](int high)
  {
    return bits(word, high - 4, 5) + signed3(bits(word, high - 7, 3));
  };
  if(differentialSum(63) < 0)
    word |= put(1, 63);
  if(differentialSum(55) < 0)
    word |= put(1, 55);
  const int blueLow = (o[2] >> 3) & 3;   // the differential blue's low bits
  const int blueDelta = (o[2] >> 1) & 3; // the differential blue delta's low bits
  if(blueLow + blueDelta >= 4)
    word |= put(7, 45);
  else
    word |= put(1, 42);
  return {word, error};
}

// Per texel the nearest of four paint colours; indices are or-ed into word.
long encodePaintIndices(const BlockTexels& texels, const std::array<Rgb, 4>& paint, std::uint64_t& word) noexcept
{
  std::array<Rgb, 4> clamped{};
  for(std::size_t i = 0; i < 4; ++i)
    clamped[i] = {clamp255(paint[i][0]), clamp255(paint[i][1]), clamp255(paint[i][2])};
  long error = 0;
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      const auto& t = texels[static_cast<std::size_t>(y * 4 + x)];
      int bestIndex = 0;
      int bestError = std::numeric_limits<int>::max();
      for(int index = 0; index < 4; ++index)
      {
        const int e = colorError(t, clamped[static_cast<std::size_t>(index)]);
        if(e < bestError)
        {
          bestError = e;
          bestIndex = index;
        }
      }
      error += bestError;
      const int p = pixelNumber(x, y);
      word |=
        put(static_cast<std::uint64_t>(bestIndex >> 1), 16 + p) | put(static_cast<std::uint64_t>(bestIndex & 1), p);
    }
  }
  return error;
}

// Two colour groups of the block (two-means), each as 4-bit codes.
std::array<std::array<int, 3>, 2> twoColourCodes(const BlockTexels& texels) noexcept
{
  // start from the two texels farthest apart
  std::size_t first = 0;
  std::size_t second = 0;
  int farthest = -1;
  for(std::size_t i = 0; i < texels.size(); ++i)
  {
    for(std::size_t j = i + 1; j < texels.size(); ++j)
    {
      const int d = colorError(texels[i], {texels[j][0], texels[j][1], texels[j][2]});
      if(d > farthest)
      {
        farthest = d;
        first = i;
        second = j;
      }
    }
  }
  std::array<std::array<double, 3>, 2> centres{};
  for(std::size_t c = 0; c < 3; ++c)
  {
    centres[0][c] = texels[first][c];
    centres[1][c] = texels[second][c];
  }
  for(int iteration = 0; iteration < 3; ++iteration)
  {
    std::array<std::array<double, 3>, 2> sums{};
    std::array<int, 2> counts{};
    for(const auto& t : texels)
    {
      std::array<double, 2> d{};
      for(std::size_t k = 0; k < 2; ++k)
      {
        for(std::size_t c = 0; c < 3; ++c)
          d[k] += (t[c] - centres[k][c]) * (t[c] - centres[k][c]);
      }
      const std::size_t k = d[1] < d[0] ? 1 : 0;
      ++counts[k];
      for(std::size_t c = 0; c < 3; ++c)
        sums[k][c] += t[c];
    }
    for(std::size_t k = 0; k < 2; ++k)
    {
      if(counts[k] == 0)
        continue;
      for(std::size_t c = 0; c < 3; ++c)
        centres[k][c] = sums[k][c] / counts[k];
    }
  }
  std::array<std::array<int, 3>, 2> codes{};
  for(std::size_t k = 0; k < 2; ++k)
  {
    for(std::size_t c = 0; c < 3; ++c)
      codes[k][c] = quantize(centres[k][c], 15);
  }
  return codes;
}

Rgb extended4(const std::array<int, 3>& code) noexcept
{
  return {extend4(code[0]), extend4(code[1]), extend4(code[2])};
}

// T mode: one group as a single paint colour, the other as three colours a distance apart.
Encoded encodeT(const BlockTexels& texels, const std::array<int, 3>& single, const std::array<int, 3>& spread) noexcept
{
  const auto u = [](int value)
  {
    return static_cast<std::uint64_t>(value);
  };
  const Rgb base1 = extended4(single);
  const Rgb base2 = extended4(spread);
  Encoded best;
  for(int distance = 0; distance < 8; ++distance)
  {
    const int d = Distances[static_cast<std::size_t>(distance)];
    std::uint64_t word = put(u(single[0] >> 2), 59) | put(u(single[0] & 3), 56) | put(u(single[1]), 52) |
                         put(u(single[2]), 48) | put(u(spread[0]), 44) | put(u(spread[1]), 40) | put(u(spread[2]), 36) |
                         put(u(distance >> 1), 34) | put(1, 33) | put(u(distance & 1), 32);
    // the free bits push red of the differential reading out of range, which marks the T mode
    if((single[0] >> 2) + (single[0] & 3) >= 4)
      word |= put(7, 61);
    else
      word |= put(1, 58);
    const long error = encodePaintIndices(texels, {base1, offset(base2, d), base2, offset(base2, -d)}, word);
    if(error < best.error)
      best = {word, error};
  }
  return best;
}

// H mode: both groups as two colours a distance apart. The lowest bit of the distance index is the order of the
// two base colours, so for odd and even distances the bases swap places.
Encoded encodeH(const BlockTexels& texels, const std::array<int, 3>& a, const std::array<int, 3>& b) noexcept
{
  const auto u = [](int value)
  {
    return static_cast<std::uint64_t>(value);
  };
  const auto packed = [](const std::array<int, 3>& c)
  {
    return (c[0] << 8) | (c[1] << 4) | c[2];
  };
  if(packed(a) == packed(b))
    return {};
  Encoded best;
  for(int distance = 0; distance < 8; ++distance)
  {
    const bool firstIsLarger = (distance & 1) != 0;
    const auto& c1 = (packed(a) > packed(b)) == firstIsLarger ? a : b;
    const auto& c2 = &c1 == &a ? b : a;
    const int d = Distances[static_cast<std::size_t>(distance)];
    std::uint64_t word = put(u(c1[0]), 59) | put(u(c1[1] >> 1), 56) | put(u(c1[1] & 1), 52) | put(u(c1[2] >> 3), 51) |
                         put(u(c1[2] & 7), 47) | put(u(c2[0]), 43) | put(u(c2[1]), 39) | put(u(c2[2]), 35) |
                         put(u(distance >> 2), 34) | put(1, 33) | put(u((distance >> 1) & 1), 32);
    // the free bits keep red of the differential reading in range and push green out of it: the H mode
    if(c1[0] + signed3(c1[1] >> 1) < 0)
      word |= put(1, 63);
    const int greenLow = ((c1[1] & 1) << 1) | (c1[2] >> 3);
    if(greenLow + ((c1[2] & 7) >> 1) >= 4)
      word |= put(7, 53);
    else
      word |= put(1, 50);
    const Rgb base1 = extended4(c1);
    const Rgb base2 = extended4(c2);
    const long error =
      encodePaintIndices(texels, {offset(base1, d), offset(base1, -d), offset(base2, d), offset(base2, -d)}, word);
    if(error < best.error)
      best = {word, error};
  }
  return best;
}

std::uint64_t encodeColor(const BlockTexels& texels) noexcept
{
  Encoded best = encodePlanar(texels);
  if(best.error == 0)
    return best.word;
  for(const bool flip : {false, true})
  {
    const auto candidate = encodeSubBlockModes(texels, flip);
    if(candidate.error < best.error)
      best = candidate;
  }
  // Blocks of two distinct colours (edges, cut-outs) beyond an average error of 2 per channel try the T and H modes.
  if(best.error > 16 * 3 * 4)
  {
    const auto codes = twoColourCodes(texels);
    for(const auto& candidate :
      {encodeT(texels, codes[0], codes[1]), encodeT(texels, codes[1], codes[0]), encodeH(texels, codes[0], codes[1])})
    {
      if(candidate.error < best.error)
        best = candidate;
    }
  }
  return best.word;
}
} // namespace

Block encodeBlock(const BlockTexels& texels) noexcept
{
  Block block{};
  writeWord(encodeAlpha(texels), block.data());
  writeWord(encodeColor(texels), block.data() + 8);
  return block;
}

BlockTexels decodeBlock(std::span<const std::uint8_t, BlockBytes> block) noexcept
{
  BlockTexels texels{};
  decodeColor(readWord(block.data() + 8), texels);
  decodeAlpha(readWord(block.data()), texels);
  return texels;
}

void encodeBlockRows(std::span<const std::uint8_t> rgba, int width, int height, int firstBlockRow, int blockRowCount,
  std::span<std::uint8_t> out)
{
  gsl_Expects(width >= 0 && height >= 0 && width % BlockSize == 0 && height % BlockSize == 0);
  gsl_Expects(rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  gsl_Expects(firstBlockRow >= 0 && blockRowCount >= 0 && (firstBlockRow + blockRowCount) * BlockSize <= height);
  const auto blocksPerRow = static_cast<std::size_t>(width / BlockSize);
  gsl_Expects(out.size() == blocksPerRow * static_cast<std::size_t>(blockRowCount) * BlockBytes);

  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  auto* dst = out.data();
  for(int row = firstBlockRow; row < firstBlockRow + blockRowCount; ++row)
  {
    for(std::size_t column = 0; column < blocksPerRow; ++column)
    {
      BlockTexels texels{};
      for(std::size_t y = 0; y < 4; ++y)
      {
        const auto* src = rgba.data() + (static_cast<std::size_t>(row) * 4 + y) * rowBytes + column * 16;
        for(std::size_t x = 0; x < 4; ++x)
          std::copy_n(src + x * 4, 4, texels[y * 4 + x].begin());
      }
      const auto block = encodeBlock(texels);
      dst = std::copy(block.begin(), block.end(), dst);
    }
  }
}

void decodeImage(std::span<const std::uint8_t> blocks, int width, int height, std::span<std::uint8_t> out)
{
  gsl_Expects(width >= 0 && height >= 0 && width % BlockSize == 0 && height % BlockSize == 0);
  const auto blocksPerRow = static_cast<std::size_t>(width / BlockSize);
  const auto blockRows = static_cast<std::size_t>(height / BlockSize);
  gsl_Expects(blocks.size() == blocksPerRow * blockRows * BlockBytes);
  gsl_Expects(out.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  const auto* src = blocks.data();
  for(std::size_t row = 0; row < blockRows; ++row)
  {
    for(std::size_t column = 0; column < blocksPerRow; ++column, src += BlockBytes)
    {
      const auto texels = decodeBlock(std::span<const std::uint8_t, BlockBytes>{src, BlockBytes});
      for(std::size_t y = 0; y < 4; ++y)
      {
        auto* dst = out.data() + (row * 4 + y) * rowBytes + column * 16;
        for(std::size_t x = 0; x < 4; ++x)
          std::copy(texels[y * 4 + x].begin(), texels[y * 4 + x].end(), dst + x * 4);
      }
    }
  }
}
} // namespace render::etc2
