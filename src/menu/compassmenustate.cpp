/*
 * Shows the level statistics while the compass is selected. The constructor builds them from the
 * world's level title and player. tick scrolls them when the menu's vertical axis changes, and on
 * Return sets the compass to play back and yields the stored previous state. constructUi draws the
 * statistics table on each UI pass.
 */
#include "compassmenustate.h"

#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "hid/inputstate.h"
#include "levelstats.h"
#include "menudisplay.h"
#include "menuworld.h"
#include "worldfont.h"

namespace menu
{
CompassMenuState::CompassMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous, MenuWorld& world)
    : SelectedMenuState{std::move(ringTransform)}
    , m_previous{std::move(previous)}
    , m_stats{std::make_unique<DetailedLevelStats>(world.getLevelTitle(), world.getPlayer())}
{
  gsl_Expects(m_previous != nullptr);
}

CompassMenuState::~CompassMenuState() = default;

std::unique_ptr<MenuState> CompassMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  const auto& input = world.getInputHandler();
  // Only a change of the axis acts, so holding up or down scrolls a single row and not one row per
  // tick.
  if(const auto& vertical = input.getInputState().menuZMovement; vertical.current != vertical.previous)
  {
    switch(vertical.current)
    {
    // Pushing the axis positive scrolls back one row and pushing it negative scrolls forward one
    // row.
    case hid::AxisMovement::Positive:
      m_stats->scroll(-1);
      break;
    case hid::AxisMovement::Negative:
      m_stats->scroll(1);
      break;
    case hid::AxisMovement::Null:
      break;
    }
  }
  if(!input.hasDebouncedAction(hid::Action::Return))
    return nullptr;
  // The compass is the current ring's current object. It is set to play backwards towards frame 0
  // while the previous state takes over.
  auto& compass = display.getCurrentRing().getCurrentObject();
  compass.animDirection = -1;
  compass.goalFrame = 0;
  return std::move(m_previous);
}

void CompassMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  m_stats->draw(ui, WorldFont{world.getQxFont()}, true);
}
} // namespace menu
