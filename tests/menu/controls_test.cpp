// The controls widget's cursor and the controls screen editing a working copy of the mapping sets.
#include "menu/controlsmenustate.h"
#include "menu/controlswidget.h"
#include "menu/deselectingmenustate.h"
#include "menu/menuringtransform.h"
#include "menutestworld.h"

#include <gtest/gtest.h>

using hid::Action;
using menu::ControlsMenuState;
using menu::ControlsWidget;
using menutest::TestWorld;
using Mode = ControlsMenuState::Mode;

namespace
{
// Each value stands for one cursor key press, so a case's list replays the exact sequence a player
// would press.
enum class Move
{
  Down,
  Up,
  Right,
  Left,
};

// Moves the widget's cursor as a player's presses would.
void moveCursor(ControlsWidget& widget, const std::vector<Move>& moves)
{
  // Moves are applied in list order, one widget call each, so the same moves in another order can
  // end on a different cell.
  for(const auto move : moves)
  {
    switch(move)
    {
    case Move::Down:
      widget.nextRow();
      break;
    case Move::Up:
      widget.prevRow();
      break;
    case Move::Right:
      widget.nextColumn();
      break;
    case Move::Left:
      widget.prevColumn();
      break;
    }
  }
}

// The screen over the test world's mapping sets, which are also the sets in force.
struct Screen
{
  // The given sets are installed in the handler and then copied into the config, so both start
  // equal; the state is built only after that, so anything it reads from the world at construction
  // already includes them.
  explicit Screen(TestWorld& world, std::vector<engine::NamedInputMappingConfig> sets = {}) : world{world}
  {
    // An empty list keeps the handler's own sets.
    if(!sets.empty())
      world.input.getHandler().setMappings(sets);
    world.config.inputMappings = world.input.getHandler().getMappings();
    state =
      std::make_unique<ControlsMenuState>(transform, std::make_unique<menu::DeselectingMenuState>(transform), world);
  }

  // One tick with the actions held; returns whether the screen was left.
  bool tick(const std::vector<Action>& held = {})
  {
    // Only the listed actions are held for this tick; a later call with none held releases them.
    world.input.apply({held, {}});
    // A non-null result from the state's tick means it handed over to another state, which is what
    // counts as leaving here.
    return state->tick(world, display) != nullptr;
  }
  bool press(Action action)
  {
    // Holds the action for one tick, then releases it for another; if the first tick already
    // leaves, the release tick is not run.
    return tick({action}) || tick();
  }

  TestWorld& world;
  menu::MenuDisplay display{
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, world, glm::ivec2{64, 64}};
  // The same transform is handed to the controls state and to the state built with it.
  std::shared_ptr<menu::MenuRingTransform> transform = std::make_shared<menu::MenuRingTransform>();
  std::unique_ptr<ControlsMenuState> state;
};

// Every input in the map bound to the action, in the map's iteration order; empty when the action
// is unbound.
std::vector<hid::Input> inputsOf(const engine::InputMappingConfig& map, Action action)
{
  std::vector<hid::Input> inputs;
  for(const auto& [input, bound] : map)
    if(bound.get() == action)
      inputs.emplace_back(input);
  return inputs;
}

// A second set whose only game binding is F1, the key the capture tests press, and whose last
// field holds no menu bindings.
engine::NamedInputMappingConfig padSet()
{
  return {"Pad", "PS", {{hid::makeInput(hid::GlfwKey::F1), Action::Jump}}, {}};
}
} // namespace

// Each case starts from the first action of the first default set and checks both the action under
// the cursor and which group it is in.
TEST(ControlsWidget, CursorSkipsEmptyCellsAndWrapsThroughTheGroups)
{
  struct Case
  {
    const char* name;
    std::vector<Move> moves; // from "Run", the first binding
    Action action;
    bool menuGroup;
  };
  using enum Move;
  for(const auto& c : {
        Case{"start", {}, Action::Forward, false},
        Case{"down to the last gameplay row", {Down, Down, Down, Down}, Action::Jump, false},
        Case{"down into the shortcuts", {Down, Down, Down, Down, Down}, Action::DrawPistols, false},
        Case{"and back up", {Down, Down, Down, Down, Down, Up}, Action::Jump, false},
        Case{"up wraps to the last menu row", {Up}, Action::MenuRight, true},
        Case{"right in a row of empty cells comes back", {Up, Right}, Action::MenuRight, true},
        Case{"up skips the empty cells upwards", {Right, Up}, Action::NextScreen, true},
        Case{"from Return down wraps to the first group", {Up, Up, Left, Down}, Action::Action, false},
        Case{"left from the first column", {Left}, Action::Action, false},
      })
  {
    // A fresh widget and world per case, so no case inherits another's cursor.
    ControlsWidget widget{"set"};
    TestWorld world;
    widget.updateBindings(world.input.getHandler().getMappings().front(), menu::getButtonFactory(world, "none"));
    moveCursor(widget, c.moves);
    EXPECT_EQ(widget.getCurrentAction(), c.action) << c.name;
    EXPECT_EQ(widget.isMenuGroupSelected(), c.menuGroup) << c.name;
  }
}

