/*
 * Draws a test atlas page cell by cell; kindAt picks each cell's kind and each cell gets a seed
 * hashed from its cell coordinates, so the page depends only on size, cell and the fonts. The
 * per-texel painters (stone, bricks, foliage, gradients, cutOuts) share the noise helpers unit,
 * smoothNoise, fbm and grain. Each returns a straight colour with alpha, which makeVariedPage
 * premultiplies. Text cells are painted whole by textCell, using one TextWriter that holds the
 * fonts for the whole page. psnrByKind and repeatedBlockShare then measure a decoded copy or its
 * blocks against the page.
 */
#include "support/pages/variedpage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport
{
namespace
{
using detail::hash;

// A colour in float channels on the 0-255 scale of the texels, unclamped, so painters may
// overshoot; it is converted only when written to the page.
struct Rgb
{
  float r = 0;
  float g = 0;
  float b = 0;
};

Rgb mix(const Rgb& a, const Rgb& b, float t) noexcept
{
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scaled(const Rgb& c, float f) noexcept
{
  return {c.r * f, c.g * f, c.b * f};
}

Rgb offset(const Rgb& c, float d) noexcept
{
  return {c.r + d, c.g + d, c.b + d};
}

// A number in [0, 1) from a hash.
float unit(std::uint32_t h) noexcept
{
  // The top 24 bits over 2^24: h = 0xFFFFFFFF gives 16777215/16777216, just under 1, and every
  // step is exact in a float.
  return static_cast<float>(h >> 8) / 16777216.0f;
}

float randomIn(std::uint32_t seed, std::uint32_t what, float low, float high) noexcept
{
  // The hash of (what, seed) gives one value per cell and purpose, so each `what` is an
  // independent draw that is the same for every texel of the cell.
  return low + (high - low) * unit(hash(what, 0x51u, seed));
}

// Smoothly interpolated value noise in [0, 1) over lattice points `grid` texels apart.
float smoothNoise(float x, float y, float grid, std::uint32_t seed) noexcept
{
  // Example: x = 50 and grid = 40 give gx = 1.25, lattice column 1 and fraction 0.25, which the
  // smoothstep below turns into 0.15625.
  const float gx = x / grid;
  const float gy = y / grid;
  const float fx0 = std::floor(gx);
  const float fy0 = std::floor(gy);
  // Going through int32 lets negative lattice indices wrap into uint32 instead of being out of
  // range for the conversion.
  const auto ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(fx0));
  const auto iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(fy0));
  float fx = gx - fx0;
  float fy = gy - fy0;
  // Smoothstep 3t^2 - 2t^3 has zero slope at 0 and 1, so the noise shows no creases along the
  // lattice lines.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // Corner values come from the hash of their lattice indices, so neighbouring squares share
  // corners and the noise is continuous.
  const float a = unit(hash(ix, iy, seed));
  const float b = unit(hash(ix + 1, iy, seed));
  const float c = unit(hash(ix, iy + 1, seed));
  const float d = unit(hash(ix + 1, iy + 1, seed));
  const float top = a + (b - a) * fx;
  const float bottom = c + (d - c) * fx;
  return top + (bottom - top) * fy;
}

// Fractal noise around 0 (about -0.5 to 0.5): octaves from `grid` down, each half the size and `persistence` times
// the amplitude of the one before.
float fbm(float x, float y, float grid, int octaves, float persistence, std::uint32_t seed) noexcept
{
  float sum = 0;
  float amplitude = 1;
  float total = 0;
  // Each octave gets its own seed, 977 apart, so the octaves do not repeat each other's pattern.
  for(int o = 0; o < octaves; ++o)
  {
    sum += amplitude * (smoothNoise(x, y, grid, seed + static_cast<std::uint32_t>(o) * 977u) - 0.5f);
    total += amplitude;
    amplitude *= persistence;
    grid /= 2;
  }
  // Dividing by the summed amplitudes keeps the result within (-0.5, 0.5) for any number of
  // octaves: with 3 octaves at persistence 0.5 the amplitudes 1, 0.5 and 0.25 sum to 1.75.
  return sum / total;
}

// Uniform grain in [-amount, amount] per texel.
float grain(int x, int y, std::uint32_t seed, float amount) noexcept
{
  // unit * 2 - 1 maps into [-1, 1); the xor on the seed gives grain values that differ from other
  // hashes of the same texel and seed.
  return (unit(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed ^ 0x9e3779b9u)) * 2 - 1) *
         amount;
}

