/*
 * Keeps a UTF-8 text and its lines, broken to the box width less the padding, in a translucent
 * frame. setText and setSize rebuild the lines; fitToContent only measures them, and wrapTo sets
 * the width and then takes the height the lines need. draw writes one line every LineHeight rows,
 * starting one padding inside the frame.
 */
#include "textbox.h"

#include "decoration.h"
#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"

#include <algorithm>
#include <utility>

namespace ui::widgets
{
namespace
{
constexpr int32_t Padding = 8;
}

// m_text starts empty, so an empty text makes setText return at once and leaves the box with no
// lines.
TextBox::TextBox(std::string_view text, int32_t width) : m_size{width, LineHeight}
{
  setText(text);
}

TextBox::~TextBox() = default;

void TextBox::setText(std::string_view text)
{
  if(text == m_text)
    return;
  // The old text is kept so that if wrap throws, the text is restored; m_lines is only replaced
  // once wrap succeeds, so both stay as they were.
  std::string previous = std::exchange(m_text, std::string{text});
  try
  {
    wrap();
  }
  catch(...)
  {
    m_text = std::move(previous);
    throw;
  }
}

void TextBox::setSize(const glm::ivec2& size)
{
  m_size = size;
  wrap();
}

void TextBox::wrap()
{
  // The lines are built in a local vector and moved in at the end, so a throw partway through
  // leaves m_lines unchanged.
  std::vector<std::unique_ptr<Text>> lines;
  for(const auto& line : breakLines(m_text, m_size.x - 2 * Padding))
    lines.emplace_back(std::make_unique<Text>(line));
  m_lines = std::move(lines);
}

void TextBox::fitToContent()
{
  int32_t width = 0;
  for(const auto& line : m_lines)
    width = std::max(width, line->getWidth());
  m_size = {width + 2 * Padding, LineHeight * static_cast<int32_t>(m_lines.size()) + 2 * Padding};
}

void TextBox::wrapTo(int32_t width)
{
  setSize({width, m_size.y});
  // Example: width 200 wrapped to 3 lines gives height 3 * 16 + 16 = 64.
  m_size.y = LineHeight * static_cast<int32_t>(m_lines.size()) + 2 * Padding;
}

void TextBox::draw(Ui& ui, const FontSource& presenter) const
{
  // The frame reaches 2 pixels past each side and starts 15 rows above the anchor, as a text box
  // behind a line does.
  const glm::ivec2 framePosition = m_position + glm::ivec2{-2, -15};
  const glm::ivec2 frameSize = m_size + glm::ivec2{4, 0};
  ui.drawBox(framePosition, frameSize, detail::TranslucentBlack);
  ui.drawOutlineBox(framePosition, frameSize, 255);

  int32_t y = m_position.y + Padding;
  for(const auto& line : m_lines)
  {
    line->draw(ui, presenter.getQxFont(), {m_position.x + Padding, y}, 1.0f, 1.0f);
    y += LineHeight;
  }
}
} // namespace ui::widgets