// Thirteen presses down from the first action reach the first shortcut at one action a row, so the
// gameplay group holds thirteen actions down its single column.
TEST(ControlsWidget, NarrowRoomsTakeFewerActionsARowReadDownTheColumns)
{
  struct Case
  {
    const char* name;
    std::size_t actionsPerRow;
    std::vector<Move> moves; // from "Run", the first binding
    Action action;
  };
  using enum Move;
  const std::vector<Case> cases{
    {"three a row without a limit", 3, {Right, Down}, Action::StepRight},
    {"two: the first column holds the first column of three and goes on", 2, {Down, Down, Down, Down, Down},
      Action::StepLeft},
    {"two: right", 2, {Right}, Action::Walk},
    {"two: down past the empty cell into the next group", 2, {Right, Down, Down, Down, Down, Down, Down},
      Action::ConsumeLargeMedipack},
    {"two: up wraps to the menu's last row", 2, {Up}, Action::PrevScreen},
    {"one: the group's columns one after another", 1, {Down, Down, Down, Down, Down, Down, Down, Down, Down, Down},
      Action::Action},
    {"one: down into the shortcuts", 1, std::vector<Move>(13, Down), Action::DrawPistols},
    {"one: right and left stay", 1, {Down, Right, Left}, Action::Backward},
    {"one: up wraps to the last action", 1, {Up}, Action::Return},
  };
  for(const auto& c : cases)
  {
    ControlsWidget widget{"set"};
    TestWorld world;
    widget.updateBindings(world.input.getHandler().getMappings().front(), menu::getButtonFactory(world, "none"));
    // every room one pixel narrower than the layout before
    while(widget.getActionsPerRow() > c.actionsPerRow)
    {
      widget.setRoom({widget.getSize().x - 1, ControlsWidget::NoRoomLimit.y});
      widget.fitToContent();
      // The fitted width must never exceed the room given, or the layout would overflow its space.
      ASSERT_LE(widget.getSize().x, widget.getRoom().x) << c.name;
    }
    ASSERT_EQ(widget.getActionsPerRow(), c.actionsPerRow) << c.name;
    moveCursor(widget, c.moves);
    EXPECT_EQ(widget.getCurrentAction(), c.action) << c.name;
  }
}

TEST(ControlsWidget, ANewLayoutKeepsTheCursorAndALowRoomShowsTheCursorsRows)
{
  ControlsWidget widget{"set"};
  TestWorld world;
  widget.updateBindings(world.input.getHandler().getMappings().front(), menu::getButtonFactory(world, "none"));
  // Kept to check that restoring the room gives back exactly the same size.
  const auto wide = widget.getSize();
  // Two steps right and one down from the first action land on Holster.
  widget.nextColumn();
  widget.nextColumn();
  widget.nextRow();
  ASSERT_EQ(widget.getCurrentAction(), Action::Holster);

  // one a row and only a few rows high: the gameplay group's rows around "Draw Weapon", its twelfth action
  widget.setRoom({wide.x / 2, wide.y / 3});
  // Half the width forces one action a row, and a third of the height keeps the rows that can be
  // shown below the thirteen the group has.
  widget.fitToContent();
  EXPECT_EQ(widget.getActionsPerRow(), 1u);
  EXPECT_EQ(widget.getCurrentAction(), Action::Holster);
  EXPECT_LE(widget.getSize().y, wide.y / 3);
  EXPECT_GE(widget.getShownRows(), 1u);
  EXPECT_LT(widget.getShownRows(), 13u);
  // At one a row the next action down the same column follows the one under the cursor.
  widget.nextRow();
  EXPECT_EQ(widget.getCurrentAction(), Action::Menu);

  // back to the wide layout, the cursor with it
  widget.setRoom(ControlsWidget::NoRoomLimit);
  // The widest layout shows three actions a row in five rows.
  widget.fitToContent();
  EXPECT_EQ(widget.getActionsPerRow(), 3u);
  EXPECT_EQ(widget.getSize(), wide);
  EXPECT_EQ(widget.getShownRows(), 5u);
  EXPECT_EQ(widget.getCurrentAction(), Action::Menu);
}

