// A label, or another one-line widget, with a check box to its left.
#pragma once

#include "label.h"
#include "widget.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string_view>

namespace ui::widgets
{
// The widget's position is 20 pixels left of its content's; the content shows the selection highlight.
class Checkbox final : public Widget
{
public:
  // Neither constructor fits the widget.
  explicit Checkbox(std::string_view text);
  explicit Checkbox(gsl_lite::not_null<std::shared_ptr<Widget>> content);

  [[nodiscard]] bool isChecked() const noexcept
  {
    return m_checkState;
  }
  void setChecked(bool checked) noexcept
  {
    m_checkState = checked;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Widget>>& getContent() const noexcept
  {
    return m_content;
  }

  [[nodiscard]] glm::ivec2 getPosition() const override;
  [[nodiscard]] glm::ivec2 getSize() const override
  {
    return m_size;
  }
  void setPosition(const glm::ivec2& position) override;
  void setSize(const glm::ivec2& size) override
  {
    m_size = size;
  }
  void update(bool hasFocus) override;
  // Fits the content; size = content size + (20, 0).
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  glm::ivec2 m_size{0, 0};
  gsl_lite::not_null<std::shared_ptr<Widget>> m_content;
  bool m_checkState = false;
};
} // namespace ui::widgets
