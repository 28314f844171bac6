/*
 * Walks MenuDisplay through its state machine tick by tick. It checks which state follows each
 * input and the ring transform values at the end of inflating, deflating and ring switches. It
 * also checks the result and the item effects the menu ends with. openInventory gives an in-level
 * menu whose inventory ring holds compass, pistols and medi pack, with options below; openTitle
 * gives a title menu; openIdleInventory also runs the opening to idle and drops its sounds.
 * isState tests the current state's type by dynamic cast, and several cases install a state
 * directly on currentState to start from it.
 */
#include "menu/applyitemtransformmenustate.h"
#include "menu/closepassportmenustate.h"
#include "menu/deflateringmenustate.h"
#include "menu/deselectingmenustate.h"
#include "menu/donemenustate.h"
#include "menu/finishitemanimationmenustate.h"
#include "menu/idleringmenustate.h"
#include "menu/inflateringmenustate.h"
#include "menu/passportmenustate.h"
#include "menu/resetitemtransformmenustate.h"
#include "menu/rotateleftrightmenustate.h"
#include "menu/selectedmenustate.h"
#include "menu/switchringmenustate.h"
#include "menutestworld.h"

#include <gtest/gtest.h>

using engine::QX1ItemId;
using engine::QX1SoundEffect;
using hid::Action;
using menu::MenuDisplay;
using menu::MenuDisplayMode;
using menu::MenuResult;
using menutest::tick;
using menutest::tickUntil;
using menutest::TestWorld;

namespace
{
// Pistols and two small medi packs: the inventory ring holds the compass, the pistols and the medi pack, the
// options ring lies below it.
std::unique_ptr<MenuDisplay> openInventory(TestWorld& world)
{
  world.player.getInventory().put(QX1ItemId::PistolsSprite, nullptr);
  world.player.getInventory().put(QX1ItemId::SmallMedipackSprite, nullptr, 2);
  // In-level, closable, with the SaveGame passport page mode.
  return std::make_unique<MenuDisplay>(
    MenuDisplayMode::InLevel, menu::PassportPageMode::SaveGame, true, world, glm::ivec2{64, 64});
}

std::unique_ptr<MenuDisplay> openTitle(TestWorld& world)
{
  // Title, not closable, with the NewGame passport page mode.
  return std::make_unique<MenuDisplay>(
    MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, world, glm::ivec2{64, 64});
}

// Opens the inventory and runs the opening to the idle state.
std::unique_ptr<MenuDisplay> openIdleInventory(TestWorld& world)
{
  auto display = openInventory(world);
  tickUntil<menu::IdleRingMenuState>(world, *display);
  // The opening sounds are dropped so later checks see only the sounds caused by the input under
  // test.
  world.takeSounds();
  return display;
}

template <typename T> bool isState(const MenuDisplay& display)
{
  return dynamic_cast<T*>(&display.getCurrentState()) != nullptr;
}
} // namespace

