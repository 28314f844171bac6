/*
 * Drives the passport on the ring. Each tick it turns the current ring object into the opening
 * passport and waits out its page animation. When the goal frame sits exactly on a page, it shows
 * that page's title and acts on a press. Pages lie PageFrames apart from the open frame, so the
 * page is (goalFrame - openFrame) / PageFrames. Left and right movement shifts the goal frame by
 * one page, and pages with nothing to offer are turned past on their own. A press either passes
 * this state, owned by the display, to a list or new-game state that can hand it back, or ends the
 * menu with a result.
 */
#include "passportmenustate.h"

#include "closepassportmenustate.h"
#include "core/i18n.h"
#include "donemenustate.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "hid/inputstate.h"
#include "idleringmenustate.h"
#include "menuobject.h"
#include "menuworld.h"
#include "newgamemenustate.h"
#include "savegamelistmenustate.h"
#include "ui/ui.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace menu
{
namespace
{
// Animation frames between two pages; a goal frame of openFrame + 2 * PageFrames is the exit page.
constexpr std::int32_t PageFrames = 5;

// True only on the tick the horizontal menu movement changes to the direction, so a held stick
// turns one page, not one per tick.
[[nodiscard]] bool newlyMoved(const hid::InputHandler& input, hid::AxisMovement direction)
{
  const auto& movement = input.getInputState().menuXMovement;
  return movement.current != movement.previous && movement.current == direction;
}
} // namespace

PassportMenuState::PassportMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, bool allowClose, PassportPageMode pageMode)
    : MenuState{std::move(ringTransform)}
    , m_allowClose{allowClose}
    , m_pageMode{pageMode}
{
}

void PassportMenuState::handleObject(MenuWorld& /*world*/, MenuDisplay& display, MenuObject& object)
{
  // Only the current object turns to face the viewer; every other object eases back to its resting
  // pose.
  if(display.isCurrentObject(object))
    object.turnToSelectedRotation();
  else
    object.returnToRest(core::Angle{0x01000000});
}

std::unique_ptr<MenuState> PassportMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  auto& passport = display.getCurrentRing().getCurrentObject();
  // The ring object is retyped and its model rebuilt on every tick, so it shows the opening
  // passport whatever item type it had before.
  passport.type = engine::QX1ItemId::PassportOpening;
  passport.initModel(world, display.lightsBuffer);

  // While the passport faces the viewer and animate() still reports true, nothing else is done
  // this tick.
  if(passport.rotationY == passport.selectedRotationY && passport.animate())
    return nullptr;

  const bool hasSaves = world.hasSavedGames();
  // A page is only shown when this is an exact multiple of PageFrames, so mid-turn ticks skip the
  // page switch and go straight to the input below.
  const auto offset = passport.goalFrame - passport.openFrame;
  bool pageHasContent = true;
  const auto& input = world.getInputHandler();

  // The lowest offset is 0 with saves. Without saves it is raised to PageFrames so the load page
  // cannot be reached, and with no middle page either there is nowhere to turn back to.
  const auto turnBackward = [&]() -> std::unique_ptr<MenuState>
  {
    std::int32_t lowest = 0;
    if(!hasSaves)
    {
      if(m_pageMode == PassportPageMode::None)
        return nullptr;
      lowest = PageFrames;
    }
    turnPageBackward(lowest, passport, world);
    return nullptr;
  };

  if(offset % PageFrames == 0)
  {
    // Example: offset 10 gives page 2, the exit page; any larger multiple throws.
    switch(offset / PageFrames)
    {
    case 0:
      if(hasSaves)
      {
        if(auto next = showLoadGamePage(world, display); next != nullptr)
          return next;
      }
      else
      {
        // With nothing to load, the page is marked empty so the forward turn below leaves it at
        // once.
        pageHasContent = false;
      }
      break;
    case 1:
      if(m_pageMode != PassportPageMode::None)
      {
        if(auto next = showSaveGamePage(world, display); next != nullptr)
          return next;
      }
      else if(passport.animDirection == -1)
      {
        // Turning backward over an empty middle page keeps going back instead of stopping on it.
        return turnBackward();
      }
      else
      {
        // Reached going forward, the empty middle page is turned past forward.
        pageHasContent = false;
      }
      break;
    case 2:
      // Outside the title menu this page leaves to the title; in it, the page ends the game.
      showExitGamePage(world, display, display.mode != MenuDisplayMode::Title);
      break;
    default:
      BOOST_THROW_EXCEPTION(std::domain_error("invalid game page"));
    }
  }

  if(newlyMoved(input, hid::AxisMovement::Negative))
    return turnBackward();
  // An empty page is turned past forward without any input.
  if(!pageHasContent || newlyMoved(input, hid::AxisMovement::Positive))
  {
    turnPageForward(passport, world);
    return nullptr;
  }

  // Closing the passport leads back to the idle ring.
  const auto closing = [&]()
  {
    return std::make_unique<ClosePassportMenuState>(
      ringTransform(), passport, std::make_unique<IdleRingMenuState>(ringTransform(), false));
  };
  if(input.hasDebouncedAction(hid::Action::Return))
  {
    // Return closes the passport only where closing is allowed or on the title menu; otherwise the
    // key does nothing.
    if(m_allowClose || display.mode == MenuDisplayMode::Title)
      return closing();
    return nullptr;
  }
  // On the exit page a press has already set the display's result above, and it also closes the
  // passport here.
  if(input.hasDebouncedAction(hid::Action::PrimaryInteraction))
    return closing();
  return nullptr;
}

void PassportMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  // No text exists between a page turn and the next page's arrival, since turning resets it.
  if(m_pageText == nullptr)
    return;
  m_pageText->draw(ui, world.getQxFont(), {(ui.getSize().x - m_pageText->getWidth()) / 2, ui.getSize().y - 16});
}

void PassportMenuState::setPageText(const char* text)
{
  // Made once per page from the translated text; later ticks on the same page keep it until a turn
  // resets it.
  if(m_pageText == nullptr)
    m_pageText = std::make_unique<ui::Text>(core::gettext(text));
}

std::unique_ptr<MenuState> PassportMenuState::showLoadGamePage(MenuWorld& world, MenuDisplay& display)
{
  setPageText(core::N_("Load Game"));
  if(!world.getInputHandler().hasDebouncedAction(hid::Action::PrimaryInteraction))
    return nullptr;
  // This state moves from the display into the list, whose abort hands it back, so leaving the
  // list returns to this passport state.
  auto self = std::move(display.currentState);
  return std::make_unique<SavegameListMenuState>(
    ringTransform(), std::move(self), core::gettext("Load Game"), world, true);
}

std::unique_ptr<MenuState> PassportMenuState::showSaveGamePage(MenuWorld& world, MenuDisplay& display)
{
  switch(m_pageMode)
  {
  case PassportPageMode::NewGame:
    setPageText(core::N_("New Game"));
    break;
  case PassportPageMode::SaveGame:
    setPageText(core::N_("Save Game"));
    break;
  case PassportPageMode::RestartLevel:
    setPageText(core::N_("Restart Level"));
    break;
  case PassportPageMode::None:
    // The caller only shows this page for a mode other than None.
    BOOST_THROW_EXCEPTION(std::runtime_error("invalid passport state"));
  }

  if(!world.getInputHandler().hasDebouncedAction(hid::Action::PrimaryInteraction))
    return nullptr;

  switch(m_pageMode)
  {
  case PassportPageMode::NewGame:
  {
    // As on the load page, this state is passed on so the next state can hand it back.
    auto self = std::move(display.currentState);
    return std::make_unique<NewGameMenuState>(ringTransform(), std::move(self));
  }
  case PassportPageMode::SaveGame:
  {
    auto self = std::move(display.currentState);
    return std::make_unique<SavegameListMenuState>(
      ringTransform(), std::move(self), core::gettext("Save Game"), world, false);
  }
  case PassportPageMode::RestartLevel:
    // Restarting needs no further screen: the menu ends with that result.
    return std::make_unique<DoneMenuState>(ringTransform(), MenuResult::RestartLevel);
  case PassportPageMode::None:
    break;
  }
  BOOST_THROW_EXCEPTION(std::runtime_error("invalid passport state"));
}

void PassportMenuState::showExitGamePage(MenuWorld& world, MenuDisplay& display, bool notTitle)
{
  setPageText(notTitle ? core::N_("Exit to Title") : core::N_("Exit Game"));
  if(world.getInputHandler().hasDebouncedAction(hid::Action::PrimaryInteraction))
    display.result = notTitle ? MenuResult::ExitToTitle : MenuResult::ExitGame;
}

void PassportMenuState::turnPageForward(MenuObject& passport, MenuWorld& world)
{
  // Moves the goal one page on; the object then animates towards it in direction 1.
  passport.goalFrame += PageFrames;
  passport.animDirection = 1;
  // The goal is capped at frameCount - 6. A turn stopped by the cap plays no sound and keeps the
  // page text.
  if(passport.frameCount - 6 < passport.goalFrame)
  {
    passport.goalFrame = passport.frameCount - 6;
    return;
  }
  world.playSoundEffect(engine::QX1SoundEffect::MenuGamePageTurn);
  m_pageText.reset();
}

void PassportMenuState::turnPageBackward(std::int32_t lowestOffset, MenuObject& passport, MenuWorld& world)
{
  passport.goalFrame -= PageFrames;
  passport.animDirection = -1;
  // Below openFrame + lowestOffset the goal is clamped, and, as with the forward cap, no sound
  // plays and the text stays.
  if(passport.goalFrame < passport.openFrame + lowestOffset)
  {
    passport.goalFrame = passport.openFrame + lowestOffset;
    return;
  }
  world.playSoundEffect(engine::QX1SoundEffect::MenuGamePageTurn);
  m_pageText.reset();
}
} // namespace menu
