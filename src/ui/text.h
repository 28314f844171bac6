// Lines of text in the game's bitmap font: byte coding, layout into positioned glyphs, word wrapping and
// the ammunition counter's small digits.
#pragma once

#include "ui/color.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ui
{
class QXFont;
class Ui;

// Text coding of the bitmap font (one byte per character, codes 0 ... 129):
// - 33 ... 129 map to glyphs through a character table; space advances 6 pixels and draws nothing;
// - 0 ... 10 are the small glyphs 81 ... 91, 11 ... 15 the small glyphs 102 ... 106;
// - 16 ... 30 are ignored;
// - EscapeByte followed by any byte draws that byte as a raw glyph index (below GlyphCount);
// - "(", ")", "$" and "~" are accent marks drawn over the following character: they do not advance.
// Texts are UTF-8 (translations, titles), so the codes 128 and 129 are never written: a UTF-8 sequence draws its
// character as the font has it, the umlauts as "~" over the base letter and the sharp s as "="; characters the
// font lacks and bytes that are not UTF-8 are skipped. Escaped glyph indices of GlyphCount or more, which only
// the program writes, are rejected with std::out_of_range.
inline constexpr uint8_t EscapeByte = 0x1f;
inline constexpr std::size_t GlyphCount = 110;
inline constexpr int32_t LineHeight = 16;

// Pixel advance width of every glyph, without the one pixel of spacing after it.
[[nodiscard]] int32_t glyphWidth(uint8_t glyph);

// One glyph of a laid-out text: the sprite index in the font and its offset from the text's anchor.
struct Glyph
{
  uint8_t index = 0;
  glm::ivec2 offset{0};

  [[nodiscard]] bool operator==(const Glyph&) const = default;
};

// One laid-out line of bitmap-font text. The anchor point is the left end of the baseline row: glyphs run
// to the right of it and extend upward from it, one line being LineHeight pixels high.
class Text final
{
public:
  // Lays text out; throws std::out_of_range (naming the byte and its position) for an escaped glyph index
  // outside the font.
  explicit Text(std::string_view text);

  // The layout on its own: the glyphs of text, and through width (may be null) its width in pixels, which is
  // the sum of the advances minus the trailing spacing pixel, and 0 when nothing advanced.
  [[nodiscard]] static std::vector<Glyph> layout(std::string_view text, int32_t* width = nullptr);

  // Width in pixels, never negative.
  [[nodiscard]] int32_t getWidth() const noexcept
  {
    return m_width;
  }

  [[nodiscard]] const std::vector<Glyph>& getGlyphs() const noexcept
  {
    return m_glyphs;
  }

  // Appends every glyph at anchor + its offset; scale only scales each glyph's sprite, alpha (0 ... 1) is the
  // opacity of every glyph.
  void draw(Ui& ui, const QXFont& font, const glm::ivec2& anchor, float scale = 1.0f, float alpha = 1.0f) const;

  // Appends one filled box behind the text drawn at anchor, margin pixels wider on every side; its position
  // row is the bottom and it extends upward over the line.
  void drawBackground(Ui& ui, const glm::ivec2& anchor, int32_t margin, const Color& color, float scale = 1.0f) const;

private:
  std::vector<Glyph> m_glyphs;
  int32_t m_width = 0;
};

// Maps an ammunition text ("<count> <letter>") to the font's small glyphs: digits become the small digits,
// ":" the small colon, "A" ... "D" the small ammunition letters, and a space stays a space.
[[nodiscard]] std::string makeAmmoString(std::string_view text);

// Text from outside the game's own words (a file name, the system's reason for a failure; UTF-8 without the font's
// markup) with each character the font draws as an accent mark ("(", ")", "$", "~") written as its escape ("\x28",
// "\x29", "\x24", "\x7E"), as messages show a character that does not print: none of them lands on the next letter.
[[nodiscard]] std::string escapeAccentMarks(std::string_view text);

// Word-wraps text to lines of at most maxWidth pixels (as laid out), except a single word wider than that,
// which gets a line of its own. Newlines end lines; trailing white space is trimmed from every line.
[[nodiscard]] std::vector<std::string> breakLines(std::string_view text, int32_t maxWidth);
} // namespace ui
