#include "render/etc2/etc2.h"

#include "core/threadsignalstack.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
//
// A block decodes into 16 texel words, row by row, each the four bytes r, g, b, a as they lie in memory: the colour
// modes write r, g and b with a zero alpha byte, the alpha block then adds its byte.

using TexelWords = std::array<std::uint32_t, 16>;

constexpr std::uint32_t texelWord(int r, int g, int b, int a) noexcept
{
  return std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(r),
    static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)});
}

constexpr std::uint32_t rgbWord(const Rgb& c) noexcept
{
  return texelWord(clamp255(c[0]), clamp255(c[1]), clamp255(c[2]), 0);
}

void decodeAlpha(std::uint64_t word, TexelWords& texels) noexcept
{
  const int base = bits(word, 56, 8);
  const int multiplier = bits(word, 52, 4);
  if(multiplier == 0)
  {
    // every index picks the base
    const auto alpha = texelWord(0, 0, 0, base);
    for(auto& texel : texels)
      texel |= alpha;
    return;
  }
  const auto& modifiers = AlphaModifiers[static_cast<std::size_t>(bits(word, 48, 4))];
  std::array<std::uint32_t, 8> values{};
  for(std::size_t i = 0; i < 8; ++i)
    values[i] = texelWord(0, 0, 0, clamp255(base + modifiers[i] * multiplier));
  // pixel numbers run column by column, 3 index bits each from bit 45 down
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
      texels[static_cast<std::size_t>(y * 4 + x)] |=
        values[static_cast<std::size_t>(bits(word, 45 - 3 * pixelNumber(x, y), 3))];
  }
}

Rgb offset(const Rgb& c, int d) noexcept
{
  return {c[0] + d, c[1] + d, c[2] + d};
}

// Individual and differential modes: two sub-blocks, each a base colour and a modifier table, so four colours each.
void decodeSubBlocks(std::uint64_t word, const Rgb& base1, const Rgb& base2, TexelWords& texels) noexcept
{
  const bool flip = bits(word, 32, 1) != 0;
  std::array<std::array<std::uint32_t, 4>, 2> paint{};
  const std::array<const Rgb*, 2> bases{&base1, &base2};
  for(std::size_t half = 0; half < 2; ++half)
  {
    const auto& steps = ColorModifiers[static_cast<std::size_t>(bits(word, half == 0 ? 37 : 34, 3))];
    for(std::size_t index = 0; index < 4; ++index)
    {
      const int step = steps[index & 1];
      paint[half][index] = rgbWord(offset(*bases[half], (index & 2) != 0 ? -step : step));
    }
  }
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
    {
      const bool second = flip ? y >= 2 : x >= 2;
      texels[static_cast<std::size_t>(y * 4 + x)] =
        paint[second ? 1 : 0][static_cast<std::size_t>(pixelIndex(word, pixelNumber(x, y)))];
    }
  }
}

// T and H modes: four paint colours chosen by the pixel indices.
void decodePaint(std::uint64_t word, const std::array<Rgb, 4>& paint, TexelWords& texels) noexcept
{
  std::array<std::uint32_t, 4> clamped{};
  for(std::size_t i = 0; i < 4; ++i)
    clamped[i] = rgbWord(paint[i]);
  for(int x = 0; x < 4; ++x)
  {
    for(int y = 0; y < 4; ++y)
      texels[static_cast<std::size_t>(y * 4 + x)] = clamped[static_cast<std::size_t>(pixelIndex(word, pixelNumber(x, y)))];
  }
}

void decodeT(std::uint64_t word, TexelWords& texels) noexcept
{
  const Rgb base1{
    extend4((bits(word, 59, 2) << 2) | bits(word, 56, 2)), extend4(bits(word, 52, 4)), extend4(bits(word, 48, 4))};
  const Rgb base2{extend4(bits(word, 44, 4)), extend4(bits(word, 40, 4)), extend4(bits(word, 36, 4))};
  const int d = Distances[static_cast<std::size_t>((bits(word, 34, 2) << 1) | bits(word, 32, 1))];
  decodePaint(word, {base1, offset(base2, d), base2, offset(base2, -d)}, texels);
}

void decodeH(std::uint64_t word, TexelWords& texels) noexcept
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

// Planar mode: the colour at (x, y) is O + x (H - O) / 4 + y (V - O) / 4, rounded and clamped; one channel of all 16
// texels at a time, which the compiler turns into vector code.
void decodePlanar(std::uint64_t word, TexelWords& texels) noexcept
{
  const Rgb o{extend6(bits(word, 57, 6)), extend7((bits(word, 56, 1) << 6) | bits(word, 49, 6)),
    extend6((bits(word, 48, 1) << 5) | (bits(word, 43, 2) << 3) | bits(word, 39, 3))};
  const Rgb h{
    extend6((bits(word, 34, 5) << 1) | bits(word, 32, 1)), extend7(bits(word, 25, 7)), extend6(bits(word, 19, 6))};
  const Rgb v{extend6(bits(word, 13, 6)), extend7(bits(word, 6, 7)), extend6(bits(word, 0, 6))};
  std::array<int, 16> channel{};
  const auto fill = [&channel](int o, int h, int v)
  {
    for(int y = 0; y < 4; ++y)
    {
      for(int x = 0; x < 4; ++x)
        channel[static_cast<std::size_t>(y * 4 + x)] = clamp255((x * (h - o) + y * (v - o) + 4 * o + 2) >> 2);
    }
  };
  fill(o[0], h[0], v[0]);
  for(std::size_t i = 0; i < 16; ++i)
    texels[i] = texelWord(channel[i], 0, 0, 0);
  fill(o[1], h[1], v[1]);
  for(std::size_t i = 0; i < 16; ++i)
    texels[i] |= texelWord(0, channel[i], 0, 0);
  fill(o[2], h[2], v[2]);
  for(std::size_t i = 0; i < 16; ++i)
    texels[i] |= texelWord(0, 0, channel[i], 0);
}

void decodeColor(std::uint64_t word, TexelWords& texels) noexcept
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

TexelWords decodeWords(const std::uint8_t* block) noexcept
{
  TexelWords texels;
  decodeColor(readWord(block + 8), texels);
  decodeAlpha(readWord(block), texels);
  return texels;
}

// ---- encoding
//
// Every mode's search is cheap first: blocks of one colour are coded from a table, smooth blocks try the planar
// mode first, the table of a sub-block is chosen from an estimate that needs one number per texel, and the planar
// and two-colour-group modes are tried only when the cheaper modes leave enough error for them to win. Where no colour
// clamps, the errors come from each texel's distance and summed difference to a base (a modifier adds to all three
// channels alike). The colours found are then refined from the indices the texels took: the bases of the sub-blocks
// once, and the colours of a winning two-colour-group candidate twice, then its neighbouring distances.

// Four float lanes: the loops over texels run on these vectors, which x86-64 and ARM64 CPUs process natively. Every
// value held in them is a whole number small enough for a float to hold exactly.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));
// Sixteen byte lanes, for the alpha samples of a block.
using Bytes = std::uint8_t __attribute__((vector_size(16)));

constexpr Lanes splat(float v) noexcept
{
  return Lanes{v, v, v, v};
}

// The sum of the lanes (exact for the whole numbers the encoder holds, in any order).
inline float sumOf(Lanes v) noexcept
{
  const Lanes pairs = v + __builtin_shufflevector(v, v, 2, 3, 0, 1);
  return (pairs + __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2))[0];
}

Lanes squaredLanes(Lanes v) noexcept
{
  return v * v;
}

Lanes clampLanes(Lanes v) noexcept
{
  v = v < splat(0) ? splat(0) : v;
  return v > splat(255) ? splat(255) : v;
}

// A block's texels: red, green and blue by rows (rows[channel][y], lane x) and by columns (columns[channel][x],
// lane y), and alpha in pixel-number order.
struct Channels
{
  std::array<std::array<Lanes, 4>, 3> rows;
  std::array<std::array<Lanes, 4>, 3> columns;
  Bytes alpha;       // only where not uniformAlpha
  bool uniformColor; // all sixteen texels of one red, green and blue
  bool uniformAlpha; // all sixteen texels of one alpha
};