// A painter's result: straight (not premultiplied) colour and alpha on the 0-255 scale.
struct Texel
{
  Rgb colour;
  float alpha = 255;
};

// -- photographic stone: layered noise in two hues, fine grain, cracks and pits
Texel stone(int x, int y, std::uint32_t seed)
{
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  // brightness, warm and cool are the same for the whole cell, so cells of stone differ in tone.
  const float brightness = randomIn(seed, 1, 0.75f, 1.2f);
  const Rgb warm{randomIn(seed, 2, 120, 150), randomIn(seed, 3, 105, 125), randomIn(seed, 4, 80, 100)};
  const Rgb cool{randomIn(seed, 5, 90, 110), randomIn(seed, 6, 95, 115), randomIn(seed, 7, 100, 125)};
  const float hue = smoothNoise(fx, fy, 160, seed + 11);
  const float relief = fbm(fx, fy, 96, 6, 0.6f, seed + 13);
  // relief in (-0.5, 0.5) scales the brightness by 0.45 to 1.55.
  auto c = scaled(mix(warm, cool, hue), brightness * (1 + 1.1f * relief));
  // cracks where a ridge of noise crosses its middle
  const float ridge = std::abs(smoothNoise(fx, fy, 40, seed + 17) - 0.5f) + 0.15f * std::abs(relief);
  // The darkening runs from 0.55 at ridge 0 to exactly 1 at ridge 0.03, so a crack fades into the
  // stone without a step.
  if(ridge < 0.03f)
    c = scaled(c, 0.55f + 15 * ridge);
  // pits and bright specks
  const auto speck = hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed + 19) % 211;
  // Values 0 and 1 out of 211 each hit about one texel in 211.
  if(speck == 0)
    c = scaled(c, 0.6f);
  else if(speck == 1)
    c = offset(c, 35);
  return {offset(c, grain(x, y, seed, 7)), 255};
}

// -- bricks in running bond: a tint per brick, burnt and worn faces, bevelled edges, rough mortar
Texel bricks(int x, int y, std::uint32_t seed)
{
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  // Bricks are 24, 32, 40 or 48 wide and 10 to 18 high in steps of 2, with mortar 2 or 3 thick,
  // all fixed per cell.
  const int width = 24 + 8 * static_cast<int>(hash(seed, 1, 7) % 4);
  const int height = 10 + 2 * static_cast<int>(hash(seed, 2, 7) % 5);
  const int mortar = 2 + static_cast<int>(hash(seed, 3, 7) % 2);
  const int row = y / height;
  // Odd rows shift by half a brick for the running bond, and every row by the same extra 0 to 6.
  // Example: width 32 and extra 3 give shift 3 on even rows and 19 on odd ones.
  const int shift = (row % 2) * (width / 2) + static_cast<int>(hash(seed, 4, 7) % 7);
  const int column = (x + shift) / width;
  const int lx = (x + shift) % width;
  const int ly = y % height;
  // Mortar lies only on the left and top of each brick; the brick to the right or below brings its
  // own.
  if(lx < mortar || ly < mortar)
  {
    const float n = fbm(fx, fy, 6, 2, 0.5f, seed + 23);
    return {offset(Rgb{165, 158, 145}, 60 * n + grain(x, y, seed, 10)), 255};
  }
  // The tint hashes the brick's column and row, so all its texels share it; shifts of 3 and 6 bits
  // take the other channels from overlapping parts of the same hash.
  const auto brick = hash(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row), seed);
  Rgb base{130 + unit(brick) * 60, 55 + unit(brick >> 3) * 35, 35 + unit(brick >> 6) * 25};
  if(brick % 7 == 0)
    base = scaled(base, 0.6f); // burnt
  const float face = fbm(fx, fy, 16, 4, 0.6f, seed + 29);
  auto c = scaled(base, 1 + 0.5f * face);
  // the edge next to the mortar falls into shade
  const int edge = std::min({lx - mortar, ly - mortar, width - 1 - lx, height - 1 - ly});
  if(edge < 2)
    c = scaled(c, 0.8f + 0.1f * static_cast<float>(edge));
  return {offset(c, grain(x, y, seed, 8)), 255};
}

