/*
 * Lays out one mapping set's bindings as three titled groups inside a titled frame, with a
 * controller-type line on top. updateBindings makes a name label and a binding widget per action.
 * arrange spreads them over each group's grid at one to three actions a row. fitToContent picks
 * the most actions a row that fit the room's width and, if the height is too small, shows only the
 * cursor's group with a window of its rows. The cursor is the selected odd (binding) column of the
 * current group's grid, and the move methods skip empty cells and cross between groups.
 */
#include "controlswidget.h"

#include "core/elementat.h"
#include "core/i18n.h"
#include "engine/engineconfig.h"
#include "hid/names.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/label.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <optional>
#include <stdexcept>

namespace menu
{
namespace
{
using hid::Action;
using Row = std::array<std::optional<Action>, 3>;

// Each group's actions by row; table column t fills grid columns 2t (the name) and 2t + 1 (the binding).
const std::vector<Row> GameplayControls{
  {Action::Forward, Action::StepLeft, Action::Action},
  {Action::Backward, Action::StepRight, Action::Holster},
  {Action::Left, Action::Walk, Action::Menu},
  {Action::Right, Action::Roll, std::nullopt},
  {Action::Jump, Action::FreeLook, std::nullopt},
};
const std::vector<Row> ShortcutControls{
  {Action::DrawPistols, Action::ConsumeSmallMedipack, Action::Save},
  {Action::DrawShotgun, Action::ConsumeLargeMedipack, Action::Load},
  {Action::DrawUzis, std::nullopt, Action::Screenshot},
  {Action::DrawMagnums, std::nullopt, Action::BugReport},
};
const std::vector<Row> MenuNavigationControls{
  {Action::MenuUp, Action::PrevScreen, Action::PrimaryInteraction},
  {Action::MenuDown, Action::NextScreen, Action::SecondaryInteraction},
  {Action::MenuLeft, std::nullopt, Action::Return},
  {Action::MenuRight, std::nullopt, std::nullopt},
};

// title is the untranslated text; it is translated with gettext when the group boxes are built.
struct Group
{
  const char* title;
  const std::vector<Row>* table;
};
// isMenuGroupSelected treats the last group as the menu group, so the order here decides which map
// bindings go to.
const std::array<Group, 3> Groups{
  Group{core::N_("Gameplay"), &GameplayControls},
  Group{core::N_("Shortcuts"), &ShortcutControls},
  Group{core::N_("Menu Navigation"), &MenuNavigationControls},
};

constexpr std::size_t WideActionsPerRow = 3;
// Added to every binding column except the last, keeping a gap before the next action's name.
constexpr int32_t BindingColumnExtra = 32;
constexpr int32_t RowSeparation = 2;

// The group's actions by row as the table has them with three a row; with fewer a row, read column by column and
// flowed down actionsPerRow columns of equal length.
std::vector<std::vector<std::optional<Action>>> flowTable(const std::vector<Row>& table, std::size_t actionsPerRow)
{
  if(actionsPerRow == WideActionsPerRow)
  {
    std::vector<std::vector<std::optional<Action>>> result;
    for(const auto& row : table)
      result.emplace_back(row.begin(), row.end());
    return result;
  }

  std::vector<Action> actions;
  for(std::size_t column = 0; column < WideActionsPerRow; ++column)
    for(const auto& row : table)
      if(row[column].has_value())
        actions.emplace_back(*row[column]);

  const auto rows = (actions.size() + actionsPerRow - 1) / actionsPerRow;
  std::vector<std::vector<std::optional<Action>>> result(rows, std::vector<std::optional<Action>>(actionsPerRow));
  for(std::size_t i = 0; i < actions.size(); ++i)
    result[i % rows][i / rows] = actions[i];
  return result;
}

// Height of the rows [first, last) with the separation between them.
int32_t runHeight(const std::vector<int32_t>& rowSizes, std::size_t first, std::size_t last)
{
  int32_t height = 0;
  for(std::size_t row = first; row < last; ++row)
    height += (row > first ? RowSeparation : 0) + rowSizes[row];
  return height;
}
} // namespace

// The content grid has row 0 for the controller-type line and one row per group. Since m_tables is
// still empty, arrange places each group's cursor on its first binding.
ControlsWidget::ControlsWidget(const std::string& title)
    : m_content{std::make_shared<ui::widgets::GridBox>(glm::ivec2{2, 2})}, m_container{
                                                                             std::make_shared<ui::widgets::GroupBox>(
                                                                               title, m_content)}
{
  m_content->setExtents(1, Groups.size() + 1);
  for(std::size_t i = 0; i < Groups.size(); ++i)
  {
    auto grid = std::make_shared<ui::widgets::GridBox>(glm::ivec2{10, RowSeparation});
    m_controlGroups.emplace_back(grid);
    auto box = std::make_shared<ui::widgets::GroupBox>(core::gettext(Groups[i].title), grid);
    m_groupBoxes.emplace_back(box);
    m_content->set(0, i + 1, box);
  }
  arrange(WideActionsPerRow);
}

ControlsWidget::~ControlsWidget() = default;

// Binding widgets are fitted once here. arrange puts them into the grids at the current actions
// per row, and fitToContent may then re-arrange them for the room.
void ControlsWidget::updateBindings(const engine::NamedInputMappingConfig& mappings, const ButtonFactory& factory)
{
  m_container->setTitle(mappings.name);
  auto layoutLine = std::make_shared<ui::widgets::Label>(
    core::translateFormat("Controller Type: %1%", mappings.controllerType), ui::widgets::Label::Alignment::Left);
  m_content->set(0, 0, layoutLine);

  m_bindings.clear();
  for(const auto& group : Groups)
  {
    for(const auto& row : *group.table)
    {
      for(const auto& action : row)
      {
        if(!action.has_value())
          continue;
        auto binding = factory(mappings, *action);
        binding->fitToContent();
        m_bindings[*action] =
          Binding{std::make_shared<ui::widgets::Label>(hid::getName(*action), ui::widgets::Label::Alignment::Right),
            std::move(binding)};
      }
    }
  }
  arrange(m_actionsPerRow);
  fitToContent();
}

void ControlsWidget::arrange(std::size_t actionsPerRow)
{
  // the cursor's action, once there is a layout
  const bool keepCursor = !m_tables.empty();
  // The placeholder action is never used when there is no earlier layout.
  const auto action = keepCursor ? getCurrentAction() : Action{};

  m_tables.clear();
  for(std::size_t g = 0; g < Groups.size(); ++g)
  {
    const auto& table = m_tables.emplace_back(flowTable(*Groups[g].table, actionsPerRow));
    auto& grid = *m_controlGroups[g];
    grid.setExtents(2 * actionsPerRow, table.size());
    for(std::size_t r = 0; r < table.size(); ++r)
    {
      for(std::size_t t = 0; t < actionsPerRow; ++t)
      {
        // Empty table cells, and actions without a widget in m_bindings, leave both grid cells
        // null.
        const auto binding = table[r][t].has_value() ? m_bindings.find(*table[r][t]) : m_bindings.end();
        grid.set(2 * t, r, binding == m_bindings.end() ? nullptr : binding->second.name);
        grid.set(2 * t + 1, r, binding == m_bindings.end() ? nullptr : binding->second.input);
      }
    }
    // Each group's cursor resets to column 1, row 0, which holds an action in every group at any
    // actions per row.
    grid.setSelected({1, 0});
  }
  m_actionsPerRow = actionsPerRow;

  if(!keepCursor)
    return;
  // The cursor's action is then found again in the current group's new layout, so changing the
  // actions per row keeps the cursor on the same action.
  const auto& table = m_tables.at(m_group);
  for(std::size_t r = 0; r < table.size(); ++r)
    for(std::size_t t = 0; t < actionsPerRow; ++t)
      if(table[r][t].has_value() && *table[r][t] == action)
        getCurrentControlGroup().setSelected({2 * t + 1, r});
}

ui::widgets::GridBox& ControlsWidget::getCurrentControlGroup() const
{
  return *core::elementAt(m_controlGroups, m_group);
}

// column / 2 maps the grid column back to the table column; value() throws if the cell holds no
// action.
hid::Action ControlsWidget::getCurrentAction() const
{
  if(m_group >= Groups.size())
    BOOST_THROW_EXCEPTION(std::runtime_error{"Invalid control group"});
  const auto [column, groupRow] = getCurrentControlGroup().getSelected();
  return m_tables.at(m_group).at(groupRow).at(column / 2).value();
}

const std::shared_ptr<ui::widgets::Widget>& ControlsWidget::getCurrentBinding() const
{
  return getCurrentControlGroup().getSelectedWidget();
}

bool ControlsWidget::isMenuGroupSelected() const
{
  return m_group + 1 == Groups.size();
}

bool ControlsWidget::selectedCellFilled() const
{
  const auto [column, row] = getCurrentControlGroup().getSelected();
  return m_tables.at(m_group).at(row).at(column / 2).has_value();
}

void ControlsWidget::nextRow()
{
  // Moves down, past a group's last row into the next group's first row (wrapping from the last
  // group to the first) in the same column, until the cell holds an action. For example, from Menu
  // in Gameplay at three a row, rows 3 and 4 are empty, so the cursor lands on Save.
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    if(row + 1 < group.getExtents().second)
    {
      group.setSelected({column, row + 1});
      continue;
    }
    m_group = (m_group + 1) % Groups.size();
    getCurrentControlGroup().setSelected({column, 0});
  } while(!selectedCellFilled());
}