// Rows of a 4 x 4 matrix become its columns.
std::array<Lanes, 4> transposed(const std::array<Lanes, 4>& m) noexcept
{
  const Lanes low01 = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
  const Lanes low23 = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
  const Lanes high01 = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
  const Lanes high23 = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
  return {__builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
    __builtin_shufflevector(high01, high23, 0, 1, 4, 5), __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
}

// From 4 x 4 RGBA8 texels row by row.
Channels channelsOf(const std::array<std::uint8_t, 64>& texels) noexcept
{
  std::array<Lanes, 16> samples; // texel y * 4 + x as (r, g, b, a)
  std::array<float, 64> values;
  for(std::size_t i = 0; i < 64; ++i)
    values[i] = texels[i];
  std::memcpy(samples.data(), values.data(), sizeof(values));

  Channels ch;
  for(std::size_t y = 0; y < 4; ++y)
  {
    std::array<Lanes, 4> row{samples[y * 4], samples[y * 4 + 1], samples[y * 4 + 2], samples[y * 4 + 3]};
    const auto channels = transposed(row);
    for(std::size_t c = 0; c < 3; ++c)
      ch.rows[c][y] = channels[c];
  }
  for(std::size_t c = 0; c < 3; ++c)
    ch.columns[c] = transposed(ch.rows[c]);

  std::uint32_t first = 0;
  std::memcpy(&first, texels.data(), 4);
  std::uint32_t differs = 0;
  for(std::size_t i = 1; i < 16; ++i)
  {
    std::uint32_t texel = 0;
    std::memcpy(&texel, texels.data() + i * 4, 4);
    differs |= texel ^ first;
  }
  // the alpha byte is the fourth in memory, whatever the byte order of the word
  constexpr std::array<std::uint8_t, 4> ColorBytes{0xFF, 0xFF, 0xFF, 0};
  std::uint32_t colorMask = 0;
  std::memcpy(&colorMask, ColorBytes.data(), 4);
  ch.uniformColor = (differs & colorMask) == 0;
  ch.uniformAlpha = (differs & ~colorMask) == 0;
  if(!ch.uniformAlpha)
  {
    for(std::size_t y = 0; y < 4; ++y)
    {
      for(std::size_t x = 0; x < 4; ++x)
        ch.alpha[x * 4 + y] = texels[y * 16 + x * 4 + 3];
    }
  }
  return ch;
}

constexpr int squared(int v) noexcept
{
  return v * v;
}

struct Encoded
{
  std::uint64_t word = 0;
  int error = std::numeric_limits<int>::max(); // summed squared error of the red, green and blue samples
};

// The index bits of pixel number p in the colour word: msb at 16 + p, lsb at p.
constexpr std::uint64_t indexBits(int index, int p) noexcept
{
  return put(static_cast<std::uint64_t>(index >> 1), 16 + p) | put(static_cast<std::uint64_t>(index & 1), p);
}

constexpr int roundedCode(float value, int maxCode) noexcept
{
  // below 0 the truncation may round the wrong way, but the clamp takes it to 0 either way
  return std::clamp(static_cast<int>(value * static_cast<float>(maxCode) / 255.0f + 0.5f), 0, maxCode);
}

// Below this error (an average squared error of 1 per sample) a mode is kept without trying others.
constexpr float CloseEnough = 16 * 3;

// -- alpha

struct AlphaRange
{
  int low;  // the table's most negative modifier
  int high; // its most positive one
};

constexpr auto AlphaRanges = []
{
  std::array<AlphaRange, AlphaModifiers.size()> ranges{};
  for(std::size_t t = 0; t < AlphaModifiers.size(); ++t)
  {
    ranges[t] = {AlphaModifiers[t][0], AlphaModifiers[t][0]};
    for(const int m : AlphaModifiers[t])
    {
      ranges[t].low = std::min(ranges[t].low, m);
      ranges[t].high = std::max(ranges[t].high, m);
    }
  }
  return ranges;
}();

struct AlphaCandidate
{
  int table = 0;
  int multiplier = 1;
  int base = 0;
};

// The squared error of the alpha samples against the eight values of a candidate; WithIndices also or-s the
// candidate and its indices into word.
template <bool WithIndices>
int alphaFit(const Bytes& alpha, const AlphaCandidate& candidate, std::uint64_t* word) noexcept
{
  const auto& modifiers = AlphaModifiers[static_cast<std::size_t>(candidate.table)];
  Bytes nearest;
  Bytes index{};
  for(std::size_t p = 0; p < 16; ++p)
    nearest[p] = 255;
  for(int j = 0; j < 8; ++j)
  {
    const auto v = static_cast<std::uint8_t>(
      clamp255(candidate.base + modifiers[static_cast<std::size_t>(j)] * candidate.multiplier));
    const Bytes value = Bytes{} + v;
    const Bytes d = (alpha > value ? alpha : value) - (alpha < value ? alpha : value);
    if constexpr(WithIndices)
      index = d < nearest ? Bytes{} + static_cast<std::uint8_t>(j) : index;
    nearest = d < nearest ? d : nearest;
  }
  int error = 0;
  for(std::size_t p = 0; p < 16; ++p)
    error += nearest[p] * nearest[p];
  if constexpr(WithIndices)
  {
    *word = put(static_cast<std::uint64_t>(candidate.base), 56) |
            put(static_cast<std::uint64_t>(candidate.multiplier), 52) |
            put(static_cast<std::uint64_t>(candidate.table), 48);
    for(std::size_t p = 0; p < 16; ++p)
      *word |= put(static_cast<std::uint64_t>(index[p]), 45 - 3 * static_cast<int>(p));
  }
  return error;
}

// Every table once with the multiplier and base that stretch it over the block's range, then the best table's
// neighbouring multipliers and bases.
std::uint64_t encodeAlpha(const Bytes& alpha) noexcept
{
  int lo = 255;
  int hi = 0;
  for(std::size_t p = 0; p < 16; ++p)
  {
    lo = std::min<int>(lo, alpha[p]);
    hi = std::max<int>(hi, alpha[p]);
  }
  // One alpha value: the base alone, exact.
  if(lo == hi)
    return put(static_cast<std::uint64_t>(lo), 56);

  AlphaCandidate best;
  int bestError = std::numeric_limits<int>::max();
  for(int table = 0; table < static_cast<int>(AlphaRanges.size()) && bestError > 0; ++table)
  {
    const auto& range = AlphaRanges[static_cast<std::size_t>(table)];
    const int span = range.high - range.low;
    const int multiplier = std::clamp((hi - lo + span / 2) / span, 1, 15);
    const AlphaCandidate candidate{
      table, multiplier, clamp255((lo + hi + 1) / 2 - multiplier * (range.high + range.low) / 2)};
    const int error = alphaFit<false>(alpha, candidate, nullptr);
    if(error < bestError)
    {
      bestError = error;
      best = candidate;
    }
  }
  const auto centre = best;
  for(int dm = -1; dm <= 1 && bestError > 0; ++dm)
  {
    for(int db = -1; db <= 1 && bestError > 0; ++db)
    {
      const AlphaCandidate candidate{
        centre.table, std::clamp(centre.multiplier + dm, 1, 15), clamp255(centre.base + db)};
      const int error = alphaFit<false>(alpha, candidate, nullptr);
      if(error < bestError)
      {
        bestError = error;
        best = candidate;
      }
    }
  }
  std::uint64_t word = 0;
  (void)alphaFit<true>(alpha, best, &word);
  return word;
}

// -- colour: individual and differential modes

// Whether every channel of base - d and base + d lies in [0, 255]: a modifier of at most d then shifts all three
// channels alike, and |t - base - m|^2 = D - 2 m S + 3 m^2 with D = |t - base|^2 and S the summed difference t - base.
bool unclamped(const Rgb& base, int d) noexcept
{
  return std::min({base[0], base[1], base[2]}) >= d && std::max({base[0], base[1], base[2]}) + d <= 255;
}

constexpr int modifierOf(int table, int index) noexcept
{
  const int step = ColorModifiers[static_cast<std::size_t>(table)][static_cast<std::size_t>(index & 1)];
  return (index & 2) != 0 ? -step : step;
}

// One sub-block: its eight texels as two vectors per channel, and per lane the bit of its pixel number (the lsb of its
// index; the msb is 16 above).
struct Half
{
  std::array<std::array<Lanes, 2>, 3> texels;
  const std::array<LaneMask, 2>* pixelBits;
};

// Pixel numbers of the lanes of the halves: side by side (columns 0-1 and 2-3, lanes y) and flipped (rows 0-1 and
// 2-3, lanes x).
constexpr std::array<std::array<std::array<int, 8>, 2>, 2> HalfPixels{{
  {{{0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}}},
  {{{0, 4, 8, 12, 1, 5, 9, 13}, {2, 6, 10, 14, 3, 7, 11, 15}}},
}};

constexpr auto HalfPixelBits = []
{
  const auto lanes = [](const std::array<int, 8>& pixels, std::size_t first)
  {
    return LaneMask{1 << pixels[first], 1 << pixels[first + 1], 1 << pixels[first + 2], 1 << pixels[first + 3]};
  };
  std::array<std::array<std::array<LaneMask, 2>, 2>, 2> bits{};
  for(std::size_t flip = 0; flip < 2; ++flip)
  {
    for(std::size_t half = 0; half < 2; ++half)
      bits[flip][half] = {lanes(HalfPixels[flip][half], 0), lanes(HalfPixels[flip][half], 4)};
  }
  return bits;
}();

// The index bits of lanes holding indices 0-3, given the bit of each lane's pixel number.
LaneMask packedIndices(LaneMask index, LaneMask pixelBit) noexcept
{
  // lsb at the pixel's bit, msb 16 above it
  return (((index & 1) != 0) & pixelBit) | (((index & 2) != 0) & (pixelBit << 16));
}

Half halfOf(const Channels& ch, int flip, int half) noexcept
{
  const auto& vectors = flip == 0 ? ch.columns : ch.rows;
  Half h{{}, &HalfPixelBits[static_cast<std::size_t>(flip)][static_cast<std::size_t>(half)]};
  for(std::size_t c = 0; c < 3; ++c)
  {
    for(std::size_t j = 0; j < 2; ++j)
      h.texels[c][j] = vectors[c][static_cast<std::size_t>(2 * half) + j];
  }
  return h;
}

// The colour modifiers' small and large steps and the thresholds between them, tables 0-3 and 4-7 in the lanes.
constexpr std::array<Lanes, 2> SmallSteps{Lanes{2, 5, 9, 13}, Lanes{18, 24, 33, 47}};
constexpr std::array<Lanes, 2> LargeSteps{Lanes{8, 17, 29, 42}, Lanes{60, 80, 106, 183}};
// A texel whose summed difference to the base exceeds 1.5 x (small + large) is nearer the large step.
constexpr std::array<Lanes, 2> StepThresholds{Lanes{15, 33, 57, 82.5f}, Lanes{117, 156, 208.5f, 345}};
// What the large step takes off a texel's error against the small one is 3(l^2 - s^2) - 2(l - s) d: the constant
// part and the factor of d.
constexpr std::array<Lanes, 2> LargeGains{
  3 * (LargeSteps[0] * LargeSteps[0] - SmallSteps[0] * SmallSteps[0]),
  3 * (LargeSteps[1] * LargeSteps[1] - SmallSteps[1] * SmallSteps[1]),
};
constexpr std::array<Lanes, 2> LargeSlopes{2 * (LargeSteps[0] - SmallSteps[0]), 2 * (LargeSteps[1] - SmallSteps[1])};

// The lane-wise least of two lane vectors.
Lanes leastOf(Lanes a, Lanes b) noexcept
{
  return a < b ? a : b;
}

// The first of eight lanes (lanes 4-7 in high) holding the least value.
int firstLeast(Lanes low, Lanes high) noexcept
{
  const Lanes least = leastOf(low, high);
  const Lanes pairs = leastOf(least, __builtin_shufflevector(least, least, 2, 3, 0, 1));
  const Lanes lowest = leastOf(pairs, __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2));
  // the lane numbers where the least value is, 8 elsewhere, and their least
  const Lanes at = low == lowest ? Lanes{0, 1, 2, 3} : (high == lowest ? Lanes{4, 5, 6, 7} : splat(8));
  const Lanes firstPairs = leastOf(at, __builtin_shufflevector(at, at, 2, 3, 0, 1));
  return static_cast<int>(std::min(firstPairs[0], firstPairs[1]));
}

