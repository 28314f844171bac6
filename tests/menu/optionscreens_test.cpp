#include "menu/audiosettingsmenustate.h"
#include "menu/closepassportmenustate.h"
#include "menu/compassmenustate.h"
#include "menu/finishitemanimationmenustate.h"
#include "menu/donemenustate.h"
#include "menu/gameplayrulesmenustate.h"
#include "menu/idleringmenustate.h"
#include "menu/newgamemenustate.h"
#include "menu/passportmenustate.h"
#include "menu/selectlevelmenustate.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/checklistbox.h"
#include "ui/widgets/label.h"
#include "ui/widgets/listbox.h"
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
using menutest::isState;
using menutest::Menu;
using menutest::openPassport;
using menutest::press;
using menutest::settle;
using menutest::skipEmptyPages;
using menutest::page;
using menutest::Title;
using menutest::InLevelNoSave;
using menutest::GameOver;

// Counts the page-turn sounds played since the last drain. Because it takes the whole log, other
// sounds are discarded too, and a second call right after returns 0.
long pageTurns(TestWorld& world)
{
  const auto sounds = world.takeSounds();
  return std::count(sounds.begin(), sounds.end(), QX1SoundEffect::MenuGamePageTurn);
}
} // namespace

// Each case lists the page index expected after each step in order. A page is (goalFrame -
// openFrame) / 5. The title case starts on page 1, the in-level-without-saving case on page 2, and
// both stop at page 2 on the right.
TEST(Passport, LeafingSkipsEmptyPagesAndStopsAtTheEnds)
{
  struct Case
  {
    const char* name;
    Menu menu;
    // One page-turn sound is expected per skipped empty page, so firstPage and skipTurns match in
    // every case.
    int firstPage;      // after opening, the empty pages skipped
    long skipTurns;     // page sounds of that skipping
    int afterLeftAtFirst;
    int afterRight;
    int afterRightAgain;
    int afterLeftFromLast;
    // Defaults to false, so the first three cases can leave it out.
    bool withSavegame = false;
  };
  for(const auto& c : {
        Case{"title", Title, 1, 1, 1, 2, 2, 1},
        Case{"in a level without saving", InLevelNoSave, 2, 2, 2, 2, 2, 2},
        Case{"game over", GameOver, 1, 1, 1, 2, 2, 1},
        Case{"in a level without saving, with a savegame", InLevelNoSave, 0, 0, 0, 2, 2, 0, true},
      })
  {
    TestWorld world;
    if(c.withSavegame)
      world.writeSave(3, "data/level1.phd", std::chrono::minutes{1});
    auto display = openPassport(world, c.menu);
    // Discards the sounds of opening the menu so the check below counts only the skipping.
    world.takeSounds();
    skipEmptyPages(world, *display);
    EXPECT_EQ(page(*display), c.firstPage) << c.name;
    EXPECT_EQ(pageTurns(world), c.skipTurns) << c.name;

    // At the first page with content, Left is refused. In the title case page 1 stays 1, because
    // page 0 is empty.
    press(world, *display, Action::MenuLeft);
    EXPECT_EQ(page(*display), c.afterLeftAtFirst) << c.name;
    EXPECT_EQ(pageTurns(world), 0) << c.name << ": a refused turn plays no sound";

    // an empty page reached by leafing is passed over in the direction of the leafing
    press(world, *display, Action::MenuRight);
    skipEmptyPages(world, *display);
    EXPECT_EQ(page(*display), c.afterRight) << c.name;
    press(world, *display, Action::MenuRight);
    // A second Right at the last page is refused. The page stays at afterRight in every case.
    EXPECT_EQ(page(*display), c.afterRightAgain) << c.name;
    // Drains the sounds of the right presses before the left press. No count is checked after it.
    world.takeSounds();
    press(world, *display, Action::MenuLeft);
    skipEmptyPages(world, *display);
    EXPECT_EQ(page(*display), c.afterLeftFromLast) << c.name;
    EXPECT_TRUE(isState<menu::PassportMenuState>(*display)) << c.name;
    EXPECT_EQ(display->result, MenuResult::None) << c.name;
  }
}

