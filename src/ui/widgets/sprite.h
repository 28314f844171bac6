// One level sprite (a controller button icon, for example) with a fading selection highlight.
#pragma once

#include "render/texture/sprite.h"
#include "widget.h"

#include <cstdint>
#include <utility>

namespace ui::widgets
{
class Sprite final : public RectWidget
{
public:
  // Size (0, 0) until fitted.
  explicit Sprite(engine::world::Sprite sprite) noexcept : m_sprite{std::move(sprite)}
  {
  }

  void update(bool hasFocus) override;
  // Size = (max(x0, x1), max(y0, y1) + 16) of the render corners.
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  engine::world::Sprite m_sprite;
  uint8_t m_selectionAlpha = 0;
};
} // namespace ui::widgets