TEST(InflateDeflate, OpeningAndClosingEndAtTheirValues)
{
  TestWorld world;
  auto display = openInventory(world);
  // The opening sound is played by construction, before any tick.
  EXPECT_EQ(world.takeSounds(), std::vector{QX1SoundEffect::MenuOptionPopup});
  const auto& t = *display->ringTransform;
  // After twelve ticks the inflate state holds its final values; the thirteenth tick moves to
  // idle.
  for(int i = 0; i < 12; ++i)
    tick(world, *display);
  EXPECT_TRUE(isState<menu::InflateRingMenuState>(*display));
  EXPECT_EQ(t.radius.get(), 684);
  EXPECT_EQ(t.cameraPos.y.get(), -240);
  EXPECT_EQ(t.cameraRotX.get(), 0);
  EXPECT_EQ(t.cameraPos.z.get(), 1282);
  EXPECT_EQ(t.ringRotation.get(), 0) << "the current object's angle";
  tick(world, *display);
  EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display));

  // Return closes the in-level menu through the deflate state.
  tick(world, *display, {{Action::Return}, {}});
  EXPECT_TRUE(isState<menu::DeflateRingMenuState>(*display));
  EXPECT_EQ(world.takeSounds(), std::vector{QX1SoundEffect::MenuOptionEscape});
  // After 16 deflate ticks the ring radius is 0 and the camera is back at z 3598, but the result
  // is still None.
  for(int i = 0; i < 16; ++i)
    tick(world, *display);
  EXPECT_EQ(t.radius.get(), 0);
  EXPECT_EQ(t.cameraPos.y.get(), 0);
  EXPECT_EQ(t.cameraPos.z.get(), 3598);
  EXPECT_EQ(t.cameraRotX.get(), 0x3C000000) << "fifteen sixteenths of the way";
  EXPECT_EQ(display->result, MenuResult::None);
  // Two more ticks reach the done state, which sets the Closed result with no item to use.
  tick(world, *display);
  tick(world, *display);
  EXPECT_TRUE(isState<menu::DoneMenuState>(*display));
  EXPECT_EQ(display->result, MenuResult::Closed);
  EXPECT_FALSE(display->itemToUse.has_value());
}

TEST(IdleState, DecisionTable)
{
  struct Case
  {
    const char* name;
    MenuDisplayMode mode;
    std::vector<Action> held;
    bool (*expectState)(const MenuDisplay&);
    std::vector<QX1SoundEffect> sounds;
  };
  for(const auto& c : {
        // When actions are held together, right wins over Return, Return over the primary
        // interaction, and the primary interaction over down. On the title Return does nothing,
        // and up does nothing when there is no ring above.
        Case{"right turns", MenuDisplayMode::InLevel, {Action::MenuRight, Action::Return},
          &isState<menu::RotateLeftRightMenuState>, {QX1SoundEffect::MenuMove}},
        Case{"left turns", MenuDisplayMode::InLevel, {Action::MenuLeft}, &isState<menu::RotateLeftRightMenuState>,
          {QX1SoundEffect::MenuMove}},
        Case{"return closes", MenuDisplayMode::InLevel, {Action::Return, Action::PrimaryInteraction},
          &isState<menu::DeflateRingMenuState>, {QX1SoundEffect::MenuOptionEscape}},
        Case{"return on the title does nothing", MenuDisplayMode::Title, {Action::Return},
          &isState<menu::IdleRingMenuState>, {}},
        Case{"select", MenuDisplayMode::InLevel, {Action::PrimaryInteraction, Action::MenuDown},
          &isState<menu::ApplyItemTransformMenuState>, {QX1SoundEffect::MenuOptionSelectCompass}},
        Case{"down switches to the ring below", MenuDisplayMode::InLevel, {Action::MenuDown},
          &isState<menu::DeflateRingMenuState>, {}},
        Case{"no ring above", MenuDisplayMode::InLevel, {Action::MenuUp}, &isState<menu::IdleRingMenuState>, {}},
        Case{"nothing", MenuDisplayMode::InLevel, {}, &isState<menu::IdleRingMenuState>, {}},
      })
  {
    TestWorld world;
    // The title menu starts from construction; tickUntil below brings either kind to idle.
    auto display = c.mode == MenuDisplayMode::Title ? openTitle(world) : openIdleInventory(world);
    tickUntil<menu::IdleRingMenuState>(world, *display);
    // Opening sounds are discarded so only the sound of this tick's input is compared.
    world.takeSounds();
    tick(world, *display, {c.held, {}});
    EXPECT_TRUE(c.expectState(*display)) << c.name;
    EXPECT_EQ(world.takeSounds(), c.sounds) << c.name;
  }
}