// One leaf: an ellipse along a random direction, lit from one side, with a darker midrib. Returns whether (x, y)
// lies on the leaf and its colour there.
bool leaf(float x, float y, int gx, int gy, int k, float spacing, std::uint32_t seed, Rgb& colour, float& depth)
{
  // gx * 4 + k gives each of a cell's leaves its own hash, from which centre, direction, size,
  // depth and colour are drawn, so a leaf is the same from every texel it covers.
  const auto h = hash(static_cast<std::uint32_t>(gx * 4 + k), static_cast<std::uint32_t>(gy), seed);
  const float cx = (static_cast<float>(gx) + unit(h)) * spacing;
  const float cy = (static_cast<float>(gy) + unit(hash(h, 1, seed))) * spacing;
  const float angle = unit(hash(h, 2, seed)) * 6.2831853f;
  const float length = 6 + unit(hash(h, 3, seed)) * 6;
  const float width = 2.5f + unit(hash(h, 4, seed)) * 2.5f;
  const float dx = x - cx;
  const float dy = y - cy;
  const float along = dx * std::cos(angle) + dy * std::sin(angle);
  const float across = -dx * std::sin(angle) + dy * std::cos(angle);
  // The ellipse equation: 0 at the centre, below 1 inside.
  const float r = (along * along) / (length * length) + (across * across) / (width * width);
  if(r >= 1)
    return false;
  const float d = unit(hash(h, 5, seed));
  // depth holds the highest leaf depth found so far for this texel; lower leaves are hidden, so
  // the result does not depend on the order in which leaves are tried.
  if(d < depth)
    return false;
  depth = d;
  const Rgb green{35 + unit(hash(h, 6, seed)) * 70, 80 + unit(hash(h, 7, seed)) * 90, 15 + unit(hash(h, 8, seed)) * 40};
  // across / width in (-1, 1) lights one side more than the other, and - 0.25 * r darkens towards
  // the rim.
  float light = 0.75f + 0.35f * across / width - 0.25f * r;
  if(std::abs(across) < 0.6f)
    light *= 0.75f; // midrib
  colour = scaled(green, light);
  return true;
}

// The topmost leaf over (x, y) of leaves scattered over a grid; false between leaves.
bool leaves(int x, int y, float spacing, int perCell, std::uint32_t seed, Rgb& colour)
{
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  const int gx = static_cast<int>(std::floor(fx / spacing));
  const int gy = static_cast<int>(std::floor(fy / spacing));
  // -1 means no leaf yet; leaf depths lie in [0, 1), so any hit raises it.
  float depth = -1;
  // A leaf's centre lies within its own grid cell, so the leaves of this cell and of its eight
  // neighbours are tried.
  for(int j = gy - 1; j <= gy + 1; ++j)
  {
    for(int i = gx - 1; i <= gx + 1; ++i)
    {
      for(int k = 0; k < perCell; ++k)
        (void)leaf(fx, fy, i, j, k, spacing, seed, colour, depth);
    }
  }
  return depth >= 0;
}

// -- foliage: overlapping leaves over dark undergrowth
Texel foliage(int x, int y, std::uint32_t seed)
{
  Rgb c;
  if(!leaves(x, y, 9, 2, seed, c))
  {
    const float n = fbm(static_cast<float>(x), static_cast<float>(y), 12, 3, 0.6f, seed + 31);
    // The noise in (-0.5, 0.5) keeps the undergrowth at most about (35, 65, 20).
    c = Rgb{20 + 30 * n, 40 + 50 * n, 12 + 15 * n};
  }
  return {offset(c, grain(x, y, seed, 4)), 255};
}

