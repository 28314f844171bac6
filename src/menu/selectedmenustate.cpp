/*
 * Runs the ring while one item is picked. It sends the passport, compass, cassette player,
 * direction keys and sunglasses straight to their own screens. Any other item waits for its open
 * animation, then either goes back to the ring on Return or is used. Using an item closes the menu
 * through a chain of states that finishes the animation, resets the transform, deflates the ring
 * and ends with a result. While the state is shown, the item's name is drawn centred near the
 * bottom of the UI.
 */
#include "selectedmenustate.h"

#include "audiosettingsmenustate.h"
#include "compassmenustate.h"
#include "controlsmenustate.h"
#include "deflateringmenustate.h"
#include "deselectingmenustate.h"
#include "donemenustate.h"
#include "engine/inventory.h"
#include "finishitemanimationmenustate.h"
#include "itemtypes.h"
#include "hid/inputhandler.h"
#include "menudisplay.h"
#include "menuworld.h"
#include "passportmenustate.h"
#include "resetitemtransformmenustate.h"
#include "settingsmenustate.h"
#include "ui/ui.h"

namespace menu
{
namespace
{
// True when the id's value lies in either inclusive range, Puzzle1Sprite to Puzzle4 or Key1Sprite
// to Key4; this holds only while those ids stay contiguous in the enum.
[[nodiscard]] bool isKeyOrPuzzle(engine::QX1ItemId type) noexcept
{
  const auto value = static_cast<std::int32_t>(type);
  return (value >= static_cast<std::int32_t>(engine::QX1ItemId::Puzzle1Sprite)
          && value <= static_cast<std::int32_t>(engine::QX1ItemId::Puzzle4))
         || (value >= static_cast<std::int32_t>(engine::QX1ItemId::Key1Sprite)
             && value <= static_cast<std::int32_t>(engine::QX1ItemId::Key4));
}

} // namespace

void SelectedMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& display, MenuObject& object)
{
  // Only the current object turns to its selected rotation; every other object on the ring eases
  // back to rest.
  if(display.isCurrentObject(object))
    object.turnToSelectedRotation();
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> SelectedMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  auto& object = display.getCurrentRing().getCurrentObject();
  const auto& input = world.getInputHandler();
  // Each call builds a new chain: finish the item's animation, reset its transform, then deselect.
  // The settings-style screens are handed this chain as the state to take when they close.
  const auto putBack = [this]()
  {
    return std::make_unique<FinishItemAnimationMenuState>(ringTransform(),
      std::make_unique<ResetItemTransformMenuState>(
        ringTransform(), std::make_unique<DeselectingMenuState>(ringTransform())));
  };

  if(object.type == engine::QX1ItemId::PassportClosed)
    return std::make_unique<PassportMenuState>(ringTransform(), display.allowPassportClose, display.passportPageMode);

  // the statistics show once the compass has opened
  if(object.type == engine::QX1ItemId::Compass)
    return std::make_unique<FinishItemAnimationMenuState>(
      ringTransform(), std::make_unique<CompassMenuState>(ringTransform(), putBack(), world));

  if(object.type == engine::QX1ItemId::CassettePlayer)
    return std::make_unique<AudioSettingsMenuState>(ringTransform(), putBack());

  if(object.type == engine::QX1ItemId::DirectionKeys)
    return std::make_unique<ControlsMenuState>(ringTransform(), putBack(), world);

  if(object.type == engine::QX1ItemId::Sunglasses)
    return std::make_unique<SettingsMenuState>(ringTransform(), putBack(), world.getSettingsTarget());

  // While the object faces its selected rotation and animate() still reports work, the tick ends
  // here without reading input.
  if(object.rotationY == object.selectedRotationY && object.animate())
    return nullptr;

  // doOptions runs every tick before Return is checked; a true result lets the item be used
  // without the interaction key.
  const bool useNow = MenuDisplay::doOptions(world, object);
  if(input.hasDebouncedAction(hid::Action::Return))
    return putBack();

  if(!useNow && !input.hasDebouncedAction(hid::Action::PrimaryInteraction))
    return nullptr;

  display.itemToUse = object.type;
  // For a key or puzzle item, Vesk plays the refusal sound if found; the item is still stored in
  // itemToUse and the menu still closes.
  if(isKeyOrPuzzle(object.type))
  {
    if(auto* vesk = world.findVesk(); vesk != nullptr)
      vesk->playSoundEffect(engine::QX1SoundEffect::VeskNo);
  }
  const auto result
    = object.type == engine::QX1ItemId::VesksHomePolaroid ? MenuResult::VeskHome : MenuResult::Closed;
  return std::make_unique<FinishItemAnimationMenuState>(ringTransform(),
    std::make_unique<ResetItemTransformMenuState>(ringTransform(),
      std::make_unique<DeflateRingMenuState>(ringTransform(), DeflateRingMenuState::Direction::Close,
        std::make_unique<DoneMenuState>(ringTransform(), result))));
}

void SelectedMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display)
{
  // The title is built once from the object current at first draw and reused. For example, a
  // 640-wide UI and 100-wide text give x = 270, drawn 16 above the bottom.
  if(m_itemTitle == nullptr)
    m_itemTitle = std::make_unique<ui::Text>(display.getCurrentRing().getCurrentObject().name);
  m_itemTitle->draw(ui, world.getQxFont(), {(ui.getSize().x - m_itemTitle->getWidth()) / 2, ui.getSize().y - 16});
}
} // namespace menu