void ControlsWidget::prevRow()
{
  // Like nextRow but upwards, entering the previous group at its last row.
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    if(row > 0)
    {
      group.setSelected({column, row - 1});
      continue;
    }
    m_group = (m_group + Groups.size() - 1) % Groups.size();
    auto& previous = getCurrentControlGroup();
    previous.setSelected({column, previous.getExtents().second - 1});
  } while(!selectedCellFilled());
}

void ControlsWidget::nextColumn()
{
  const auto lastBindingColumn = 2 * m_actionsPerRow - 1;
  // Binding columns are the odd ones, 1, 3 and 5 at three a row. The cursor steps two, wraps to 1
  // after the last and skips empty cells. For example, in the menu group's third row it goes from
  // MenuLeft past the empty middle to Return.
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    group.setSelected({column >= lastBindingColumn ? 1 : column + 2, row});
  } while(!selectedCellFilled());
}

void ControlsWidget::prevColumn()
{
  const auto lastBindingColumn = 2 * m_actionsPerRow - 1;
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    group.setSelected({column <= 1 ? lastBindingColumn : column - 2, row});
  } while(!selectedCellFilled());
}

glm::ivec2 ControlsWidget::getPosition() const
{
  return m_container->getPosition();
}

glm::ivec2 ControlsWidget::getSize() const
{
  return m_container->getSize();
}

