// A horizontal bar showing a fraction 0 ... 1 inside a bevelled frame.
#pragma once

#include "widget.h"

namespace ui::widgets
{
// The owner sets position and size; update and fitToContent do nothing.
class ProgressBar final : public RectWidget
{
public:
  ProgressBar() = default;

  // The fraction shown; values outside 0 ... 1 draw clamped, a NaN draws as 0.
  void setValue(float value) noexcept
  {
    m_value = value;
  }

  void update(bool /*hasFocus*/) override
  {
  }
  void fitToContent() override
  {
  }
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  float m_value = 0;
};
} // namespace ui::widgets
