// The world's bitmap font as the font source the widgets draw with.
#pragma once

#include "ui/qxfont.h"

namespace menu
{
class WorldFont final : public ui::FontSource
{
public:
  explicit WorldFont(const ui::QXFont& font) : m_font{&font}
  {
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return *m_font;
  }

private:
  const ui::QXFont* m_font;
};
} // namespace menu