void ControlsWidget::setPosition(const glm::ivec2& position)
{
  m_container->setPosition(position);
}

void ControlsWidget::setSize(const glm::ivec2& size)
{
  m_container->setSize(size);
}

void ControlsWidget::update(bool hasFocus)
{
  // The controller-type line never takes focus; only the cursor's group box does, and only when
  // the widget has focus.
  if(const auto& line = m_content->get(0, 0); line != nullptr)
    line->update(false);
  for(std::size_t g = 0; g < m_groupBoxes.size(); ++g)
    m_groupBoxes[g]->update(hasFocus && g == m_group);
}

void ControlsWidget::fitToContent()
{
  // the most actions a row that fit the room's width
  for(auto actionsPerRow = WideActionsPerRow; actionsPerRow >= 1; --actionsPerRow)
  {
    if(actionsPerRow != m_actionsPerRow)
      arrange(actionsPerRow);
    fitColumns();
    if(m_container->getSize().x <= m_room.x)
      break;
  }
  fitRows();
}

void ControlsWidget::fitColumns()
{
  if(const auto& line = m_content->get(0, 0); line != nullptr)
    line->fitToContent();
  for(const auto& [action, binding] : m_bindings)
    binding.name->fitToContent();

  // the binding columns but the last leave room before the next action's name
  const auto columns = 2 * m_actionsPerRow;
  for(const auto& grid : m_controlGroups)
  {
    // Clears any row window left by fitRows, so all rows are measured.
    grid->setRowWindow(0, std::numeric_limits<std::size_t>::max());
    grid->fitToContent();
    // At three a row this widens columns 1 and 3 but not 5.
    for(std::size_t column = 1; column + 1 < columns; column += 2)
      grid->setColumnSize(column, grid->getColumnSizes()[column] + BindingColumnExtra);
  }

  // one width per column over the three groups; names fill their column so they end at one edge
  for(std::size_t column = 0; column < columns; ++column)
  {
    int32_t width = 0;
    for(const auto& grid : m_controlGroups)
      width = std::max(width, grid->getColumnSizes()[column]);
    for(const auto& grid : m_controlGroups)
    {
      grid->setColumnSize(column, width);
      if(column % 2 != 0)
        continue;
      for(std::size_t row = 0; row < grid->getExtents().second; ++row)
        if(const auto& name = grid->get(column, row); name != nullptr)
          name->setSize({width, 16});
    }
  }

  // Restores all groups, since fitRows may have cut the content down to the cursor's group.
  m_content->setExtents(1, m_groupBoxes.size() + 1);
  for(std::size_t g = 0; g < m_groupBoxes.size(); ++g)
  {
    m_groupBoxes[g]->fitToContent();
    m_content->set(0, g + 1, m_groupBoxes[g].get());
  }
  m_content->fitToContent();
  m_container->fitToContent();
}

