// A horizontal bar showing a fraction 0 ... 1 inside a bevelled frame.
#pragma once

#include "widget.h"

namespace ui::widgets
{
// The owner sets position and size; update and fitToContent do nothing.
class ProgressBar final : public Widget
{
public:
  ProgressBar() = default;

  // The fraction shown; values outside 0 ... 1 draw clamped, a NaN draws as 0.
  void setValue(float value) noexcept
  {
    m_value = value;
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
  void setSize(const glm::ivec2& size) override
  {
    m_size = size;
  }
  void update(bool /*hasFocus*/) override
  {
  }
  void fitToContent() override
  {
  }
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  glm::ivec2 m_position{0, 0};
  glm::ivec2 m_size{0, 0};
  float m_value = 0;
};
} // namespace ui::widgets