// One sub-block fitted to a base colour: its table and indices as bits of the colour word, the squared error, and
// the sum of the modifiers its texels take (which moves the best base for these indices off the mean).
struct HalfFit
{
  int table = 0;
  std::uint64_t bits = 0;
  int error = std::numeric_limits<int>::max();
  float modifierSum = 0;
};

// The table for one sub-block and a base colour. A modifier adds to all three channels alike, so without clamping the
// best index of a texel, and the error it leaves, depend only on the texel's summed difference d to the base (the
// error is the texel's own plus 3m^2 - 2m|d| for the modifier m): all eight tables are judged by that estimate at
// once, and only the chosen one is fitted texel by texel with clamping.
int estimateTable(const Half& half, const Rgb& base) noexcept
{
  const auto& t = half.texels;
  const auto baseSum = static_cast<float>(base[0] + base[1] + base[2]);
  std::array<Lanes, 2> distance;
  for(std::size_t j = 0; j < 2; ++j)
  {
    const Lanes d = t[0][j] + t[1][j] + t[2][j] - baseSum;
    distance[j] = d < splat(0) ? -d : d;
  }

  // every texel takes the small step, 3s^2 - 2s d, and those beyond the threshold the difference the large one makes,
  // 3(l^2 - s^2) - 2(l - s) d
  const float distanceSum = sumOf(distance[0] + distance[1]);
  std::array<Lanes, 2> estimate;
  for(std::size_t k = 0; k < 2; ++k)
    estimate[k] = SmallSteps[k] * (24 * SmallSteps[k] - 2 * distanceSum);
  for(std::size_t j = 0; j < 2; ++j)
  {
    for(std::size_t i = 0; i < 4; ++i)
    {
      const Lanes d = splat(distance[j][i]);
      for(std::size_t k = 0; k < 2; ++k)
        estimate[k] += d > StepThresholds[k] ? LargeGains[k] - LargeSlopes[k] * d : splat(0);
    }
  }
  // the first table with the least estimate
  return firstLeast(estimate[0], estimate[1]);
}

// The fit of one sub-block with a given table, texel by texel with clamping.
HalfFit fitSubBlockTableClamped(const Half& half, const Rgb& base, int table, int tableBit) noexcept
{
  const auto& t = half.texels;
  std::array<Lanes, 2> best{splat(std::numeric_limits<float>::max()), splat(std::numeric_limits<float>::max())};
  std::array<Lanes, 2> index{};
  std::array<Lanes, 2> modifier{};
  for(int k = 0; k < 4; ++k)
  {
    const int m = modifierOf(table, k);
    const auto cr = static_cast<float>(clamp255(base[0] + m));
    const auto cg = static_cast<float>(clamp255(base[1] + m));
    const auto cb = static_cast<float>(clamp255(base[2] + m));
    for(std::size_t j = 0; j < 2; ++j)
    {
      const Lanes e = squaredLanes(t[0][j] - cr) + squaredLanes(t[1][j] - cg) + squaredLanes(t[2][j] - cb);
      const LaneMask nearer = e < best[j];
      index[j] = nearer ? splat(static_cast<float>(k)) : index[j];
      modifier[j] = nearer ? splat(static_cast<float>(m)) : modifier[j];
      best[j] = nearer ? e : best[j];
    }
  }
  HalfFit fit;
  fit.table = table;
  const LaneMask packed = packedIndices(__builtin_convertvector(index[0], LaneMask), (*half.pixelBits)[0]) |
                         packedIndices(__builtin_convertvector(index[1], LaneMask), (*half.pixelBits)[1]);
  fit.bits |= static_cast<std::uint32_t>(packed[0] | packed[1] | packed[2] | packed[3]);
  fit.bits |= put(static_cast<std::uint64_t>(table), tableBit);
  fit.error = static_cast<int>(sumOf(best[0] + best[1]));
  fit.modifierSum = sumOf(modifier[0] + modifier[1]);
  return fit;
}

// The fit of one sub-block with a given table. Where no channel clamps, a texel takes the modifier of the sign of its
// summed difference S to the base, the large step where |S| exceeds the threshold, and leaves D + 3m^2 - 2m|S|.
HalfFit fitSubBlockTable(const Half& half, const Rgb& base, int table, int tableBit) noexcept
{
  const auto& steps = ColorModifiers[static_cast<std::size_t>(table)];
  if(!unclamped(base, steps[1]))
    return fitSubBlockTableClamped(half, base, table, tableBit);
  const auto& t = half.texels;
  const auto small = static_cast<float>(steps[0]);
  const auto large = static_cast<float>(steps[1]);
  const float threshold = 1.5f * (small + large);
  Lanes error{};
  Lanes modifiers{};
  LaneMask packed{};
  for(std::size_t j = 0; j < 2; ++j)
  {
    const Lanes r = t[0][j] - static_cast<float>(base[0]);
    const Lanes g = t[1][j] - static_cast<float>(base[1]);
    const Lanes b = t[2][j] - static_cast<float>(base[2]);
    const Lanes sum = r + g + b;
    const LaneMask negative = sum < splat(0);
    const Lanes size = negative ? -sum : sum;
    const LaneMask isLarge = size > threshold;
    const Lanes m = isLarge ? splat(large) : splat(small);
    error += r * r + g * g + b * b + m * (3 * m - 2 * size);
    modifiers += negative ? -m : m;
    // the index's msb marks a negative modifier, its lsb the large step
    const LaneMask pixelBit = (*half.pixelBits)[j];
    packed |= (negative & (pixelBit << 16)) | (isLarge & pixelBit);
  }
  HalfFit fit;
  fit.table = table;
  fit.bits = static_cast<std::uint32_t>(packed[0] | packed[1] | packed[2] | packed[3]);
  fit.bits |= put(static_cast<std::uint64_t>(table), tableBit);
  fit.error = static_cast<int>(sumOf(error));
  fit.modifierSum = sumOf(modifiers);
  return fit;
}

