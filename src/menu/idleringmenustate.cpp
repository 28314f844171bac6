/*
 * Waits on a ring for input. Each tick tries, in order: horizontal movement (rotate the ring),
 * Return (close the menu), selection (open the current object) and a change of the vertical axis
 * (go to another ring). It returns the state for the first that applies, or nullptr to stay. The
 * current object idles while the others return to rest, and constructUi draws its title and
 * quantity.
 */
#include "idleringmenustate.h"

#include "applyitemtransformmenustate.h"
#include "deflateringmenustate.h"
#include "donemenustate.h"
#include "hid/inputhandler.h"
#include "menudisplay.h"
#include "menuworld.h"
#include "rotateleftrightmenustate.h"
#include "switchringmenustate.h"
#include "ui/text.h"
#include "ui/ui.h"

#include <algorithm>
#include <array>

namespace menu
{
namespace
{
struct SelectionSound
{
  engine::QX1ItemId type;
  engine::QX1SoundEffect sound;
};

constexpr std::array SelectionSounds{
  SelectionSound{engine::QX1ItemId::Compass, engine::QX1SoundEffect::MenuOptionSelectCompass},
  SelectionSound{engine::QX1ItemId::VesksHomePolaroid, engine::QX1SoundEffect::MenuHome},
  SelectionSound{engine::QX1ItemId::DirectionKeys, engine::QX1SoundEffect::LowTone},
  SelectionSound{engine::QX1ItemId::Pistols, engine::QX1SoundEffect::MenuOptionSelectWeapon},
  SelectionSound{engine::QX1ItemId::Shotgun, engine::QX1SoundEffect::MenuOptionSelectWeapon},
  SelectionSound{engine::QX1ItemId::Magnums, engine::QX1SoundEffect::MenuOptionSelectWeapon},
  SelectionSound{engine::QX1ItemId::Uzis, engine::QX1SoundEffect::MenuOptionSelectWeapon},
};

[[nodiscard]] engine::QX1SoundEffect getSelectionSound(engine::QX1ItemId type) noexcept
{
  const auto it = std::find_if(SelectionSounds.begin(), SelectionSounds.end(),
    [type](const SelectionSound& entry)
    {
      return entry.type == type;
    });
  // Objects without an entry play the popup sound.
  return it != SelectionSounds.end() ? it->sound : engine::QX1SoundEffect::MenuOptionPopup;
}
} // namespace

IdleRingMenuState::IdleRingMenuState(std::shared_ptr<MenuRingTransform> ringTransform, bool autoSelect)
    : MenuState{std::move(ringTransform)}
    , m_autoSelect{autoSelect}
{
}

void IdleRingMenuState::handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object)
{
  if(display.isCurrentObject(object))
    idleRotate(world, object, display.getCurrentRing().list.size() == 1);
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> IdleRingMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  const auto& input = world.getInputHandler();
  const auto& state = input.getInputState();
  auto& ring = display.getCurrentRing();

  // Read from the current value, not from a change, so a held direction keeps rotating: each
  // rotation hands this state back, and it starts another. A ring of one object never rotates, and
  // Positive rotates towards the previous object.
  if(ring.list.size() >= 2 && state.menuXMovement.current != hid::AxisMovement::Null)
  {
    world.playSoundEffect(engine::QX1SoundEffect::MenuMove);
    const bool towardsPrevious = state.menuXMovement.current == hid::AxisMovement::Positive;
    // the rotation hands this state back when it is done
    auto self = std::move(display.currentState);
    return std::make_unique<RotateLeftRightMenuState>(ringTransform(), towardsPrevious, ring, std::move(self));
  }

  // On a menu that is not closable, Return falls through to the checks below.
  if(input.hasDebouncedAction(hid::Action::Return) && display.isClosable)
  {
    world.playSoundEffect(engine::QX1SoundEffect::MenuOptionEscape);
    // With itemToUse cleared, DoneMenuState uses no item when the menu closes this way.
    display.itemToUse.reset();
    return std::make_unique<DeflateRingMenuState>(ringTransform(), DeflateRingMenuState::Direction::Close,
      std::make_unique<DoneMenuState>(ringTransform(), MenuResult::Closed));
  }

  // With autoSelect, the current object is selected on the first tick without input.
  // DeselectingMenuState builds this state with autoSelect off, so a deselected object is not
  // reopened at once.
  if(m_autoSelect || input.hasDebouncedAction(hid::Action::PrimaryInteraction))
  {
    display.itemSelected = true;
    auto& object = ring.getCurrentObject();
    world.playSoundEffect(getSelectionSound(object.type));
    // The object is set to animate forward to its open frame.
    object.goalFrame = object.openFrame;
    object.animDirection = 1;
    return std::make_unique<ApplyItemTransformMenuState>(ringTransform());
  }

  // Needs a change of the vertical axis, so holding it moves only one ring. Positive goes to the
  // previous ring index and Negative to the next. On ring 0 Positive does nothing, and on the last
  // ring Negative does nothing.
  if(state.menuZMovement.current != state.menuZMovement.previous)
  {
    if(state.menuZMovement.current == hid::AxisMovement::Positive && display.currentRingIndex > 0)
    {
      return std::make_unique<DeflateRingMenuState>(ringTransform(), DeflateRingMenuState::Direction::Up,
        std::make_unique<SwitchRingMenuState>(ringTransform(), display.currentRingIndex - 1, false));
    }
    if(state.menuZMovement.current == hid::AxisMovement::Negative
       && display.currentRingIndex + 1 < display.rings.size())
    {
      return std::make_unique<DeflateRingMenuState>(ringTransform(), DeflateRingMenuState::Direction::Down,
        std::make_unique<SwitchRingMenuState>(ringTransform(), display.currentRingIndex + 1, false));
    }
  }

  return nullptr;
}

void IdleRingMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display)
{
  const auto& object = display.getCurrentRing().getCurrentObject();
  const auto title = world.getItemTitle(object.type);
  // Shows the world's title for the type when there is one, otherwise the object's own name,
  // centred 44 pixels above the UI's bottom.
  const ui::Text text{title.has_value() ? *title : object.name};
  text.draw(ui, world.getQxFont(), {(ui.getSize().x - text.getWidth()) / 2, ui.getSize().y - 44});
  MenuDisplay::drawQuantity(ui, world, object);
}
} // namespace menu