// -- smooth gradients: linear or radial blends of three colours with a faint cloudy wash
Texel gradients(int x, int y, int cell, std::uint32_t seed)
{
  // u and v are the position within the cell in [0, 1); the colours and the blend depend on the
  // cell seed alone.
  const float u = static_cast<float>(x % cell) / static_cast<float>(cell);
  const float v = static_cast<float>(y % cell) / static_cast<float>(cell);
  const Rgb c0{randomIn(seed, 1, 0, 255), randomIn(seed, 2, 0, 255), randomIn(seed, 3, 0, 255)};
  const Rgb c1{randomIn(seed, 4, 0, 255), randomIn(seed, 5, 0, 255), randomIn(seed, 6, 0, 255)};
  const Rgb c2{randomIn(seed, 7, 0, 255), randomIn(seed, 8, 0, 255), randomIn(seed, 9, 0, 255)};
  float t = 0;
  float s = 0;
  // Half the hashes pick a linear blend turned by a random angle about the cell centre; the other
  // half pick a radial one.
  if(hash(seed, 10, 3) % 2 == 0)
  {
    const float angle = randomIn(seed, 11, 0, 6.2831853f);
    t = 0.5f + (u - 0.5f) * std::cos(angle) + (v - 0.5f) * std::sin(angle);
    s = 0.5f - (u - 0.5f) * std::sin(angle) + (v - 0.5f) * std::cos(angle);
  }
  else
  {
    const float cx = randomIn(seed, 12, 0.2f, 0.8f);
    const float cy = randomIn(seed, 13, 0.2f, 0.8f);
    // 1.4 brings the far corners near 1: from centre (0.5, 0.5) to (0, 0) the distance 0.707
    // becomes 0.99.
    t = std::sqrt((u - cx) * (u - cx) + (v - cy) * (v - cy)) * 1.4f;
    s = 0.5f + 0.5f * std::sin(6 * u + 3 * v);
  }
  t = std::clamp(t, 0.0f, 1.0f);
  s = std::clamp(s, 0.0f, 1.0f);
  // s moves the colour at most halfway towards the third colour.
  const auto c = mix(mix(c0, c1, t), c2, 0.5f * s);
  // The wash stays within plus or minus 6.
  const float wash = 12 * fbm(static_cast<float>(x), static_cast<float>(y), 64, 3, 0.5f, seed + 37);
  return {offset(c, wash), 255};
}

// -- alpha cut-outs: grates of textured bars, wire mesh and sprays of leaves, with holes of transparent black
Texel cutOuts(int x, int y, std::uint32_t seed)
{
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  switch(hash(seed, 1, 5) % 3)
  {
  case 0: // grate: bars across and down, holes up to 7 texels
  {
    const int spacing = 9 + static_cast<int>(hash(seed, 2, 5) % 3);
    const int bar = 3 + static_cast<int>(hash(seed, 3, 5) % 3);
    // A texel is a hole only when it lies off the bars both across and down; the offsets 3 and 5
    // move the bars off the cell corner.
    if((x + 3) % spacing >= bar && (y + 5) % spacing >= bar)
      return {{}, 0};
    const float rust = smoothNoise(fx, fy, 20, seed + 41);
    // The colour turns towards rust from rust = 0.3125 and is fully rust from 0.9375.
    const auto metal = mix(Rgb{110, 115, 125}, Rgb{130, 70, 35}, std::clamp(rust * 1.6f - 0.5f, 0.0f, 1.0f));
    return {offset(scaled(metal, 1 + 0.4f * fbm(fx, fy, 8, 3, 0.6f, seed + 43)), grain(x, y, seed, 8)), 255};
  }
  case 1: // wire mesh: two crossing sets of diagonal wires
  {
    const int spacing = 7;
    // Adding 4096 keeps x - y non-negative before the % while y stays within 4096 of x; each wire
    // is 2 texels wide, one every 7.
    const bool wire = (x + y) % spacing < 2 || (x - y + 4096) % spacing < 2;
    if(!wire)
      return {{}, 0};
    const float shine = 0.5f + 0.5f * std::sin(fx * 0.7f + fy * 0.3f);
    return {offset(Rgb{90 + 90 * shine, 95 + 85 * shine, 100 + 80 * shine}, grain(x, y, seed, 6)), 255};
  }
  default: // a spray of leaves
  {
    Rgb c;
    // Spacing 6 makes the leaves smaller and denser than in foliage.
    if(!leaves(x, y, 6, 2, seed, c))
      return {{}, 0};
    return {offset(c, grain(x, y, seed, 4)), 255};
  }
  }
}

