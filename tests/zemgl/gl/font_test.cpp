// Fonts: text measured and drawn into images with a real TrueType font, glyph lookup failures, kerning
// and FreeType's error texts.
#include "support/logcapture.h"
#include "zemgl/gl/font.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <filesystem>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <string>
#include <utf8.h>

namespace
{
using boost::log::trivial::warning;
using gl::PremultipliedSRGBA8;
using gl::ScalarByte;

// Fails every test at once when the font file QE_TEST_FONT names is absent, rather than letting
// each test fail on its own.
class FontTest : public testing::Test
{
protected:
  void SetUp() override
  {
    if(!std::filesystem::is_regular_file(QE_TEST_FONT))
      GTEST_FAIL() << QE_TEST_FONT << " is missing (Debian package fonts-dejavu-core)";
    m_font = std::make_unique<gl::Font>(QE_TEST_FONT);
  }

  std::unique_ptr<gl::Font> m_font;
};

// Counts pixels with nonzero coverage, whatever their strength.
int coveredPixels(const gl::Image<ScalarByte>& image)
{
  return static_cast<int>(std::count_if(
    image.getData().begin(), image.getData().end(), [](const ScalarByte& p) { return p.channels[0] != 0; }));
}

TEST_F(FontTest, BoundsAlwaysContainTheOrigin)
{
  // Text with no glyphs gives default bounds; y grows downward, so a negative min.y lies above the
  // baseline.
  EXPECT_EQ(m_font->getBounds(""), gl::TextBounds{});
  const auto bounds = m_font->getBounds("Hg");
  EXPECT_LT(bounds.min.y, 0) << "H rises above the baseline";
  EXPECT_GT(bounds.max.y, 0) << "g descends below it";
  EXPECT_EQ(bounds.min.x, 0);
  EXPECT_GT(bounds.max.x, 40);

  const auto dot = m_font->getBounds(std::string{"\xc2\xb7"}); // a middle dot, right of and above the origin
  EXPECT_EQ(dot.min.x, 0);
  EXPECT_EQ(dot.max.y, 0);
}

TEST_F(FontTest, LabelsWriteCoverageAndClipAtTheImageEdges)
{
  const auto bounds = m_font->getBounds("Ag");
  // Sized to the text's extent and drawn at -bounds.min, so the text's top-left corner lands on
  // (0, 0) and fits exactly.
  gl::Image<ScalarByte> image{bounds.max - bounds.min};
  m_font->drawText(image, "Ag", -bounds.min);
  const int full = coveredPixels(image);
  EXPECT_GT(full, 100);
  // At least one pixel has full coverage 255.
  EXPECT_EQ(std::max_element(image.getData().begin(), image.getData().end(),
              [](const ScalarByte& a, const ScalarByte& b) { return a.channels[0] < b.channels[0]; })
              ->channels[0],
    255);

  gl::Image<ScalarByte> clipped{bounds.max - bounds.min};
  // Shifted left by half the image width, so the left part falls outside and is clipped rather
  // than wrapped or rejected.
  m_font->drawText(clipped, std::string{"Ag"}, -bounds.min - glm::ivec2{image.getSize().x / 2, 0});
  const int visible = coveredPixels(clipped);
  EXPECT_GT(visible, 0) << "a text starting left of the image draws its visible part";
  EXPECT_LT(visible, full);
}

TEST_F(FontTest, ColouredTextBlendsByCoverage)
{
  const PremultipliedSRGBA8 background{{10, 20, 30, 255}};
  gl::Image<PremultipliedSRGBA8> image{{64, 64}};
  std::fill(image.getData().begin(), image.getData().end(), background);
  m_font->drawText(image, "H", {4, 48}, 200, 100, 50, 255, 40);

  int exact = 0;
  int untouched = 0;
  for(const auto& p : image.getData())
  {
    if(p == PremultipliedSRGBA8{{200, 100, 50, 255}})
      ++exact;
    else if(p == background)
      ++untouched;
  }
  EXPECT_GT(exact, 50) << "full coverage at alpha 255 takes the colour exactly";
  EXPECT_GT(untouched, 64 * 64 / 2) << "coverage 0 leaves the pixel";

  gl::Image<PremultipliedSRGBA8> transparent{{64, 64}};
  // Alpha 0 must leave every pixel at its initial value, which equals PremultipliedSRGBA8{}.
  m_font->drawText(transparent, "H", {4, 48}, 200, 100, 50, 0, 40);
  EXPECT_TRUE(std::all_of(transparent.getData().begin(), transparent.getData().end(),
    [](const PremultipliedSRGBA8& p) { return p == PremultipliedSRGBA8{}; }));

  // Null text and a size of 0 are precondition failures reported as fail_fast.
  EXPECT_THROW(m_font->drawText(image, nullptr, {0, 0}, PremultipliedSRGBA8{}, 10), gsl_lite::fail_fast);
  EXPECT_THROW(m_font->drawText(image, "H", {0, 0}, PremultipliedSRGBA8{}, 0), gsl_lite::fail_fast);
}

TEST_F(FontTest, MissingGlyphsAreLoggedAndSkipped)
{
  const std::string missing = "\xf4\x8f\xbf\xbd"; // U+10FFFD, a private-use code point no font has
  testsupport::LogCapture log;
  EXPECT_EQ(m_font->getBounds("A" + missing), m_font->getBounds("A")) << "neither moves the pen";
  // getBounds names the character by its UTF-8 text, while drawText below logs the code point in
  // decimal: 1114109 is 0x10FFFD.
  EXPECT_EQ(log.messages(warning), std::vector<std::string>{"Failed to load character '" + missing + "'"});

  log.clear();
  gl::Image<PremultipliedSRGBA8> image{{8, 8}};
  m_font->drawText(image, missing, {0, 0}, 255, 255, 255, 255, 10);
  EXPECT_EQ(log.messages(warning), std::vector<std::string>{"Failed to load character '1114109'"});

  // 0xff can never begin a UTF-8 sequence; 0xc3 begins a two-byte sequence with nothing after it.
  EXPECT_THROW(static_cast<void>(m_font->getBounds("\xff")), utf8::invalid_utf8);
  EXPECT_THROW(static_cast<void>(m_font->getBounds("\xc3")), utf8::not_enough_room);
}

TEST_F(FontTest, KerningMovesTheGlyphsAfterThePair)
{
  auto* face = m_font->getFace();
  const auto a = FT_Get_Char_Index(face, 'A');
  const auto v = FT_Get_Char_Index(face, 'V');
  ASSERT_NE(a, 0u);
  const auto kern = m_font->getGlyphKernAdvance(a, v);
  EXPECT_LT(kern, 0) << "DejaVu Sans kerns A and V closer";

  // The pair's kerning is added once its second glyph is placed: it moves the glyphs after the pair.
  const auto right = [this](const char* text)
  {
    return m_font->getBounds(text).max.x;
  };
  // H's extent is the same in both texts, so the difference is A's advance alone.
  const int advanceA = right("AH") - right("H");
  EXPECT_EQ(right("AV") - right("V"), advanceA) << "V itself is not moved";
  EXPECT_EQ(right("AVH") - right("VH"), advanceA + kern) << "H is";
}

TEST(FontLibrary, IsSharedAndNamesItsErrors)
{
  // Two calls return the same handle, so the library is created once and shared.
  EXPECT_EQ(gl::loadFreeTypeLib(), gl::loadFreeTypeLib());
  struct Case
  {
    int code;
    const char* message;
  };
  // A code with no known name gives the fallback text.
  for(const auto& [code, message] :
    {Case{0, "no error"}, Case{1, "cannot open resource"}, Case{64, "out of memory"}, Case{9999, "(Unknown error)"}})
    EXPECT_EQ(gl::getFreeTypeErrorString(code), message) << code;
}

TEST(FontLibrary, NonFontFilesFailToLoad)
{
  // The process id in the name keeps concurrent runs from sharing the file.
  const auto path = std::filesystem::temp_directory_path() / ("qe-not-a-font-" + std::to_string(::getpid()) + ".ttf");
  std::ofstream{path} << "not a font";
  const testsupport::LogCapture log;
  try
  {
    const gl::Font font{path};
    ADD_FAILURE() << "loaded";
  }
  catch(const std::runtime_error& e)
  {
    // The exception carries only a generic text; the path and FreeType's reason go to the log.
    EXPECT_STREQ(e.what(), "Failed to load font");
  }
  EXPECT_TRUE(log.contains("Failed to load font \"" + path.string() + "\": unknown file format"));
  std::filesystem::remove(path);
}
} // namespace
