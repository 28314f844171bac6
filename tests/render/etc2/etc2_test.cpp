#include "render/etc2/etc2.h"
#include "support/mixedpage.h"
#include "support/pages/variedpage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using render::etc2::Texel;

struct ErrorStats
{
  int maxColor = 0;
  int maxAlpha = 0;
  double meanColor = 0;
};

std::vector<std::uint8_t> makeImage(int width, int height, const std::function<Texel(int, int)>& texel)
{
  std::vector<std::uint8_t> rgba;
  for(int y = 0; y < height; ++y)
  {
    for(int x = 0; x < width; ++x)
    {
      const auto t = texel(x, y);
      rgba.insert(rgba.end(), t.begin(), t.end());
    }
  }
  return rgba;
}

std::vector<std::uint8_t> roundTrip(const std::vector<std::uint8_t>& rgba, int width, int height)
{
  const auto blocks = static_cast<std::size_t>(width / 4) * static_cast<std::size_t>(height / 4);
  std::vector<std::uint8_t> encoded(blocks * render::etc2::BlockBytes);
  render::etc2::encodeBlockRows(rgba, width, height, 0, height / 4, encoded);
  std::vector<std::uint8_t> decoded(rgba.size());
  render::etc2::decodeImage(encoded, width, height, decoded);
  return decoded;
}

ErrorStats compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
  ErrorStats stats;
  long sum = 0;
  for(std::size_t i = 0; i < a.size(); ++i)
  {
    const int e = std::abs(int{a[i]} - int{b[i]});
    if(i % 4 == 3)
      stats.maxAlpha = std::max(stats.maxAlpha, e);
    else
    {
      stats.maxColor = std::max(stats.maxColor, e);
      sum += e;
    }
  }
  stats.meanColor = static_cast<double>(sum) / static_cast<double>(a.size() / 4 * 3);
  return stats;
}

TEST(Etc2, SolidColours)
{
  struct Case
  {
    Texel texel;
    int maxColorError; // 0: the colour has an exact code
  };
  const std::vector<Case> cases{
    {{0, 0, 0, 0}, 0},
    {{0, 0, 0, 255}, 0},
    {{255, 255, 255, 255}, 0},
    {{255, 0, 0, 255}, 0},
    {{0, 255, 0, 128}, 0},
    {{162, 66, 8, 77}, 0}, // 6, 7 and 6-bit codes
    {{100, 150, 200, 255}, 2},
    {{1, 254, 3, 1}, 2},
    {{37, 91, 173, 200}, 2},
    {{250, 250, 5, 17}, 2},
  };
  for(const auto& c : cases)
  {
    const auto image = makeImage(8, 8, [&c](int, int) { return c.texel; });
    const auto stats = compare(image, roundTrip(image, 8, 8));
    const std::string what = std::to_string(c.texel[0]) + "," + std::to_string(c.texel[1]) + "," +
                             std::to_string(c.texel[2]) + "," + std::to_string(c.texel[3]);
    EXPECT_LE(stats.maxColor, c.maxColorError) << what;
    EXPECT_EQ(stats.maxAlpha, 0) << what;
  }
}

