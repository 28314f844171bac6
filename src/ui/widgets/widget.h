// Base of every widget of the two-dimensional screens: a rectangle in UI pixels that reacts to a focus
// flag once per logic tick, can size itself to its content and appends its quads to the frame's batch.
#pragma once

#include <glm/vec2.hpp>

namespace ui
{
class FontSource;
class Ui;
} // namespace ui

namespace ui::widgets
{
// Widgets read no input: the owning screen keeps the selection state in them, calls update on its top
// widget once per logic tick and draw once per frame; containers pass both down to their children.
// Positions are the text anchor of the widget's first line (boxes behind a line of text run from row
// y - 15 to row y); sizes are in UI pixels.
class Widget
{
public:
  virtual ~Widget() = default;

  [[nodiscard]] virtual glm::ivec2 getPosition() const = 0;
  [[nodiscard]] virtual glm::ivec2 getSize() const = 0;
  virtual void setPosition(const glm::ivec2& position) = 0;
  virtual void setSize(const glm::ivec2& size) = 0;
  // Once per logic tick; a container chooses the flags of its children.
  virtual void update(bool hasFocus) = 0;
  // Recomputes the size from the content; whether children are fitted first differs per container.
  virtual void fitToContent() = 0;
  // Appends the widget's quads to ui, writing text in presenter's bitmap font. Containers place their
  // children here; that geometry stays in the children afterwards.
  virtual void draw(Ui& ui, const FontSource& presenter) const = 0;

protected:
  Widget() = default;
  Widget(const Widget&) = default;
  Widget& operator=(const Widget&) = default;
  Widget(Widget&&) = default;
  Widget& operator=(Widget&&) = default;
};

// A widget that keeps the position and size it is given; most widgets are one.
class RectWidget : public Widget
{
public:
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

protected:
  explicit RectWidget(const glm::ivec2& size = {0, 0}) : m_size{size}
  {
  }

  glm::ivec2 m_position{0, 0};
  glm::ivec2 m_size;
};
} // namespace ui::widgets
