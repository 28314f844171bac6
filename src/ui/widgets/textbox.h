// A paragraph of bitmap-font text wrapped to a fixed width in a translucent frame.
#pragma once

#include "widget.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui
{
class Text;
}

namespace ui::widgets
{
// Lines are wrapped to the width minus 16 pixels and drawn 8 pixels inside the frame. A changed text or
// width wraps the text again; fitToContent only measures.
class TextBox final : public Widget
{
public:
  // The text is UTF-8; characters the font lacks are skipped.
  TextBox(std::string_view text, int32_t width);
  ~TextBox() override;

  // Does nothing when text equals the current text.
  void setText(std::string_view text);
  [[nodiscard]] const std::string& getText() const noexcept
  {
    return m_text;
  }
  [[nodiscard]] std::size_t getLineCount() const noexcept
  {
    return m_lines.size();
  }

  [[nodiscard]] glm::ivec2 getPosition() const override
  {
    return m_position;
  }
  [[nodiscard]] glm::ivec2 getSize() const override
  {
    return m_size;
  }
  void setPosition(const glm::ivec2& position) override
  {
    m_position = position;
  }
  // Stores the size and wraps the text again for the new width.
  void setSize(const glm::ivec2& size) override;
  void update(bool /*hasFocus*/) override
  {
  }
  // Size = (widest line + 16, 16 per line + 16).
  void fitToContent() override;
  // Wraps the text to width and takes the height of the wrapped lines: size = (width, 16 per line + 16).
  void wrapTo(int32_t width);
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  void wrap();

  std::string m_text;
  std::vector<std::unique_ptr<Text>> m_lines;
  glm::ivec2 m_position{0, 0};
  glm::ivec2 m_size;
};
} // namespace ui::widgets