TEST(Etc2, PatternsStayWithinErrorBounds)
{
  struct Case
  {
    const char* name;
    std::function<Texel(int, int)> texel;
    int maxColor;
    double meanColor;
    int maxAlpha;
  };
  const auto u8 = [](int v)
  {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  };
  const std::vector<Case> cases{
    {"horizontal gradient",
      [&](int x, int) {
        return Texel{u8(x * 8), u8(255 - x * 8), 128, 255};
      },
      3, 1.0, 0},
    {"diagonal gradient",
      [&](int x, int y) {
        return Texel{u8(x * 4 + y * 3), u8(40 + y * 5), u8(200 - x * 2), 255};
      },
      3, 1.0, 0},
    {"alpha gradient",
      [&](int x, int y) {
        return Texel{90, 60, 30, u8(x * 8 + y)};
      },
      2, 1.0, 3},
    {"cut-out sprite",
      [&](int x, int y) {
        return (x + y) % 5 < 2 ? Texel{0, 0, 0, 0} : Texel{200, 40, 40, 255};
      },
      8, 3.0, 0},
    {"two-colour checks",
      [&](int x, int y) {
        return (x + y) % 2 == 0 ? Texel{30, 160, 90, 255} : Texel{220, 200, 10, 255};
      },
      10, 5.0, 0},
    {"two halves",
      [&](int x, int) {
        return x % 4 < 2 ? Texel{255, 0, 0, 255} : Texel{0, 0, 255, 255};
      },
      4, 2.0, 0},
    {"noise",
      [&](int x, int y) {
        return Texel{u8((x * 73 + y * 151) % 256), u8((x * 31 + y * 17) % 256), 90, 255};
      },
      200, 60.0, 0},
  };
  for(const auto& c : cases)
  {
    const auto image = makeImage(32, 32, c.texel);
    const auto stats = compare(image, roundTrip(image, 32, 32));
    EXPECT_LE(stats.maxColor, c.maxColor) << c.name;
    EXPECT_LE(stats.meanColor, c.meanColor) << c.name;
    EXPECT_LE(stats.maxAlpha, c.maxAlpha) << c.name;
  }
}

TEST(Etc2, BlocksFollowTheImageRowByRow)
{
  // 8 x 8 texels: four blocks of exactly coded colours, numbered row by row
  const std::array<Texel, 4> colours{{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}, {255, 255, 255, 128}}};
  const auto image =
    makeImage(8, 8, [&](int x, int y) { return colours[static_cast<std::size_t>(y / 4 * 2 + x / 4)]; });

  std::vector<std::uint8_t> secondRow(2 * render::etc2::BlockBytes);
  render::etc2::encodeBlockRows(image, 8, 8, 1, 1, secondRow);
  for(std::size_t block = 0; block < 2; ++block)
  {
    const auto texels = render::etc2::decodeBlock(
      std::span<const std::uint8_t, render::etc2::BlockBytes>{secondRow.data() + block * 16, 16});
    for(const auto& t : texels)
      EXPECT_EQ(t, colours[2 + block]) << block;
  }
  EXPECT_EQ(roundTrip(image, 8, 8), image);
}

