// Bitmap-font text: layout of the byte coding, widths, errors, ammunition digits, word wrapping, drawing.
#include "ui/qxfont.h"
#include "ui/text.h"
#include "uitestsupport.h"
#include "util/helpers.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using ui::Glyph;
using ui::Text;

// One layout expectation: the input bytes, the glyphs they should yield in order with each glyph's
// offset from the text origin, and the width the layout reports; the name only labels failures.
struct LayoutCase
{
  const char* name;
  std::string text;
  std::vector<Glyph> glyphs;
  int32_t width;
};

TEST(TextLayout, PlacesGlyphsAndMeasuresWidth)
{
  // Widths are sums of pen advances, not glyph extents: "A" alone measures 14, yet "AB" puts B at
  // x 15 and ends at 26, and "A B" pushes B to 21, while a lone space measures 5. Marks such as
  // the tilde, brackets and dollar sit at the current pen without moving it, so "($)" stacks three
  // glyphs at 0 and measures 0; the grave case shows a mark that does advance.
  const std::vector<LayoutCase> cases{
    {"empty", "", {}, 0},
    {"one letter", "A", {{0, {0, 0}}}, 14},
    {"two letters", "AB", {{0, {0, 0}}, {1, {15, 0}}}, 26},
    {"space between", "A B", {{0, {0, 0}}, {1, {21, 0}}}, 32},
    {"single space", " ", {}, 5},
    {"lower case and digits", "z0", {{51, {0, 0}}, {52, {10, 0}}}, 22},
    {"tilde accent does not advance", "~a", {{67, {0, 0}}, {26, {0, 0}}}, 9},
    {"brackets and dollar do not advance", "($)", {{69, {0, 0}}, {77, {0, 0}}, {70, {0, 0}}}, 0},
    {"grave accent advances", "`a", {{77, {0, 0}}, {26, {17, 0}}}, 26},
    {"escaped glyph",
      "\x1f"
      "l",
      {{108, {0, 0}}}, 8},
    {"double escape acts once",
      "\x1f\x1f"
      "A",
      {{65, {0, 0}}}, 11},
    {"escaped space draws glyph 32", "\x1f ", {{32, {0, 0}}}, 9},
    {"trailing escape has no effect", "A\x1f", {{0, {0, 0}}}, 14},
    {"ignored control bytes", std::string{"\x10\x15\x1e"}, {}, 0},
    {"small digits", std::string{"\x00\x0a", 2}, {{81, {0, 0}}, {91, {13, 0}}}, 20},
    {"small letters", "\x0b\x0f", {{102, {0, 0}}, {106, {15, 0}}}, 23},
    {"punctuation", "!?", {{64, {0, 0}}, {65, {6, 0}}}, 17},
    {"top of the character range", "\x7f", {{0, {0, 0}}}, 14},
  };
  for(const auto& c : cases)
  {
    // Starts at -1 so that a layout which never writes the width fails the check instead of
    // passing on a zero.
    int32_t width = -1;
    EXPECT_EQ(Text::layout(c.text, &width), c.glyphs) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    // Building a Text must give the same glyphs and width as calling layout directly on the same
    // bytes.
    const Text text{c.text};
    EXPECT_EQ(text.getGlyphs(), c.glyphs) << c.name;
    EXPECT_EQ(text.getWidth(), c.width) << c.name;
  }
}

TEST(TextLayout, UmlautMarkupDrawsAccentOverLetter)
{
  // Latin-1 "Ä" becomes "~A": the accent mark sits at the letter's position.
  const Text text{util::toUmlautMarkers("\xc4")};
  // Glyph 67 is the mark from the tilde case and glyph 0 is the letter, both at x 0; the width 14
  // equals that of "A" alone, so the marker adds nothing.
  EXPECT_EQ(text.getGlyphs(), (std::vector<Glyph>{{67, {0, 0}}, {0, {0, 0}}}));
  EXPECT_EQ(text.getWidth(), 14);
}

