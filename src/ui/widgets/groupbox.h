// One widget in a titled frame.
#pragma once

#include "widget.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string_view>

namespace ui
{
class Text;
}

namespace ui::widgets
{
// The child sits 10 pixels right of and 20 below the group box position, inside a 10-pixel border and
// under the title; it is placed and sized when the group box is drawn.
class GroupBox final : public RectWidget
{
public:
  GroupBox(std::string_view title, gsl_lite::not_null<std::shared_ptr<Widget>> widget);
  ~GroupBox() override;

  void setTitle(std::string_view title);

  // Passes the flag to the child.
  void update(bool hasFocus) override;
  // Size = child size + (20, 34); the child is not fitted.
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  std::unique_ptr<Text> m_title;
  gsl_lite::not_null<std::shared_ptr<Widget>> m_widget;
};
} // namespace ui::widgets
