/*
 * Searches a 4x4 block's RGB for a low-error ETC2 colour word by trying each mode family and
 * keeping the lowest summed squared error. The individual and differential search builds
 * per-sub-block error grids with HalfSearch and then pairs bases. The planar search fits a
 * least-squares plane per channel and scans codes around it. The T/H search builds candidate texel
 * splits, picks bases and a distance per split, and refines each pick from the indices it
 * produced. Each search returns a Found with a 64-bit word and its error; referenceBlock keeps the
 * best, writes it into an encoder-made block, decodes that block and compares the two errors.
 */
#include "etc2_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace etc2bench
{
namespace
{
using Rgb = std::array<int, 3>;
using Texels = std::array<Rgb, 16>; // y * 4 + x

// Per table, the small and large modifier magnitudes; modifierOf picks one by index bit 0 and
// negates it when bit 1 is set.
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
// The eight T/H distances, chosen by a 3-bit index held in TwoColourPick::distance.
constexpr std::array<int, 8> Distances{3, 6, 11, 16, 23, 32, 41, 64};
// Error sentinel meaning nothing found; all comparisons against it are strict, and HalfSearch::at
// returns it for codes outside its window.
constexpr int Worst = std::numeric_limits<int>::max();

constexpr int clamp255(int v) noexcept
{
  return std::clamp(v, 0, 255);
}
// Codes widen to 8 bits by repeating their top bits in the low ones, so 0 maps to 0 and the
// highest code to 255: 4-bit 10 gives 170, 5-bit 31 gives 255, 6-bit 1 gives 4.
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
// Only 15, 31 and 63 are told apart; any other maxCode takes the 7-bit rule.
constexpr int extendCode(int v, int maxCode) noexcept
{
  return maxCode == 15 ? extend4(v) : maxCode == 31 ? extend5(v) : maxCode == 63 ? extend6(v) : extend7(v);
}
constexpr int squared(int v) noexcept
{
  return v * v;
}
// Indices 0 and 1 give +small and +large, 2 and 3 the same negated: table 0, index 3 gives -8.
constexpr int modifierOf(int table, int index) noexcept
{
  const int step = ColorModifiers[static_cast<std::size_t>(table)][static_cast<std::size_t>(index & 1)];
  return (index & 2) != 0 ? -step : step;
}
constexpr std::uint64_t put(std::uint64_t value, int lowBit) noexcept
{
  return value << lowBit;
}
constexpr std::uint64_t u(int value) noexcept
{
  return static_cast<std::uint64_t>(value);
}
// Reads count bits upward from lowBit: bits(word, 59, 5) is the field in bits 59-63.
constexpr int bits(std::uint64_t word, int lowBit, int count) noexcept
{
  return static_cast<int>((word >> lowBit) & ((std::uint64_t{1} << count) - 1));
}
// Reads a 3-bit two's-complement field: 4 to 7 become -4 to -1.
constexpr int signed3(int v) noexcept
{
  return v >= 4 ? v - 8 : v;
}
// The index bits of the texel (x, y): blocks number their pixels column by column, msb 16 above the lsb.
constexpr std::uint64_t indexBits(int index, int x, int y) noexcept
{
  // Example: index 2 at x 1, y 2 gives p 6, so bit 22 is set and bit 6 stays clear.
  const int p = x * 4 + y;
  return put(u(index >> 1), 16 + p) | put(u(index & 1), p);
}
// The code of maxCode whose extended value is nearest value.
int nearestCode(double value, int maxCode) noexcept
{
  int best = 0;
  // Ties keep the lower code because the comparison is strict; the scan takes maxCode + 1 steps.
  for(int code = 1; code <= maxCode; ++code)
  {
    if(std::abs(extendCode(code, maxCode) - value) < std::abs(extendCode(best, maxCode) - value))
      best = code;
  }
  return best;
}

// A candidate colour word with the summed squared error its search computed; the default holds
// word 0 and the Worst error.
struct Found
{
  std::uint64_t word = 0;
  int error = Worst;
};

// ---- individual and differential modes

using Lanes8 = int __attribute__((vector_size(32)));

// Adds the eight lanes, one per sub-block texel, into that sub-block's error.
int sumOf(Lanes8 v) noexcept
{
  int s = 0;
  for(int i = 0; i < 8; ++i)
    s += v[i];
  return s;
}

// One sub-block's best error over the tables for every base in a window of codes per channel.
struct HalfSearch
{
  // Per channel, the first code of the window; count holds how many codes follow it.
  Rgb low{};
  Rgb count{};
  std::vector<int> error; // [(r * count[1] + g) * count[2] + b], codes less low
  // The table that gave each error entry, indexed the same way as error.
  std::vector<std::uint8_t> table;

  // Returns Worst for any code outside the window, which also rejects codes below 0 or above
  // maxCode because the window is clamped to that range; the differential pairing relies on this.
  [[nodiscard]] int at(const Rgb& code) const noexcept
  {
    for(std::size_t c = 0; c < 3; ++c)
    {
      if(code[c] < low[c] || code[c] >= low[c] + count[c])
        return Worst;
    }
    return error[static_cast<std::size_t>(
      ((code[0] - low[0]) * count[1] + (code[1] - low[1])) * count[2] + (code[2] - low[2]))];
  }
  // Unlike at, no bounds check: call only with a code inside the window, as codes taken from error
  // always are.
  [[nodiscard]] int tableAt(const Rgb& code) const noexcept
  {
    return table[static_cast<std::size_t>(
      ((code[0] - low[0]) * count[1] + (code[1] - low[1])) * count[2] + (code[2] - low[2]))];
  }
};

// The window is centred on the code nearest each channel's mean and clamped to 0..maxCode, so
// maxCode 15 with window 15 covers every code. Squared differences are stored as eight-lane
// vectors, one lane per texel, so the grid loop only adds and takes lane-wise minima.
HalfSearch searchHalf(const std::array<Rgb, 8>& texels, int maxCode, int window)
{
  HalfSearch s;
  for(std::size_t c = 0; c < 3; ++c)
  {
    double mean = 0;
    for(const auto& t : texels)
      mean += t[c];
    const int centre = nearestCode(mean / 8, maxCode);
    s.low[c] = std::max(0, centre - window);
    s.count[c] = std::min(maxCode, centre + window) - s.low[c] + 1;
  }
  // squared differences per channel, table, index and code
  std::array<std::array<std::array<std::vector<Lanes8>, 4>, 8>, 3> d;
  for(std::size_t c = 0; c < 3; ++c)
  {
    for(int table = 0; table < 8; ++table)
    {
      for(int k = 0; k < 4; ++k)
      {
        auto& v = d[c][static_cast<std::size_t>(table)][static_cast<std::size_t>(k)];
        v.resize(static_cast<std::size_t>(s.count[c]));
        for(int code = 0; code < s.count[c]; ++code)
        {
          // The decoded value as the decoder makes it: widened base plus modifier, clamped to
          // 0-255.
          const int value = clamp255(extendCode(s.low[c] + code, maxCode) + modifierOf(table, k));
          for(std::size_t i = 0; i < 8; ++i)
            v[static_cast<std::size_t>(code)][i] = squared(value - texels[i][c]);
        }
      }
    }
  }
  // With window 15 over 4-bit codes the grid is 16 * 16 * 16 = 4096 cells.
  s.error.assign(static_cast<std::size_t>(s.count[0] * s.count[1] * s.count[2]), Worst);
  s.table.assign(s.error.size(), 0);
  for(int table = 0; table < 8; ++table)
  {
    const auto t = static_cast<std::size_t>(table);
    for(int r = 0; r < s.count[0]; ++r)
    {
      for(int g = 0; g < s.count[1]; ++g)
      {
        // Red plus green per modifier index, shared by every blue code of this red and green.
        std::array<Lanes8, 4> rg;
        for(std::size_t k = 0; k < 4; ++k)
          rg[k] = d[0][t][k][static_cast<std::size_t>(r)] + d[1][t][k][static_cast<std::size_t>(g)];
        for(int b = 0; b < s.count[2]; ++b)
        {
          // The lane-wise minimum picks, for each texel separately, the modifier index with the
          // least error over all three channels, since all four candidates share one base and
          // table.
          Lanes8 best = rg[0] + d[2][t][0][static_cast<std::size_t>(b)];
          for(std::size_t k = 1; k < 4; ++k)
          {
            const Lanes8 e = rg[k] + d[2][t][k][static_cast<std::size_t>(b)];
            best = e < best ? e : best;
          }
          const int error = sumOf(best);
          const auto i = static_cast<std::size_t>((r * s.count[1] + g) * s.count[2] + b);
          // On equal errors the lower table stays.
          if(error < s.error[i])
          {
            s.error[i] = error;
            s.table[i] = static_cast<std::uint8_t>(table);
          }
        }
      }
    }
  }
  return s;
}

// The texels of a sub-block: flip 0 the columns 0-1 or 2-3, flip 1 the rows 0-1 or 2-3.
std::array<Rgb, 8> halfTexels(const Texels& texels, int flip, int half, std::array<std::array<int, 2>, 8>* where)
{
  std::array<Rgb, 8> out{};
  std::size_t n = 0;
  for(int y = 0; y < 4; ++y)
  {
    for(int x = 0; x < 4; ++x)
    {
      // Texels come out in row order, and where records each one's (x, y) so indexBits can place
      // its index.
      if((flip == 0 ? x / 2 : y / 2) != half)
        continue;
      if(where != nullptr)
        (*where)[n] = {x, y};
      out[n++] = texels[static_cast<std::size_t>(y * 4 + x)];
    }
  }
  return out;
}

// The index bits of a sub-block for a base and table, and their error.
std::uint64_t halfIndices(const std::array<Rgb, 8>& texels, const std::array<std::array<int, 2>, 8>& where,
  const Rgb& base, int table, int& error)
{
  std::uint64_t word = 0;
  error = 0;
  for(std::size_t i = 0; i < 8; ++i)
  {
    // Repeats the grid's per-texel choice for the final base and table with the same clamped
    // formula, so the error summed here equals the grid entry.
    int best = Worst;
    int bestK = 0;
    for(int k = 0; k < 4; ++k)
    {
      int e = 0;
      for(std::size_t c = 0; c < 3; ++c)
        e += squared(clamp255(base[c] + modifierOf(table, k)) - texels[i][c]);
      if(e < best)
      {
        best = e;
        bestK = k;
      }
    }
    error += best;
    word |= indexBits(bestK, where[i][0], where[i][1]);
  }
  return word;
}

// Tries both flips, and for each the individual then the differential encoding, keeping a
// candidate only if it strictly beats the best so far.
Found subBlockModes(const Texels& texels)
{
  Found found;
  for(int flip = 0; flip < 2; ++flip)
  {
    std::array<std::array<Rgb, 8>, 2> halves;
    std::array<std::array<std::array<int, 2>, 8>, 2> where;
    for(int h = 0; h < 2; ++h)
      halves[static_cast<std::size_t>(h)] = halfTexels(texels, flip, h, &where[static_cast<std::size_t>(h)]);

    // individual: each half on its own, over every 4-bit base
    for(const bool differential : {false, true})
    {
      // Individual bases are 4-bit and searched over all 16 codes per channel; differential bases
      // are 5-bit and searched within 7 codes of the mean, so up to 15 per channel.
      const int maxCode = differential ? 31 : 15;
      const std::array<HalfSearch, 2> s{
        searchHalf(halves[0], maxCode, differential ? 7 : 15), searchHalf(halves[1], maxCode, differential ? 7 : 15)};
      int best = Worst;
      std::array<Rgb, 2> codes{};
      if(!differential)
      {
        for(std::size_t h = 0; h < 2; ++h)
        {
          // Each half takes its own grid minimum, first on ties; the flat index splits back into
          // r, g, b. With all counts 16, index 300 gives b 12, g 2, r 1.
          const auto at = std::min_element(s[h].error.begin(), s[h].error.end()) - s[h].error.begin();
          const int b = static_cast<int>(at) % s[h].count[2];
          const int g = static_cast<int>(at) / s[h].count[2] % s[h].count[1];
          const int r = static_cast<int>(at) / s[h].count[2] / s[h].count[1];
          codes[h] = {s[h].low[0] + r, s[h].low[1] + g, s[h].low[2] + b};
        }
        best = s[0].at(codes[0]) + s[1].at(codes[1]);
      }
      else
      {
        // Every first base in the window is paired with each second base within the 3-bit signed
        // difference range -4..3 per channel; first bases whose own error already reaches the best
        // total are skipped.
        for(int r = 0; r < s[0].count[0]; ++r)
        {
          for(int g = 0; g < s[0].count[1]; ++g)
          {
            for(int b = 0; b < s[0].count[2]; ++b)
            {
              const Rgb first{s[0].low[0] + r, s[0].low[1] + g, s[0].low[2] + b};
              const int e0 = s[0].at(first);
              if(e0 >= best)
                continue;
              for(int dr = -4; dr <= 3; ++dr)
              {
                for(int dg = -4; dg <= 3; ++dg)
                {
                  for(int db = -4; db <= 3; ++db)
                  {
                    const Rgb second{first[0] + dr, first[1] + dg, first[2] + db};
                    const int e1 = s[1].at(second);
                    // An e1 of Worst means the second base lies outside its window, which includes
                    // outside 0-31.
                    if(e1 != Worst && e0 + e1 < best)
                    {
                      best = e0 + e1;
                      codes = {first, second};
                    }
                  }
                }
              }
            }
          }
        }
      }
      if(best >= found.error)
        continue;

      // Bit 32 holds the flip, bit 33 the differential flag.
      std::uint64_t word = put(u(flip), 32);
      std::array<Rgb, 2> bases{};
      for(std::size_t c = 0; c < 3; ++c)
      {
        if(differential)
        {
          // Differential layout: each channel's 5-bit base sits at bit 59, 51 or 43 with its 3-bit
          // difference just below; a difference of -1 is stored as 7.
          const int low = 59 - 8 * static_cast<int>(c);
          word |= put(u(codes[0][c]), low) | put(u((codes[1][c] - codes[0][c]) & 7), low - 3);
          bases[0][c] = extend5(codes[0][c]);
          bases[1][c] = extend5(codes[1][c]);
        }
        else
        {
          // Individual layout: a channel's two 4-bit codes sit side by side from bit 60, 52 or 44
          // down.
          const int high = 60 - 8 * static_cast<int>(c);
          word |= put(u(codes[0][c]), high) | put(u(codes[1][c]), high - 4);
          bases[0][c] = extend4(codes[0][c]);
          bases[1][c] = extend4(codes[1][c]);
        }
      }
      if(differential)
        word |= put(1, 33);
      int total = 0;
      for(std::size_t h = 0; h < 2; ++h)
      {
        const int table = s[h].tableAt(codes[h]);
        int error = 0;
        // The first half's table goes to bits 37-39, the second's to 34-36; the reported total is
        // the sum from halfIndices.
        word |= put(u(table), h == 0 ? 37 : 34) | halfIndices(halves[h], where[h], bases[h], table, error);
        total += error;
      }
      found = {word, total};
    }
  }
  return found;
}

// ---- planar mode

std::uint64_t planarWord(const Rgb& o, const Rgb& h, const Rgb& v) noexcept
{
  // Origin red and blue are 6-bit and green 7-bit; origin green and blue and horizontal red are
  // split around bits the other modes read as control bits, and bit 33 is set.
  std::uint64_t word = put(u(o[0]), 57) | put(u(o[1] >> 6), 56) | put(u(o[1] & 63), 49) | put(u(o[2] >> 5), 48) |
                       put(u((o[2] >> 3) & 3), 43) | put(u(o[2] & 7), 39) | put(u(h[0] >> 1), 34) | put(1, 33) |
                       put(u(h[0] & 1), 32) | put(u(h[1]), 25) | put(u(h[2]), 19) | put(u(v[0]), 13) | put(u(v[1]), 6) |
                       put(u(v[2]), 0);
  // The sum of the 5-bit base and signed 3-bit difference that a differential reading of the
  // channel whose base ends at bit high would yield.
  const auto differentialSum = [&word](int high)
  {
    return bits(word, high - 4, 5) + signed3(bits(word, high - 7, 3));
  };
  // Bits 63 and 55 carry no planar field; setting one adds 16 to a base that was at most 3,
  // lifting a negative red or green sum back into 0-31.
  if(differentialSum(63) < 0)
    word |= put(1, 63);
  if(differentialSum(55) < 0)
    word |= put(1, 55);
  // Blue must leave 0-31 instead. If origin blue's pieces in the base and difference fields sum to
  // 4 or more, filling bits 45-47 adds 28 so the sum passes 31 (pieces 2 and 3 give 33). Otherwise
  // bit 42 makes the difference negative and the sum falls below 0.
  if(((o[2] >> 3) & 3) + ((o[2] >> 1) & 3) >= 4)
    word |= put(7, 45);
  else
    word |= put(1, 42);
  return word;
}

// Fits each channel on its own, since the planar error separates by channel: a least-squares plane
// gives starting codes, then every origin, horizontal and vertical code within 4 of them, up to
// 729 triples, is decoded and scored.
Found planarMode(const Texels& texels)
{
  std::array<Rgb, 3> codes{}; // origin, horizontal, vertical
  int total = 0;
  for(std::size_t c = 0; c < 3; ++c)
  {
    const int maxCode = c == 1 ? 127 : 63;
    double sum = 0;
    double sx = 0;
    double sy = 0;
    for(int y = 0; y < 4; ++y)
    {
      for(int x = 0; x < 4; ++x)
      {
        const double t = texels[static_cast<std::size_t>(y * 4 + x)][c];
        sum += t;
        // The weights 2x - 3 are -3, -1, 1, 3, so sx / 40 is the least-squares slope per texel
        // step: a channel equal to 10 * x gives sx 400 and gx 10.
        sx += (2 * x - 3) * t;
        sy += (2 * y - 3) * t;
      }
    }
    const double gx = sx / 40;
    const double gy = sy / 40;
    // The origin is the plane's value at texel (0, 0); the horizontal and vertical codes are its
    // values at x 4 and y 4. In the 10 * x example the mean is 15, the origin 0 and H 40.
    const double origin = sum / 16 - 1.5 * gx - 1.5 * gy;
    const std::array<int, 3> centre{
      nearestCode(origin, maxCode), nearestCode(origin + 4 * gx, maxCode), nearestCode(origin + 4 * gy, maxCode)};
    int best = Worst;
    constexpr int Window = 4;
    for(int o = std::max(0, centre[0] - Window); o <= std::min(maxCode, centre[0] + Window); ++o)
    {
      for(int h = std::max(0, centre[1] - Window); h <= std::min(maxCode, centre[1] + Window); ++h)
      {
        for(int v = std::max(0, centre[2] - Window); v <= std::min(maxCode, centre[2] + Window); ++v)
        {
          const int eo = extendCode(o, maxCode);
          const int eh = extendCode(h, maxCode);
          const int ev = extendCode(v, maxCode);
          int error = 0;
          // Stops adding rows once the partial error reaches best, since that triple can no longer
          // win.
          for(int y = 0; y < 4 && error < best; ++y)
          {
            // The value the planar decoder interpolates, rounded by adding 2 before the shift.
            for(int x = 0; x < 4; ++x)
              error += squared(clamp255((x * (eh - eo) + y * (ev - eo) + 4 * eo + 2) >> 2) -
                               texels[static_cast<std::size_t>(y * 4 + x)][c]);
          }
          if(error < best)
          {
            best = error;
            codes[0][c] = o;
            codes[1][c] = h;
            codes[2][c] = v;
          }
        }
      }
    }
    // Channel errors add because each channel's codes were chosen independently.
    total += best;
  }
  return {planarWord(codes[0], codes[1], codes[2]), total};
}

// ---- T and H modes

using Paint = std::array<Rgb, 4>;

Rgb offset(const Rgb& c, int d) noexcept
{
  return {c[0] + d, c[1] + d, c[2] + d};
}

Rgb extended4(const Rgb& code) noexcept
{
  return {extend4(code[0]), extend4(code[1]), extend4(code[2])};
}

// The error of the texels in mask (bit y * 4 + x) against the nearest of `count` colours.
int maskError(const Texels& texels, unsigned mask, const Rgb* colours, int count) noexcept
{
  int total = 0;
  for(std::size_t i = 0; i < 16; ++i)
  {
    if(((mask >> i) & 1) == 0)
      continue;
    int best = Worst;
    for(int k = 0; k < count; ++k)
    {
      int e = 0;
      for(std::size_t c = 0; c < 3; ++c)
        e += squared(clamp255(colours[k][c]) - texels[i][c]);
      best = std::min(best, e);
    }
    total += best;
  }
  return total;
}

// Every texel's nearest paint colour: the indices as colour word bits, the error, and each texel's index.
int paintFit(const Texels& texels, const Paint& paint, std::uint64_t& indexWord, std::array<int, 16>& index) noexcept
{
  int total = 0;
  indexWord = 0;
  for(int y = 0; y < 4; ++y)
  {
    for(int x = 0; x < 4; ++x)
    {
      const auto i = static_cast<std::size_t>(y * 4 + x);
      int best = Worst;
      for(int k = 0; k < 4; ++k)
      {
        int e = 0;
        for(std::size_t c = 0; c < 3; ++c)
          e += squared(clamp255(paint[static_cast<std::size_t>(k)][c]) - texels[i][c]);
        // Ties keep the lower paint index.
        if(e < best)
        {
          best = e;
          index[i] = k;
        }
      }
      total += best;
      indexWord |= indexBits(index[i], x, y);
    }
  }
  return total;
}

// An empty mask divides by 1 and yields a zero mean rather than dividing by zero.
std::array<double, 3> meanOf(const Texels& texels, unsigned mask) noexcept
{
  std::array<double, 3> mean{};
  int n = 0;
  for(std::size_t i = 0; i < 16; ++i)
  {
    if(((mask >> i) & 1) == 0)
      continue;
    ++n;
    for(std::size_t c = 0; c < 3; ++c)
      mean[c] += texels[i][c];
  }
  for(auto& m : mean)
    m /= std::max(n, 1);
  return mean;
}

// first and second are 4-bit codes per channel, distance indexes Distances, and t chooses T over
// H.
struct TwoColourPick
{
  bool t = true;
  Rgb first{};  // T: the single colour; H: the first base (codes)
  Rgb second{}; // T: the spread base; H: the second base
  int distance = 0;
  int error = Worst;
};

// T paints index 0 with the single colour and 1-3 with base + d, base and base - d; H paints 0-1
// from the first base and 2-3 from the second, each + d then - d.
Paint paintOf(const TwoColourPick& p) noexcept
{
  const int d = Distances[static_cast<std::size_t>(p.distance)];
  const Rgb a = extended4(p.first);
  const Rgb b = extended4(p.second);
  if(p.t)
    return {a, offset(b, d), b, offset(b, -d)};
  return {offset(a, d), offset(a, -d), offset(b, d), offset(b, -d)};
}

// Packs 4-bit codes into one 12-bit number, red highest, for the H order comparison: (1, 2, 3)
// gives 291.
int packed(const Rgb& c) noexcept
{
  return (c[0] << 8) | (c[1] << 4) | c[2];
}

// An H pick whose bases are equal can take only odd distances (the order bit of equal bases reads 1).
bool possible(const TwoColourPick& p) noexcept
{
  return p.t || packed(p.first) != packed(p.second) || (p.distance & 1) == 1;
}

// The best spread base (within a code of the group's mean) for each distance, for the texels of mask, with the
// colours each distance spreads to: T spreads to base + d, base, base - d; H to base + d, base - d.
void bestSpread(const Texels& texels, unsigned mask, bool t, std::array<Rgb, 8>& codes, std::array<int, 8>& errors)
{
  // Candidates are the 27 codes within one of the mean's nearest 4-bit code per channel, skipping
  // any outside 0-15; each distance keeps its own best, first found on ties.
  const auto mean = meanOf(texels, mask);
  Rgb centre{};
  for(std::size_t c = 0; c < 3; ++c)
    centre[c] = nearestCode(mean[c], 15);
  errors.fill(Worst);
  for(int dr = -1; dr <= 1; ++dr)
  {
    for(int dg = -1; dg <= 1; ++dg)
    {
      for(int db = -1; db <= 1; ++db)
      {
        const Rgb code{centre[0] + dr, centre[1] + dg, centre[2] + db};
        if(std::any_of(code.begin(), code.end(), [](int v) { return v < 0 || v > 15; }))
          continue;
        const Rgb base = extended4(code);
        for(std::size_t di = 0; di < 8; ++di)
        {
          const int d = Distances[di];
          const std::array<Rgb, 3> spread =
            t ? std::array<Rgb, 3>{offset(base, d), base, offset(base, -d)}
              : std::array<Rgb, 3>{offset(base, d), offset(base, -d), offset(base, -d)};
          const int e = maskError(texels, mask, spread.data(), t ? 3 : 2);
          if(e < errors[di])
          {
            errors[di] = e;
            codes[di] = code;
          }
        }
      }
    }
  }
}

// The best T and H picks for one split of the texels into two groups (mask and the rest), each texel kept in its
// group.
void pickForSplit(const Texels& texels, unsigned mask, std::vector<TwoColourPick>& picks)
{
  // The second group is the complement of mask within the 16 texel bits.
  const unsigned groups[2] = {mask, ~mask & 0xFFFFu};
  std::array<std::array<Rgb, 8>, 2> tCodes{};
  std::array<std::array<int, 8>, 2> tErrors{};
  std::array<std::array<Rgb, 8>, 2> hCodes{};
  std::array<std::array<int, 8>, 2> hErrors{};
  std::array<Rgb, 2> single{};
  std::array<int, 2> singleError{};
  for(std::size_t g = 0; g < 2; ++g)
  {
    bestSpread(texels, groups[g], true, tCodes[g], tErrors[g]);
    bestSpread(texels, groups[g], false, hCodes[g], hErrors[g]);
    const auto mean = meanOf(texels, groups[g]);
    for(std::size_t c = 0; c < 3; ++c)
      single[g][c] = nearestCode(mean[c], 15);
    const Rgb colour = extended4(single[g]);
    singleError[g] = maskError(texels, groups[g], &colour, 1);
  }
  TwoColourPick best;
  for(int di = 0; di < 8; ++di)
  {
    const auto d = static_cast<std::size_t>(di);
    for(std::size_t g = 0; g < 2; ++g)
    {
      // T puts the single colour on one group and the spread base on the other; both assignments
      // are tried for every distance.
      const TwoColourPick t{true, single[g], tCodes[1 - g][d], di, singleError[g] + tErrors[1 - g][d]};
      if(t.error < best.error)
        best = t;
    }
    // H spreads both groups, each with its own best base for this distance; picks whose distance
    // the base order cannot encode are not taken.
    const TwoColourPick h{false, hCodes[0][d], hCodes[1][d], di, hErrors[0][d] + hErrors[1][d]};
    if(h.error < best.error && possible(h))
      best = h;
  }
  if(best.error != Worst)
    picks.push_back(best);
}

// Single-colour red splits into bits 59-60 and 56-57, green and blue follow, then the spread base
// from bit 44 down; the 3-bit distance is split into bits 34-35 and 32 around the set bit 33.
std::uint64_t tWord(const Rgb& single, const Rgb& spread, int distance) noexcept
{
  std::uint64_t word = put(u(single[0] >> 2), 59) | put(u(single[0] & 3), 56) | put(u(single[1]), 52) |
                       put(u(single[2]), 48) | put(u(spread[0]), 44) | put(u(spread[1]), 40) | put(u(spread[2]), 36) |
                       put(u(distance >> 1), 34) | put(1, 33) | put(u(distance & 1), 32);
  // Red must leave 0-31. If the two red pieces sum to 4 or more, filling bits 61-63 adds 28 so the
  // sum passes 31 (red 15 gives 34). Otherwise bit 58 turns the difference negative and the sum
  // falls below 0.
  if((single[0] >> 2) + (single[0] & 3) >= 4)
    word |= put(7, 61);
  else
    word |= put(1, 58);
  return word;
}

std::uint64_t hWord(const Rgb& a, const Rgb& b, int distance) noexcept
{
  // The distance's lowest bit is not stored but read from the base order: c1 is chosen so
  // packed(c1) >= packed(c2) holds exactly when that bit is 1.
  const bool firstIsLarger = (distance & 1) != 0;
  const auto& c1 = (packed(a) >= packed(b)) == firstIsLarger ? a : b;
  const auto& c2 = &c1 == &a ? b : a;
  std::uint64_t word = put(u(c1[0]), 59) | put(u(c1[1] >> 1), 56) | put(u(c1[1] & 1), 52) | put(u(c1[2] >> 3), 51) |
                       put(u(c1[2] & 7), 47) | put(u(c2[0]), 43) | put(u(c2[1]), 39) | put(u(c2[2]), 35) |
                       put(u(distance >> 2), 34) | put(1, 33) | put(u((distance >> 1) & 1), 32);
  // Bit 63 sits above c1's 4-bit red in the red base field; setting it when the red sum would be
  // negative keeps red in range so the word is not read as T.
  if(c1[0] + signed3(c1[1] >> 1) < 0)
    word |= put(1, 63);
  // Green must leave 0-31: the same rule as T's red, using green's base and difference pieces and
  // the free bits 53-55 or 50.
  const int greenLow = ((c1[1] & 1) << 1) | (c1[2] >> 3);
  if(greenLow + ((c1[2] & 7) >> 1) >= 4)
    word |= put(7, 53);
  else
    word |= put(1, 50);
  return word;
}

Found twoColourModes(const Texels& texels)
{
  // splits: every pair of distinct texels as seeds, and every cut along the main axis
  std::vector<unsigned> masks;
  for(std::size_t i = 0; i < 16; ++i)
  {
    for(std::size_t j = i + 1; j < 16; ++j)
    {
      // Texel k joins the mask only when strictly nearer texel j than texel i, so the two seeds
      // always land on opposite sides; equal seeds would give no split. Up to 120 pairs.
      if(texels[i] == texels[j])
        continue;
      unsigned mask = 0;
      for(std::size_t k = 0; k < 16; ++k)
      {
        int di = 0;
        int dj = 0;
        for(std::size_t c = 0; c < 3; ++c)
        {
          di += squared(texels[k][c] - texels[i][c]);
          dj += squared(texels[k][c] - texels[j][c]);
        }
        mask |= (dj < di ? 1u : 0u) << k;
      }
      masks.push_back(mask);
    }
  }
  {
    // Power iteration on the colour covariance, starting from (1, 1, 1) for 16 steps, approximates
    // the main axis; a zero-length product stops the iteration and keeps the current axis.
    const auto mean = meanOf(texels, 0xFFFF);
    std::array<double, 3> axis{1, 1, 1};
    std::array<std::array<double, 3>, 3> cov{};
    for(const auto& t : texels)
    {
      for(std::size_t a = 0; a < 3; ++a)
      {
        for(std::size_t b = 0; b < 3; ++b)
          cov[a][b] += (t[a] - mean[a]) * (t[b] - mean[b]);
      }
    }
    for(int iteration = 0; iteration < 16; ++iteration)
    {
      std::array<double, 3> next{};
      for(std::size_t a = 0; a < 3; ++a)
      {
        for(std::size_t b = 0; b < 3; ++b)
          next[a] += cov[a][b] * axis[b];
      }
      const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
      if(length == 0)
        break;
      for(std::size_t a = 0; a < 3; ++a)
        axis[a] = next[a] / length;
    }
    std::array<std::pair<double, std::size_t>, 16> order;
    for(std::size_t i = 0; i < 16; ++i)
      order[i] = {texels[i][0] * axis[0] + texels[i][1] * axis[1] + texels[i][2] * axis[2], i};
    std::sort(order.begin(), order.end());
    unsigned mask = 0;
    // Prefix masks of the sorted projections give 15 cuts, with 1 to 15 texels on the low side.
    for(std::size_t cut = 0; cut + 1 < 16; ++cut)
    {
      mask |= 1u << order[cut].second;
      masks.push_back(mask);
    }
  }
  for(auto& m : masks)
    m = (m & 1) != 0 ? (~m & 0xFFFFu) : m; // a split and its complement are one
  // Because texel 0 is never in a normalised mask, sort and unique drop duplicates and complements
  // together.
  std::sort(masks.begin(), masks.end());
  masks.erase(std::unique(masks.begin(), masks.end()), masks.end());

  std::vector<TwoColourPick> picks;
  for(const unsigned mask : masks)
  {
    // An all-or-nothing mask has no second group, so it is skipped.
    if(mask != 0 && mask != 0xFFFF)
      pickForSplit(texels, mask, picks);
  }

  // each pick measured with every texel free to take any paint colour, then refined from the groups that took
  TwoColourPick best;
  std::uint64_t bestIndices = 0;
  for(auto pick : picks)
  {
    // Up to four rounds per pick: score with free assignment, record any new overall best with its
    // index bits, then rebuild the split from the paint colours the texels took, going on only
    // while the refined pick scores strictly lower.
    for(int round = 0; round < 4; ++round)
    {
      std::uint64_t indexWord = 0;
      std::array<int, 16> index{};
      pick.error = paintFit(texels, paintOf(pick), indexWord, index);
      if(pick.error < best.error)
      {
        best = pick;
        bestIndices = indexWord;
      }
      unsigned mask = 0;
      for(std::size_t i = 0; i < 16; ++i)
        mask |= (pick.t ? (index[i] == 0 ? 0u : 1u) : (index[i] < 2 ? 0u : 1u)) << i;
      if(mask == 0 || mask == 0xFFFF)
        break;
      std::vector<TwoColourPick> refined;
      pickForSplit(texels, mask, refined);
      if(refined.empty())
        break;
      std::uint64_t unusedWord = 0;
      const int refinedError = paintFit(texels, paintOf(refined[0]), unusedWord, index);
      if(refinedError >= pick.error)
        break;
      pick = refined[0];
    }
  }
  // With no picks the default carries Worst error, which referenceBlock's strict comparison never
  // prefers.
  if(best.error == Worst)
    return {};
  if(best.t)
    return {tWord(best.first, best.second, best.distance) | bestIndices, best.error};
  // the H word may put the second base first: its texels then take indices 0-1 for 2-3 and the other way round
  const std::uint64_t word = hWord(best.first, best.second, best.distance);
  // When hWord put the second base first, XOR with 0xFFFF0000 flips every msb in bits 16-31,
  // mapping indices 0 and 2 onto each other and 1 and 3 likewise.
  const bool swapped = (packed(best.first) >= packed(best.second)) != ((best.distance & 1) != 0);
  return {word | (swapped ? bestIndices ^ 0xFFFF0000u : bestIndices), best.error};
}

// Stores the word most significant byte first: bits 56-63 go to p[0], bits 0-7 to p[7].
void writeWord(std::uint64_t word, std::uint8_t* p) noexcept
{
  for(int i = 7; i >= 0; --i)
  {
    p[i] = static_cast<std::uint8_t>(word & 0xFF);
    word >>= 8;
  }
}

// Sums squared red, green and blue differences over the 16 texels; any further channel is ignored.
int colourError(const render::etc2::BlockTexels& a, const render::etc2::BlockTexels& b) noexcept
{
  int error = 0;
  for(std::size_t i = 0; i < 16; ++i)
  {
    for(std::size_t c = 0; c < 3; ++c)
      error += squared(a[i][c] - b[i][c]);
  }
  return error;
}
} // namespace

ReferenceResult referenceBlock(const render::etc2::BlockTexels& texels)
{
  Texels t{};
  for(std::size_t i = 0; i < 16; ++i)
    t[i] = {texels[i][0], texels[i][1], texels[i][2]};
  // Sub-block results win ties, and planar wins ties over T/H, because later candidates replace
  // only on a strictly lower error.
  Found best = subBlockModes(t);
  for(const auto& other : {planarMode(t), twoColourModes(t)})
  {
    if(other.error < best.error)
      best = other;
  }
  ReferenceResult result;
  // The block starts as the encoder's own so its first eight bytes stay; the search's word
  // overwrites the bytes from 8 on before the block is decoded.
  result.block = render::etc2::encodeBlock(texels);
  writeWord(best.word, result.block.data() + 8);
  result.error = colourError(texels, render::etc2::decodeBlock(result.block));
  // A mismatch means the search's error model and the decoder disagree for this block.
  result.modelMatches = result.error == best.error;
  return result;
}
} // namespace etc2bench
