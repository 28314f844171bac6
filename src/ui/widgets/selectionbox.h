// A message with a vertical list of choices (the controls screen asks with it what to do).
#pragma once

#include "gridbox.h"
#include "label.h"
#include "widget.h"

#include <cstddef>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui::widgets
{
// Message lines and choices are centred labels in one column of a grid, rows 2 pixels apart; the frame
// reaches 32 rows above the first line's anchor. The owner moves the selected choice.
class SelectionBox final : public Widget
{
public:
  // The message is cut at every newline (neighbouring newlines give empty lines).
  SelectionBox(std::string_view message, const std::vector<std::string>& options);
  SelectionBox(const std::vector<std::string>& messageLines, const std::vector<std::string>& options);

  [[nodiscard]] std::size_t getSelected() const noexcept
  {
    return m_selected;
  }
  // Move the selection by one, stopping at the ends (no wrap-around).
  void nextEntry() noexcept;
  void prevEntry() noexcept;

  [[nodiscard]] glm::ivec2 getPosition() const override
  {
    return m_position;
  }
  [[nodiscard]] glm::ivec2 getSize() const override
  {
    return m_size;
  }
  // Also places the grid.
  void setPosition(const glm::ivec2& position) override;
  void setSize(const glm::ivec2& size) override
  {
    m_size = size;
  }
  // Choice i gets focus && i == selected.
  void update(bool hasFocus) override;
  // Fits the labels and the grid, widens every label to the column so it centres on it; size = grid size.
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  gsl_lite::not_null<std::shared_ptr<GridBox>> m_grid;
  std::vector<gsl_lite::not_null<std::shared_ptr<Label>>> m_messageLines;
  std::vector<gsl_lite::not_null<std::shared_ptr<Label>>> m_options;
  std::size_t m_selected = 0;
  glm::ivec2 m_position{0, 0};
  glm::ivec2 m_size{0, 0};
};
} // namespace ui::widgets
