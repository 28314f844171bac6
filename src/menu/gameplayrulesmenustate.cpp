/*
 * Runs the gameplay-rules screen. For each rule, the constructor builds a check-list entry and a
 * description wrapped to 500 pixels; the entry's getter and toggler read and flip this state's own
 * copy of the rules through a member pointer. tick updates the list, hands the copy to the world
 * and handles input. constructUi rewraps the descriptions for the UI width, fits the list to the
 * height left, and places the frame and the selected rule's description.
 */
#include "gameplayrulesmenustate.h"

#include "core/i18n.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "hid/inputstate.h"
#include "menuworld.h"
#include "ui/ui.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/checklistbox.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/screenfit.h"
#include "ui/widgets/textbox.h"
#include "worldfont.h"

#include <algorithm>
#include <array>

namespace menu
{
namespace
{
constexpr int32_t DescriptionWidth = 500;
// The screen's block, from the description's frame to the list's frame: the description's top lies this far plus its
// height above the frame's anchor, the frame's bottom this far below its list, and where there is room the frame's
// bottom this far above the UI's bottom.
constexpr int32_t DescriptionTopAboveFrame = 43;
constexpr int32_t FrameBelowList = 15;
constexpr int32_t PreferredBottomGap = 109;

struct Rule
{
  const char* caption;
  bool engine::GameplayRules::*flag;
  const char* description;
};

// The order here is both the list's entry order and the index into m_descriptions, so getSelected
// also picks the matching description.
const std::array Rules{
  Rule{core::N_("No Loads"), &engine::GameplayRules::noLoads, core::N_("You cannot load any savegame.")},
  Rule{core::N_("No Meds"), &engine::GameplayRules::noMeds, core::N_("You cannot use any medi pack.")},
  Rule{core::N_("Pistols Only"), &engine::GameplayRules::pistolsOnly,
    core::N_("You can only use the pistols, no other weapons.")},
  Rule{core::N_("No Cheats"), &engine::GameplayRules::noCheats, core::N_("Disables all cheats.")},
  Rule{core::N_("No Hits"), &engine::GameplayRules::noHits,
    core::N_("Any enemy or trap hit is an instant kill, except spikes.")},
};
} // namespace

GameplayRulesMenuState::GameplayRulesMenuState(std::shared_ptr<MenuRingTransform> ringTransform,
  std::unique_ptr<MenuState> previous, const engine::GameplayRules& rules)
    : SelectedMenuState{std::move(ringTransform)}, m_listBox{std::make_shared<ui::widgets::CheckListBox>()},
      m_previous{std::move(previous)}, m_container{std::make_unique<ui::widgets::GroupBox>(
                                         core::gettext("Rules"), m_listBox.get())},
      m_rules{rules}, m_descriptionWidth{DescriptionWidth}
{
  gsl_Expects(m_previous != nullptr);
  for(const auto& rule : Rules)
  {
    // A pointer into m_rules, so toggles change this state's copy, not the rules passed to the
    // constructor.
    auto* flag = &(m_rules.*rule.flag);
    m_listBox->addEntry(
      core::gettext(rule.caption),
      [flag]()
      {
        return *flag;
      },
      [flag]()
      {
        *flag = !*flag;
      });
    auto description = std::make_shared<ui::widgets::TextBox>(core::gettext(rule.description), DescriptionWidth);
    description->fitToContent();
    // The width is then set to the full 500 whatever the text's width, so it matches
    // m_descriptionWidth, which constructUi centres with.
    description->setSize({DescriptionWidth, description->getSize().y});
    m_descriptions.emplace_back(std::move(description));
  }
  m_listBox->fitToContent();
  m_container->fitToContent();
}

GameplayRulesMenuState::~GameplayRulesMenuState() = default;

std::unique_ptr<MenuState> GameplayRulesMenuState::tick(MenuWorld& world, MenuDisplay& /*display*/)
{
  m_container->update(true);
  // Pushed every tick, so a toggle is in force at once, not only on leaving the screen.
  world.setGameplayRules(m_rules);

  const auto& input = world.getInputHandler();
  if(const auto& vertical = input.getInputState().menuZMovement; vertical.current != vertical.previous)
  {
    switch(vertical.current)
    {
    case hid::AxisMovement::Positive:
      // prevEntry fails on the first entry, so up wraps to the last: with five rules, up on entry
      // 0 selects entry 4, and down on entry 4 wraps back to 0.
      if(!m_listBox->prevEntry())
        m_listBox->setSelected(m_listBox->getEntryCount() - 1);
      return nullptr;
    case hid::AxisMovement::Negative:
      if(!m_listBox->nextEntry())
        m_listBox->setSelected(0);
      return nullptr;
    case hid::AxisMovement::Null:
      break;
    }
  }

  if(input.hasDebouncedAction(hid::Action::PrimaryInteraction))
  {
    const auto& entry = m_listBox->getSelectedEntry();
    entry.toggle();
    // The checkbox is set from the getter after the toggle, so it shows the flag as it is now
    // stored in m_rules.
    entry.checkbox->setChecked(entry.getter());
    return nullptr;
  }
  if(input.hasDebouncedAction(hid::Action::Return))
    return std::move(m_previous);
  return nullptr;
}

void GameplayRulesMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  const WorldFont font{world.getQxFont()};
  const auto viewport = ui.getSize();

  // Rewraps only when the fitted width changes, not on every call.
  if(const auto width = ui::widgets::fitWidth(viewport.x, DescriptionWidth); width != m_descriptionWidth)
  {
    for(const auto& description : m_descriptions)
      description->wrapTo(width);
    m_descriptionWidth = width;
  }
  int32_t descriptionHeight = 0;
  for(const auto& description : m_descriptions)
    descriptionHeight = std::max(descriptionHeight, description->getSize().y);

  // The limit is lifted first so the list reports its full height. fitVertically weighs that
  // against the viewport less the description block, and the list is refitted to the height it
  // allows.
  m_listBox->setMaxHeight(ui::widgets::ListBox::NoHeightLimit);
  m_listBox->fitToContent();
  const auto fit = ui::widgets::fitVertically(viewport.y, descriptionHeight + DescriptionTopAboveFrame + FrameBelowList,
    m_listBox->getSize().y, PreferredBottomGap);
  m_listBox->setMaxHeight(fit.listHeight);
  m_listBox->fitToContent();
  m_container->fitToContent();

  const auto size = m_container->getSize();
  m_container->setPosition({(viewport.x - size.x) / 2, fit.top + descriptionHeight + DescriptionTopAboveFrame});
  m_container->draw(ui, font);

  // Placed by its own height, 48 pixels above the list, so a shorter description sits lower inside
  // the room kept for the tallest one.
  auto& description = *m_descriptions.at(m_listBox->getSelected());
  description.setPosition(
    {(viewport.x - m_descriptionWidth) / 2, m_listBox->getPosition().y - description.getSize().y - 48});
  description.draw(ui, font);
}
} // namespace menu
