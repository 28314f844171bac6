/*
 * Checks the level-file texture readers against bytes built with the test Writer. It covers
 * six-bit palette colours, 8-, 16- and 32-bit texture tiles, and object and sprite texture records
 * of the QX1, QX4 and QX5 generations. Each record is written, read back through readerOf or
 * readWhole, and compared field by field. Warnings logged while reading are caught with LogCapture
 * and compared in order, and the 8-bit tests also pin down the MD5 key that convertTexture gives a
 * tile.
 */
#include "loader/file/texture.h"
#include "recordtesting.h"
#include "support/levelfile/records.h"
#include "support/logcapture.h"

using namespace loader::file;
using namespace loader::file::testing;
using namespace testsupport::levelfile;

namespace
{
using Rgba = std::array<uint8_t, 4>;

// Strips the SRGBA8 wrapper so EXPECT_EQ compares and prints plain channel arrays.
Rgba rgba(const gl::SRGBA8& p)
{
  return p.channels;
}

// Colour i has red i % 64, green 63 - i % 64, blue i / 4 (all within six bits) and alpha 0; for
// example i = 5 stores {5, 58, 1, 0}, which reads back as {20, 232, 4} once each channel is
// multiplied by 4.
std::unique_ptr<Palette> paletteOf(bool withAlpha)
{
  std::array<std::array<uint8_t, 4>, 256> colors{};
  for(std::size_t i = 0; i < 256; ++i)
    colors[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(63 - i % 64), static_cast<uint8_t>(i / 4), 0};
  Writer w;
  writePalette(w, colors, withAlpha);
  auto reader = readerOf(w);
  // Only readWithAlpha keeps the stored alpha 0; Palette::read gives the colours alpha 255, as the
  // next test checks.
  return withAlpha ? Palette::readWithAlpha(reader) : Palette::read(reader);
}

std::vector<std::string> warnings(const testsupport::LogCapture& log)
{
  return log.messages(boost::log::trivial::warning);
}
} // namespace

TEST(Palette, SixBitColoursAndAlpha)
{
  Writer w;
  // Each six-bit value is multiplied by 4: 63 gives 252, 1 gives 4, and 64 gives 256, which wraps
  // to 0 in a byte.
  w.u8(63).u8(64).u8(1).u8(0x3F);
  auto reader = readerOf(w);
  EXPECT_EQ(ByteColor::read(reader, false), (ByteColor{252, 0, 4, 255}));
  // Rewinds to read the same four bytes again, now taking the fourth byte as alpha (63 becomes
  // 252) instead of using 255.
  reader.seek(0);
  EXPECT_EQ(ByteColor::read(reader, true), (ByteColor{252, 0, 4, 252}));

  const auto plain = paletteOf(false);
  EXPECT_EQ(plain->colors[5], (ByteColor{20, 232, 4, 255}));
  EXPECT_EQ(plain->colors[255], (ByteColor{252, 0, 252, 255}));
  const auto alpha = paletteOf(true);
  EXPECT_EQ(alpha->colors[255], (ByteColor{252, 0, 252, 0}));
}

