// The bindings of one input mapping set on the controls screen: a frame with the set's name, its button-image layout
// and three titled groups of actions, each action followed by a widget that shows its input.
#pragma once

#include "hid/actions.h"
#include "ui/widgets/widget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine
{
struct NamedInputMappingConfig;
}

namespace ui::widgets
{
class GridBox;
class GroupBox;
class Label;
} // namespace ui::widgets

namespace menu
{
// The widget showing an action's binding in a set's game map and menu map.
using ButtonFactory = std::function<std::shared_ptr<ui::widgets::Widget>(
  const engine::NamedInputMappingConfig& mappings, hid::Action action)>;

// Keeps a two-level cursor, the group and the binding inside it, always on a binding cell; the screen moves it with
// the menu directions and edits the game map or, in the menu navigation group, the menu map.
//
// Each group shows three actions a row. Where that is wider than the widget's room, a group shows two or one
// action a row, its actions read down each column in the order of the three-column table's columns; where all
// groups are taller than the room, only the cursor's group is shown, and where that is still too tall, the rows
// around the cursor that fit.
class ControlsWidget final : public ui::widgets::Widget
{
public:
  explicit ControlsWidget(const std::string& title);
  ~ControlsWidget() override;

  // Shows the set: its name, its layout and every action's binding from the factory. The cursor stays.
  void updateBindings(const engine::NamedInputMappingConfig& mappings, const ButtonFactory& factory);

  static constexpr glm::ivec2 NoRoomLimit{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
  // The size, in UI pixels, the widget's frame keeps within at the next fitToContent as far as one action a row
  // and one row allow. NoRoomLimit (the default) shows every group with three actions a row.
  void setRoom(const glm::ivec2& room) noexcept
  {
    m_room = room;
  }
  [[nodiscard]] const glm::ivec2& getRoom() const noexcept
  {
    return m_room;
  }
  // The rows of the cursor's group the current layout shows.
  [[nodiscard]] std::size_t getShownRows() const noexcept
  {
    return m_shownRows;
  }
  // Actions a row in the current layout: 3, 2 or 1.
  [[nodiscard]] std::size_t getActionsPerRow() const noexcept
  {
    return m_actionsPerRow;
  }

  [[nodiscard]] hid::Action getCurrentAction() const;
  // The widget showing the cursor's binding.
  [[nodiscard]] const std::shared_ptr<ui::widgets::Widget>& getCurrentBinding() const;
  [[nodiscard]] bool isMenuGroupSelected() const;

  void nextRow();
  void prevRow();
  void nextColumn();
  void prevColumn();

  [[nodiscard]] glm::ivec2 getPosition() const override;
  [[nodiscard]] glm::ivec2 getSize() const override;
  void setPosition(const glm::ivec2& position) override;
  void setSize(const glm::ivec2& size) override;
  // Only the cursor's group gets the focus.
  void update(bool hasFocus) override;
  // Lays the groups out for the room (see setRoom): lines the groups' name columns up on one right edge and their
  // binding columns on one left edge.
  void fitToContent() override;
  void draw(ui::Ui& ui, const ui::FontSource& presenter) const override;

private:
  // A group's actions by row and by column; empty cells are nullopt.
  using Table = std::vector<std::vector<std::optional<hid::Action>>>;
  struct Binding
  {
    std::shared_ptr<ui::widgets::Label> name;
    std::shared_ptr<ui::widgets::Widget> input;
  };

  [[nodiscard]] ui::widgets::GridBox& getCurrentControlGroup() const;
  [[nodiscard]] bool selectedCellFilled() const;
  // Fills the groups' grids with actionsPerRow actions a row; the cursor stays on its action.
  void arrange(std::size_t actionsPerRow);
  // Fits every group with all its rows and lines the columns up across the groups.
  void fitColumns();
  // Shows all groups, or only the cursor's group with the rows that fit the room's height.
  void fitRows();

  gsl_lite::not_null<std::shared_ptr<ui::widgets::GridBox>> m_content;
  gsl_lite::not_null<std::shared_ptr<ui::widgets::GroupBox>> m_container;
  std::vector<gsl_lite::not_null<std::shared_ptr<ui::widgets::GridBox>>> m_controlGroups;
  std::vector<gsl_lite::not_null<std::shared_ptr<ui::widgets::GroupBox>>> m_groupBoxes;
  std::vector<Table> m_tables;
  std::map<hid::Action, Binding> m_bindings;
  std::size_t m_group = 0;
  std::size_t m_actionsPerRow = 0;
  glm::ivec2 m_room = NoRoomLimit;
  // The first row shown of the cursor's group when only the rows that fit are.
  std::size_t m_firstRow = 0;
  std::size_t m_shownRows = 0;
};
} // namespace menu