// From the first page with content, rightPresses turns forward, then PrimaryInteraction chooses
// the page. The test then checks the result the display ends with.
TEST(Passport, PagesEndTheMenuWithTheirResults)
{
  struct Case
  {
    const char* name;
    Menu menu;
    int rightPresses;
    MenuResult result;
  };
  for(const auto& c : {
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
    tick(world, *display, {{Action::PrimaryInteraction}, {}});
    // New Game opens the new-game screen instead of ending the menu. The empty tick separates the
    // two presses, as press() does, before the second press chooses the first row.
    if(c.result == MenuResult::NewGame)
    {
      // the new-game screen, on its first row "New Game"
      ASSERT_TRUE(isState<menu::NewGameMenuState>(*display));
      tick(world, *display);
      tick(world, *display, {{Action::PrimaryInteraction}, {}});
    }
    // Waits for a result for at most 100 ticks, so a result that never comes fails the check
    // instead of hanging the test.
    for(int i = 0; i < 100 && display->result == MenuResult::None; ++i)
      tick(world, *display);
    EXPECT_EQ(display->result, c.result) << c.name;
    // Restart Level is left out of the closing check. Only the other results are expected to lead
    // to a closed passport on the ring.
    if(c.result != MenuResult::RestartLevel)
    {
      // the exit pages set the result and start closing the passport in the same tick
      tickUntil<menu::IdleRingMenuState>(world, *display);
      tickUntil<menu::DoneMenuState>(world, *display, 60);
      const auto& passport = display->getCurrentRing().getCurrentObject();
      EXPECT_EQ(passport.type, QX1ItemId::PassportClosed) << c.name;
      EXPECT_EQ(passport.currentFrame, 0) << c.name;
    }
  }
}

TEST(Passport, ReturnClosesItExceptOnTheGameOverMenu)
{
  // Each pair is a menu and whether Return closes its passport. Only the game-over menu keeps it
  // open.
  for(const auto& [menu, closes] : {std::pair{Title, true}, std::pair{InLevelNoSave, true}, std::pair{GameOver, false}})
  {
    TestWorld world;
    auto display = openPassport(world, menu);
    skipEmptyPages(world, *display);
    // Return is pressed for one tick and released on the next; the state is checked after the
    // release.
    tick(world, *display, {{Action::Return}, {}});
    tick(world, *display);
    EXPECT_EQ(isState<menu::PassportMenuState>(*display), !closes);
    if(closes)
    {
      tickUntil<menu::IdleRingMenuState>(world, *display);
      EXPECT_TRUE(isState<menu::IdleRingMenuState>(*display));
      EXPECT_EQ(display->getCurrentRing().getCurrentObject().type, QX1ItemId::PassportClosed);
    }
    EXPECT_EQ(display->result, MenuResult::None);
  }
}

TEST(NewGameScreen, SelectLevelRequestsTheSequenceIndexAndReturnLeadsBack)
{
  TestWorld world;
  world.locale = "fr_FR.UTF-8";
  using Titles = menu::MenuWorld::LevelTitles;
  // Only sequence indices 1 and 3 have titles; the empty entries are left out of the selection.
  // "Caves" has a French title for the fr_FR locale, while "City" has only en_GB.
  world.levelSequence = {std::nullopt, Titles{{"en_GB", "Caves"}, {"fr_FR", "Grottes"}}, std::nullopt,
    Titles{{"en_GB", "City"}}};
  auto display = openPassport(world, Title);
  skipEmptyPages(world, *display);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  ASSERT_TRUE(isState<menu::NewGameMenuState>(*display));
  // Kept so the test can check that Return hands back this same object, not a new screen.
  auto* newGame = &display->getCurrentState();

  // Return on the level selection hands back the very new-game screen, Return there the passport on its page
  tick(world, *display, {{Action::MenuDown}, {}});
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  ASSERT_TRUE(isState<menu::SelectLevelMenuState>(*display));
  tick(world, *display, {{Action::Return}, {}});
  EXPECT_EQ(&display->getCurrentState(), newGame);
  // The new-game list is still on row 1, the row that opened the level selection.
  EXPECT_EQ(dynamic_cast<menu::NewGameMenuState&>(*newGame).getListBox().getSelected(), 1u);
  tick(world, *display);
  tick(world, *display, {{Action::Return}, {}});
  ASSERT_TRUE(isState<menu::PassportMenuState>(*display));
  // Return on the new-game screen goes back to the passport on page 1, the page the new-game
  // screen was opened from.
  EXPECT_EQ(page(*display), 1);

  // Opens the new-game screen again and goes down to the level selection, as before.
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  tick(world, *display, {{Action::MenuDown}, {}});
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  const auto& selection = dynamic_cast<const menu::SelectLevelMenuState&>(display->getCurrentState());
  // Row 0 stands for sequence index 1 and row 1 for sequence index 3.
  EXPECT_EQ(selection.getLevelSequenceIndices(), (std::vector<std::size_t>{1, 3}));
  const auto& rows = selection.getListBox().getEntries();
  ASSERT_EQ(rows.size(), 2u);
  const auto width = [&rows](std::size_t row)
  {
    return dynamic_cast<const ui::widgets::Label&>(*rows.at(row)).getText().getWidth();
  };
  // The titles must differ in width; otherwise comparing widths could not tell which title a row
  // shows.
  ASSERT_NE(ui::Text{"Grottes"}.getWidth(), ui::Text{"Caves"}.getWidth());
  EXPECT_EQ(width(0), ui::Text{"Grottes"}.getWidth()) << "the locale's language";
  EXPECT_EQ(width(1), ui::Text{"City"}.getWidth()) << "the en_GB fallback";

  // Choosing row 1 requests sequence index 3, not the row number.
  tick(world, *display, {{Action::MenuDown}, {}});
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  for(int i = 0; i < 100 && display->result == MenuResult::None; ++i)
    tick(world, *display);
  EXPECT_EQ(display->result, MenuResult::RequestLevel);
  EXPECT_EQ(display->requestedLevel, 3u);
  EXPECT_EQ(display->getCurrentRing().getCurrentObject().type, QX1ItemId::PassportClosed);
}

// Builds the level selection directly, without a display, with an idle ring as the state to return
// to. Only the label it makes from the sequence is checked.
TEST(NewGameScreen, ALevelTitleMadeFromAFileNameShowsTheFontsAccentMarksEscaped)
{
  TestWorld world;
  using Titles = menu::MenuWorld::LevelTitles;
  // the title a game flow gives the level file "X (Y).PHD"
  world.levelSequence = {Titles{{"en_GB", "X (Y)"}}};
  const menu::SelectLevelMenuState levels{std::make_shared<menu::MenuRingTransform>(),
    std::make_unique<menu::IdleRingMenuState>(std::make_shared<menu::MenuRingTransform>(), false), world};
  const auto& rows = levels.getListBox().getEntries();
  ASSERT_EQ(rows.size(), 1u);
  // The label's glyphs must equal those of the text with the escape sequences written out, not
  // those of the raw title.
  EXPECT_EQ(
    dynamic_cast<const ui::widgets::Label&>(*rows[0]).getText().getGlyphs(), ui::Text{"X \\x28Y\\x29"}.getGlyphs());
}

TEST(PagedList, MovesByEntryAndByPageWithinTheList)
{
  TestWorld world;
  using Titles = menu::MenuWorld::LevelTitles;
  // 45 levels give 3 pages, and a Right moves 20 entries, so page 1 holds entries 20 to 39.
  for(int i = 0; i < 45; ++i)
    world.levelSequence.emplace_back(Titles{{"en_GB", "Level " + std::to_string(i)}});
  auto display = openPassport(world, Title);
  skipEmptyPages(world, *display);
  // Puts the level selection in place as the current state, skipping the new-game screen. It
  // shares the display's ring transform.
  display->currentState = std::make_unique<menu::SelectLevelMenuState>(
    display->ringTransform, std::make_unique<menu::IdleRingMenuState>(display->ringTransform, false), world);
  const auto& list = dynamic_cast<const menu::SelectLevelMenuState&>(display->getCurrentState()).getListBox();
  EXPECT_EQ(list.getTotalPages(), 3u);

  struct Step
  {
    Action action;
    std::size_t selected;
  };
  // Trace: Up and Left at 0 stay at 0; Down gives 1. Right gives 21, then 41. A third Right stays
  // at 41, because 61 is past the end. Downs reach 44 and stop there. Left from 44 gives 24, which
  // is on page 1.
  for(const auto& step : {Step{Action::MenuUp, 0}, Step{Action::MenuLeft, 0}, Step{Action::MenuDown, 1},
        Step{Action::MenuRight, 21}, Step{Action::MenuRight, 41}, Step{Action::MenuRight, 41},
        Step{Action::MenuDown, 42}, Step{Action::MenuDown, 43}, Step{Action::MenuDown, 44},
        Step{Action::MenuDown, 44}, Step{Action::MenuLeft, 24}})
  {
    // A press and then an empty tick, so each step is a separate press.
    tick(world, *display, {{step.action}, {}});
    tick(world, *display);
    EXPECT_EQ(list.getSelected(), step.selected);
  }
  EXPECT_EQ(list.getCurrentPage(), 1u);
}

TEST(GameplayRulesScreen, TogglesReachTheRulesOnTheNextUpdateAndTheSelectionWraps)
{
  TestWorld world;
  auto display = openPassport(world, Title);
  skipEmptyPages(world, *display);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  ASSERT_TRUE(isState<menu::NewGameMenuState>(*display));
  auto* newGame = &display->getCurrentState();
  // Down, release, Down, then choose: the new-game screen's row 2 opens the gameplay rules.
  tick(world, *display, {{Action::MenuDown}, {}});
  tick(world, *display);
  tick(world, *display, {{Action::MenuDown}, {}});
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  ASSERT_TRUE(isState<menu::GameplayRulesMenuState>(*display));
  const auto& list = dynamic_cast<const menu::GameplayRulesMenuState&>(display->getCurrentState()).getListBox();

  // up from "No Loads" wraps to "No Hits"; toggled there, the rule is in force after the next update
  tick(world, *display, {{Action::MenuUp}, {}});
  EXPECT_EQ(list.getSelected(), 4u);
  // The toggle is seen in the rules only after the following update, not in the tick of the press.
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_FALSE(world.rules.noHits);
  tick(world, *display);
  EXPECT_TRUE(world.rules.noHits);
  EXPECT_TRUE(list.getSelectedEntry().checkbox->isChecked());
  // down from "No Hits" wraps to "No Loads"; toggled twice, it is back off
  tick(world, *display, {{Action::MenuDown}, {}});
  EXPECT_EQ(list.getSelected(), 0u);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  tick(world, *display);
  EXPECT_TRUE(world.rules.noLoads);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  tick(world, *display);
  EXPECT_FALSE(world.rules.noLoads);
  EXPECT_FALSE(list.getSelectedEntry().checkbox->isChecked());

  tick(world, *display, {{Action::Return}, {}});
  EXPECT_EQ(&display->getCurrentState(), newGame);
  // After two toggles of "No Loads" and one of "No Hits", only noHits differs from the default
  // rules.
  EXPECT_EQ(world.rules, (engine::GameplayRules{.noHits = true}));
}

TEST(SoundScreen, StepsTheSelectedVolumeClampedAndAppliesItAtOnce)
{
  TestWorld world;
  // The three volumes start at the top, the bottom and the middle, so one test covers both clamps
  // and a plain step of 0.1.
  world.audioSettings = engine::AudioSettings{.globalVolume = 1.0f, .musicVolume = 0.0f, .sfxVolume = 0.5f};
  auto display = std::make_unique<MenuDisplay>(
    MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, world, glm::ivec2{64, 64});
  tickUntil<menu::IdleRingMenuState>(world, *display);
  // Selects the cassette player on the title menu's current ring, where the ring starts.
  auto& ring = display->getCurrentRing();
  for(std::size_t i = 0; i < ring.list.size(); ++i)
  {
    if(ring.list[i].type == QX1ItemId::CassettePlayer)
      ring.currentObject = i;
  }
  ASSERT_EQ(ring.getCurrentObject().type, QX1ItemId::CassettePlayer);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  tickUntil<menu::AudioSettingsMenuState>(world, *display);
  ASSERT_TRUE(isState<menu::AudioSettingsMenuState>(*display));
  const auto& screen = dynamic_cast<const menu::AudioSettingsMenuState&>(display->getCurrentState());
  world.takeSounds();

  // Unlike menutest::press, this press does not settle, and it can hold several actions in one
  // tick.
  const auto press = [&](std::vector<Action> actions)
  {
    tick(world, *display, {std::move(actions), {}});
    tick(world, *display);
  };
  // up on "Global" keeps it; right at 1 stays 1 and still plays the page sound
  press({Action::MenuUp});
  EXPECT_EQ(screen.getSelectedRow(), 0u);
  press({Action::MenuRight});
  EXPECT_EQ(world.audioSettings.globalVolume, 1.0f);
  // Right at 1 stays at 1 but still plays one page-turn sound.
  EXPECT_EQ(pageTurns(world), 1);
  // ten times left from 1 ends at exactly 0
  for(int i = 0; i < 10; ++i)
    press({Action::MenuLeft});
  EXPECT_EQ(world.audioSettings.globalVolume, 0.0f);
  // the music bar: right and left together count as right; each change is applied in its own tick
  press({Action::MenuDown});
  EXPECT_EQ(screen.getSelectedRow(), 1u);
  // Right and Left in one tick raise the music volume from 0 to 0.1. The new value is already in
  // the last applied settings before the release tick.
  tick(world, *display, {{Action::MenuRight, Action::MenuLeft}, {}});
  EXPECT_FLOAT_EQ(world.appliedAudio.back().musicVolume, 0.1f);
  tick(world, *display);
  // A second Down on row 2, the last row, stays on row 2.
  press({Action::MenuDown});
  press({Action::MenuDown});
  EXPECT_EQ(screen.getSelectedRow(), 2u) << "down on \"Effects\" keeps it";
  press({Action::MenuLeft});
  EXPECT_FLOAT_EQ(world.audioSettings.sfxVolume, 0.4f);
  EXPECT_FLOAT_EQ(world.audioSettings.musicVolume, 0.1f);

  press({Action::Return});
  // Return leaves the sound screen, and the idle ring is reached within 60 ticks.
  EXPECT_LT(tickUntil<menu::IdleRingMenuState>(world, *display, 60), 60);
}

TEST(CompassScreen, OnlyReturnLeavesAndPlaysTheCompassBack)
{
  TestWorld world;
  world.player.getInventory().put(QX1ItemId::PistolsSprite, nullptr);
  auto display = std::make_unique<MenuDisplay>(
    MenuDisplayMode::InLevel, menu::PassportPageMode::SaveGame, true, world, glm::ivec2{64, 64});
  tickUntil<menu::IdleRingMenuState>(world, *display);
  // In a level, the ring opens on the compass.
  ASSERT_EQ(display->getCurrentRing().getCurrentObject().type, QX1ItemId::Compass);
  tick(world, *display, {{Action::PrimaryInteraction}, {}});
  // the statistics wait for the compass to open: the frame it opens at is reached first
  bool animationFinishedFirst = false;
  for(int i = 0; i < 100 && !isState<menu::CompassMenuState>(*display); ++i)
  {
    animationFinishedFirst = animationFinishedFirst || isState<menu::FinishItemAnimationMenuState>(*display);
    tick(world, *display);
  }
  ASSERT_TRUE(isState<menu::CompassMenuState>(*display));
  EXPECT_TRUE(animationFinishedFirst);
  const auto& compass = display->getCurrentRing().getCurrentObject();
  EXPECT_EQ(compass.currentFrame, compass.openFrame);
  EXPECT_EQ(compass.currentFrame, compass.goalFrame);
  // None of these four presses leaves the compass screen.
  for(const auto action : {Action::PrimaryInteraction, Action::MenuLeft, Action::MenuUp, Action::MenuDown})
  {
    tick(world, *display, {{action}, {}});
    tick(world, *display);
    EXPECT_TRUE(isState<menu::CompassMenuState>(*display));
  }
  // Return leaves the compass screen in its own tick. The compass then plays back to frame 0
  // within 80 ticks, with no result set.
  tick(world, *display, {{Action::Return}, {}});
  EXPECT_FALSE(isState<menu::CompassMenuState>(*display));
  EXPECT_LT(tickUntil<menu::IdleRingMenuState>(world, *display, 80), 80);
  EXPECT_EQ(display->getCurrentRing().getCurrentObject().currentFrame, 0);
  EXPECT_EQ(display->result, MenuResult::None);
}