// FreeType with one face; glyphs are drawn as coverage over the page's texels.
class TextWriter
{
public:
  // Loads three faces, and write picks one by font modulo their count. If a face fails, the
  // library is released before the throw, because a constructor that throws runs no destructor.
  TextWriter()
  {
    if(FT_Init_FreeType(&m_library) != 0)
      throw std::runtime_error{"FreeType cannot start"};
    for(const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"})
    {
      FT_Face face = nullptr;
      if(FT_New_Face(m_library, path, 0, &face) != 0)
      {
        FT_Done_FreeType(m_library);
        throw std::runtime_error{std::string{"Cannot load the font "} + path};
      }
      m_faces.emplace_back(face);
    }
  }
  ~TextWriter()
  {
    for(auto* face : m_faces)
      FT_Done_Face(face);
    FT_Done_FreeType(m_library);
  }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Writes text with its baseline at (x, y) into the texels of the clip rectangle [x0, x1) x [y0, y1), blending
  // `ink` by the glyph coverage.
  void write(std::vector<std::uint8_t>& texels, int size, int font, int pixelSize, int x, int y, const Rgb& ink,
    const std::string& text, int x0, int y0, int x1, int y1)
  {
    // Taken modulo the face count through size_t, every font value picks one of the faces.
    auto* face = m_faces[static_cast<std::size_t>(font) % m_faces.size()];
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    for(const char ch : text)
    {
      // Through unsigned char, bytes above 127 become codes 128 to 255 instead of negative values;
      // a character that fails to load is skipped without moving the pen.
      if(FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0)
        continue;
      const auto& glyph = *face->glyph;
      const auto& bitmap = glyph.bitmap;
      for(unsigned row = 0; row < bitmap.rows; ++row)
      {
        for(unsigned col = 0; col < bitmap.width; ++col)
        {
          const int px = x + glyph.bitmap_left + static_cast<int>(col);
          // bitmap_top counts up from the baseline, so the bitmap's rows go down from y -
          // bitmap_top.
          const int py = y - glyph.bitmap_top + static_cast<int>(row);
          if(px < x0 || px >= x1 || py < y0 || py >= y1)
            continue;
          // Rows are pitch bytes apart; the coverage from 0 to 1 blends from the texel underneath
          // to the ink.
          const float coverage =
            static_cast<float>(
              bitmap.buffer[static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.pitch) + col]) /
            255.0f;
          // Only RGB is blended; the alpha keeps the 255 that textCell wrote.
          auto* t = texels.data() +
                    (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4;
          const Rgb under{static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])};
          const auto c = mix(under, ink, coverage);
          t[0] = detail::u8(c.r);
          t[1] = detail::u8(c.g);
          t[2] = detail::u8(c.b);
        }
      }
      // advance.x is in 1/64 texel, so 640 moves the pen 10 texels. The loop stops once the pen
      // passes the clip edge, since a line of 24 words runs far past it.
      x += static_cast<int>(glyph.advance.x >> 6);
      if(x >= x1)
        break;
    }
  }

private:
  FT_Library m_library = nullptr;
  std::vector<FT_Face> m_faces;
};

// The vocabulary of the text cells; each line draws 24 of them, with repeats.
constexpr std::array<const char*, 12> Words{"Zorvanek", "the", "gate", "opens", "at", "dawn;", "keys:", "4096",
  "SOUTH WING", "level 3", "beware", "of falling rocks!"};

