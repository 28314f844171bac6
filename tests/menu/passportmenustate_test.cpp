/*
 * Drives a MenuDisplay over a TestWorld one tick at a time and checks how the passport leafs,
 * which result each page ends the menu with, and when Return closes it. openPassport puts the
 * closed passport on the current ring and selects it. settle and skipEmptyPages then wait out its
 * rotation and page animations, and press sends one action followed by a release. page() reads the
 * page the passport is heading for from its goal frame, and pageTurns() drains the world's
 * recorded sounds, so each call counts only the turns since the previous one. The helpers are
 * meant to run in that order: open, then settle or skip, then press.
 */
#include "menu/closepassportmenustate.h"
#include "menu/donemenustate.h"
#include "menu/idleringmenustate.h"
#include "menu/passportmenustate.h"
#include "menutestworld.h"

#include <gtest/gtest.h>

using engine::QX1ItemId;
using engine::QX1SoundEffect;
using hid::Action;
using menu::MenuDisplay;
using menu::MenuDisplayMode;
using menu::MenuResult;
using menu::PassportPageMode;
using menutest::tick;
using menutest::tickUntil;
using menutest::TestWorld;

namespace
{
// One row of MenuDisplay constructor arguments, kept together so each test table can name a menu
// kind.
struct Menu
{
  MenuDisplayMode mode;
  PassportPageMode pageMode;
  // Passed to the constructor as it is; the Return test shows that the passport closing does not
  // follow this flag alone, since Title has it false and still closes.
  bool allowClose;
};
// The three menu kinds the tables run over.
constexpr Menu Title{MenuDisplayMode::Title, PassportPageMode::NewGame, false};
constexpr Menu InLevelNoSave{MenuDisplayMode::InLevel, PassportPageMode::None, true};
constexpr Menu GameOver{MenuDisplayMode::GameOver, PassportPageMode::RestartLevel, false};

// Opens the menu on its options ring, selects the passport and lets it open and leaf to its first page with
// content.
std::unique_ptr<MenuDisplay> openPassport(TestWorld& world, const Menu& menu)
{
  auto display = std::make_unique<MenuDisplay>(menu.mode, menu.pageMode, menu.allowClose, world, glm::ivec2{64, 64});
  // Waits for the idle ring state so the selection below is made on a ring that is waiting for
  // input.
  tickUntil<menu::IdleRingMenuState>(world, *display);
  // Scans every item of every ring and points both the ring index and the ring's current object at
  // the closed passport. If several matched, the last one found would win.
  for(std::size_t r = 0; r < display->rings.size(); ++r)
  {
    for(std::size_t i = 0; i < display->rings[r]->list.size(); ++i)
    {
      if(display->rings[r]->list[i].type == QX1ItemId::PassportClosed)
      {
        display->currentRingIndex = r;
        display->rings[r]->currentObject = i;
      }
    }
  }
  // PrimaryInteraction on a single tick, with an empty second set, selects the passport.
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  tickUntil<menu::PassportMenuState>(world, *display);
  return display;
}

// Ticks without input until the passport faces the camera and its page animation has stopped.
void settle(TestWorld& world, MenuDisplay& display)
{
  // Bounded at 100 ticks so a passport that never comes to rest fails the test instead of hanging
  // it.
  for(int i = 0; i < 100; ++i)
  {
    const auto& passport = display.getCurrentRing().getCurrentObject();
    // Settled means an exact match on both the rotation and the frame.
    if(passport.rotationY == passport.selectedRotationY && passport.currentFrame == passport.goalFrame)
      return;
    tick(world, display);
  }
  // FAIL() only returns from this helper, so the calling test goes on and reports its own
  // expectations too.
  FAIL() << "the passport does not settle";
}

// Lets the passport open and turn over its empty pages, one page animation each.
void skipEmptyPages(TestWorld& world, MenuDisplay& display)
{
  // Each round waits for rest and then gives one more tick in which the next empty page may start
  // turning. Four rounds cover the skips the tables expect (one or two); once there is nothing
  // left to skip, the extra rounds only settle.
  for(int i = 0; i < 4; ++i)
  {
    settle(world, display);
    tick(world, display);
  }
  // A final settle so page() and the sound count see a passport at rest.
  settle(world, display);
}

// Pages lie 5 frames apart from openFrame, so a goal of openFrame + 10 gives page 2. Reading
// goalFrame rather than currentFrame reports the target page even while it is still turning.
int page(MenuDisplay& display)
{
  const auto& passport = display.getCurrentRing().getCurrentObject();
  return (passport.goalFrame - passport.openFrame) / 5;
}

// One press of an action, released on the next tick, then settling.
void press(TestWorld& world, MenuDisplay& display, Action action)
{
  // The empty tick releases the action, so each call counts as exactly one press.
  tick(world, display, {{action}, {}});
  tick(world, display);
  settle(world, display);
}

template <typename T> bool isState(const MenuDisplay& display)
{
  // A pointer dynamic_cast yields null on a mismatch rather than throwing, so this works as a
  // test.
  return dynamic_cast<T*>(&display.getCurrentState()) != nullptr;
}

long pageTurns(TestWorld& world)
{
  // takeSounds empties the world's record, so the count covers only the sounds since the last
  // drain.
  const auto sounds = world.takeSounds();
  return std::count(sounds.begin(), sounds.end(), QX1SoundEffect::MenuGamePageTurn);
}
} // namespace

