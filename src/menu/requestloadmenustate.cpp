/*
 * Two final states: each tick they write the requested savegame slot (none for the quicksave) or
 * level into the display and set its result, and tick returns nullptr so they stay current.
 */
#include "requestloadmenustate.h"

#include "menudisplay.h"

namespace menu
{
std::unique_ptr<MenuState> RequestLoadMenuState::tick(MenuWorld& /*world*/, MenuDisplay& display)
{
  display.result = MenuResult::RequestLoad;
  display.requestedSavegameSlot = m_slot;
  return nullptr;
}

std::unique_ptr<MenuState> RequestLevelMenuState::tick(MenuWorld& /*world*/, MenuDisplay& display)
{
  display.requestedLevel = m_level;
  display.result = MenuResult::RequestLevel;
  return nullptr;
}
} // namespace menu