// -- text and sharp edges: a paper, panel or sign ground with a frame, hard-edged warning stripes and lines of text
void textCell(
  std::vector<std::uint8_t>& texels, int size, int cx, int cy, int cell, std::uint32_t seed, TextWriter& writer)
{
  const int x0 = cx * cell;
  const int y0 = cy * cell;
  // Styles 0, 1 and 2 each pair a ground with an ink that contrasts with it.
  const auto style = hash(seed, 1, 9) % 3;
  const Rgb ground = style == 0 ? Rgb{225, 215, 190} : style == 1 ? Rgb{40, 45, 62} : Rgb{150, 32, 30};
  const Rgb ink = style == 0 ? Rgb{30, 25, 20} : style == 1 ? Rgb{230, 235, 210} : Rgb{250, 240, 220};
  // The bottom sixth of the cell holds the stripes and ends the text: with cell 96 it starts 80
  // texels down.
  const int stripeTop = y0 + cell - cell / 6;
  for(int y = y0; y < y0 + cell; ++y)
  {
    for(int x = x0; x < x0 + cell; ++x)
    {
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      // The ground varies by at most 5 from fbm plus 3 from grain.
      Rgb c = offset(ground, 10 * fbm(fx, fy, 32, 3, 0.5f, seed + 3) + grain(x, y, seed, 3));
      const int lx = x - x0;
      const int ly = y - y0;
      // a two-texel frame a few texels in
      if((lx >= 3 && lx < 5) || (ly >= 3 && ly < 5) || (cell - 1 - lx >= 3 && cell - 1 - lx < 5) ||
         (cell - 1 - ly >= 3 && cell - 1 - ly < 5))
        c = ink;
      // warning stripes along the bottom
      if(y >= stripeTop && y < y0 + cell - 6 && lx >= 6 && lx < cell - 6)
        c = ((x + y) / 7) % 2 == 0 ? Rgb{235, 190, 20} : Rgb{25, 25, 25};
      // Text cells are opaque, so texels are written as they are, with no premultiplying.
      auto* t = texels.data() +
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
      t[0] = detail::u8(c.r);
      t[1] = detail::u8(c.g);
      t[2] = detail::u8(c.b);
      t[3] = 255;
    }
  }
  // lines of text from small print to headings, until the stripes
  int baseline = y0 + 8;
  // Each line hashes its own inputs (100, 200 and 300 plus the line, and line * 64 plus the word),
  // so size, font, indent and words vary line by line.
  for(std::uint32_t line = 0;; ++line)
  {
    const int pixelSize = std::array{9, 11, 13, 16, 20, 28}[hash(seed, 100 + line, 9) % 6];
    // The baseline moves down by the new line's size plus 2 before drawing; a line whose baseline
    // would come within 2 texels of the stripes ends the text.
    baseline += pixelSize + 2;
    if(baseline >= stripeTop - 2)
      break;
    std::string text;
    for(std::uint32_t w = 0; w < 24; ++w)
      text += std::string{Words[hash(seed, line * 64 + w, 11) % Words.size()]} + " ";
    const int font = static_cast<int>(hash(seed, 200 + line, 9) % 3);
    // An indent of 7 to 15 texels starts inside the clip rectangle, which keeps 6 texels clear at
    // each side for the frame.
    writer.write(texels, size, font, pixelSize, x0 + 7 + static_cast<int>(hash(seed, 300 + line, 9) % 9), baseline, ink,
      text, x0 + 6, y0 + 6, x0 + cell - 6, stripeTop);
  }
}
} // namespace

std::string_view nameOf(ContentKind kind) noexcept
{
  // Indexed by the enum's value, so the names must follow the enumerator order.
  constexpr std::array<std::string_view, ContentKinds.size()> Names{
    "stone", "bricks", "foliage", "gradients", "text", "cutouts"};
  return Names[static_cast<std::size_t>(kind)];
}

ContentKind VariedPage::kindAt(int x, int y) const noexcept
{
  // The kinds take turns along the cell diagonals: cell (1, 2) gives (1 + 2) % 6 = 3, which is
  // gradients.
  return ContentKinds[static_cast<std::size_t>((x / cell + y / cell) % static_cast<int>(ContentKinds.size()))];
}