// For every 8-bit value the 5-bit (row 0) and the 4-bit code (row 1) whose extended value is nearest it.
constexpr auto NearestCodes = []
{
  std::array<std::array<std::uint8_t, 256>, 2> codes{};
  for(int value = 0; value < 256; ++value)
  {
    for(std::size_t row = 0; row < 2; ++row)
    {
      const int maxCode = row == 0 ? 31 : 15;
      int best = 0;
      for(int code = 1; code <= maxCode; ++code)
      {
        const int extended = row == 0 ? extend5(code) : extend4(code);
        const int bestExtended = row == 0 ? extend5(best) : extend4(best);
        if(squared(extended - value) < squared(bestExtended - value))
          best = code;
      }
      codes[row][static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(best);
    }
  }
  return codes;
}();

// The code (of maxCode 31 or 15) whose extended value is nearest an unquantised value rounded to a whole number.
int nearestCode(float value, int maxCode) noexcept
{
  // below 0 the truncation may round the wrong way, but the clamp takes it to 0 either way
  const auto rounded = static_cast<std::size_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
  return NearestCodes[maxCode == 31 ? 0 : 1][rounded];
}

// The base codes (of maxCode 31 or 15) nearest a sub-block's target colour (lanes 0-2). With greyAware, for a base
// whose modifiers are yet to be chosen: the modifiers shift all three channels alike and so absorb much of a rounding
// along grey, but none across it. Of the codes just below and above the target in each channel, the combination is
// then taken whose rounding is least with its part along grey weighted a quarter.
std::array<int, 3> baseCodes(Lanes target, int maxCode, bool greyAware) noexcept
{
  // per channel (lanes 0-2) the nearest code and the one on the target's other side, and the rounding each leaves
  const bool five = maxCode == 31;
  const LaneMask top = LaneMask{} + maxCode;
  const auto clampCode = [&top](LaneMask c)
  {
    c = c < 0 ? LaneMask{} : c;
    return c > top ? top : c;
  };
  const auto roundingOf = [five, &target](LaneMask c)
  {
    return __builtin_convertvector(five ? (c << 3) | (c >> 2) : (c << 4) | c, Lanes) - target;
  };
  const auto magnitude = [](Lanes v)
  {
    return v < splat(0) ? -v : v;
  };
  // below 0 the truncation may round the wrong way, but the clamp takes it to 0 either way
  const LaneMask rounded =
    clampCode(__builtin_convertvector(target * (static_cast<float>(maxCode) / 255.0f) + 0.5f, LaneMask));
  LaneMask nearest = rounded;
  Lanes off = roundingOf(rounded);
  for(const int step : {-1, 1})
  {
    const LaneMask code = clampCode(rounded + step);
    const Lanes codeOff = roundingOf(code);
    const LaneMask nearer = magnitude(codeOff) < magnitude(off);
    nearest = nearer ? code : nearest;
    off = nearer ? codeOff : off;
  }
  // (off > 0) is -1 where the nearest code lies above the target: the other one is below it
  if(!greyAware)
    return {nearest[0], nearest[1], nearest[2]};
  const LaneMask other = clampCode(nearest + 1 + 2 * (off > splat(0)));
  const Lanes otherOff = roundingOf(other);

  // the eight combinations: red in bit 0, green in bit 1, blue in bit 2 (lanes 0-3 the nearest blue, 4-7 the other)
  const Lanes r{off[0], otherOff[0], off[0], otherOff[0]};
  const Lanes g{off[1], off[1], otherOff[1], otherOff[1]};
  const auto scores = [&r, &g](float b)
  {
    // the part along grey is along^2 / 3, of which three quarters go
    const Lanes along = r + g + b;
    return r * r + g * g + b * b - along * along * 0.25f;
  };
  const auto best = static_cast<std::size_t>(firstLeast(scores(off[2]), scores(otherOff[2])));
  return {(best & 1) != 0 ? other[0] : nearest[0], (best & 2) != 0 ? other[1] : nearest[1],
    (best & 4) != 0 ? other[2] : nearest[2]};
}

// The colour word of both sub-blocks from their base codes (5-bit with a difference in [-4, 3], or 4-bit), fitted
// with the tables of fits, or with estimated tables when `estimate` is set; fits receives the new fits of the
// sub-blocks marked in refit and holds those of the others.
Encoded fitSubBlockCodes(const std::array<Half, 2>& halves, int flip, bool differential,
  const std::array<std::array<int, 3>, 2>& codes, bool estimate, std::array<HalfFit, 2>& fits,
  std::array<bool, 2> refit = {true, true}) noexcept
{
  std::uint64_t word = put(static_cast<std::uint64_t>(flip), 32);
  std::array<Rgb, 2> bases{};
  for(std::size_t c = 0; c < 3; ++c)
  {
    if(differential)
    {
      const int low = 59 - 8 * static_cast<int>(c);
      word |= put(static_cast<std::uint64_t>(codes[0][c]), low) |
              put(static_cast<std::uint64_t>((codes[1][c] - codes[0][c]) & 7), low - 3);
      bases[0][c] = extend5(codes[0][c]);
      bases[1][c] = extend5(codes[1][c]);
    }
    else
    {
      const int high = 60 - 8 * static_cast<int>(c);
      word |=
        put(static_cast<std::uint64_t>(codes[0][c]), high) | put(static_cast<std::uint64_t>(codes[1][c]), high - 4);
      bases[0][c] = extend4(codes[0][c]);
      bases[1][c] = extend4(codes[1][c]);
    }
  }
  if(differential)
    word |= put(1, 33);
  for(std::size_t h = 0; h < 2; ++h)
  {
    if(!refit[h])
      continue;
    const int table = estimate ? estimateTable(halves[h], bases[h]) : fits[h].table;
    fits[h] = fitSubBlockTable(halves[h], bases[h], table, h == 0 ? 37 : 34);
  }
  return {word | fits[0].bits | fits[1].bits, fits[0].error + fits[1].error};
}

// A fit of the individual or differential mode, with what its refinement needs.
struct SubBlockFit
{
  Encoded encoded;
  int flip = 0;
  bool differential = false;
  std::array<Half, 2> halves;
  std::array<std::array<int, 3>, 2> sums{};  // of the texels' channels per sub-block
  std::array<std::array<int, 3>, 2> codes{}; // of the bases
  std::array<HalfFit, 2> fits;
};

// Both sub-blocks with bases at their average colours, coded with the rounding the modifiers absorb best: 5-bit codes
// when they are close enough for the differential mode, else 4-bit codes.
SubBlockFit encodeSubBlockModes(const Channels& ch, int flip) noexcept
{
  SubBlockFit f;
  f.flip = flip;
  f.halves = {halfOf(ch, flip, 0), halfOf(ch, flip, 1)};
  for(std::size_t s = 0; s < 2; ++s)
  {
    for(std::size_t c = 0; c < 3; ++c)
      f.sums[s][c] = static_cast<int>(sumOf(f.halves[s].texels[c][0] + f.halves[s].texels[c][1]));
  }

  const auto meanOf = [&f](std::size_t s)
  {
    return Lanes{static_cast<float>(f.sums[s][0]), static_cast<float>(f.sums[s][1]), static_cast<float>(f.sums[s][2]), 0} /
           8;
  };
  f.differential = true;
  f.codes = {baseCodes(meanOf(0), 31, true), baseCodes(meanOf(1), 31, true)};
  for(std::size_t c = 0; c < 3; ++c)
  {
    const int d = f.codes[1][c] - f.codes[0][c];
    f.differential = f.differential && d >= -4 && d <= 3;
  }
  if(!f.differential)
    f.codes = {baseCodes(meanOf(0), 15, true), baseCodes(meanOf(1), 15, true)};
  f.encoded = fitSubBlockCodes(f.halves, flip, f.differential, f.codes, true, f.fits);
  return f;
}

// The modifiers the texels take move each sub-block's best base off its mean (the base that leaves least with these
// indices is the mean of the texels less their modifiers): the bases are coded there (the nearest codes, as the indices
// are given) and fitted once more with the same tables, and the better of the two fits is returned.
Encoded refineSubBlockModes(const SubBlockFit& f) noexcept
{
  const int maxCode = f.differential ? 31 : 15;
  auto moved = f.codes;
  for(std::size_t s = 0; s < 2; ++s)
  {
    for(std::size_t c = 0; c < 3; ++c)
      moved[s][c] = nearestCode((static_cast<float>(f.sums[s][c]) - f.fits[s].modifierSum) / 8.0f, maxCode);
  }
  if(f.differential)
  {
    for(std::size_t c = 0; c < 3; ++c)
      moved[1][c] = std::clamp(moved[1][c], moved[0][c] - 4, moved[0][c] + 3);
  }
  if(moved == f.codes)
    return f.encoded;
  auto fits = f.fits;
  const auto refitted =
    fitSubBlockCodes(f.halves, f.flip, f.differential, moved, false, fits, {moved[0] != f.codes[0], moved[1] != f.codes[1]});
  return refitted.error < f.encoded.error ? refitted : f.encoded;
}

// The orientation (flip) whose halves spread less around their means. Both orientations hold the same squares of the
// samples, so it is the one whose halves' sums have the larger squares.
int flipOf(const Channels& ch) noexcept
{
  int sideBySide = 0;
  int flipped = 0;
  for(std::size_t c = 0; c < 3; ++c)
  {
    const Lanes top = ch.rows[c][0] + ch.rows[c][1];
    const Lanes bottom = ch.rows[c][2] + ch.rows[c][3];
    const Lanes columns = top + bottom;
    const auto left = static_cast<int>(columns[0] + columns[1]);
    const auto right = static_cast<int>(columns[2] + columns[3]);
    const auto upper = static_cast<int>(sumOf(top));
    const auto lower = static_cast<int>(sumOf(bottom));
    sideBySide += left * left + right * right;
    flipped += upper * upper + lower * lower;
  }
  return flipped > sideBySide ? 1 : 0;
}

// -- colour: planar mode

// The planar word of 6-, 7- and 6-bit codes of the origin, the horizontal and the vertical corner.
std::uint64_t planarWord(const Rgb& o, const Rgb& h, const Rgb& v) noexcept
{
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
  return word;
}

constexpr int planarMaxCode(std::size_t channel) noexcept
{
  return channel == 1 ? 127 : 63;
}

constexpr int extendPlanar(std::size_t channel, int code) noexcept
{
  return channel == 1 ? extend7(code) : extend6(code);
}

// The sums of a least-squares plane through each channel.
struct PlaneSums
{
  std::array<float, 3> sum{};
  std::array<float, 3> sx{}; // sum of (2x - 3) * sample
  std::array<float, 3> sy{}; // sum of (2y - 3) * sample
  double residual = 0;       // the squared error the three unquantised planes leave
};

PlaneSums planeSums(const Channels& ch) noexcept
{
  constexpr Lanes Weights{-3, -1, 1, 3};
  PlaneSums sums;
  for(std::size_t c = 0; c < 3; ++c)
  {
    Lanes total{};
    Lanes squares{};
    Lanes weighted{};
    for(std::size_t y = 0; y < 4; ++y)
    {
      const Lanes row = ch.rows[c][y];
      total += row;
      squares += row * row;
      weighted += row * Weights[y];
    }
    sums.sum[c] = sumOf(total);
    sums.sx[c] = sumOf(total * Weights);
    sums.sy[c] = sumOf(weighted);
    // the sum of (x - 1.5)^2 over the block is 20: the planes explain sum^2 / 16 + sx^2 / 80 + sy^2 / 80
    const double sum = sums.sum[c];
    sums.residual += sumOf(squares) - sum * sum / 16 - double{sums.sx[c]} * sums.sx[c] / 80 -
                     double{sums.sy[c]} * sums.sy[c] / 80;
  }
  return sums;
}

// The error of one channel's plane (codes of o, h and v already extended to 8 bits).
float planarChannelError(const std::array<Lanes, 4>& rows, int o, int h, int v) noexcept
{
  constexpr Lanes X{0, 1, 2, 3};
  const Lanes across = X * static_cast<float>(h - o);
  Lanes error{};
  for(std::size_t y = 0; y < 4; ++y)
  {
    // (x (h - o) + y (v - o) + 4 o + 2) >> 2: truncating differs from the shift only below 0, which clamps to 0
    const Lanes n = across + static_cast<float>(static_cast<int>(y) * (v - o) + 4 * o + 2);
    const Lanes value = __builtin_convertvector(__builtin_convertvector(n * 0.25f, LaneMask), Lanes);
    error += squaredLanes(clampLanes(value) - rows[y]);
  }
  return sumOf(error);
}

// An average squared error of 1 per sample of a channel.
constexpr float RoundingError = 16;

// The least-squares planes quantised to their codes; a channel left with more than rounding error has each code
// refined by its neighbours in turn (origin, horizontal, vertical corner), which absorbs the rounding of the others.
Encoded encodePlanar(const Channels& ch, const PlaneSums& sums) noexcept
{
  std::array<Rgb, 3> codes{}; // origin, horizontal and vertical corner
  float error = 0;
  for(std::size_t c = 0; c < 3; ++c)
  {
    // the slope per texel is sx / 40
    const float gx = sums.sx[c] / 40.0f;
    const float gy = sums.sy[c] / 40.0f;
    const float origin = sums.sum[c] / 16.0f - 1.5f * gx - 1.5f * gy;
    const int maxCode = planarMaxCode(c);
    std::array<int, 3> code{
      roundedCode(origin, maxCode), roundedCode(origin + 4 * gx, maxCode), roundedCode(origin + 4 * gy, maxCode)};
    const auto errorOf = [&](const std::array<int, 3>& q)
    {
      return planarChannelError(ch.rows[c], extendPlanar(c, q[0]), extendPlanar(c, q[1]), extendPlanar(c, q[2]));
    };
    float best = errorOf(code);
    for(std::size_t which = 0; which < 3 && best > RoundingError; ++which)
    {
      const int centre = code[which];
      for(const int step : {-1, 1})
      {
        auto candidate = code;
        candidate[which] = std::clamp(centre + step, 0, maxCode);
        if(const float e = errorOf(candidate); e < best)
        {
          best = e;
          code = candidate;
        }
      }
    }
    for(std::size_t which = 0; which < 3; ++which)
      codes[which][c] = code[which];
    error += best;
  }
  return {planarWord(codes[0], codes[1], codes[2]), static_cast<int>(error)};
}

// -- colour: blocks of one colour

struct SolidFit
{
  std::uint8_t code = 0;    // 5-bit base code
  std::uint16_t error = 0; // squared error of its modified value
};

// For every 8-bit value and every modifier (table * 4 + pixel index): the 5-bit base code whose extended value with
// the modifier (clamped) comes nearest the value.
constexpr auto SolidFits = []
{
  std::array<std::array<SolidFit, 32>, 256> fits{};
  for(int value = 0; value < 256; ++value)
  {
    for(int j = 0; j < 32; ++j)
    {
      const int m = modifierOf(j / 4, j % 4);
      SolidFit best{0, std::numeric_limits<std::uint16_t>::max()};
      for(int code = 0; code < 32; ++code)
      {
        const int e = squared(clamp255(extend5(code) + m) - value);
        if(e < best.error)
          best = {static_cast<std::uint8_t>(code), static_cast<std::uint16_t>(e)};
      }
      fits[static_cast<std::size_t>(value)][static_cast<std::size_t>(j)] = best;
    }
  }
  return fits;
}();

// The best of the differential mode (one base, one modifier for every texel) and the planar mode (the colour as
// 6-, 7- and 6-bit codes).
std::uint64_t encodeSolid(const Rgb& colour) noexcept
{
  const auto& r = SolidFits[static_cast<std::size_t>(colour[0])];
  const auto& g = SolidFits[static_cast<std::size_t>(colour[1])];
  const auto& b = SolidFits[static_cast<std::size_t>(colour[2])];
  std::size_t j = 0;
  int differentialError = std::numeric_limits<int>::max();
  for(std::size_t k = 0; k < 32; ++k)
  {
    const int e = r[k].error + g[k].error + b[k].error;
    if(e < differentialError)
    {
      differentialError = e;
      j = k;
    }
  }

  Rgb planar{};
  int planarError = 0;
  for(std::size_t c = 0; c < 3; ++c)
  {
    const int maxCode = planarMaxCode(c);
    const int q = roundedCode(static_cast<float>(colour[c]), maxCode);
    int best = std::numeric_limits<int>::max();
    for(int code = std::max(0, q - 1); code <= std::min(maxCode, q + 1); ++code)
    {
      const int e = squared(extendPlanar(c, code) - colour[c]);
      if(e < best)
      {
        best = e;
        planar[c] = code;
      }
    }
    planarError += best;
  }
  if(planarError < differentialError)
    return planarWord(planar, planar, planar);

  const auto table = static_cast<std::uint64_t>(j / 4);
  const auto index = static_cast<int>(j % 4);
  std::uint64_t word = put(1, 33) | put(r[j].code, 59) | put(g[j].code, 51) | put(b[j].code, 43) | put(table, 37) |
                       put(table, 34);
  if((index & 2) != 0)
    word |= put(0xFFFF, 16);
  if((index & 1) != 0)
    word |= put(0xFFFF, 0);
  return word;
}

// -- colour: T and H modes

// The four paint colours clamped, per channel.
std::array<std::array<float, 4>, 3> clampedPaint(const std::array<Rgb, 4>& paint) noexcept
{
  std::array<std::array<float, 4>, 3> clamped{};
  for(std::size_t k = 0; k < 4; ++k)
  {
    for(std::size_t c = 0; c < 3; ++c)
      clamped[c][k] = static_cast<float>(clamp255(paint[k][c]));
  }
  return clamped;
}

// The index bits of indices 0-3 held by rows (lane x of row y is pixel number x * 4 + y).
std::uint64_t rowIndexBits(const std::array<LaneMask, 4>& index) noexcept
{
  LaneMask packed{};
  for(std::size_t y = 0; y < 4; ++y)
    packed |= packedIndices(index[y], LaneMask{1, 1 << 4, 1 << 8, 1 << 12} << static_cast<std::int32_t>(y));
  return static_cast<std::uint32_t>(packed[0] | packed[1] | packed[2] | packed[3]);
}

// Per texel the squared error to the nearest of four paint colours, summed; with Indices, also the index bits of the
// nearest colours.
template <bool Indices>
int fitPaint(const Channels& ch, const std::array<Rgb, 4>& paint, std::uint64_t* bits,
  std::array<LaneMask, 4>* indices = nullptr) noexcept
{
  const auto colours = clampedPaint(paint);
  std::array<Lanes, 4> best;
  best.fill(splat(std::numeric_limits<float>::max()));
  std::array<LaneMask, 4> index{};
  for(std::size_t k = 0; k < 4; ++k)
  {
    for(std::size_t y = 0; y < 4; ++y)
    {
      const Lanes e = squaredLanes(ch.rows[0][y] - colours[0][k]) + squaredLanes(ch.rows[1][y] - colours[1][k]) +
                      squaredLanes(ch.rows[2][y] - colours[2][k]);
      const LaneMask nearer = e < best[y];
      if constexpr(Indices)
        index[y] = nearer ? LaneMask{} + static_cast<std::int32_t>(k) : index[y];
      best[y] = nearer ? e : best[y];
    }
  }
  if constexpr(Indices)
  {
    *bits = rowIndexBits(index);
    if(indices != nullptr)
      *indices = index;
  }
  return static_cast<int>(sumOf(best[0] + best[1] + best[2] + best[3]));
}

// A base colour b and b + m for a modifier m of either sign: since the modifier adds to all three channels alike,
// |t - b - m|^2 = D - 2 m S + 3 m^2 with D = |t - b|^2 and S the summed difference t - b, and of +d and -d the one of
// the sign of S is nearer. Without clamping (every channel of b - d and b + d in [0, 255]) that gives the T and H
// modes' errors from one distance and one sum per base.
struct Spread
{
  Lanes plain;     // D: the error to b
  Lanes shifted;   // the error to b + d or b - d, whichever is nearer
  LaneMask toward; // -1 where that is b - d
};

Spread spreadOf(const Channels& ch, std::size_t y, const Rgb& base, float d) noexcept
{
  const Lanes r = ch.rows[0][y] - static_cast<float>(base[0]);
  const Lanes g = ch.rows[1][y] - static_cast<float>(base[1]);
  const Lanes b = ch.rows[2][y] - static_cast<float>(base[2]);
  const Lanes plain = r * r + g * g + b * b;
  const Lanes sum = r + g + b;
  const Lanes size = sum < splat(0) ? -sum : sum;
  return {plain, plain + (3 * d * d - 2 * d * size), sum < splat(0)};
}

// fitPaint<true> for the T mode's paint colours (single, spread + d, spread, spread - d).
int fitPaintT(const Channels& ch, const Rgb& single, const Rgb& spread, int d, std::uint64_t* bits,
  std::array<LaneMask, 4>* indices) noexcept
{
  if(!unclamped(spread, d))
    return fitPaint<true>(ch, {single, offset(spread, d), spread, offset(spread, -d)}, bits, indices);
  Lanes total{};
  std::array<LaneMask, 4> index{};
  for(std::size_t y = 0; y < 4; ++y)
  {
    const Lanes r = ch.rows[0][y] - static_cast<float>(single[0]);
    const Lanes g = ch.rows[1][y] - static_cast<float>(single[1]);
    const Lanes b = ch.rows[2][y] - static_cast<float>(single[2]);
    const Lanes first = r * r + g * g + b * b;
    const auto s = spreadOf(ch, y, spread, static_cast<float>(d));
    const LaneMask shifted = s.shifted < s.plain;
    const Lanes second = shifted ? s.shifted : s.plain;
    // 1 for + d, 2 for the spread colour itself, 3 for - d
    const LaneMask secondIndex = shifted ? (s.toward ? LaneMask{} + 3 : LaneMask{} + 1) : LaneMask{} + 2;
    const LaneMask takeFirst = first <= second;
    total += takeFirst ? first : second;
    index[y] = takeFirst ? LaneMask{} : secondIndex;
  }
  *bits = rowIndexBits(index);
  *indices = index;
  return static_cast<int>(sumOf(total));
}

// fitPaint<true> for the H mode's paint colours (first + d, first - d, second + d, second - d).
int fitPaintH(const Channels& ch, const Rgb& first, const Rgb& second, int d, std::uint64_t* bits,
  std::array<LaneMask, 4>* indices) noexcept
{
  if(!unclamped(first, d) || !unclamped(second, d))
    return fitPaint<true>(
      ch, {offset(first, d), offset(first, -d), offset(second, d), offset(second, -d)}, bits, indices);
  Lanes total{};
  std::array<LaneMask, 4> index{};
  for(std::size_t y = 0; y < 4; ++y)
  {
    const auto a = spreadOf(ch, y, first, static_cast<float>(d));
    const auto b = spreadOf(ch, y, second, static_cast<float>(d));
    const LaneMask takeFirst = a.shifted <= b.shifted;
    total += takeFirst ? a.shifted : b.shifted;
    // toward is -1 for - d: index 1 or 3
    index[y] = (takeFirst ? LaneMask{} : LaneMask{} + 2) - (takeFirst ? a.toward : b.toward);
  }
  *bits = rowIndexBits(index);
  *indices = index;
  return static_cast<int>(sumOf(total));
}

// A T or H mode candidate: the colour word without its indices, the paint colours it decodes to and their error.
struct PaintCandidate
{
  std::uint64_t word = 0;
  std::array<Rgb, 4> paint{};
  int error = std::numeric_limits<int>::max();
  bool t = false;                            // T mode, else H mode
  std::array<std::array<int, 3>, 2> codes{}; // T: the single and the spread colour; H: the two bases as given
  int distance = 0;
  std::uint64_t indices = 0;      // the index bits of the texels' nearest paint colours
  std::array<LaneMask, 4> index{}; // those indices by rows, lane x
};

struct TwoColours
{
  std::array<std::array<int, 3>, 2> codes{}; // each group's mean as 4-bit codes
  std::array<int, 2> distance{};             // each group's mean distance along grey from its seed, per channel
};

// Two colour groups of the block: every texel goes to the nearer of two seeds, the texel farthest from the block's
// mean and the texel farthest from that one, and each group is coded as its mean (a refinement of the winning T or H
// candidate moves the colours further).
TwoColours twoColours(const Channels& ch) noexcept
{
  const auto& rows = ch.rows;
  const auto distances = [&rows](const std::array<float, 3>& centre)
  {
    std::array<Lanes, 4> d;
    for(std::size_t y = 0; y < 4; ++y)
      d[y] = squaredLanes(rows[0][y] - centre[0]) + squaredLanes(rows[1][y] - centre[1]) +
             squaredLanes(rows[2][y] - centre[2]);
    return d;
  };
  const auto farthestFrom = [&](const std::array<float, 3>& centre)
  {
    // the farthest texel of each lane's column, then the farthest of those; ties go to the first texel
    const auto d = distances(centre);
    Lanes most = d[0];
    LaneMask row{};
    for(std::size_t y = 1; y < 4; ++y)
    {
      const LaneMask farther = d[y] > most;
      most = farther ? d[y] : most;
      row = farther ? LaneMask{} + static_cast<std::int32_t>(y) : row;
    }
    std::size_t farthest = static_cast<std::size_t>(row[0]) * 4;
    float farthestDistance = most[0];
    for(std::size_t x = 1; x < 4; ++x)
    {
      const auto p = static_cast<std::size_t>(row[x]) * 4 + x;
      if(most[x] > farthestDistance || (most[x] == farthestDistance && p < farthest))
      {
        farthest = p;
        farthestDistance = most[x];
      }
    }
    return std::array<float, 3>{rows[0][farthest / 4][farthest % 4], rows[1][farthest / 4][farthest % 4],
      rows[2][farthest / 4][farthest % 4]};
  };

  std::array<float, 3> totals{};
  for(std::size_t c = 0; c < 3; ++c)
    totals[c] = sumOf(rows[c][0] + rows[c][1] + rows[c][2] + rows[c][3]);
  std::array<std::array<float, 3>, 2> centres{};
  centres[0] = farthestFrom({totals[0] / 16, totals[1] / 16, totals[2] / 16});
  centres[1] = farthestFrom(centres[0]);

  TwoColours result;
  const auto d0 = distances(centres[0]);
  const auto d1 = distances(centres[1]);
  std::array<Lanes, 3> secondSums{};
  Lanes secondCount{};
  std::array<Lanes, 2> grey{};
  const float grey0 = centres[0][0] + centres[0][1] + centres[0][2];
  const float grey1 = centres[1][0] + centres[1][1] + centres[1][2];
  for(std::size_t y = 0; y < 4; ++y)
  {
    const LaneMask second = d1[y] < d0[y];
    for(std::size_t c = 0; c < 3; ++c)
      secondSums[c] += second ? rows[c][y] : splat(0);
    secondCount += second ? splat(1) : splat(0);
    const Lanes lum = rows[0][y] + rows[1][y] + rows[2][y];
    const Lanes g0 = lum - grey0;
    const Lanes g1 = lum - grey1;
    grey[0] += second ? splat(0) : (g0 < splat(0) ? -g0 : g0);
    grey[1] += second ? (g1 < splat(0) ? -g1 : g1) : splat(0);
  }
  std::array<float, 2> counts{};
  counts[1] = sumOf(secondCount);
  counts[0] = 16 - counts[1];
  const std::array<float, 2> greyDistance{sumOf(grey[0]), sumOf(grey[1])};
  for(std::size_t c = 0; c < 3; ++c)
  {
    const float second = sumOf(secondSums[c]);
    if(counts[0] > 0)
      centres[0][c] = (totals[c] - second) / counts[0];
    if(counts[1] > 0)
      centres[1][c] = second / counts[1];
  }
  for(std::size_t k = 0; k < 2; ++k)
  {
    for(std::size_t c = 0; c < 3; ++c)
      result.codes[k][c] = roundedCode(centres[k][c], 15);
    result.distance[k] = counts[k] == 0 ? 0 : static_cast<int>(greyDistance[k] / (3 * counts[k]));
  }
  return result;
}

Rgb extended4(const std::array<int, 3>& code) noexcept
{
  return {extend4(code[0]), extend4(code[1]), extend4(code[2])};
}

// For every estimated distance 0-255 the index of the nearest distance of the T and H modes (the lower on a tie).
constexpr auto NearestDistances = []
{
  std::array<std::uint8_t, 256> nearest{};
  for(int estimate = 0; estimate < 256; ++estimate)
  {
    int best = 0;
    for(int i = 1; i < static_cast<int>(Distances.size()); ++i)
    {
      const int distance = Distances[static_cast<std::size_t>(i)] - estimate;
      const int bestDistance = Distances[static_cast<std::size_t>(best)] - estimate;
      if((distance < 0 ? -distance : distance) < (bestDistance < 0 ? -bestDistance : bestDistance))
        best = i;
    }
    nearest[static_cast<std::size_t>(estimate)] = static_cast<std::uint8_t>(best);
  }
  return nearest;
}();

// The distance index nearest an estimated distance.
std::array<int, 1> distancesAround(int estimate) noexcept
{
  return {NearestDistances[static_cast<std::size_t>(std::clamp(estimate, 0, 255))]};
}

// T mode: one group as a single paint colour, the other as three colours a distance apart (the distance nearest the
// spread group's own).
PaintCandidate encodeT(
  const Channels& ch, const std::array<int, 3>& single, const std::array<int, 3>& spread, int estimate) noexcept
{
  const auto u = [](int value)
  {
    return static_cast<std::uint64_t>(value);
  };
  const Rgb base1 = extended4(single);
  const Rgb base2 = extended4(spread);
  PaintCandidate best;
  for(const int distance : distancesAround(estimate))
  {
    const int d = Distances[static_cast<std::size_t>(distance)];
    const std::array<Rgb, 4> paint{base1, offset(base2, d), base2, offset(base2, -d)};
    std::uint64_t indices = 0;
    std::array<LaneMask, 4> index;
    const int error = fitPaintT(ch, base1, base2, d, &indices, &index);
    if(error >= best.error)
      continue;
    std::uint64_t word = put(u(single[0] >> 2), 59) | put(u(single[0] & 3), 56) | put(u(single[1]), 52) |
                         put(u(single[2]), 48) | put(u(spread[0]), 44) | put(u(spread[1]), 40) | put(u(spread[2]), 36) |
                         put(u(distance >> 1), 34) | put(1, 33) | put(u(distance & 1), 32);
    // the free bits push red of the differential reading out of range, which marks the T mode
    if((single[0] >> 2) + (single[0] & 3) >= 4)
      word |= put(7, 61);
    else
      word |= put(1, 58);
    best = {word, paint, error, true, {single, spread}, d, indices, index};
  }
  return best;
}

// H mode: both groups as two colours a distance apart (the distance nearest the groups' own). The lowest bit of the
// distance index is the order of the two base colours, so for odd and even distances the bases swap places.
PaintCandidate encodeH(
  const Channels& ch, const std::array<int, 3>& a, const std::array<int, 3>& b, int estimate) noexcept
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
  PaintCandidate best;
  for(const int distance : distancesAround(estimate))
  {
    const bool firstIsLarger = (distance & 1) != 0;
    const auto& c1 = (packed(a) > packed(b)) == firstIsLarger ? a : b;
    const auto& c2 = &c1 == &a ? b : a;
    const int d = Distances[static_cast<std::size_t>(distance)];
    const Rgb base1 = extended4(c1);
    const Rgb base2 = extended4(c2);
    const std::array<Rgb, 4> paint{offset(base1, d), offset(base1, -d), offset(base2, d), offset(base2, -d)};
    std::uint64_t indices = 0;
    std::array<LaneMask, 4> index;
    const int error = fitPaintH(ch, base1, base2, d, &indices, &index);
    if(error >= best.error)
      continue;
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
    best = {word, paint, error, false, {a, b}, d, indices, index};
  }
  return best;
}

