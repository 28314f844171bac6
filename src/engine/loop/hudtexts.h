// The level frame's texts over the game: the ammunition counter of the drawn weapons, the bug-report notice and
// the save reminder.
#pragma once

#include "engine/objects/handstatus.h"
#include "engine/weapontype.h"

#include <string_view>

namespace ui
{
class QXFont;
class Ui;
} // namespace ui

namespace engine
{
class Inventory;

// The ammunition counter. counter holds the ticks since the weapons became ready (0 .. 35); it restarts at 0
// whenever the hands are not in combat. Magnums, uzis and the shotgun show their shots: from the 20th tick in the
// middle of the screen, gliding over the next 15 ticks to the top right corner while the box behind shrinks and
// darkens. The pistols and no weapon show nothing.
void drawAmmoDisplay(ui::Ui& ui, const ui::QXFont& font, objects::HandStatus handStatus, WeaponType selectedWeapon,
  Inventory& inventory, int& counter);

// "Bug Report Saved", centred just above the middle of the screen.
void drawBugReportSavedNotice(ui::Ui& ui, const ui::QXFont& font);

// "Save Game", centred at the top of the screen.
void drawSaveGameReminder(ui::Ui& ui, const ui::QXFont& font);

// A message over the game (something that was not kept), word-wrapped to the screen's width on a dark box, centred
// in the upper third of the screen.
void drawMessage(ui::Ui& ui, const ui::QXFont& font, std::string_view message);
} // namespace engine
