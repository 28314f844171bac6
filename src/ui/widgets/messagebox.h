// A yes/no question over the game (overwriting a savegame, keeping a recorded ghost).
#pragma once

#include "label.h"
#include "widget.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui::widgets
{
// The question's lines over the answers "Yes" and "No" (translated), in a translucent frame. The owner
// flips the answer with the left and right actions and reads it when the player confirms; the chosen
// answer fades its highlight in while the box has focus. The size follows the content.
class MessageBox final : public Widget
{
public:
  // One line per newline-separated piece of message (an empty message is one empty line).
  explicit MessageBox(std::string_view message);
  // One line per string.
  explicit MessageBox(const std::vector<std::string>& lines);

  [[nodiscard]] bool isConfirmed() const noexcept
  {
    return m_confirmed;
  }
  void setConfirmed(bool confirmed) noexcept
  {
    m_confirmed = confirmed;
  }

  [[nodiscard]] glm::ivec2 getPosition() const override
  {
    return m_position;
  }
  // (widest line + 32, 16 per line + 48).
  [[nodiscard]] glm::ivec2 getSize() const override;
  void setPosition(const glm::ivec2& position) override
  {
    m_position = position;
  }
  // The size follows the content: setSize and fitToContent do nothing.
  void setSize(const glm::ivec2& /*size*/) override
  {
  }
  void update(bool hasFocus) override;
  void fitToContent() override
  {
  }
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  glm::ivec2 m_position{0, 0};
  bool m_confirmed = false;
  std::vector<gsl_lite::not_null<std::shared_ptr<Label>>> m_lines;
  gsl_lite::not_null<std::shared_ptr<Label>> m_yes;
  gsl_lite::not_null<std::shared_ptr<Label>> m_no;
};
} // namespace ui::widgets