// The colours of a T or H candidate moved to the means of the texels each paint colour took (less the distance the
// colour lies off its base), coded and tried again at the same distance.
PaintCandidate refinePaint(const Channels& ch, const PaintCandidate& candidate) noexcept
{
  const auto d = splat(static_cast<float>(candidate.distance));
  // T: index 0 is the single colour, 1-3 the spread base + d, + 0, - d; H: 0-1 the first base + d, - d, 2-3 the
  // second base + d, - d
  std::array<std::array<Lanes, 3>, 2> sums{};
  Lanes secondCount{};
  for(std::size_t y = 0; y < 4; ++y)
  {
    const LaneMask k = candidate.index[y];
    const LaneMask second = candidate.t ? k != 0 : k >= 2;
    const LaneMask plus = candidate.t ? k == 1 : (k & 1) == 0;
    const LaneMask minus = candidate.t ? k == 3 : (k & 1) != 0;
    const Lanes off = (plus ? d : splat(0)) - (minus ? d : splat(0));
    for(std::size_t c = 0; c < 3; ++c)
    {
      const Lanes v = ch.rows[c][y] - off;
      sums[0][c] += second ? splat(0) : v;
      sums[1][c] += second ? v : splat(0);
    }
    secondCount += second ? splat(1) : splat(0);
  }
  const float second = sumOf(secondCount);
  const std::array<float, 2> counts{16 - second, second};
  auto codes = candidate.codes;
  for(std::size_t g = 0; g < 2; ++g)
  {
    if(counts[g] == 0)
      continue;
    for(std::size_t c = 0; c < 3; ++c)
      codes[g][c] = nearestCode(sumOf(sums[g][c]) / counts[g], 15);
  }
  if(codes == candidate.codes)
    return candidate;
  return candidate.t ? encodeT(ch, codes[0], codes[1], candidate.distance)
                     : encodeH(ch, codes[0], codes[1], candidate.distance);
}

