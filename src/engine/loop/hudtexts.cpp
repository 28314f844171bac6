/*
 * Draws the HUD texts of a level frame. The ammunition counter counts up through the counter its
 * caller owns, resets whenever the hands leave combat, and glides from the middle of the screen to
 * the top right corner. The notices and the save reminder are centred translated strings, and
 * drawMessage wraps a message to the screen's width.
 */
#include "hudtexts.h"

#include "core/i18n.h"
#include "engine/inventory.h"
#include "ui/text.h"
#include "ui/ui.h"
#include "ui/wrappedmessage.h"

#include <algorithm>
#include <glm/vec2.hpp>
#include <string>

namespace engine
{
namespace
{
constexpr int AmmoDisplayTicks = 35;
constexpr int AmmoGlideStart = 20;
constexpr int AmmoGlideTicks = 15;

bool showsAmmo(WeaponType weapon)
{
  switch(weapon)
  {
  case WeaponType::None:
  case WeaponType::Pistols:
    return false;
  case WeaponType::Magnums:
  case WeaponType::Uzis:
  case WeaponType::Shotgun:
    return true;
  }
  // Reached only by a WeaponType value outside the listed cases.
  return false;
}

void drawCentred(ui::Ui& ui, const ui::QXFont& font, const char* message, int32_t y)
{
  const ui::Text text{core::gettext(message)};
  text.draw(ui, font, {(ui.getSize().x - text.getWidth()) / 2, y}, 1.0f, 1.0f);
}
} // namespace

void drawAmmoDisplay(ui::Ui& ui, const ui::QXFont& font, objects::HandStatus handStatus, WeaponType selectedWeapon,
  Inventory& inventory, int& counter)
{
  if(handStatus != objects::HandStatus::Combat)
  {
    counter = 0;
    return;
  }
  counter = std::min(counter + 1, AmmoDisplayTicks);
  if(!showsAmmo(selectedWeapon))
    return;

  // Example: counter 20 gives t = 0, 27.5 gives t = 0.5, and 35 gives t = 1.
  const auto t = std::clamp(static_cast<float>(counter - AmmoGlideStart) / AmmoGlideTicks, 0.0f, 1.0f);
  // Smoothstep: t = 0.5 gives x = 0.5, and the glide starts and stops slowly.
  const auto x = t * t * (3 - 2 * t);
  const auto a = 1 - x;

  const ui::Text text{ui::makeAmmoString(inventory.getAmmo(selectedWeapon).getDisplayString())};
  const auto w = text.getWidth();
  const auto size = ui.getSize();
  // e falls from 16 to 0 over the glide, which shrinks the box's padding from 24 to 8 and moves
  // the end point towards the corner.
  const auto e = static_cast<int32_t>(a * 16);
  const glm::vec2 start{(size.x - w) / 2, size.y * 30 / 100};
  const glm::vec2 end{size.x - w - (e + 8) - 17, e + 40};
  const glm::ivec2 position{a * start + x * end};

  // The box's alpha moves from 128 at the start to 224 at the end, and the text from 0.75 to full
  // opacity.
  text.drawBackground(ui, position, e + 8, ui::rgba(0, 0, 0, static_cast<uint8_t>(a * 128 + x * 224)), 1.0f);
  text.draw(ui, font, position, 1.0f, a * 0.75f + x);
}

void drawBugReportSavedNotice(ui::Ui& ui, const ui::QXFont& font)
{
  drawCentred(ui, font, core::N_("Bug Report Saved"), ui.getSize().y / 2 - 16);
}

void drawSaveGameReminder(ui::Ui& ui, const ui::QXFont& font)
{
  drawCentred(ui, font, core::N_("Save Game"), 16);
}

void drawMessage(ui::Ui& ui, const ui::QXFont& font, std::string_view message)
{
  const ui::WrappedMessage box{{std::string{message}}, ui.getSize().x};
  // The box's middle sits at a third of the screen's height, moved down one line.
  box.draw(ui, font, ui.getSize().y / 3 - box.getHeight() / 2 + ui::LineHeight);
}
} // namespace engine