TEST(TextLayout, Utf8TextsDrawWhatTheFontHasAndSkipTheRest)
{
  // the umlauts and the sharp s as the font writes them, a grave accent and a diaeresis as their marks over the
  // letter, a letter whose mark the font lacks as its base letter, typographic punctuation as ASCII; other characters
  // and bytes of no UTF-8 sequence skipped
  const std::vector<std::pair<std::string, std::string>> cases{
    {"M\xc3\xbcnchen", "M~unchen"},
    {"\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc", "~A~O~U~a~o~u"},
    {"Stra\xc3\x9f" "e", "Stra=e"},
    {"caf\xc3\xa9!", "cafe!"},                      // é: no acute mark in the font
    {"Param\xc3\xa8tres \xc3\xa0 No\xc3\xabl", "Param$etres $a No~el"},
    {"\xc5\x93uvre \xc3\x87" "a \xc3\xaa" "tre", "oeuvre Ca etre"},
    {"\xc2\xab""x\xc2\xa0:\xe2\x80\xaf""y\xc2\xbb \xe2\x80\x9e""z\xe2\x80\x9c \xe2\x80\xa6", "\"x : y\" \"z\" ..."},
    {"\xe2\x82\xac" "5 \xf0\x9f\x98\x80", "5 "},    // three- and four-byte characters
    {"ab\xc8", "ab"},                                // a lead byte without its continuation
    {"\x80\x81x\xff", "x"},                          // bytes that start no sequence
    {"\xc0\x81" "A\xed\xa0\x80", "A"},                // overlong and surrogate forms
    {"\xe4" "A", "A"},                                // a Latin-1 byte
  };
  for(const auto& [text, coded] : cases)
  {
    // Tags any failure with the expected coded form, which prints readably where the UTF-8 input
    // may not.
    SCOPED_TRACE(coded);
    int32_t width = -1;
    int32_t codedWidth = -1;
    // Each UTF-8 text must lay out exactly like its hand-written coded form, glyphs and width
    // alike, so the conversion is checked without spelling out glyph indexes.
    EXPECT_EQ(Text::layout(text, &width), Text::layout(coded, &codedWidth));
    EXPECT_EQ(width, codedWidth);
  }
  // an escaped glyph index is taken as it is, also above 127
  EXPECT_EQ(Text::layout("\x1f\x6d\xc3\xa4"), Text::layout("\x1f\x6d~a"));
}

TEST(TextLayout, RejectsEscapedGlyphsOutsideTheFont)
{
  const std::vector<std::pair<std::string, std::string>> cases{
    {"\x1f\x6e", "escaped glyph index 110 at byte 1 is outside the bitmap font's range"},
    {"x\x1f\xff", "escaped glyph index 255 at byte 2 is outside the bitmap font's range"},
  };
  for(const auto& [text, message] : cases)
  {
    try
    {
      const Text laidOut{text};
      // A missing throw is reported as its own failure; an exception of any other type escapes the
      // loop and fails the test.
      ADD_FAILURE() << "no error for " << message;
    }
    catch(const std::out_of_range& e)
    {
      // The message gives the index in decimal and the offset of the index byte rather than of the
      // escape: 2 for "x", escape, 255.
      EXPECT_EQ(std::string{e.what()}, message);
    }
  }
  // Index 109 still lays out while 110 is rejected, so the upper limit is pinned between the two.
  EXPECT_NO_THROW(Text{"\x1f\x6d"});
}

TEST(AmmoString, MapsDigitsAndLettersToSmallGlyphs)
{
  // Each input maps to the bytes the small-glyph layout reads; spaces pass through unchanged, the
  // last two inputs probe the edge of the ASCII range, and an empty string stays empty.
  const std::vector<std::pair<std::string, std::string>> cases{
    {"12 A", std::string{"\x02\x03 \x0c"}},
    {"0:9", std::string{"\x01\x0b\x0a"}},
    {"BCD", std::string{"\x0d\x0e\x0f"}},
    {"E", std::string{"\x10"}},
    {"\x7f", std::string{"\x4a"}},
    {"\x80", std::string{"\x51"}},
    {"", ""},
  };
  for(const auto& [text, expected] : cases)
    EXPECT_EQ(ui::makeAmmoString(text), expected) << text;

  // Laying the result out ties both steps together: '1' and '2' become glyphs 83 and 84 at x 0 and
  // 6, and the space pushes 'A' to x 20 as glyph 103.
  EXPECT_EQ(
    Text{ui::makeAmmoString("12 A")}.getGlyphs(), (std::vector<Glyph>{{83, {0, 0}}, {84, {6, 0}}, {103, {20, 0}}}));
}