// -- colour: choosing the mode

// Blocks the other modes leave with an average squared error beyond 8 per sample try the T and H modes, which code
// two groups of colours (edges, cut-outs, text, speckled texture); below it they seldom gain enough to pay.
constexpr int TwoColourGate = 16 * 3 * 8;

std::uint64_t encodeColor(const Channels& ch) noexcept
{
  if(ch.uniformColor)
  {
    const auto texel = [&ch](std::size_t c)
    {
      return static_cast<int>(ch.rows[c][0][0]);
    };
    return encodeSolid({texel(0), texel(1), texel(2)});
  }

  // Smooth blocks (gradients, soft shading) take the planar mode first, and keep it when it leaves little.
  const auto sums = planeSums(ch);
  Encoded best;
  const bool smooth = sums.residual <= CloseEnough;
  if(smooth)
  {
    best = encodePlanar(ch, sums);
    if(static_cast<float>(best.error) <= CloseEnough)
      return best.word;
  }

  // both orientations fitted, the better one's bases refined
  // the orientation whose halves spread less, its bases refined
  const int flip = flipOf(ch);
  auto subBlocks = encodeSubBlockModes(ch, flip);
  if(static_cast<float>(subBlocks.encoded.error) > CloseEnough)
    subBlocks.encoded = refineSubBlockModes(subBlocks);
  if(subBlocks.encoded.error < best.error)
    best = subBlocks.encoded;
  if(static_cast<float>(best.error) <= CloseEnough)
    return best.word;

  // the unquantised planes' error is about the least the planar mode leaves
  if(!smooth && sums.residual < best.error)
  {
    if(const auto planar = encodePlanar(ch, sums); planar.error < best.error)
      best = planar;
  }
  if(best.error > TwoColourGate)
  {
    // two colour groups: one as a single colour and the other spread along grey (T mode), or both spread (H mode)
    const auto groups = twoColours(ch);
    const auto& [first, second] = groups.codes;
    PaintCandidate chosen;
    for(const auto& candidate :
      {encodeT(ch, first, second, groups.distance[1]), encodeT(ch, second, first, groups.distance[0]),
        encodeH(ch, first, second, (groups.distance[0] + groups.distance[1]) / 2)})
    {
      if(candidate.error < chosen.error)
        chosen = candidate;
    }
    // the winner, where it wins, refined (twice at most), then tried at the distances beside its own
    if(chosen.error < best.error)
    {
      for(int round = 0; round < 2; ++round)
      {
        const auto refined = refinePaint(ch, chosen);
        if(refined.error >= chosen.error)
          break;
        chosen = refined;
      }
      const int distance = distancesAround(chosen.distance)[0];
      for(const int other : {distance - 1, distance + 1})
      {
        if(other < 0 || other >= static_cast<int>(Distances.size()))
          continue;
        const int d = Distances[static_cast<std::size_t>(other)];
        const auto& [a, b] = chosen.codes;
        if(const auto moved = chosen.t ? encodeT(ch, a, b, d) : encodeH(ch, a, b, d); moved.error < chosen.error)
          chosen = moved;
      }
    }
    if(chosen.error < best.error)
      best = {chosen.word | chosen.indices, chosen.error};
  }
  return best.word;
}

