#include "donemenustate.h"

#include "engine/gameplayrules.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "menuworld.h"

namespace menu
{
void DoneMenuState::handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    object.returnToRest(core::Angle{0x01000000});
  else
    idleRotate(world, object, false);
}

std::unique_ptr<MenuState> DoneMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  display.result = m_result;
  // the state keeps writing the result until the owner ends the menu; the item is used only once, and stays in
  // itemToUse for the owner
  if(!display.itemToUse.has_value() || m_itemUsed)
    return nullptr;
  m_itemUsed = true;
  const auto item = *display.itemToUse;

  std::uint64_t engine::Player::*usedCounter = nullptr;
  switch(item)
  {
  case engine::QX1ItemId::Pistols:
  case engine::QX1ItemId::Shotgun:
  case engine::QX1ItemId::Magnums:
  case engine::QX1ItemId::Uzis:
    break;
  case engine::QX1ItemId::SmallMedipack:
    usedCounter = &engine::Player::smallMedipacks;
    break;
  case engine::QX1ItemId::LargeMedipack:
    usedCounter = &engine::Player::largeMedipacks;
    break;
  default:
    return nullptr;
  }

  auto* vesk = world.findVesk();
  if(vesk == nullptr)
    return nullptr;
  auto& player = world.getPlayer();
  if(player.getInventory().tryUse(*vesk, item, world.getGameplayRules(), world.getInputHandler())
     && usedCounter != nullptr)
    ++(player.*usedCounter);
  return nullptr;
}
} // namespace menu