void ControlsWidget::fitRows()
{
  // When everything fits, every row of the cursor's group counts as shown.
  m_shownRows = getCurrentControlGroup().getExtents().second;
  if(m_container->getSize().y <= m_room.y)
    return;

  // only the cursor's group, with the rows that fit; the frames around its rows stay
  m_content->setExtents(1, 2);
  m_content->set(0, 1, m_groupBoxes.at(m_group).get());
  m_content->fitToContent();
  m_container->fitToContent();
  auto& grid = getCurrentControlGroup();
  const auto& rowSizes = grid.getRowSizes();
  // The height left for the group's rows after the frames, titles and controller-type line.
  const auto room = m_room.y - (m_container->getSize().y - grid.getSize().y);

  // scroll as little as the cursor needs, then fill the room downwards and upwards
  const auto selected = grid.getSelected().second;
  // For example, with 16-pixel rows, gap 2, room 52 and m_firstRow 0, moving the cursor to row 3
  // makes rows 0–3 span 70 > 52, so first becomes 1. Rows 1–3 fit at 52, and neither filling down
  // nor up adds a row. A single row taller than the room still shows alone.
  auto first = std::min(m_firstRow, selected);
  while(first < selected && runHeight(rowSizes, first, selected + 1) > room)
    ++first;
  auto last = selected + 1;
  while(last < rowSizes.size() && runHeight(rowSizes, first, last + 1) <= room)
    ++last;
  while(first > 0 && runHeight(rowSizes, first - 1, last) <= room)
    --first;
  m_firstRow = first;
  m_shownRows = last - first;

  grid.setRowWindow(first, last - first);
  grid.recalculateTotalSize();
  m_groupBoxes.at(m_group)->fitToContent();
  m_content->fitToContent();
  m_container->fitToContent();
}

void ControlsWidget::draw(ui::Ui& ui, const ui::FontSource& presenter) const
{
  m_container->draw(ui, presenter);
}
} // namespace menu