void encodeTexels(const std::array<std::uint8_t, 64>& texels, std::uint8_t* block) noexcept
{
  const auto ch = channelsOf(texels);
  // one alpha value: the base alone, exact
  writeWord(ch.uniformAlpha ? put(texels[3], 56) : encodeAlpha(ch.alpha), block);
  writeWord(encodeColor(ch), block + 8);
}

// The blocks [first, first + out.size() / BlockBytes) of an image blocksPerRow blocks wide, counted row after row.
// A block equal to the one before it (free space, areas of one colour) takes that block's code.
void encodeBlockRange(
  std::span<const std::uint8_t> rgba, std::size_t blocksPerRow, std::size_t first, std::span<std::uint8_t> out) noexcept
{
  const auto rowBytes = blocksPerRow * BlockSize * 4;
  std::array<std::uint8_t, 64> previous{};
  bool havePrevious = false;
  auto* dst = out.data();
  const auto end = first + out.size() / BlockBytes;
  for(auto block = first; block < end; ++block, dst += BlockBytes)
  {
    const auto* src = rgba.data() + block / blocksPerRow * BlockSize * rowBytes + block % blocksPerRow * 16;
    std::array<std::uint8_t, 64> texels;
    for(std::size_t y = 0; y < 4; ++y)
      std::memcpy(texels.data() + y * 16, src + y * rowBytes, 16);
    if(havePrevious && texels == previous)
    {
      std::memcpy(dst, dst - BlockBytes, BlockBytes);
      continue;
    }
    encodeTexels(texels, dst);
    previous = texels;
    havePrevious = true;
  }
}

void decodeBlockRange(std::span<const std::uint8_t> blocks, std::size_t blocksPerRow, std::size_t first,
  std::span<std::uint8_t> out) noexcept
{
  const auto rowBytes = blocksPerRow * BlockSize * 4;
  const auto count = blocks.size() / BlockBytes;
  auto column = first % blocksPerRow;
  auto* rowStart = out.data() + first / blocksPerRow * BlockSize * rowBytes;
  TexelWords texels{};
  std::array<std::uint64_t, 2> previous{};
  for(std::size_t i = 0; i < count; ++i)
  {
    std::array<std::uint64_t, 2> block;
    std::memcpy(block.data(), blocks.data() + i * BlockBytes, BlockBytes);
    // a block equal to the one before it (free space, areas of one colour) has its texels already
    if(i == 0 || block != previous)
    {
      texels = decodeWords(blocks.data() + i * BlockBytes);
      previous = block;
    }
    auto* dst = rowStart + column * BlockSize * 4;
    for(std::size_t y = 0; y < 4; ++y)
      std::memcpy(dst + y * rowBytes, texels.data() + y * 4, 16);
    if(++column == blocksPerRow)
    {
      column = 0;
      rowStart += BlockSize * rowBytes;
    }
  }
}

// Starts up to `count` detached helper threads running run(); stops early when no more threads are to be had.
template <typename Run> void startHelpers(std::size_t count, const Run& run)
{
  for(std::size_t i = 0; i < count; ++i)
  {
    try
    {
      std::thread{[run]
        {
          const core::ThreadSignalStack signalStack;
          run();
        }}
        .detach();
    }
    catch(const std::system_error&)
    {
      break; // the threads running take the rest
    }
  }
}

// Calls work(first, count) for consecutive pieces of the blocks [0, blockCount) on the calling thread and up to
// threads - 1 helper threads, each taking the next piece when it is done with one. The caller waits for the pieces,
// not for the helpers: on a busy machine a helper that starts late finds every piece taken and ends without calling
// work, so the call returns as soon as the last piece is done.
template <typename Work> void forEachPiece(std::size_t blockCount, unsigned threads, const Work& work)
{
  struct Pieces
  {
    std::function<void(std::size_t, std::size_t)> work;
    std::size_t blockCount = 0;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0; // guarded by mutex

    void run()
    {
      for(auto piece = next++; piece < count; piece = next++)
      {
        const auto first = piece * PieceBlocks;
        work(first, std::min(PieceBlocks, blockCount - first));
        const std::lock_guard lock{mutex};
        if(++done == count)
          finished.notify_all();
      }
    }
  };
  const auto pieces = std::make_shared<Pieces>();
  pieces->work = work;
  pieces->blockCount = blockCount;
  pieces->count = (blockCount + PieceBlocks - 1) / PieceBlocks;
  const auto helpers = std::min<std::size_t>(threads, pieces->count) - (pieces->count == 0 ? 0 : 1);
  startHelpers(helpers, [pieces] { pieces->run(); });
  pieces->run();
  std::unique_lock lock{pieces->mutex};
  pieces->finished.wait(lock, [&pieces] { return pieces->done == pieces->count; });
}