TEST(ControlsScreen, CaptureRebindsWithinTheGroupOnlyInTheWorkingCopy)
{
  TestWorld world;
  auto sets = world.input.getHandler().getMappings();
  sets.emplace_back(padSet());
  Screen screen{world, sets};
  // The sets in force, copied before any edit, to show that editing leaves them unchanged.
  const auto inForce = world.input.getHandler().getMappings();

  // the first key pressed after the primary action becomes "Run"'s only game binding; the other set loses it
  EXPECT_FALSE(screen.press(Action::PrimaryInteraction));
  ASSERT_EQ(screen.state->getMode(), Mode::ChangeKey);
  {
    // The key is held only within this scope, so a single tick sees it pressed.
    const testsupport::testworld::HeldKey f1{hid::GlfwKey::F1};
    EXPECT_FALSE(screen.tick());
  }
  EXPECT_EQ(screen.state->getMode(), Mode::Display);
  const auto& edited = screen.state->getEditing();
  EXPECT_EQ(
    inputsOf(edited[0].gameMappings, Action::Forward), std::vector<hid::Input>{hid::makeInput(hid::GlfwKey::F1)});
  EXPECT_TRUE(edited[1].gameMappings.empty());
  EXPECT_EQ(edited[0].menuMappings, inForce[0].menuMappings);
  EXPECT_EQ(world.input.getHandler().getMappings(), inForce) << "the sets in force stay until applied";

  // the pad set has no menu bindings: Return asks to complete them; "OK" goes on editing
  screen.press(Action::Return);
  EXPECT_EQ(screen.state->getMode(), Mode::Error);
  screen.press(Action::PrimaryInteraction);
  EXPECT_EQ(screen.state->getMode(), Mode::Display);

  // profiles wrap both ways
  screen.press(Action::PrevScreen);
  // With two sets, stepping back from the first wraps to the second and stepping forward wraps
  // back.
  EXPECT_EQ(screen.state->getCurrentConfig(), 1u);
  screen.press(Action::NextScreen);
  EXPECT_EQ(screen.state->getCurrentConfig(), 0u);

  // "Discard changes" leaves with the old sets in force
  screen.press(Action::Return);
  // The question opened by Return starts on its first choice; one step down selects "Discard
  // changes".
  screen.press(Action::MenuDown);
  // Held without a release tick, so the mode can be checked before the screen is left.
  screen.tick({Action::PrimaryInteraction});
  EXPECT_EQ(screen.state->getMode(), Mode::Exit);
  // Leaving takes a separate tick after the mode turns to Exit.
  EXPECT_TRUE(screen.tick());
  EXPECT_EQ(world.input.getHandler().getMappings(), inForce);
  EXPECT_EQ(world.config.inputMappings, inForce);
}

TEST(ControlsScreen, LeavingAppliesOnlyAfterYesAndAnUnchangedSetLeavesAtOnce)
{
  {
    TestWorld world;
    Screen screen{world};
    // Without any edit, Return leaves on the very tick it is held.
    EXPECT_TRUE(screen.tick({Action::Return})) << "no change: no question";
  }

  TestWorld world;
  Screen screen{world};
  // Captures F1 for "Run", the same way as in the test before, so the working copy differs from
  // the sets in force.
  screen.press(Action::PrimaryInteraction);
  {
    const testsupport::testworld::HeldKey f1{hid::GlfwKey::F1};
    screen.tick();
  }
  screen.press(Action::Return);
  ASSERT_EQ(screen.state->getMode(), Mode::ConfirmApply);
  // Confirming only switches to Apply; the screen is still shown for this tick.
  EXPECT_FALSE(screen.tick({Action::PrimaryInteraction}));
  EXPECT_EQ(screen.state->getMode(), Mode::Apply);
  EXPECT_TRUE(screen.tick());
  const auto& applied = world.input.getHandler().getMappings();
  // Applying writes the edited sets both to the handler and to the config, so the two agree.
  EXPECT_EQ(applied, world.config.inputMappings);
  EXPECT_EQ(
    inputsOf(applied.at(0).gameMappings, Action::Forward), std::vector<hid::Input>{hid::makeInput(hid::GlfwKey::F1)});
}

TEST(ControlsScreen, HoldKeysAndLayoutCycling)
{
  TestWorld world;
  // Two layouts known by name, in name order, for the cycling below.
  world.buttonIcons = {{"PS", {}}, {"XBox", {}}};
  Screen screen{world};
  // Sets the world's clock to the given milliseconds past the clock's epoch, so hold times are
  // exact.
  const auto at = [&world](int ms)
  {
    world.clock = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds{ms};
  };

  // Delete removes "Run"'s bindings after two seconds held; releasing restarts the count
  {
    at(0);
    const testsupport::testworld::HeldKey del{hid::GlfwKey::Delete};
    screen.tick();
    // Held for 1900 ms, short of two seconds, so nothing is removed.
    at(1900);
    screen.tick();
    EXPECT_FALSE(inputsOf(screen.state->getEditing()[0].gameMappings, Action::Forward).empty());
  }
  // A tick with Delete released resets the hold count.
  screen.tick();
  {
    at(2500);
    const testsupport::testworld::HeldKey del{hid::GlfwKey::Delete};
    screen.tick();
    // Counting restarts at 2500, so 4400 is again 1900 ms held; counted from 0 it would already be
    // past two seconds.
    at(4400);
    screen.tick();
    EXPECT_FALSE(inputsOf(screen.state->getEditing()[0].gameMappings, Action::Forward).empty());
    // 4500 - 2500 = 2000 ms: a hold of exactly two seconds is enough to remove the bindings.
    at(4500);
    screen.tick();
    EXPECT_TRUE(inputsOf(screen.state->getEditing()[0].gameMappings, Action::Forward).empty());
  }

  // a layout that is not loaded starts the cycle at the first layout by name, which follows the last
  for(const char* expected : {"PS", "XBox", "PS"})
  {
    // Each press moves the set being edited on to the next layout.
    screen.press(Action::SecondaryInteraction);
    EXPECT_EQ(screen.state->getEditing()[0].controllerType, expected);
  }
}