TEST(IdleState, HoldingRightTurnsOneObjectPer13TicksAndWraps)
{
  TestWorld world;
  auto display = openIdleInventory(world);
  auto& ring = display->getCurrentRing();
  ASSERT_EQ(ring.list.size(), 3u);
  // A turn covers one object's angle in 12 equal integer steps, 0x55555580 / 12 for three objects.
  const auto step = ring.getAnglePerItem().get() / 12;
  const auto start = display->ringTransform->ringRotation.get();

  const testsupport::testworld::InputTick right{{Action::MenuRight}, {}};
  // The first right tick only enters the rotate state; each of the next 11 ticks turns the ring
  // back by one step.
  tick(world, *display, right);
  for(int i = 1; i <= 11; ++i)
  {
    tick(world, *display, right);
    EXPECT_EQ(display->ringTransform->ringRotation.get(), start - i * step);
  }
  EXPECT_EQ(ring.currentObject, 0u);
  // The 13th tick completes the turn onto index 2, snaps the rotation to that object's angle and
  // returns to idle.
  tick(world, *display, right);
  EXPECT_EQ(ring.currentObject, 2u) << "0 wraps to the last object";
  EXPECT_EQ(display->ringTransform->ringRotation, ring.getCurrentObjectAngle());
  EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display));
  // Thirteen more held ticks turn one more object, from 2 to 1.
  for(int i = 0; i < 13; ++i)
    tick(world, *display, right);
  EXPECT_EQ(ring.currentObject, 1u);
}

TEST(IdleState, UpAndDownSwitchOnlyOnAChange)
{
  TestWorld world;
  auto display = openIdleInventory(world);
  // held since the tick before: no change, no switch
  world.input.apply({{Action::MenuDown}, {}});
  // The input already holds down, so this tick sees no new press.
  tick(world, *display, {{Action::MenuDown}, {}});
  EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display));
}

TEST(SwitchRing, AnglesStepsAndTheTickThatSwitches)
{
  TestWorld world;
  auto display = openIdleInventory(world);
  auto& t = *display->ringTransform;
  // These values give round numbers: radius 688 shrinks by 57 per tick (688 / 12 truncated) to 4
  // after 12 ticks, and camera z stays at radius + 598.
  t.radius = core::Length{688};
  t.cameraPos.y = core::Length{1536};
  const auto rotation = t.ringRotation.get();

  // Built directly with target ring 1 and begun by hand, without going through idle.
  menu::SwitchRingMenuState state{display->ringTransform, 1, false};
  state.begin(world);
  EXPECT_EQ(state.tick(world, *display), nullptr);
  EXPECT_EQ(t.cameraRotX.get(), 44739244) << "the single-precision product";
  EXPECT_EQ(t.radius.get(), 688 - 57);
  EXPECT_EQ(t.cameraPos.z.get(), 688 - 57 + 598);
  for(int i = 2; i <= 12; ++i)
    EXPECT_EQ(state.tick(world, *display), nullptr);
  EXPECT_EQ(t.cameraRotX.get(), 0x20000000);
  EXPECT_EQ(t.radius.get(), 4);
  // Over 12 ticks the ring turns by 0x7FFFFFF8, twelve times 0xAAAAAAA and just short of a half
  // turn, while the ring index stays 0.
  EXPECT_EQ(static_cast<std::uint32_t>(t.ringRotation.get() - rotation), 0x7FFFFFF8u);
  EXPECT_EQ(display->currentRingIndex, 0u);

  // The 13th tick switches to ring 1, returns the inflate state and flips cameraPos.y from 1536 to
  // -1536.
  auto next = state.tick(world, *display);
  EXPECT_NE(dynamic_cast<menu::InflateRingMenuState*>(next.get()), nullptr);
  EXPECT_EQ(display->currentRingIndex, 1u);
  EXPECT_EQ(t.cameraRotX.get(), 0x20000000);
  EXPECT_EQ(t.cameraPos.y.get(), -1536);
}