// The shared state of decodeStrips. Strips are taken in order by whichever thread is free, as long as fewer than
// slotCount strips are decoded (or being decoded) ahead of those handed on; strip s goes to buffer s % slotCount.
// A thread is woken only for what it waits for: a helper when a buffer comes free, the caller when its strip is done.
struct Strips
{
  static constexpr std::size_t NotWaiting = std::numeric_limits<std::size_t>::max();

  std::span<const std::uint8_t> blocks;
  std::size_t blocksPerRow = 0;
  std::size_t blockRows = 0;
  std::size_t count = 0;
  std::size_t slotCount = 0;
  std::size_t slotBytes = 0;
  // never cleared: a strip is written whole before it is handed on
  std::unique_ptr<std::uint8_t[]> buffers;

  std::mutex mutex;
  std::condition_variable freed; // a buffer came free, or there is nothing more to take
  std::condition_variable done;  // the strip the caller waits for is decoded, or no strip is being decoded
  // guarded by mutex
  std::size_t next = 0;     // the next strip to take
  std::size_t handedOn = 0; // strips the consumer is done with; their buffers are free again
  std::size_t busy = 0;     // strips being decoded
  std::size_t helpersWaiting = 0;
  std::size_t callerWaitsFor = NotWaiting;
  std::vector<std::uint8_t> decoded;
  bool stopped = false; // the consumer threw: no strip is taken any more

  Strips(std::span<const std::uint8_t> blocks, std::size_t blocksPerRow, std::size_t blockRows, unsigned threads)
      : blocks{blocks}
      , blocksPerRow{blocksPerRow}
      , blockRows{blockRows}
      , count{(blockRows + StripBlockRows - 1) / StripBlockRows}
      , slotCount{std::min<std::size_t>(count, 2 * std::size_t{threads})}
      , slotBytes{StripBlockRows * blocksPerRow * BlockSize * BlockSize * 4}
      , buffers{new std::uint8_t[slotCount * slotBytes]}
      , decoded(count, 0)
  {
  }

  [[nodiscard]] bool canTake() const noexcept
  {
    return !stopped && next < count && next < handedOn + slotCount;
  }

  [[nodiscard]] bool finished() const noexcept
  {
    return stopped || next >= count;
  }

  [[nodiscard]] std::span<std::uint8_t> buffer(std::size_t strip) const noexcept
  {
    const auto rows = std::min<std::size_t>(StripBlockRows, blockRows - strip * StripBlockRows);
    return {buffers.get() + strip % slotCount * slotBytes, rows * blocksPerRow * BlockSize * BlockSize * 4};
  }

  // Takes the next strip and decodes it with the lock released.
  void decodeNext(std::unique_lock<std::mutex>& lock) noexcept
  {
    const auto strip = next++;
    if(next == count)
      freed.notify_all(); // the waiting helpers leave
    ++busy;
    lock.unlock();
    const auto first = strip * StripBlockRows * blocksPerRow;
    const auto target = buffer(strip);
    const auto blockCount = target.size() / (BlockSize * BlockSize * 4);
    decodeBlockRange(blocks.subspan(first * BlockBytes, blockCount * BlockBytes), blocksPerRow, 0, target);
    lock.lock();
    --busy;
    decoded[strip] = 1;
    if(callerWaitsFor == strip || (stopped && busy == 0))
      done.notify_one();
  }

  // A helper thread: decodes strips until none is left to take.
  void help()
  {
    std::unique_lock lock{mutex};
    while(true)
    {
      while(!canTake() && !finished())
      {
        ++helpersWaiting;
        freed.wait(lock);
        --helpersWaiting;
      }
      if(!canTake())
        return;
      decodeNext(lock);
    }
  }

  // The caller: waits for a strip, decoding later ones itself meanwhile.
  void awaitStrip(std::unique_lock<std::mutex>& lock, std::size_t strip)
  {
    while(decoded[strip] == 0)
    {
      if(canTake())
      {
        decodeNext(lock);
        continue;
      }
      callerWaitsFor = strip;
      done.wait(lock);
      callerWaitsFor = NotWaiting;
    }
  }

  // The consumer is done with the oldest strip: its buffer takes the next one. Waiting helpers are woken together once
  // half the buffers are free, so that a wake-up decodes several strips rather than one.
  void handOn()
  {
    ++handedOn;
    if(helpersWaiting > 0 && canTake() && handedOn + slotCount - next >= std::max<std::size_t>(1, slotCount / 2))
      freed.notify_all();
  }

  // The consumer threw: nothing more is taken, and the strips being decoded finish.
  void stop(std::unique_lock<std::mutex>& lock)
  {
    stopped = true;
    freed.notify_all();
    while(busy > 0)
      done.wait(lock);
  }
};
} // namespace

Block encodeBlock(const BlockTexels& texels) noexcept
{
  std::array<std::uint8_t, 64> bytes;
  for(std::size_t i = 0; i < 16; ++i)
    std::copy(texels[i].begin(), texels[i].end(), bytes.begin() + static_cast<std::ptrdiff_t>(i * 4));
  Block block{};
  encodeTexels(bytes, block.data());
  return block;
}

BlockTexels decodeBlock(std::span<const std::uint8_t, BlockBytes> block) noexcept
{
  static_assert(sizeof(BlockTexels) == sizeof(TexelWords));
  return std::bit_cast<BlockTexels>(decodeWords(block.data()));
}

void encodeBlockRows(std::span<const std::uint8_t> rgba, int width, int height, int firstBlockRow, int blockRowCount,
  std::span<std::uint8_t> out)
{
  gsl_Expects(width >= 0 && height >= 0 && width % BlockSize == 0 && height % BlockSize == 0);
  gsl_Expects(rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  gsl_Expects(firstBlockRow >= 0 && blockRowCount >= 0 && (firstBlockRow + blockRowCount) * BlockSize <= height);
  const auto blocksPerRow = static_cast<std::size_t>(width / BlockSize);
  gsl_Expects(out.size() == blocksPerRow * static_cast<std::size_t>(blockRowCount) * BlockBytes);
  encodeBlockRange(rgba, blocksPerRow, blocksPerRow * static_cast<std::size_t>(firstBlockRow), out);
}

void encodeImage(
  std::span<const std::uint8_t> rgba, int width, int height, std::span<std::uint8_t> out, unsigned threads)
{
  gsl_Expects(width >= 0 && height >= 0 && width % BlockSize == 0 && height % BlockSize == 0);
  gsl_Expects(rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  gsl_Expects(threads >= 1);
  const auto blocksPerRow = static_cast<std::size_t>(width / BlockSize);
  const auto blockCount = blocksPerRow * static_cast<std::size_t>(height / BlockSize);
  gsl_Expects(out.size() == blockCount * BlockBytes);
  forEachPiece(blockCount, threads,
    [&](std::size_t first, std::size_t count)
    { encodeBlockRange(rgba, blocksPerRow, first, out.subspan(first * BlockBytes, count * BlockBytes)); });
}

void decodeImage(std::span<const std::uint8_t> blocks, int width, int height, std::span<std::uint8_t> out,
  unsigned threads)
{
  gsl_Expects(width >= 0 && height >= 0 && width % BlockSize == 0 && height % BlockSize == 0);
  gsl_Expects(threads >= 1);
  const auto blocksPerRow = static_cast<std::size_t>(width / BlockSize);
  const auto blockCount = blocksPerRow * static_cast<std::size_t>(height / BlockSize);
  gsl_Expects(blocks.size() == blockCount * BlockBytes);
  gsl_Expects(out.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  forEachPiece(blockCount, threads,
    [&](std::size_t first, std::size_t count)
    { decodeBlockRange(blocks.subspan(first * BlockBytes, count * BlockBytes), blocksPerRow, first, out); });
}

void decodeStrips(
  std::span<const std::uint8_t> blocks, int width, int height, unsigned threads, const StripConsumer& consume)
{
  gsl_Expects(width >= 0 && height >= 0 && width % BlockSize == 0 && height % BlockSize == 0);
  gsl_Expects(threads >= 1);
  const auto blocksPerRow = static_cast<std::size_t>(width / BlockSize);
  const auto blockRows = static_cast<std::size_t>(height / BlockSize);
  gsl_Expects(blocks.size() == blocksPerRow * blockRows * BlockBytes);
  if(blocksPerRow == 0 || blockRows == 0)
    return;

  // the helpers may start after the last strip is handed on; they then find nothing to take and leave
  const auto strips = std::make_shared<Strips>(blocks, blocksPerRow, blockRows, threads);
  startHelpers(std::min<std::size_t>(threads, strips->count) - 1, [strips] { strips->help(); });

  std::unique_lock lock{strips->mutex};
  for(std::size_t strip = 0; strip < strips->count; ++strip)
  {
    strips->awaitStrip(lock, strip);
    lock.unlock();
    try
    {
      consume(static_cast<int>(strip) * StripBlockRows * BlockSize, strips->buffer(strip));
    }
    catch(...)
    {
      // the strips being decoded read the caller's blocks: they finish before the caller may free them
      lock.lock();
      strips->stop(lock);
      throw;
    }
    lock.lock();
    strips->handOn();
  }
}
} // namespace render::etc2