// Blocks written bit by bit in the other colour modes, which the encoder does not produce.
TEST(Etc2, DecodesTAndHModes)
{
  const auto block = [](std::uint64_t colorWord)
  {
    std::array<std::uint8_t, 16> b{};
    b[0] = 255; // alpha base 255, multiplier 0
    for(int i = 0; i < 8; ++i)
      b[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(colorWord >> (56 - 8 * i));
    return b;
  };

  // T mode: red 5 bits 0 with delta -4 overflows. Base 1 = (0x3, 0x0, 0x0) from R1a = 0, R1b = 3, base 2 =
  // (0x0, 0x8, 0x0), distance index 7 (64). Pixel (0, 0) index 0 = base 1; pixel (1, 0) index 1 = base 2 + 64;
  // pixel (0, 1) index 2 = base 2; pixel (1, 1) index 3 = base 2 - 64.
  std::uint64_t t = (std::uint64_t{1} << 58) | (std::uint64_t{3} << 56) | (std::uint64_t{8} << 40) |
                    (std::uint64_t{3} << 34) | (std::uint64_t{1} << 33) | (std::uint64_t{1} << 32);
  // pixel numbers: (x, y) -> x * 4 + y
  t |= (std::uint64_t{1} << 4);                                  // (1, 0): index 1
  t |= (std::uint64_t{1} << (16 + 1));                           // (0, 1): index 2
  t |= (std::uint64_t{1} << (16 + 5)) | (std::uint64_t{1} << 5); // (1, 1): index 3
  const auto tTexels = render::etc2::decodeBlock(block(t));
  EXPECT_EQ(tTexels[0], (Texel{0x33, 0, 0, 255}));
  EXPECT_EQ(tTexels[1], (Texel{64, 0x88 + 64, 64, 255}));
  EXPECT_EQ(tTexels[4], (Texel{0, 0x88, 0, 255}));
  EXPECT_EQ(tTexels[5], (Texel{0, 0x88 - 64, 0, 255}));

  // H mode: red in range, green 5 bits 0b00000 with delta -4 overflows. Base 1 = (0x8, 0x0, 0x0), base 2 =
  // (0x0, 0x0, 0x8); base 1 orders after base 2, so the distance index is (da, db, 1) = 1 (6).
  std::uint64_t h =
    (std::uint64_t{8} << 59) | (std::uint64_t{1} << 50) | (std::uint64_t{8} << 35) | (std::uint64_t{1} << 33);
  h |=
    (std::uint64_t{1} << 4) | (std::uint64_t{1} << (16 + 1)) | (std::uint64_t{1} << (16 + 5)) | (std::uint64_t{1} << 5);
  const auto hTexels = render::etc2::decodeBlock(block(h));
  EXPECT_EQ(hTexels[0], (Texel{0x88 + 6, 6, 6, 255}));
  EXPECT_EQ(hTexels[1], (Texel{0x88 - 6, 0, 0, 255}));
  EXPECT_EQ(hTexels[4], (Texel{6, 6, 0x88 + 6, 255}));
  EXPECT_EQ(hTexels[5], (Texel{0, 0, 0x88 - 6, 255}));
}
// Blocks whose colours the T or the H mode holds exactly (4-bit base colours, some a distance apart along grey) come
// back exactly: the search measures each candidate as the decoder reads it. Where no paint colour clamps it takes the
// errors from one distance and one sum per base; the cases put paint colours a texel short of 0 and 255, and one case's
// unused paint colours clamp.
TEST(Etc2, TAndHBlocksComeBackExactly)
{
  struct Case
  {
    const char* name;
    std::array<Texel, 4> colours;
  };
  // T: the red of the differential reading out of range; H: red in range, green out of it
  const auto modeOf = [](const render::etc2::Block& block)
  {
    const auto outside = [&block](std::size_t byte)
    {
      const int base = block[byte] >> 3;
      const int delta = (block[byte] & 7) >= 4 ? (block[byte] & 7) - 8 : block[byte] & 7;
      return base + delta < 0 || base + delta > 31;
    };
    const bool differential = (block[11] & 2) != 0;
    return !differential ? '-' : outside(8) ? 'T' : outside(9) ? 'H' : '-';
  };
  const std::vector<Case> cases{
    // (34, 204, 85) alone, (153, 51, 119) and 23 either side of it
    {"T", {{{34, 204, 85, 255}, {176, 74, 142, 255}, {153, 51, 119, 255}, {130, 28, 96, 255}}}},
    // (102, 68, 187) alone, (17, 238, 119) and 16 either side of it
    {"T near the ends", {{{102, 68, 187, 255}, {33, 254, 135, 255}, {17, 238, 119, 255}, {1, 222, 103, 255}}}},
    // (238, 17, 51) alone and (0, 136, 255), whose colours a distance off clamp
    {"T clamped", {{{238, 17, 51, 255}, {0, 136, 255, 255}, {238, 17, 51, 255}, {0, 136, 255, 255}}}},
    // 16 either side of (51, 170, 221) and of (187, 68, 34)
    {"H", {{{67, 186, 237, 255}, {35, 154, 205, 255}, {203, 84, 50, 255}, {171, 52, 18, 255}}}},
    // 16 either side of (17, 34, 238) and of (238, 221, 17)
    {"H near the ends", {{{33, 50, 254, 255}, {1, 18, 222, 255}, {254, 237, 33, 255}, {222, 205, 1, 255}}}},
  };
  // every colour in both halves of either orientation
  constexpr std::array<int, 16> Pattern{0, 1, 2, 3, 2, 3, 0, 1, 1, 0, 3, 2, 3, 2, 1, 0};
  for(const auto& c : cases)
  {
    render::etc2::BlockTexels texels{};
    for(std::size_t i = 0; i < 16; ++i)
      texels[i] = c.colours[static_cast<std::size_t>(Pattern[i])];
    const auto block = render::etc2::encodeBlock(texels);
    EXPECT_EQ(modeOf(block), c.name[0]) << c.name;
    EXPECT_EQ(render::etc2::decodeBlock(block), texels) << c.name;
  }
}

// Sub-blocks of a base colour and the four modifiers of a table come back exactly, also with a base a large step from
// 0 or 255, where the search takes each texel's error from its summed difference to the base.
TEST(Etc2, SubBlocksOfATableComeBackExactly)
{
  struct Half
  {
    Texel base; // a 5-bit (differential) or 4-bit (individual) code's colour
    int small;
    int large;
  };
  struct Case
  {
    const char* name;
    std::array<Half, 2> halves; // left (columns 0-1) and right (columns 2-3)
    bool differential;
  };
  const std::vector<Case> cases{
    // codes (6, 20, 25) with table 3 and (8, 18, 27) with table 2: 7 and 248, 37 and 251 at the ends
    {"differential", {{{{49, 165, 206, 255}, 13, 42}, {{66, 148, 222, 255}, 9, 29}}}, true},
    // codes (1, 14, 7) with table 0 and (12, 2, 9) with table 1: 9 and 246, 17 and 221 at the ends
    {"individual", {{{{17, 238, 119, 255}, 2, 8}, {{204, 34, 153, 255}, 5, 17}}}, false},
  };
  for(const auto& c : cases)
  {
    render::etc2::BlockTexels texels{};
    for(int y = 0; y < 4; ++y)
    {
      for(int x = 0; x < 4; ++x)
      {
        const auto& half = c.halves[static_cast<std::size_t>(x / 2)];
        // each modifier twice in a half: +small, +large, -small, -large
        const int k = (y + 2 * (x % 2)) % 4;
        const int m = (k % 2 == 0 ? half.small : half.large) * (k < 2 ? 1 : -1);
        auto& t = texels[static_cast<std::size_t>(y * 4 + x)];
        for(std::size_t ch = 0; ch < 3; ++ch)
          t[ch] = static_cast<std::uint8_t>(half.base[ch] + m);
        t[3] = 255;
      }
    }
    const auto block = render::etc2::encodeBlock(texels);
    EXPECT_EQ((block[11] & 2) != 0, c.differential) << c.name;
    EXPECT_EQ(render::etc2::decodeBlock(block), texels) << c.name;
  }
}

// Pieces of blocks run on several threads, some pieces crossing block rows and the last one short: the same blocks
// and texels as on one thread, into any memory or into zeros.
TEST(Etc2, ThreadsGiveTheSameImage)
{
  // 72 x 80 texels: 18 x 20 = 360 blocks, pieces of 256 and 104
  const int width = 72;
  const int height = 80;
  const auto image = testsupport::makeMixedPage(80, 16);
  std::vector<std::uint8_t> rgba;
  for(int y = 0; y < height; ++y)
  {
    const auto* row = image.data() + static_cast<std::size_t>(y) * 80 * 4;
    rgba.insert(rgba.end(), row, row + width * 4);
  }
  const auto blockBytes = static_cast<std::size_t>(width / 4 * height / 4) * render::etc2::BlockBytes;
  std::vector<std::uint8_t> rows(blockBytes);
  render::etc2::encodeBlockRows(rgba, width, height, 0, height / 4, rows);
  for(const unsigned threads : {1u, 2u, 4u})
  {
    std::vector<std::uint8_t> blocks(blockBytes);
    render::etc2::encodeImage(rgba, width, height, blocks, threads);
    EXPECT_EQ(blocks, rows) << threads;
    // over leftovers every texel is written
    const auto expected = roundTrip(rgba, width, height);
    std::vector<std::uint8_t> decoded(rgba.size(), 0xAB);
    render::etc2::decodeImage(blocks, width, height, decoded, threads);
    EXPECT_EQ(decoded, expected) << threads;

    // in strips, handed on in order: the whole image, and the top 72 rows (18 block rows: the last strip short)
    for(const int stripHeight : {height, 72})
    {
      std::vector<std::uint8_t> strips;
      render::etc2::decodeStrips(std::span{blocks}.first(static_cast<std::size_t>(width / 4 * stripHeight / 4) * 16),
        width, stripHeight, threads,
        [&](int firstRow, std::span<const std::uint8_t> texels)
        {
          EXPECT_EQ(strips.size(), static_cast<std::size_t>(firstRow * width * 4));
          EXPECT_EQ(texels.size() % static_cast<std::size_t>(width * 4), 0u);
          strips.insert(strips.end(), texels.begin(), texels.end());
        });
      EXPECT_TRUE(
        std::equal(strips.begin(), strips.end(), expected.begin()) &&
        strips.size() == expected.size() * static_cast<std::size_t>(stripHeight) / static_cast<std::size_t>(height))
        << threads << " " << stripHeight;
    }

    // many more strips than buffers (the image five times over, 25 strips), handed on slowly: the helpers wait for
    // free buffers and are woken again, and every strip still comes in order
    {
      std::vector<std::uint8_t> tallBlocks;
      std::vector<std::uint8_t> tallExpected;
      for(int copy = 0; copy < 5; ++copy)
      {
        tallBlocks.insert(tallBlocks.end(), blocks.begin(), blocks.end());
        tallExpected.insert(tallExpected.end(), expected.begin(), expected.end());
      }
      std::vector<std::uint8_t> strips;
      render::etc2::decodeStrips(tallBlocks, width, 5 * height, threads,
        [&](int firstRow, std::span<const std::uint8_t> texels)
        {
          EXPECT_EQ(strips.size(), static_cast<std::size_t>(firstRow * width * 4));
          strips.insert(strips.end(), texels.begin(), texels.end());
          std::this_thread::sleep_for(std::chrono::microseconds{200});
        });
      EXPECT_TRUE(strips == tallExpected) << threads;
    }

    // what the consumer throws comes out of the call, and no strip is handed on after it
    int handedOn = 0;
    EXPECT_THROW(render::etc2::decodeStrips(blocks, width, height, threads,
                   [&handedOn](int, std::span<const std::uint8_t>)
                   {
                     if(++handedOn == 2)
                       throw std::runtime_error{"upload failed"};
                   }),
      std::runtime_error);
    EXPECT_EQ(handedOn, 2) << threads;
  }
}

// The generated mixed page (gradients, grain, cut-outs, bricks, smoke, free space; cells of the benchmark's size)
// keeps its quality.
TEST(Etc2, MixedPageQuality)
{
  const auto page = testsupport::makeMixedPage(768, 256);
  const auto quality = testsupport::psnr(page, roundTrip(page, 768, 768));
  EXPECT_GE(quality.rgb, 40.0);
  EXPECT_GE(quality.alpha, 60.0);
}

// Every content kind of the varied page (no free space, no runs of equal blocks) keeps its quality: floors 0.3 dB
// under what the encoder reaches on this page. Before the refined bases and colours and the two-colour-group modes
// tried on every block left with enough error, the figures were stone 39.0, bricks 35.8, foliage 31.0, gradients 49.5,
// text 28.7 and cut-outs 29.4 dB; the rounding of the sub-blocks' bases that leaves the modifiers its part along grey
// raised the floors of stone (from 39.2) and bricks (from 35.9). The alpha of the page is 0 or 255 and comes back
// exactly.
TEST(Etc2, VariedPageQualityByKind)
{
  const auto page = testsupport::makeVariedPage(768, 128);
  EXPECT_LT(testsupport::repeatedBlockShare(page.texels, 768, 768), 0.01);
  const auto byKind = testsupport::psnrByKind(page, roundTrip(page.texels, 768, 768));
  // stone, bricks, foliage, gradients, text, cut-outs
  constexpr std::array<double, testsupport::ContentKinds.size()> Floors{39.6, 36.4, 31.6, 49.2, 29.9, 32.7};
  for(std::size_t k = 0; k < byKind.size(); ++k)
  {
    const auto name = testsupport::nameOf(testsupport::ContentKinds[k]);
    EXPECT_GE(byKind[k].rgb, Floors[k]) << name;
    EXPECT_EQ(byKind[k].alpha, std::numeric_limits<double>::infinity()) << name;
  }
}
} // namespace