TEST(Passport, LeafingSkipsEmptyPagesAndStopsAtTheEnds)
{
  struct Case
  {
    const char* name;
    Menu menu;
    // The page reached after skipEmptyPages, with the turns it took recorded in skipTurns.
    int firstPage;      // after opening, the empty pages skipped
    long skipTurns;     // page sounds of that skipping
    int afterLeftAtFirst;
    int afterRight;
    int afterRightAgain;
    int afterLeftFromLast;
  };
  for(const auto& c : {
        // For Title and GameOver, page 1 is the first page and page 2 the last, so a left press at
        // 1 and a right press at 2 are refused. For the in-level menu, page 2 is both the first
        // and the last page.
        Case{"title", Title, 1, 1, 1, 2, 2, 1},
        Case{"in a level without saving", InLevelNoSave, 2, 2, 2, 2, 2, 2},
        Case{"game over", GameOver, 1, 1, 1, 2, 2, 1},
      })
  {
    TestWorld world;
    auto display = openPassport(world, c.menu);
    // Drops the opening sounds so skipTurns counts only the skipping.
    world.takeSounds();
    skipEmptyPages(world, *display);
    EXPECT_EQ(page(*display), c.firstPage) << c.name;
    EXPECT_EQ(pageTurns(world), c.skipTurns) << c.name;

    press(world, *display, Action::MenuLeft);
    EXPECT_EQ(page(*display), c.afterLeftAtFirst) << c.name;
    EXPECT_EQ(pageTurns(world), 0) << c.name << ": a refused turn plays no sound";

    press(world, *display, Action::MenuRight);
    EXPECT_EQ(page(*display), c.afterRight) << c.name;
    press(world, *display, Action::MenuRight);
    EXPECT_EQ(page(*display), c.afterRightAgain) << c.name;
    // Drops the sounds of the two right presses; the turn back is not counted.
    world.takeSounds();
    press(world, *display, Action::MenuLeft);
    EXPECT_EQ(page(*display), c.afterLeftFromLast) << c.name;
    // Leafing never leaves the passport state and never sets a result.
    EXPECT_TRUE(isState<menu::PassportMenuState>(*display)) << c.name;
    EXPECT_EQ(display->result, MenuResult::None) << c.name;
  }
}

TEST(Passport, PagesEndTheMenuWithTheirResults)
{
  struct Case
  {
    const char* name;
    Menu menu;
    // The number of pages to leaf right from the first page before choosing.
    int rightPresses;
    MenuResult result;
  };
  for(const auto& c : {
        // On Title, page 1 starts a new game and page 2 exits the game; on GameOver, page 1
        // restarts the level and page 2 exits to the title.
        Case{"new game", Title, 0, MenuResult::NewGame},
        Case{"exit game", Title, 1, MenuResult::ExitGame},
        Case{"restart level", GameOver, 0, MenuResult::RestartLevel},
        Case{"exit to title after game over", GameOver, 1, MenuResult::ExitToTitle},
        Case{"exit to title in a level", InLevelNoSave, 0, MenuResult::ExitToTitle},
      })
  {
    TestWorld world;
    auto display = openPassport(world, c.menu);
    skipEmptyPages(world, *display);
    for(int i = 0; i < c.rightPresses; ++i)
      press(world, *display, Action::MenuRight);
    // Chooses the page, then ticks for up to 100 more ticks until the result appears.
    tick(world, *display, {{Action::PrimaryInteraction}, {}});
    for(int i = 0; i < 100 && display->result == MenuResult::None; ++i)
      tick(world, *display);
    EXPECT_EQ(display->result, c.result) << c.name;
    // RestartLevel is only checked for its result; the closing chain is followed only for the
    // other pages.
    if(c.result != MenuResult::RestartLevel)
    {
      // the exit pages set the result and start closing the passport in the same tick
      tickUntil<menu::IdleRingMenuState>(world, *display);
      // The third argument bounds the wait for the done state at 60 ticks.
      tickUntil<menu::DoneMenuState>(world, *display, 60);
      const auto& passport = display->getCurrentRing().getCurrentObject();
      // The passport must end up as the closed item, back at frame 0.
      EXPECT_EQ(passport.type, QX1ItemId::PassportClosed) << c.name;
      EXPECT_EQ(passport.currentFrame, 0) << c.name;
    }
  }
}

TEST(Passport, ReturnClosesItExceptOnTheGameOverMenu)
{
  // Each pair is a menu and whether Return should take it out of the passport state.
  for(const auto& [menu, closes] : {std::pair{Title, true}, std::pair{InLevelNoSave, true}, std::pair{GameOver, false}})
  {
    TestWorld world;
    auto display = openPassport(world, menu);
    skipEmptyPages(world, *display);
    // Return on one tick, then a release tick, before the state is read.
    tick(world, *display, {{Action::Return}, {}});
    tick(world, *display);
    EXPECT_EQ(isState<menu::PassportMenuState>(*display), !closes);
    if(closes)
    {
      tickUntil<menu::IdleRingMenuState>(world, *display);
      EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display));
      EXPECT_EQ(display->getCurrentRing().getCurrentObject().type, QX1ItemId::PassportClosed);
    }
    // Closing with Return never sets a menu result, whichever menu it is.
    EXPECT_EQ(display->result, MenuResult::None);
  }
}
