// One line of bitmap-font text with a fading selection highlight.
#pragma once

#include "widget.h"

#include <cstdint>
#include <gsl/gsl-lite.hpp>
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
class Label final : public RectWidget
{
public:
  enum class Alignment : uint8_t
  {
    Left = 0,
    Center = 1,
    Right = 2,
  };

  // Lays the UTF-8 text out and fits the label to it; characters the font lacks are skipped.
  explicit Label(std::string_view text, Alignment alignment = Alignment::Left);
  ~Label() override;

  // Replaces the text and keeps the size; call fitToContent for the new width.
  void setText(std::string_view text);
  [[nodiscard]] const Text& getText() const noexcept
  {
    return *m_text;
  }

  // The highlight fades in while focused and out otherwise, over 9 ticks.
  void update(bool hasFocus) override;
  // Size = (text width, 16).
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  std::unique_ptr<Text> m_text;
  uint8_t m_selectionAlpha = 0;
  Alignment m_alignment;
};

// Cuts text at every newline without merging neighbours: "a\n\nb" is three lines, "" one empty line.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);
// One label a line, all with the alignment.
[[nodiscard]] std::vector<gsl_lite::not_null<std::shared_ptr<Label>>> makeLabels(
  const std::vector<std::string>& lines, Label::Alignment alignment);
} // namespace ui::widgets