TEST(SwitchRing, DownRunsDeflateSwitchAndInflateToTheIdleRingBelow)
{
  TestWorld world;
  auto display = openIdleInventory(world);
  // Down from idle runs deflate and then the switch state, and the ring index is still 0 after 30
  // ticks.
  tick(world, *display, {{Action::MenuDown}, {}});
  for(int i = 2; i <= 30; ++i)
    tick(world, *display);
  EXPECT_TRUE(isState<menu::SwitchRingMenuState>(*display));
  EXPECT_EQ(display->currentRingIndex, 0u);
  tick(world, *display);
  EXPECT_EQ(display->currentRingIndex, 1u) << "the 31st tick switches";
  // Inflating the new ring takes 13 ticks and ends at the same values as the opening.
  EXPECT_EQ(tickUntil<menu::IdleRingMenuState>(world, *display), 13);
  EXPECT_EQ(display->ringTransform->radius.get(), 684);
  EXPECT_EQ(display->ringTransform->cameraRotX.get(), 0);
  EXPECT_EQ(display->ringTransform->cameraPos.y.get(), -240);
}

TEST(ItemTransform, ApplyReachesTheSelectedValuesOnItsNinthTick)
{
  TestWorld world;
  auto display = openIdleInventory(world);
  auto& ring = display->getCurrentRing();
  // Index 2 is the medi pack; ringRotation is aligned to its angle as if the ring had turned
  // there.
  ring.currentObject = 2;
  display->ringTransform->ringRotation = ring.getCurrentObjectAngle();
  auto& medipack = ring.getCurrentObject();
  ASSERT_EQ(medipack.type, QX1ItemId::SmallMedipack);

  // Selecting sets itemSelected and the medi pack's goal frame of 25 at once.
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_TRUE(display->itemSelected);
  EXPECT_EQ(medipack.goalFrame, 25);
  // After eight ticks the apply state is still running; the ninth reaches the selected base
  // rotation, rotation and position and enters the selected state.
  for(int i = 1; i <= 8; ++i)
    tick(world, *display);
  EXPECT_TRUE(isState<menu::ApplyItemTransformMenuState>(*display));
  tick(world, *display);
  EXPECT_TRUE(isState<menu::SelectedMenuState>(*display));
  EXPECT_EQ(medipack.baseRotationX, medipack.selectedBaseRotationX);
  EXPECT_EQ(medipack.rotationX, medipack.selectedRotationX);
  EXPECT_EQ(medipack.positionZ, medipack.selectedPositionZ);
}