TEST(BreakLines, WrapsWordsAtTheMeasuredWidth)
{
  // "abc" is 9 + 1 + 9 + 1 + 9 = 29 pixels wide, "abc def" 65.
  struct Case
  {
    const char* name;
    std::string text;
    int32_t maxWidth;
    std::vector<std::string> lines;
  };
  // A word is never split: "abcdef", wider than 10, still gets a line of its own after an empty
  // first line. A limit of 40 fits one 29-pixel word but not the 65 of "abc def", while exactly 65
  // keeps them together, so a line equal to the limit fits.
  const std::vector<Case> cases{
    {"empty text", "", 100, {}},
    {"fits", "abc def", 65, {"abc def"}},
    {"one word per line", "abc def", 40, {"abc", "def"}},
    {"blank line kept", "a\n\nb", 1000, {"a", "", "b"}},
    {"wide first word starts with an empty line", "abcdef", 10, {"", "abcdef"}},
    {"trailing spaces trimmed", "abc   \n", 100, {"abc"}},
    {"spaces inside a line are kept", "a  b", 100, {"a  b"}},
    {"leading space dropped", " a", 100, {"a"}},
    {"wrapped white-space word before newline is dropped", "abc \r\ndef", 29, {"abc", "def"}},
    {"three lines", "abc def ghi", 65, {"abc def", "ghi"}},
  };
  for(const auto& c : cases)
    EXPECT_EQ(ui::breakLines(c.text, c.maxWidth), c.lines) << c.name;
}

TEST(BreakLines, PropagatesLayoutErrors)
{
  // A bad escaped index anywhere in the text surfaces through breakLines as the same out_of_range
  // that building a Text throws; std::ignore consumes the nodiscard result.
  EXPECT_THROW(std::ignore = ui::breakLines("a \x1f\x6e", 100), std::out_of_range);
}

TEST(TextDraw, AppendsOneSpriteQuadPerGlyphAtAnchorPlusOffset)
{
  auto ui = uitest::makeUi();
  const uitest::TestFontSource fonts;
  const Text text{"AB"};
  // Anchor (10, 20), scale 1, alpha 0.5. The anchor is the glyphs' bottom-left: 'A' spans x 10 to
  // 24 and rises to y 8, and 'B' starts at 25, the layout's offset of 15 added to the anchor.
  text.draw(ui, fonts.getQxFont(), {10, 20}, 1.0f, 0.5f);

  const auto quads = uitest::quads(ui);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].p0, glm::vec2(10, 8));
  EXPECT_EQ(quads[0].p1, glm::vec2(24, 20));
  // Each quad's layer is its glyph index, 0 for 'A' and 1 for 'B', and the alpha argument becomes
  // the tint.
  EXPECT_EQ(quads[0].layer, 0.0f);
  EXPECT_EQ(quads[1].p0, glm::vec2(25, 8));
  EXPECT_EQ(quads[1].layer, 1.0f);
  EXPECT_EQ(quads[1].tint, glm::vec4(0.5f));
}

TEST(TextDraw, BackgroundCoversTheLineAboveTheAnchor)
{
  struct Case
  {
    int32_t margin;
    float scale;
    glm::vec2 p0;
    glm::vec2 p1;
  };
  // Width 26 ("AB"): size (26 + 2m, -16 - 2m - 2), positioned at (x - m, y + m).
  for(const auto& c :
    {Case{0, 1.0f, {10, 20}, {36, 2}}, Case{2, 1.0f, {8, 22}, {38, 0}}, Case{1, 0.5f, {9, 21}, {24, 9}}})
  {
    auto ui = uitest::makeUi();
    // Worked case, margin 1 and scale 0.5: only the text width and the 16-pixel line height are
    // scaled, not the margins or the extra 2, so the size is (13 + 2, -8 - 2 - 2) = (15, -12) and
    // p1 = (9 + 15, 21 - 12) = (24, 9).
    Text{"AB"}.drawBackground(ui, {10, 20}, c.margin, ui::rgba(0, 0, 0, 255), c.scale);
    const auto quads = uitest::quads(ui);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].p0, c.p0) << c.margin;
    EXPECT_EQ(quads[0].p1, c.p1) << c.margin;
  }
}

TEST(QXFont, GlyphBeyondTheFontFailsTheContract)
{
  // A font of three sprites, so glyph indexes 0 to 2 are valid.
  const auto sprites = uitest::makeFontSprites(3);
  const ui::QXFont font{sprites};
  auto ui = uitest::makeUi();
  EXPECT_NO_THROW(font.draw(ui, 2, {0, 0}, 1.0f, 1.0f));
  EXPECT_THROW(font.draw(ui, 3, {0, 0}, 1.0f, 1.0f), gsl_lite::fail_fast);
  // Four vertices make one quad, so the failed draw left nothing behind in the batch.
  EXPECT_EQ(ui.getVertices().size(), 4u);
}
} // namespace
