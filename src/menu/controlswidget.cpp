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

struct Group
{
  const char* title;
  const std::vector<Row>* table;
};
const std::array<Group, 3> Groups{
  Group{"Gameplay", &GameplayControls},
  Group{"Shortcuts", &ShortcutControls},
  Group{"Menu Navigation", &MenuNavigationControls},
};

constexpr std::size_t GridColumns = 6;
constexpr std::size_t LastBindingColumn = GridColumns - 1;
constexpr int32_t BindingColumnExtra = 32;
} // namespace

ControlsWidget::ControlsWidget(const std::string& title)
    : m_content{std::make_shared<ui::widgets::GridBox>(glm::ivec2{2, 2})}, m_container{
                                                                             std::make_shared<ui::widgets::GroupBox>(
                                                                               title, m_content)}
{
  m_content->setExtents(1, Groups.size() + 1);
  for(std::size_t i = 0; i < Groups.size(); ++i)
  {
    auto grid = std::make_shared<ui::widgets::GridBox>(glm::ivec2{10, 2});
    grid->setExtents(GridColumns, Groups[i].table->size());
    m_controlGroups.emplace_back(grid);
    m_content->set(0, i + 1, std::make_shared<ui::widgets::GroupBox>(core::gettext(Groups[i].title), grid));
  }
  m_controlGroups.front()->setSelected({1, 0});
  m_content->setSelected({0, 1});
}

ControlsWidget::~ControlsWidget() = default;

void ControlsWidget::updateBindings(const engine::NamedInputMappingConfig& mappings, const ButtonFactory& factory)
{
  m_container->setTitle(mappings.name);
  auto layoutLine = std::make_shared<ui::widgets::Label>(
    core::translateFormat("Controller Type: %1%", mappings.controllerType), ui::widgets::Label::Alignment::Left);
  m_content->set(0, 0, layoutLine);

  for(std::size_t g = 0; g < Groups.size(); ++g)
  {
    auto& grid = *m_controlGroups[g];
    const auto& table = *Groups[g].table;
    for(std::size_t r = 0; r < table.size(); ++r)
    {
      for(std::size_t t = 0; t < table[r].size(); ++t)
      {
        const auto& action = table[r][t];
        if(!action.has_value())
          continue;
        grid.set(
          2 * t, r, std::make_shared<ui::widgets::Label>(hid::getName(*action), ui::widgets::Label::Alignment::Right));
        auto binding = factory(mappings, *action);
        binding->fitToContent();
        grid.set(2 * t + 1, r, std::move(binding));
      }
    }
  }
  fitToContent();
}

ui::widgets::GridBox& ControlsWidget::getCurrentControlGroup() const
{
  const auto row = m_content->getSelected().second;
  if(row < 1)
    core::throwInvalidSubscript();
  return *core::elementAt(m_controlGroups, row - 1);
}

hid::Action ControlsWidget::getCurrentAction() const
{
  const auto row = m_content->getSelected().second;
  if(row < 1 || row > Groups.size())
    BOOST_THROW_EXCEPTION(std::runtime_error{"Invalid control group"});
  const auto [column, groupRow] = getCurrentControlGroup().getSelected();
  return Groups[row - 1].table->at(groupRow).at(column / 2).value();
}

bool ControlsWidget::isMenuGroupSelected() const
{
  return m_content->getSelected().second == Groups.size();
}

bool ControlsWidget::selectedCellFilled() const
{
  return getCurrentControlGroup().getSelectedWidget() != nullptr;
}

void ControlsWidget::nextRow()
{
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    if(row + 1 < group.getExtents().second)
    {
      group.setSelected({column, row + 1});
      continue;
    }
    auto groupRow = m_content->getSelected().second + 1;
    if(groupRow > Groups.size())
      groupRow = 1;
    m_content->setSelected({0, groupRow});
    getCurrentControlGroup().setSelected({column, 0});
  } while(!selectedCellFilled());
}

void ControlsWidget::prevRow()
{
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    if(row > 0)
    {
      group.setSelected({column, row - 1});
      continue;
    }
    auto groupRow = m_content->getSelected().second - 1;
    if(groupRow == 0)
      groupRow = Groups.size();
    m_content->setSelected({0, groupRow});
    auto& previous = getCurrentControlGroup();
    previous.setSelected({column, previous.getExtents().second - 1});
  } while(!selectedCellFilled());
}

void ControlsWidget::nextColumn()
{
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    group.setSelected({column >= LastBindingColumn ? 1 : column + 2, row});
  } while(!selectedCellFilled());
}

void ControlsWidget::prevColumn()
{
  do
  {
    auto& group = getCurrentControlGroup();
    const auto [column, row] = group.getSelected();
    group.setSelected({column <= 1 ? LastBindingColumn : column - 2, row});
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
  m_container->update(hasFocus);
}

void ControlsWidget::fitToContent()
{
  if(const auto& line = m_content->get(0, 0); line != nullptr)
    line->fitToContent();

  for(const auto& grid : m_controlGroups)
  {
    grid->fitToContent();
    for(const std::size_t column : {1u, 3u})
      grid->setColumnSize(column, grid->getColumnSizes()[column] + BindingColumnExtra);
  }

  // one width per column over the three groups; names fill their column so they end at one edge
  for(std::size_t column = 0; column < GridColumns; ++column)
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

  for(std::size_t row = 1; row <= m_controlGroups.size(); ++row)
    m_content->get(0, row)->fitToContent();
  m_content->fitToContent();
  m_container->fitToContent();
}

void ControlsWidget::draw(ui::Ui& ui, const ui::FontSource& presenter) const
{
  m_container->draw(ui, presenter);
}
} // namespace menu