TEST(SelectedItem, TransitionsByTypeAndInput)
{
  struct Case
  {
    const char* name;
    MenuDisplayMode mode;
    QX1ItemId type;
    std::vector<Action> held; // on the first tick of the selected state
    MenuResult result;
    std::optional<QX1ItemId> itemToUse;
    int veskNo;
  };
  for(const auto& c : {
        Case{"return puts an item back", MenuDisplayMode::InLevel, QX1ItemId::Puzzle4, {Action::Return},
          MenuResult::None, std::nullopt, 0},
        Case{"a puzzle waiting for the use action", MenuDisplayMode::InLevel, QX1ItemId::Puzzle4, {}, MenuResult::None,
          std::nullopt, 0},
        Case{"a puzzle used", MenuDisplayMode::InLevel, QX1ItemId::Puzzle2, {Action::PrimaryInteraction},
          MenuResult::Closed, QX1ItemId::Puzzle2, 1},
        Case{"a key is used at once", MenuDisplayMode::InLevel, QX1ItemId::Key1, {}, MenuResult::Closed,
          QX1ItemId::Key1, 1},
        Case{"a weapon is used at once", MenuDisplayMode::InLevel, QX1ItemId::Pistols, {}, MenuResult::Closed,
          QX1ItemId::Pistols, 0},
        Case{"the home polaroid", MenuDisplayMode::Title, QX1ItemId::VesksHomePolaroid, {Action::PrimaryInteraction},
          MenuResult::VeskHome, QX1ItemId::VesksHomePolaroid, 0},
      })
  {
    TestWorld world;
    // A home sequence puts the home polaroid on the title ring.
    world.homeSequence = true;
    world.player.getInventory().put(c.type, nullptr);
    auto display = c.mode == MenuDisplayMode::Title ? openTitle(world) : openIdleInventory(world);
    tickUntil<menu::IdleRingMenuState>(world, *display);
    // Searches every ring for an object of the case's type and makes it current, so the selection
    // below targets it.
    for(std::size_t r = 0; r < display->rings.size(); ++r)
    {
      for(std::size_t i = 0; i < display->rings[r]->list.size(); ++i)
      {
        if(display->rings[r]->list[i].type == c.type)
        {
          display->currentRingIndex = r;
          display->rings[r]->currentObject = i;
        }
      }
    }
    auto& ring = display->getCurrentRing();
    ASSERT_EQ(ring.getCurrentObject().type, c.type) << c.name;
    // Selects the object, waits for the selected state and holds the case's input on its first
    // tick; up to 80 more ticks let the menu reach a result.
    tick(world, *display, {{Action::PrimaryInteraction}, {}});
    tickUntil<menu::SelectedMenuState>(world, *display);
    tick(world, *display, {c.held, {}});
    for(int i = 0; i < 80 && display->result == MenuResult::None; ++i)
      tick(world, *display);

    EXPECT_EQ(display->result, c.result) << c.name;
    EXPECT_EQ(display->itemToUse, c.itemToUse) << c.name;
    // Counts the player character's VeskNo sounds: one each for the used key and the used puzzle,
    // none for the weapon or the polaroid, and none while nothing is used.
    EXPECT_EQ(std::count(world.vesk.sounds.begin(), world.vesk.sounds.end(), QX1SoundEffect::VeskNo), c.veskNo)
      << c.name;
    // Return from the selected state goes back to idle and brings the object's positionZ back to
    // 0.
    if(c.result == MenuResult::None && c.held == std::vector{Action::Return})
    {
      EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display)) << c.name;
      EXPECT_EQ(ring.getCurrentObject().positionZ.get(), 0) << c.name;
    }
  }
}

TEST(SelectedItem, AfterSelectingOnceTheSingleRingIsNotSelectedAgain)
{
  TestWorld world;
  auto display = std::make_unique<MenuDisplay>(
    MenuDisplayMode::GameOver, menu::PassportPageMode::RestartLevel, false, world, glm::ivec2{64, 64});
  // The game-over menu has a single ring named "GAME OVER".
  ASSERT_EQ(display->rings.size(), 1u);
  EXPECT_EQ(display->rings[0]->name, "GAME OVER");
  tickUntil<menu::IdleRingMenuState>(world, *display);
  // With a single ring, the first idle tick selects its object without any input.
  tick(world, *display);
  EXPECT_TRUE(isState<menu::ApplyItemTransformMenuState>(*display)) << "selected without input";
  // Runs to the passport state, then 30 more ticks let the passport's opening animation run.
  tickUntil<menu::PassportMenuState>(world, *display);
  for(int i = 0; i < 30; ++i)
    tick(world, *display);
  EXPECT_EQ(display->getCurrentRing().getCurrentObject().currentFrame, 19) << "opened on \"Restart Level\"";
  // the passport of the game-over menu is left through an operation: the exit page
  tick(world, *display, {{Action::MenuRight}, {}});
  // Ten ticks let the page turn finish before the primary interaction picks the operation.
  for(int i = 0; i < 10; ++i)
    tick(world, *display);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  // ExitToTitle is set while the menu keeps running: the passport closes and idle is back within
  // 60 ticks.
  EXPECT_EQ(display->result, MenuResult::ExitToTitle);
  EXPECT_LT(tickUntil<menu::IdleRingMenuState>(world, *display, 60), 60);
  EXPECT_EQ(display->getCurrentRing().getCurrentObject().currentFrame, 0) << "closed again";
  // Five more idle ticks stay idle, so the single ring is not selected a second time.
  for(int i = 0; i < 5; ++i)
    tick(world, *display);
  EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display));
}

