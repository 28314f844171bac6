#include "donemenustate.h"

#include "engine/gameplayrules.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "menuworld.h"

#include <algorithm>
#include <array>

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

  // the items used as the menu closes, with the player record's count of their uses in the level
  struct UsedItem
  {
    engine::QX1ItemId type;
    std::uint64_t engine::Player::*usedCounter;
  };
  static constexpr std::array UsedItems{
    UsedItem{engine::QX1ItemId::Pistols, nullptr},
    UsedItem{engine::QX1ItemId::Shotgun, nullptr},
    UsedItem{engine::QX1ItemId::Magnums, nullptr},
    UsedItem{engine::QX1ItemId::Uzis, nullptr},
    UsedItem{engine::QX1ItemId::SmallMedipack, &engine::Player::smallMedipacks},
    UsedItem{engine::QX1ItemId::LargeMedipack, &engine::Player::largeMedipacks},
  };
  const auto used = std::find_if(UsedItems.begin(), UsedItems.end(),
    [item](const UsedItem& entry)
    {
      return entry.type == item;
    });
  if(used == UsedItems.end())
    return nullptr;
  const auto usedCounter = used->usedCounter;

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
