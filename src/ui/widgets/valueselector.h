// A one-line widget that shows one value of a fixed, ordered list and steps through it without wrapping.
#pragma once

#include "label.h"
#include "widget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ui::widgets
{
// The stepping operations of a selector of any value type, so that an owner can step whatever selector a
// row holds without knowing its type.
class ValueSelectorBase : public Widget
{
public:
  // One place back; nothing at the first value.
  virtual void selectPrevious() = 0;
  // One place forward; nothing at the last value or on an empty list.
  virtual void selectNext() = 0;
};

// Every change of the selection (by select or a step) sets the index, then the text from the provider, then
// calls the change handler once with the new value. Exceptions from the provider or the handler pass
// through; the index (and the text, when the handler threw) stay changed.
template<typename T>
class ValueSelector final : public ValueSelectorBase
{
public:
  using DisplayTextProvider = std::function<std::string(const T&)>;
  using SelectionChangeHandler = std::function<void(const T&)>;

  // Shows the first value's text (nothing for an empty list); never calls the handler.
  ValueSelector(DisplayTextProvider displayTextProvider,
                SelectionChangeHandler selectionChangeHandler,
                std::vector<T> values)
      : m_label{"", Label::Alignment::Left}
      , m_values{std::move(values)}
      , m_displayTextProvider{std::move(displayTextProvider)}
      , m_selectionChangeHandler{std::move(selectionChangeHandler)}
  {
    gsl_Expects(m_displayTextProvider);
    gsl_Expects(m_selectionChangeHandler);
    if(!m_values.empty())
      m_label.setText(m_displayTextProvider(m_values[m_selectedIndex]));
  }

  // Selects the first occurrence of value, or keeps the selection when value is not in the list; either way
  // the text is rebuilt and the handler is called with the selected value. Requires a non-empty list.
  void select(const T& value)
  {
    gsl_Expects(!m_values.empty());
    if(const auto it = std::find(m_values.begin(), m_values.end(), value); it != m_values.end())
      m_selectedIndex = static_cast<std::size_t>(std::distance(m_values.begin(), it));
    changed();
  }

  void selectPrevious() override
  {
    if(m_selectedIndex == 0)
      return;
    --m_selectedIndex;
    changed();
  }

  void selectNext() override
  {
    if(m_values.empty() || m_selectedIndex + 1 >= m_values.size())
      return;
    ++m_selectedIndex;
    changed();
  }

  // Rebuilds the text of the selected value from the provider, for a provider whose text depends on more than the
  // value; calls no handler. Nothing on an empty list.
  void refreshText()
  {
    if(!m_values.empty())
      m_label.setText(m_displayTextProvider(m_values[m_selectedIndex]));
  }

  [[nodiscard]] const T& getSelectedValue() const
  {
    gsl_Expects(!m_values.empty());
    return m_values[m_selectedIndex];
  }
  [[nodiscard]] std::size_t getSelectedIndex() const noexcept
  {
    return m_selectedIndex;
  }
  [[nodiscard]] const Label& getLabel() const noexcept
  {
    return m_label;
  }

  [[nodiscard]] glm::ivec2 getPosition() const override
  {
    return m_label.getPosition();
  }
  [[nodiscard]] glm::ivec2 getSize() const override
  {
    return m_label.getSize();
  }
  void setPosition(const glm::ivec2& position) override
  {
    m_label.setPosition(position);
  }
  void setSize(const glm::ivec2& size) override
  {
    m_label.setSize(size);
  }
  void update(bool hasFocus) override
  {
    m_label.update(hasFocus);
  }
  void fitToContent() override
  {
    m_label.fitToContent();
  }
  void draw(Ui& ui, const FontSource& presenter) const override
  {
    m_label.draw(ui, presenter);
  }

private:
  void changed()
  {
    const T& value = m_values[m_selectedIndex];
    m_label.setText(m_displayTextProvider(value));
    m_selectionChangeHandler(value);
  }

  Label m_label;
  std::vector<T> m_values;
  std::size_t m_selectedIndex = 0;
  DisplayTextProvider m_displayTextProvider;
  SelectionChangeHandler m_selectionChangeHandler;
};

extern template class ValueSelector<uint8_t>;
extern template class ValueSelector<int8_t>;
extern template class ValueSelector<int32_t>;
extern template class ValueSelector<uint32_t>;
} // namespace ui::widgets