TEST(TextureTile, EightBitConversionAndTextureKey)
{
  auto palette = paletteOf(false);
  // Index 0 gets a visible colour so the checks below show that index 0 does not use the palette.
  palette->colors[0] = {9, 9, 9, 9};

  // A tile of only index 0 is transparent black, keyed by the MD5 of its
  // 65536 zero bytes.
  Writer zeros;
  zeros.fill(TilePixels);
  const auto blank = readWhole(zeros, &TextureTile8::read);
  TextureTile32 converted;
  // A stale key shows that convertTexture overwrites md5 rather than keeping it.
  converted.md5 = "stale";
  convertTexture(blank, *palette, converted);
  EXPECT_EQ(converted.md5, "FCD6BCB56C1689FCEF28B57C22475BAD");
  EXPECT_TRUE(std::all_of(converted.pixels.begin(), converted.pixels.end(),
    [](const gl::SRGBA8& p) {
      return p == gl::SRGBA8{{0, 0, 0, 0}};
    }));

  // Every other index is its palette colour, opaque whatever the palette's
  // alpha; the key depends on the indices only.
  TextureTile8 tile;
  // Indices cycle through 0..250, so with rows of 256 pixels, pixel (251, 0) is index 0 again and
  // (0, 1) is pixel 256, index 5.
  for(std::size_t i = 0; i < TilePixels; ++i)
    tile.pixels[i] = static_cast<uint8_t>(i % 251);
  TextureTile32 withPlain;
  TextureTile32 withAlpha;
  convertTexture(tile, *palette, withPlain);
  // The same indices through the alpha palette, whose stored alpha is 0, still come out opaque.
  convertTexture(tile, *paletteOf(true), withAlpha);
  EXPECT_EQ(rgba(withPlain.at(5, 0)), (Rgba{20, 232, 4, 255}));
  EXPECT_EQ(rgba(withAlpha.at(5, 0)), (Rgba{20, 232, 4, 255}));
  EXPECT_EQ(rgba(withPlain.at(251 % 256, 0)), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(rgba(withPlain.at(0, 1)), (Rgba{20, 232, 4, 255})) << "index 256 % 251";
  EXPECT_EQ(withPlain.md5, withAlpha.md5);
  EXPECT_EQ(withPlain.md5.size(), 32u);

  auto other = tile;
  // Flipping the low bit of the last index changes the key, so the last pixel is part of the hash.
  other.pixels[TilePixels - 1] ^= 1;
  TextureTile32 changed;
  convertTexture(other, *palette, changed);
  EXPECT_NE(changed.md5, withPlain.md5);
}

TEST(TextureTile, SixteenBitPixelTable)
{
  struct Case
  {
    uint16_t pixel;
    Rgba expected;
  };
  // Pixels are 1-5-5-5: with the top bit clear the pixel is transparent black (even 0x7FFF), with
  // it set alpha is 255; each five-bit channel is multiplied by 8, so 0x1F gives 248 and 1 gives 8
  // (0x8421), with red in bits 10 to 14.
  const Case cases[] = {
    {0x7FFF, {0, 0, 0, 0}},
    {0x0000, {0, 0, 0, 0}},
    {0x8000, {0, 0, 0, 255}},
    {0xFFFF, {248, 248, 248, 255}},
    {0xFC00, {248, 0, 0, 255}},
    {0x83E0, {0, 248, 0, 255}},
    {0x801F, {0, 0, 248, 255}},
    {0x8421, {8, 8, 8, 255}},
  };
  Writer w;
  for(const auto& c : cases)
    w.u16(c.pixel);
  // Zero words fill the rest of the tile so TextureTile16::read has its full 2 * TilePixels bytes.
  w.fill(2 * (TilePixels - std::size(cases)));
  const auto tile = readWhole(w, &TextureTile16::read);
  TextureTile32 converted;
  convertTexture(tile, converted);
  for(std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(rgba(converted.pixels[i]), cases[i].expected) << std::hex << cases[i].pixel;
  // Unlike the 8-bit conversion, the 16-bit one leaves the key empty.
  EXPECT_TRUE(converted.md5.empty());
}

TEST(TextureTile, ThirtyTwoBitTileAndImage)
{
  Writer w;
  // Bytes are read in blue, green, red, alpha order, so 33 22 11 80 becomes RGBA {11, 22, 33, 80};
  // the u32 below gives an opaque blue pixel.
  w.u8(0x33).u8(0x22).u8(0x11).u8(0x80);
  w.u32(0xFF0000FF);
  w.fill(4 * (TilePixels - 2), 0);
  // Eight bytes past the tile: the read must stop at exactly 4 * TilePixels, and a second read
  // from here finds too few bytes.
  w.u32(0x01020304);
  w.fill(4);
  auto reader = readerOf(w);
  auto tile = TextureTile32::read(reader);
  EXPECT_EQ(rgba(tile.at(0, 0)), (Rgba{0x11, 0x22, 0x33, 0x80}));
  EXPECT_EQ(rgba(tile.at(1, 0)), (Rgba{0x00, 0x00, 0xFF, 0xFF}));
  EXPECT_TRUE(tile.md5.empty());
  EXPECT_EQ(reader.tell(), 4 * TilePixels);
  EXPECT_EQ(failureOf([&reader] { (void)TextureTile32::read(reader); }), "EOF unexpectedly reached");

  EXPECT_EQ(tile.image, nullptr);
  // The image starts out null and is built by toImage as a 256 by 256 copy of the pixels.
  tile.toImage();
  auto first = tile.image;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getSize(), glm::ivec2(256, 256));
  EXPECT_EQ(rgba(first->at(0, 0)), (Rgba{0x11, 0x22, 0x33, 0x80}));
  // Changing a pixel and calling toImage again gives a new image object, while the first one keeps
  // the old pixel.
  tile.pixels[0] = gl::SRGBA8{{1, 2, 3, 4}};
  tile.toImage();
  EXPECT_NE(tile.image, first);
  EXPECT_EQ(rgba(tile.image->at(0, 0)), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(rgba(first->at(0, 0)), (Rgba{0x11, 0x22, 0x33, 0x80})) << "the first image is a copy";
}

TEST(TextureTile, ShortTilesFail)
{
  // Each buffer is one byte short of a full tile: TilePixels bytes for 8-bit, twice that for
  // 16-bit.
  Writer eight;
  eight.fill(TilePixels - 1);
  auto r8 = readerOf(eight);
  EXPECT_EQ(failureOf([&r8] { (void)TextureTile8::read(r8); }), "EOF unexpectedly reached");
  Writer sixteen;
  sixteen.fill(2 * TilePixels - 1);
  auto r16 = readerOf(sixteen);
  EXPECT_EQ(failureOf([&r16] { (void)TextureTile16::read(r16); }), "EOF unexpectedly reached");
}

TEST(ObjectTexture, WarningsInTheirOrder)
{
  struct Case
  {
    Generation generation;
    uint16_t tileAndFlag;
    uint16_t trailing;
    std::vector<std::string> warnings;
  };
  // QX1 warns when tileAndFlag is above 64 and again when its top bit is set, in that order; QX4
  // ignores the top bit and warns above 128 (0x8080 passes, 0x81 = 129 does not); QX5 here warns
  // about a non-zero trailing word.
  const Case cases[] = {
    {Generation::Qx1, 64, 0, {}},
    {Generation::Qx1, 65, 0, {"QX1 Object Texture: tileAndFlag > 64"}},
    {Generation::Qx1, 0x8001, 0,
      {"QX1 Object Texture: tileAndFlag > 64", "QX1 Object Texture: tileAndFlag is flagged"}},
    {Generation::Qx4, 0x8080, 0, {}},
    {Generation::Qx4, 0x0081, 0, {"QX4 Object Texture: tileAndFlag > 128"}},
    {Generation::Qx5, 3, 0, {}},
    {Generation::Qx5, 3, 1, {"QX5 Object Texture: unexpected value at end of structure"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.tileAndFlag);
    // UV values at the 16-bit edges (0xFFFF, 0xFF00) and an all-ones extra word check that nothing
    // is truncated or sign-extended.
    const ObjectTextureData file{
      0x1234, c.tileAndFlag, 0x55, {{{1, 2}, {3, 4}, {0xFFFF, 0}, {0, 0xFF00}}}, {1, 2, 3, 0xFFFFFFFF}, c.trailing};
    Writer w;
    writeObjectTexture(w, file, c.generation);
    // Record sizes are 20 bytes for QX1, 38 for QX4 and 40 for QX5.
    EXPECT_EQ(w.size(), c.generation == Generation::Qx1 ? 20u : c.generation == Generation::Qx4 ? 38u : 40u);
    testsupport::LogCapture log;
    const auto read = c.generation == Generation::Qx1   ? &ObjectTexture::readQx1
                      : c.generation == Generation::Qx4 ? &ObjectTexture::readQx4
                                                        : &ObjectTexture::readQx5;
    const auto t = readWhole(w, read);
    EXPECT_EQ(warnings(log), c.warnings);
    EXPECT_EQ(t.attribute, 0x1234);
    EXPECT_EQ(t.tileAndFlag, c.tileAndFlag);
    EXPECT_EQ(t.keySlot, -1);
    EXPECT_EQ(t.uvCoordinates[2], (UVCoordinates{0xFFFF, 0}));
    EXPECT_EQ(t.uvCoordinates[3], (UVCoordinates{0, 0xFF00}));
    const bool later = c.generation != Generation::Qx1;
    // QX1 reading leaves flags and extra words at zero.
    EXPECT_EQ(t.flags, later ? 0x55 : 0);
    EXPECT_EQ(t.extraWords, later ? (std::array<uint32_t, 4>{1, 2, 3, 0xFFFFFFFF}) : (std::array<uint32_t, 4>{}));
  }
}

TEST(SpriteTexture, BothForms)
{
  testsupport::LogCapture log;
  Writer first;
  // 255 and 2 become 0xFF00 and 0x0200; adding 0x200 and 0x10 gives the far corner 0x0100 (0x10100
  // wrapped to 16 bits) and 0x0210.
  writeSpriteTexture(first, {65, 255, 2, 0x200, 0x10, {-10, -20, 10, 0}});
  const auto t1 = readWhole(first, &SpriteTexture::readQx1);
  EXPECT_EQ(t1.atlasId, 65);
  EXPECT_EQ(t1.uv0, (UVCoordinates{0xFF00, 0x0200}));
  EXPECT_EQ(t1.uv1, (UVCoordinates{0x0100, 0x0210}));
  EXPECT_EQ(t1.x0, -10);
  EXPECT_EQ(t1.y0, -20);
  EXPECT_EQ(t1.x1, 10);
  EXPECT_EQ(t1.y1, 0);

  Writer fourth;
  // Read as QX4, the last four written values become the UV pair, with -3 stored as 0xFFFD.
  writeSpriteTexture(fourth, {129, 0xFF, 2, 512, 0xFFFF, {1, 2, -3, 4}});
  const auto t4 = readWhole(fourth, &SpriteTexture::readQx4);
  EXPECT_EQ(t4.x0, -256);
  EXPECT_EQ(t4.x1, 256);
  EXPECT_EQ(t4.y0, 512);
  EXPECT_EQ(t4.y1, 511);
  EXPECT_EQ(t4.uv0, (UVCoordinates{1, 2}));
  EXPECT_EQ(t4.uv1, (UVCoordinates{0xFFFD, 4}));

  // Atlas IDs 65 and 129 exceed the limits of 64 and 128, and the warnings come in read order.
  EXPECT_EQ(warnings(log), (std::vector<std::string>{"QX1 Sprite Atlas ID > 64", "QX4 Sprite Atlas ID > 128"}));
}