VariedPage makeVariedPage(int size, int cell)
{
  // All texels start at zero; when size is not a multiple of cell, texels outside the whole cells
  // stay zero.
  VariedPage page{
    size, cell, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4)};
  TextWriter writer;
  const int cells = size / cell;
  for(int cy = 0; cy < cells; ++cy)
  {
    for(int cx = 0; cx < cells; ++cx)
    {
      // The seed depends only on the cell's coordinates, so a cell draws the same content at any
      // page size.
      const auto seed = hash(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), 0x7a11u);
      // kindAt takes texel coordinates, so the cell's top-left corner is passed.
      const auto kind = page.kindAt(cx * cell, cy * cell);
      if(kind == ContentKind::Text)
      {
        textCell(page.texels, size, cx, cy, cell, seed, writer);
        continue;
      }
      for(int y = cy * cell; y < (cy + 1) * cell; ++y)
      {
        for(int x = cx * cell; x < (cx + 1) * cell; ++x)
        {
          Texel t;
          switch(kind)
          {
          case ContentKind::Stone:
            t = stone(x, y, seed);
            break;
          case ContentKind::Bricks:
            t = bricks(x, y, seed);
            break;
          case ContentKind::Foliage:
            t = foliage(x, y, seed);
            break;
          case ContentKind::Gradients:
            t = gradients(x, y, cell, seed);
            break;
          case ContentKind::CutOuts:
            t = cutOuts(x, y, seed);
            break;
          // Text cells never get here; this case keeps the switch covering every kind.
          case ContentKind::Text:
            break;
          }
          auto* out = page.texels.data() +
                      (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
          // premultiplied: a transparent texel is black
          const float a = t.alpha / 255.0f;
          out[0] = detail::u8(t.colour.r * a);
          out[1] = detail::u8(t.colour.g * a);
          out[2] = detail::u8(t.colour.b * a);
          out[3] = detail::u8(t.alpha);
        }
      }
    }
  }
  return page;
}

std::array<Psnr, ContentKinds.size()> psnrByKind(const VariedPage& page, const std::vector<std::uint8_t>& copy)
{
  // Each kind's bytes are gathered in scan order from the page and from the copy alike, so the two
  // buffers of a kind stay aligned texel for texel; copy must hold at least size x size x 4 bytes.
  std::array<std::vector<std::uint8_t>, ContentKinds.size()> originals;
  std::array<std::vector<std::uint8_t>, ContentKinds.size()> copies;
  for(int y = 0; y < page.size; ++y)
  {
    for(int x = 0; x < page.size; ++x)
    {
      const auto k = static_cast<std::size_t>(page.kindAt(x, y));
      const auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(page.size) + static_cast<std::size_t>(x)) * 4;
      originals[k].insert(originals[k].end(), page.texels.begin() + static_cast<std::ptrdiff_t>(i),
        page.texels.begin() + static_cast<std::ptrdiff_t>(i + 4));
      copies[k].insert(copies[k].end(), copy.begin() + static_cast<std::ptrdiff_t>(i),
        copy.begin() + static_cast<std::ptrdiff_t>(i + 4));
    }
  }
  std::array<Psnr, ContentKinds.size()> result;
  for(std::size_t k = 0; k < result.size(); ++k)
    result[k] = psnr(originals[k], copies[k]);
  return result;
}

double repeatedBlockShare(const std::vector<std::uint8_t>& texels, int width, int height)
{
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  std::size_t repeated = 0;
  std::size_t blocks = 0;
  // previous carries over row ends, so the last block of one row is compared with the first block
  // of the next.
  std::array<std::uint8_t, 64> previous{};
  bool havePrevious = false;
  // The integer division leaves out partial blocks at the right and bottom edges.
  for(int by = 0; by < height / 4; ++by)
  {
    for(int bx = 0; bx < width / 4; ++bx)
    {
      std::array<std::uint8_t, 64> block{};
      for(std::size_t y = 0; y < 4; ++y)
      {
        // One block row is 4 texels, 16 bytes, found at byte offset bx * 16 within the texel row.
        const auto* row =
          texels.data() + (static_cast<std::size_t>(by) * 4 + y) * rowBytes + static_cast<std::size_t>(bx) * 16;
        std::copy(row, row + 16, block.begin() + static_cast<std::ptrdiff_t>(y * 16));
      }
      // The first block never counts. Example: an 8 x 4 image of two equal blocks gives 1 / 2.
      repeated += havePrevious && block == previous ? 1 : 0;
      previous = block;
      havePrevious = true;
      ++blocks;
    }
  }
  // With no whole block (width or height under 4) the result is 0 instead of a division by zero.
  return blocks == 0 ? 0 : static_cast<double>(repeated) / static_cast<double>(blocks);
}
} // namespace testsupport
