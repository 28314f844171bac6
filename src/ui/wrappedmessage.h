// A message over the picture in the game's bitmap font, word-wrapped to the UI's width.
#pragma once

#include "ui/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui
{
class QXFont;
class Ui;

// A message over the game or a menu (something that was not kept, a folder that keeps no saves): its paragraphs
// word-wrapped (breakLines) to the width of the UI less a margin on either side, each line centred on a dark box of
// its own, the lines LineHeight apart. The paragraphs are UTF-8 without the font's markup, and may hold outside text
// (names, the system's reasons): what the font would draw as an accent mark is shown escaped (escapeAccentMarks).
class WrappedMessage final
{
public:
  // The margin in pixels around each line's text: its box reaches that far beyond it on every side.
  static constexpr int32_t Margin = 4;

  // Each paragraph starts a line of its own.
  WrappedMessage(const std::vector<std::string>& paragraphs, int32_t uiWidth);

  [[nodiscard]] const std::vector<std::string>& getLines() const noexcept
  {
    return m_lines;
  }
  // In pixels: LineHeight for each line.
  [[nodiscard]] int32_t getHeight() const noexcept;

  // The baseline to draw at so that the first line's box starts at top (in UI pixels from the top).
  [[nodiscard]] static constexpr int32_t baselineBelow(int32_t top) noexcept
  {
    return top + Margin + LineHeight + 2;
  }

  // Appends the lines' boxes and glyphs, the first line's baseline at y.
  void draw(Ui& ui, const QXFont& font, int32_t y) const;

private:
  std::vector<std::string> m_lines;
};
} // namespace ui
