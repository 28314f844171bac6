/*
 * Runs the New Game passport page, a three-entry list whose entry position selects the action.
 * Closing the passport ends the menu with NewGame. The level and rules screens get this state to
 * return to, and aborting returns the state it replaced.
 */
#include "newgamemenustate.h"

#include "closepassportmenustate.h"
#include "core/i18n.h"
#include "donemenustate.h"
#include "gameplayrulesmenustate.h"
#include "menuworld.h"
#include "menudisplay.h"
#include "selectlevelmenustate.h"
#include "ui/widgets/label.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace menu
{
namespace
{
enum class Choice : std::size_t
{
  NewGame = 0,
  SelectLevel = 1,
  GameplayRules = 2,
};
} // namespace

NewGameMenuState::NewGameMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous)
    : ListDisplayMenuState{std::move(ringTransform), core::gettext("New Game"), 3}
    , m_previous{std::move(previous)}
{
  gsl_Expects(m_previous != nullptr);
  // Entries must stay in the order of the Choice values, since onSelected maps the index straight
  // to them.
  for(const char* text : {core::N_("New Game"), core::N_("Select Level"), core::N_("Gameplay Rules")})
    addEntry(std::make_shared<ui::widgets::Label>(core::gettext(text), ui::widgets::Label::Alignment::Center));
}

std::unique_ptr<MenuState> NewGameMenuState::onSelected(std::size_t index, MenuWorld& world, MenuDisplay& display)
{
  switch(static_cast<Choice>(index))
  {
  case Choice::NewGame:
    return std::make_unique<ClosePassportMenuState>(ringTransform(),
      display.getCurrentRing().getCurrentObject(),
      std::make_unique<DoneMenuState>(ringTransform(), MenuResult::NewGame));
  case Choice::SelectLevel:
  {
    // This state moves itself out of the display into the next state, which keeps it alive and can
    // hand it back when it finishes.
    auto self = std::move(display.currentState);
    return std::make_unique<SelectLevelMenuState>(ringTransform(), std::move(self), world);
  }
  case Choice::GameplayRules:
  {
    auto self = std::move(display.currentState);
    return std::make_unique<GameplayRulesMenuState>(ringTransform(), std::move(self), world.getGameplayRules());
  }
  }
  // Reached only for an index beyond the three entries.
  BOOST_THROW_EXCEPTION(std::out_of_range("invalid menu selection"));
}

std::unique_ptr<MenuState> NewGameMenuState::onAborted()
{
  return std::move(m_previous);
}
} // namespace menu