TEST(ClosePassport, ClosesForwardsOnlyTenToFourteenFramesPastTheOpenFrame)
{
  struct Case
  {
    std::int32_t goal;
    std::int32_t newGoal;
    std::int32_t direction;
  };
  // Goals 24 and 28 close forwards to frame 29; goals 23, 29, 14 and 5 play back to frame 0.
  for(const auto& c : {Case{24, 29, 1}, Case{28, 29, 1}, Case{23, 0, -1}, Case{29, 0, -1}, Case{14, 0, -1},
        Case{5, 0, -1}})
  {
    TestWorld world;
    auto display = openTitle(world);
    tickUntil<menu::IdleRingMenuState>(world, *display);
    auto& passport = display->getCurrentRing().getCurrentObject();
    passport.type = QX1ItemId::PassportOpening;
    passport.currentFrame = c.goal;
    passport.goalFrame = c.goal;
    // Constructing the close state sets the passport's goal and direction at once, so they are
    // checked before any tick; the deselecting state follows it.
    display->currentState = std::make_unique<menu::ClosePassportMenuState>(display->ringTransform, passport,
      std::make_unique<menu::DeselectingMenuState>(display->ringTransform));
    EXPECT_EQ(passport.goalFrame, c.newGoal) << c.goal;
    EXPECT_EQ(passport.animDirection, c.direction) << c.goal;

    tickUntil<menu::IdleRingMenuState>(world, *display);
    // Either way the passport ends as the closed type at frame 0, with the menu back in idle.
    EXPECT_EQ(passport.type, QX1ItemId::PassportClosed) << c.goal;
    EXPECT_EQ(passport.currentFrame, 0) << c.goal;
  }
}

TEST(DoneState, UsesAMedipackOnceAndCountsIt)
{
  struct Case
  {
    const char* name;
    std::optional<QX1ItemId> item;
    core::Health health;
    core::Health healthAfter;
    std::uint64_t countAfter;
    std::uint64_t usedAfter;
  };
  for(const auto& c : {
        // A small medi pack adds 500 health, taking 300 to 800. At full health (1000) it is not
        // used, and without an item or a player character nothing changes.
        Case{"heals", QX1ItemId::SmallMedipack, core::Health{300}, core::Health{800}, 1, 1},
        Case{"full health: not used", QX1ItemId::SmallMedipack, core::Health{1000}, core::Health{1000}, 2, 0},
        Case{"no item: only the result", std::nullopt, core::Health{300}, core::Health{300}, 2, 0},
        Case{"no player character: nothing used", QX1ItemId::SmallMedipack, core::Health{300}, core::Health{300}, 2,
          0},
      })
  {
    TestWorld world;
    auto display = openIdleInventory(world);
    world.player.veskHealth = c.health;
    display->itemToUse = c.item;
    // Only the case with that name runs without a player character.
    world.hasVesk = std::string_view{c.name} != "no player character: nothing used";
    // The done state is installed directly with the Closed result; the two ticks below let it
    // apply the item.
    display->currentState = std::make_unique<menu::DoneMenuState>(display->ringTransform, MenuResult::Closed);
    tick(world, *display);
    tick(world, *display);
    EXPECT_EQ(display->result, MenuResult::Closed) << c.name;
    EXPECT_EQ(world.player.veskHealth, c.healthAfter) << c.name;
    EXPECT_EQ(world.player.getInventory().count(QX1ItemId::SmallMedipack), c.countAfter) << c.name;
    EXPECT_EQ(world.player.smallMedipacks, c.usedAfter) << c.name;
    EXPECT_EQ(display->itemToUse, c.item) << c.name << ": kept for the owner";
  }
}
