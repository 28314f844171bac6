/*
 * Lays out strings in the level's bitmap font and draws them. Text::layout walks the bytes: ASCII
 * bytes are used as the font's coding, and UTF-8 sequences are decoded and swapped for their
 * Replacements coding. Each coded byte becomes a glyph placed at an x that grows by the glyph's
 * width plus one. Text keeps the glyphs and width of one layout and draws them through QXFont, and
 * breakLines calls layout to measure candidate lines.
 */
#include "text.h"

#include "core/quoted.h"
#include "qxfont.h"
#include "ui.h"

#include <array>
#include <boost/algorithm/string/trim.hpp>
#include <boost/throw_exception.hpp>
#include <cctype>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <string>
#include <tuple>

namespace ui
{
namespace
{
// The character codes CharacterGlyphs covers; a code that is not set keeps glyph 0.
constexpr uint8_t FirstCharacter = 32;
constexpr uint8_t LastCharacter = 129;
// A space draws nothing and moves x by this many pixels, without the one-pixel gap that follows a
// glyph.
constexpr int32_t SpaceAdvance = 6;

// Glyph of each character code 32 ... 129: letters and digits by rule, the rest listed.
constexpr auto CharacterGlyphs = []
{
  std::array<uint8_t, LastCharacter - FirstCharacter + 1> table{};
  const auto set = [&table](char c, uint8_t glyph)
  {
    // In a constant expression, at() makes a character outside 32 ... 129 a compile error.
    table.at(static_cast<uint8_t>(c) - FirstCharacter) = glyph;
  };
  for(char c = 'A'; c <= 'Z'; ++c)
    set(c, static_cast<uint8_t>(c - 'A'));
  for(char c = 'a'; c <= 'z'; ++c)
    set(c, static_cast<uint8_t>(c - 'a' + 26));
  for(char c = '0'; c <= '9'; ++c)
    set(c, static_cast<uint8_t>(c - '0' + 52));
  for(const auto& [c, glyph] : std::array<std::pair<char, uint8_t>, 32>{{{'!', 64}, {'"', 66}, {'#', 78}, {'$', 77},
        {'%', 74}, {'&', 78}, {'\'', 79}, {'(', 69}, {')', 70}, {'*', 92}, {'+', 72}, {',', 63}, {'-', 71}, {'.', 62},
        {'/', 68}, {':', 73}, {';', 73}, {'<', 66}, {'=', 74}, {'>', 75}, {'?', 65}, {'[', 80}, {'\\', 76}, {']', 81},
        {'^', 97}, {'_', 98}, {'`', 77}, {'{', 100}, {'|', 101}, {'}', 102}, {'~', 67}, {'@', 0}}})
    set(c, glyph);
  return table;
}();
static_assert(CharacterGlyphs.size() == 98);
static_assert(CharacterGlyphs['A' - FirstCharacter] == 0 && CharacterGlyphs['z' - FirstCharacter] == 51);
static_assert(CharacterGlyphs['9' - FirstCharacter] == 61 && CharacterGlyphs['~' - FirstCharacter] == 67);
static_assert(CharacterGlyphs[127 - FirstCharacter] == 0 && CharacterGlyphs[129 - FirstCharacter] == 0);

// clang-format off
constexpr std::array<int32_t, GlyphCount> GlyphWidths{
  14, 11, 11, 11, 11, 11, 11, 13,  8, 11,
  12, 11, 13, 13, 12, 11, 12, 12, 11, 12,
  13, 13, 13, 12, 12, 11,  9,  9,  9,  9,
   9,  9,  9,  9,  5,  9,  9,  5, 12, 10,
   9,  9,  9,  8,  9,  8,  9,  9, 11,  9,
   9,  9, 12,  8, 10, 10, 10, 10, 10,  9,
  10, 10,  5,  5,  5, 11,  9, 10,  8,  6,
   6,  7,  7,  3,  7,  8, 13, 16,  9,  4,
  12, 12,  7,  5,  7,  7,  7,  7,  7,  7,
   7,  7, 16, 14, 14, 14, 16, 16, 16, 16,
  16, 12, 14,  8,  8,  8,  8,  8,  8,  8,
};
// clang-format on
static_assert(GlyphWidths.size() == GlyphCount);

// Accent marks: drawn at the current position without advancing, so they sit over the next character.
[[nodiscard]] constexpr bool isAccentMark(uint8_t b) noexcept
{
  return b == '(' || b == ')' || b == '$' || b == '~';
}

// The font's coding of the characters it can show beyond ASCII. Accented letters are the accent mark over the base
// letter where the font has that mark: the umlaut dots ("~") for the umlauts and the diaeresis, the grave accent ("$",
// the mark the grave accent character draws) for the grave; the sharp s is "=". A letter whose mark the font lacks
// (acute, circumflex, cedilla, ...) is its base letter, typographic quotes, dashes and spaces are their ASCII forms,
// so that a translated word keeps every letter. Other characters the font lacks are skipped.
struct Replacement
{
  char32_t codePoint;
  std::string_view coded;
};
constexpr std::array Replacements{
  // Latin-1 capitals
  Replacement{U'\u00C0', "$A"}, Replacement{U'\u00C1', "A"}, Replacement{U'\u00C2', "A"},
  Replacement{U'\u00C3', "A"}, Replacement{U'\u00C4', "~A"}, Replacement{U'\u00C5', "A"},
  Replacement{U'\u00C6', "AE"}, Replacement{U'\u00C7', "C"}, Replacement{U'\u00C8', "$E"},
  Replacement{U'\u00C9', "E"}, Replacement{U'\u00CA', "E"}, Replacement{U'\u00CB', "~E"},
  Replacement{U'\u00CC', "$I"}, Replacement{U'\u00CD', "I"}, Replacement{U'\u00CE', "I"},
  Replacement{U'\u00CF', "~I"}, Replacement{U'\u00D1', "N"}, Replacement{U'\u00D2', "$O"},
  Replacement{U'\u00D3', "O"}, Replacement{U'\u00D4', "O"}, Replacement{U'\u00D5', "O"},
  Replacement{U'\u00D6', "~O"}, Replacement{U'\u00D8', "O"}, Replacement{U'\u00D9', "$U"},
  Replacement{U'\u00DA', "U"}, Replacement{U'\u00DB', "U"}, Replacement{U'\u00DC', "~U"},
  Replacement{U'\u00DD', "Y"}, Replacement{U'\u00DF', "="},
  // Latin-1 small letters
  Replacement{U'\u00E0', "$a"}, Replacement{U'\u00E1', "a"}, Replacement{U'\u00E2', "a"},
  Replacement{U'\u00E3', "a"}, Replacement{U'\u00E4', "~a"}, Replacement{U'\u00E5', "a"},
  Replacement{U'\u00E6', "ae"}, Replacement{U'\u00E7', "c"}, Replacement{U'\u00E8', "$e"},
  Replacement{U'\u00E9', "e"}, Replacement{U'\u00EA', "e"}, Replacement{U'\u00EB', "~e"},
  Replacement{U'\u00EC', "$i"}, Replacement{U'\u00ED', "i"}, Replacement{U'\u00EE', "i"},
  Replacement{U'\u00EF', "~i"}, Replacement{U'\u00F1', "n"}, Replacement{U'\u00F2', "$o"},
  Replacement{U'\u00F3', "o"}, Replacement{U'\u00F4', "o"}, Replacement{U'\u00F5', "o"},
  Replacement{U'\u00F6', "~o"}, Replacement{U'\u00F8', "o"}, Replacement{U'\u00F9', "$u"},
  Replacement{U'\u00FA', "u"}, Replacement{U'\u00FB', "u"}, Replacement{U'\u00FC', "~u"},
  Replacement{U'\u00FD', "y"}, Replacement{U'\u00FF', "~y"}, Replacement{U'\u0152', "OE"},
  Replacement{U'\u0153', "oe"}, Replacement{U'\u0178', "~Y"},
  // punctuation and spaces
  Replacement{U'\u00A0', " "}, Replacement{U'\u202F', " "}, Replacement{U'\u00AB', "\""},
  Replacement{U'\u00BB', "\""}, Replacement{U'\u201C', "\""}, Replacement{U'\u201D', "\""},
  Replacement{U'\u201E', "\""}, Replacement{U'\u2018', "'"}, Replacement{U'\u2019', "'"},
  Replacement{U'\u201A', "'"}, Replacement{U'\u2013', "-"}, Replacement{U'\u2014', "-"},
  Replacement{U'\u2026', "..."},
};

// One UTF-8 sequence of two to four bytes at the start of bytes: its code point and length, or length 0 when the
// bytes do not start a well-formed sequence (a lone continuation byte, a truncated, overlong or surrogate form).
struct Decoded
{
  char32_t codePoint = 0;
  std::size_t length = 0;
};

// Requires a non-empty view. For example, the bytes C3 A9 give lead bits 0x03, then (0x03 << 6) |
// 0x29 = 0xE9 with length 2. Lead bytes C0, C1 and F5 and above are rejected at once, and minimum
// rejects the other overlong forms.
[[nodiscard]] Decoded decodeUtf8(std::string_view bytes) noexcept
{
  const auto lead = static_cast<uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t minimum = 0;
  if(lead >= 0xC2 && lead <= 0xDF)
  {
    length = 2;
    codePoint = lead & 0x1Fu;
    minimum = 0x80;
  }
  else if(lead >= 0xE0 && lead <= 0xEF)
  {
    length = 3;
    codePoint = lead & 0x0Fu;
    minimum = 0x800;
  }
  else if(lead >= 0xF0 && lead <= 0xF4)
  {
    length = 4;
    codePoint = lead & 0x07u;
    minimum = 0x10000;
  }
  else
  {
    return {};
  }
  // A sequence cut off by the end of the text is rejected rather than read past its end.
  if(bytes.size() < length)
    return {};
  for(std::size_t i = 1; i < length; ++i)
  {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if((b & 0xC0u) != 0x80u)
      return {};
    codePoint = (codePoint << 6u) | (b & 0x3Fu);
  }
  if(codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return {};
  return {codePoint, length};
}

[[noreturn]] void throwOutOfRange(const char* what, unsigned value, std::size_t position)
{
  BOOST_THROW_EXCEPTION(std::out_of_range{std::string{what} + " " + std::to_string(value) + " at byte " +
                                          std::to_string(position) + " is outside the bitmap font's range"});
}

// Trims the C library's white space at the end.
void trimRight(std::string& line)
{
  boost::algorithm::trim_right_if(line, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}
} // namespace

// Throws std::out_of_range for a glyph index of GlyphCount or more.
int32_t glyphWidth(uint8_t glyph)
{
  return GlyphWidths.at(glyph);
}

Text::Text(std::string_view text)
{
  m_glyphs = layout(text, &m_width);
  gsl_Ensures(m_width >= 0);
}

std::vector<Glyph> Text::layout(std::string_view text, int32_t* width)
{
  std::vector<Glyph> glyphs;
  glyphs.reserve(text.size());
  int32_t x = 0;
  bool escaped = false;
  // one byte of the font's coding
  const auto put = [&glyphs, &x, &escaped](uint8_t b, std::size_t position)
  {
    // The escape byte draws nothing; it makes the next byte a glyph index of its own.
    if(b == EscapeByte)
    {
      escaped = true;
      return;
    }
    if(escaped)
    {
      escaped = false;
      // Layout then throws, and so does the Text constructor; the message names the byte's
      // position.
      if(b >= GlyphCount)
        throwOutOfRange("escaped glyph index", b, position);
      glyphs.emplace_back(Glyph{b, {x, 0}});
      x += GlyphWidths[b] + 1;
      return;
    }
    // Bytes 0x10 ... 0x1e draw nothing and take no room.
    if(b >= 0x10 && b <= 0x1e)
      return;
    if(b == ' ')
    {
      x += SpaceAdvance;
      return;
    }

    // Bytes up to 15 map by fixed offsets, so 5 gives 86 and 12 gives 103. Other bytes go through
    // CharacterGlyphs.
    uint8_t glyph = 0;
    if(b <= 10)
      glyph = b + 81;
    else if(b <= 15)
      glyph = b + 91;
    else
      glyph = CharacterGlyphs[b - FirstCharacter];

    glyphs.emplace_back(Glyph{glyph, {x, 0}});
    // An accent mark leaves x as it is, so the next glyph lands at the same position.
    if(!isAccentMark(b))
      x += GlyphWidths[glyph] + 1;
  };

  for(std::size_t i = 0; i < text.size(); ++i)
  {
    const auto b = static_cast<uint8_t>(text[i]);
    // While escaped, a byte of 0x80 or more goes to put rather than being decoded, and there it
    // fails the glyph-index check.
    if(b < 0x80 || escaped)
    {
      put(b, i);
      continue;
    }
    // A code point with no entry in Replacements puts nothing, but its whole sequence is still
    // skipped.
    const auto decoded = decodeUtf8(text.substr(i));
    if(decoded.length == 0)
      continue; // a byte of no UTF-8 sequence
    for(const auto& replacement : Replacements)
    {
      if(replacement.codePoint != decoded.codePoint)
        continue;
      for(const char c : replacement.coded)
        put(static_cast<uint8_t>(c), i);
      break;
    }
    // Skips the continuation bytes; the loop's own increment moves past the lead byte.
    i += decoded.length - 1;
  }

  if(width != nullptr)
    *width = x > 0 ? x - 1 : 0;
  return glyphs;
}

void Text::draw(Ui& ui, const QXFont& font, const glm::ivec2& anchor, float scale, float alpha) const
{
  for(const auto& glyph : m_glyphs)
    font.draw(ui, glyph.index, anchor + glyph.offset, scale, alpha);
}

void Text::drawBackground(Ui& ui, const glm::ivec2& anchor, int32_t margin, const Color& color, float scale) const
{
  const auto m = static_cast<float>(margin);
  // The height is negative, so the box reaches upward from its corner, which lies margin pixels
  // left of and below the anchor.
  const glm::ivec2 size{static_cast<int32_t>(static_cast<float>(m_width) * scale + 2 * m),
    static_cast<int32_t>(-static_cast<float>(LineHeight) * scale - 2 * m - 2)};
  ui.drawBox(anchor + glm::ivec2{-margin, margin}, size, color);
}

std::string makeAmmoString(std::string_view text)
{
  std::string result;
  result.reserve(text.size());
  for(const char c : text)
  {
    if(c == ' ')
      result += ' ';
    else if(static_cast<signed char>(c) >= 'A')
      result += static_cast<char>(c - 53);
    else
      result += static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(c) - 47));
  }
  return result;
}

std::string escapeAccentMarks(std::string_view text)
{
  std::string escaped;
  escaped.reserve(text.size());
  for(const char c : text)
  {
    // Only the four accent-mark bytes are rewritten, each into the form core::byteEscape gives it.
    if(isAccentMark(static_cast<uint8_t>(c)))
      escaped += core::byteEscape(static_cast<unsigned char>(c));
    else
      escaped += c;
  }
  return escaped;
}

// Breaks only at spaces and newlines, so a word wider than maxWidth is never split.
std::vector<std::string> breakLines(std::string_view text, int32_t maxWidth)
{
  std::vector<std::string> lines;
  std::string line;
  bool wrapped = false;

  const auto addWord = [&](std::string_view word)
  {
    // The candidate includes any space already appended to line, so the gap is measured together
    // with the word. Layout may throw for a bad escaped glyph index.
    std::string candidate = line;
    candidate += word;
    int32_t width = 0;
    std::ignore = Text::layout(candidate, &width);
    // For example, with maxWidth 20, "A A" measures 35, so "A" is closed and the second "A" starts
    // the next line.
    if(width > maxWidth)
    {
      trimRight(line);
      lines.emplace_back(std::move(line));
      line = word;
      wrapped = true;
    }
    else
    {
      line = std::move(candidate);
      wrapped = false;
    }
  };

  std::size_t wordStart = 0;
  for(std::size_t i = 0; i <= text.size(); ++i)
  {
    if(i < text.size() && text[i] != '\n' && text[i] != ' ')
      continue;
    if(i > wordStart)
      addWord(text.substr(wordStart, i - wordStart));
    wordStart = i + 1;
    if(i == text.size())
      break;

    // A newline closes the line even when it is empty, so "x\n\ny" gives "x", "" and "y".
    if(text[i] == '\n')
    {
      trimRight(line);
      if(!line.empty() || !wrapped)
        lines.emplace_back(std::move(line));
      line.clear();
      wrapped = false;
    }
    else
    {
      // Each space after a word adds one, so runs of spaces inside a line are kept, while spaces
      // at a line's start are dropped.
      if(!line.empty())
        line += ' ';
      wrapped = false;
    }
  }

  // A last line that is empty after trimming is not added, so "x\n" gives only "x".
  trimRight(line);
  if(!line.empty())
    lines.emplace_back(std::move(line));
  return lines;
}
} // namespace ui
