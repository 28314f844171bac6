// The passport's savegame list over a savegame folder: rows, choices, the overwrite question, sorting, clean-up.
#include "menu/deflateringmenustate.h"
#include "menu/donemenustate.h"
#include "menu/savegamelistmenustate.h"
#include "menutestworld.h"
#include "support/installedlocales.h"
#include "support/logcapture.h"
#include "support/scopedlanguage.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/messagebox.h"
#include "ui/widgets/label.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>

using engine::QX1SoundEffect;
using hid::Action;
using menu::MenuDisplay;
using menu::MenuResult;
using menu::SavegameListMenuState;
using menutest::isState;
using menutest::TestWorld;
using std::chrono::minutes;

namespace
{
using Entry = SavegameListMenuState::SavegameEntry;
using SortMode = SavegameListMenuState::SortMode;
using Command = SavegameListMenuState::CleanupCommand;

// The reference dynamic_cast throws std::bad_cast when the current state is not the savegame list,
// so a test that expected the list fails loudly.
SavegameListMenuState& list(MenuDisplay& display)
{
  return dynamic_cast<SavegameListMenuState&>(display.getCurrentState());
}

// Unlike menutest::press, this does not settle, since the list has no passport animation to wait
// for.
void pressOnce(TestWorld& world, MenuDisplay& display, Action action)
{
  menutest::tick(world, display, {{action}, {}});
  menutest::tick(world, display);
}

// Opens the in-level passport, leafs right the given pages and opens the page's list.
std::unique_ptr<MenuDisplay> openList(TestWorld& world, int rightPresses)
{
  // Only settles, so the menu starts on the page the passport opens at. With saves present, no
  // presses reach the load list and one press reaches the save list.
  auto display = menutest::openPassport(world, menutest::InLevelWithSave);
  menutest::settle(world, *display);
  for(int i = 0; i < rightPresses; ++i)
    menutest::press(world, *display, Action::MenuRight);
  // The list state is entered on the press tick itself; the next tick releases the action.
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_TRUE(isState<SavegameListMenuState>(*display));
  menutest::tick(world, *display);
  return display;
}

// Runs the closing chain until the menu has its result.
MenuResult finish(TestWorld& world, MenuDisplay& display)
{
  // Bounded at 200 ticks, and returns None if no result came in that time.
  for(int i = 0; i < 200 && display.result == MenuResult::None; ++i)
    menutest::tick(world, display);
  return display.result;
}

// The slots of the first n entries, with nullopt for the quick save row; n must not exceed
// entries.size().
std::vector<std::optional<std::size_t>> slotsOf(const std::vector<std::shared_ptr<Entry>>& entries, std::size_t n)
{
  std::vector<std::optional<std::size_t>> slots;
  for(std::size_t i = 0; i < n; ++i)
    slots.emplace_back(entries[i]->getSlot());
  return slots;
}
} // namespace

TEST(SavegameList, LoadListRowsSelectionAndChoices)
{
  TestWorld world;
  // A nullopt slot writes the quick save.
  world.writeSave(std::nullopt, "data/level1.phd", minutes{20});
  auto display = openList(world, 0);

  auto& screen = list(*display);
  const auto& entries = screen.getEntries();
  // Row 0 is the quick save and row i holds slot i - 1, labelled i, so the 100 rows are the quick
  // save and 99 slots.
  ASSERT_EQ(entries.size(), 100u);
  EXPECT_EQ(entries[0]->getText(), menu::formatSavegameTime(*entries[0]->getTime(), world.locale) + " - Quicksave");
  EXPECT_EQ(entries[1]->getText(), "- EMPTY SLOT 1");
  EXPECT_EQ(entries[99]->getText(), "- EMPTY SLOT 99");
  // 100 rows over 10 pages gives 10 rows a page.
  EXPECT_EQ(screen.getListBox().getTotalPages(), 10u);
  EXPECT_EQ(screen.getListBox().getSelected(), 1u) << "no slot save: slot 0, never the quick save";

  // an empty row hands the passport back on its page
  pressOnce(world, *display, Action::PrimaryInteraction);
  ASSERT_TRUE(isState<menu::PassportMenuState>(*display));
  EXPECT_EQ(menutest::page(*display), 0);

  // the quick save row loads the quick save
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  ASSERT_TRUE(isState<SavegameListMenuState>(*display));
  menutest::tick(world, *display);
  pressOnce(world, *display, Action::MenuUp);
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_EQ(finish(world, *display), MenuResult::RequestLoad);
  EXPECT_EQ(display->requestedSavegameSlot, std::nullopt);
}

TEST(SavegameList, WithoutSavesTheSaveListStartsWithNoQuicksaveAndSavesAFreeSlotAtOnce)
{
  TestWorld world;
  auto display = menutest::openPassport(world, menutest::InLevelWithSave);
  // Without saves the menu skips its empty pages before the save list can be opened.
  menutest::skipEmptyPages(world, *display);
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  ASSERT_TRUE(isState<SavegameListMenuState>(*display));
  menutest::tick(world, *display);
  EXPECT_EQ(list(*display).getEntries()[0]->getText(), "- NO QUICKSAVE");

  // the quick save row does nothing in the save list
  pressOnce(world, *display, Action::MenuUp);
  pressOnce(world, *display, Action::PrimaryInteraction);
  EXPECT_TRUE(isState<SavegameListMenuState>(*display));
  EXPECT_TRUE(world.savedSlots.empty());

  // From the quick save row, two downs reach row 2, which is slot 1. Being free, it is saved
  // without any question.
  pressOnce(world, *display, Action::MenuDown);
  pressOnce(world, *display, Action::MenuDown);
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_EQ(world.savedSlots, std::vector<std::size_t>{1});
  EXPECT_EQ(finish(world, *display), MenuResult::Closed);
}

TEST(SavegameList, AFolderThatKeepsNoSavesIsToldOverTheList)
{
  const std::string problem = "The folder \"/home/p/.local/share/queltengine\" cannot be written: Permission denied";
  struct Case
  {
    const char* locale;
    std::optional<std::string> problem;
    std::vector<std::string> notice;
    const char* quicksave = "Quicksave";
  };
  // With no problem there is no notice. With one, the notice is a heading followed by the problem.
  // In German and French both lines are translated, while the folder name and the system's error
  // text stay as given.
  const Case cases[] = {
    {"", std::nullopt, {}},
    {"", problem, {"Saves cannot be kept:", problem}},
    // the words in the run's language, the folder and the system's text as they are
    {"de_DE.UTF-8", problem,
      {"Spielstände können hier nicht gespeichert werden:",
        "In den Ordner \"/home/p/.local/share/queltengine\" kann nicht geschrieben werden: Permission denied"},
      "Schnellspeicherstand"},
    {"fr_FR.UTF-8", problem,
      {"Les sauvegardes ne peuvent pas être conservées ici :",
        "Impossible d'écrire dans le dossier \"/home/p/.local/share/queltengine\" : Permission denied"},
      "Sauvegarde rapide"},
  };
  // the colour of the boxes behind a notice's lines
  auto probe = uitest::makeUi();
  probe.drawBox({0, 0}, {1, 1}, ui::rgba(0, 0, 0, 192));
  const auto noticeColour = uitest::quads(probe).at(0).topLeft;
  for(const auto& c : cases)
  {
    // Sets the run's language for this case only.
    const testsupport::ScopedLanguage language{c.locale};
    TestWorld world;
    world.savegameFolderProblem = c.problem;
    world.writeSave(std::nullopt, "data/level1.phd", minutes{20});
    auto display = openList(world, 0);
    // what there is is listed all the same
    EXPECT_NE(list(*display).getEntries()[0]->getText().find(c.quicksave), std::string::npos);
    EXPECT_EQ(list(*display).getFolderNotice(), c.notice);
    auto ui = uitest::makeUi({320, 200});
    display->draw(ui, world);

    // the notice's lines stand on their boxes below the ring's title, whose letters end at its baseline
    std::size_t noticeBoxes = 0;
    std::size_t titleGlyphs = 0;
    for(const auto& quad : uitest::quads(ui))
    {
      // Title glyphs are quads on a non-negative layer whose lower edge sits on the title
      // baseline.
      if(quad.layer >= 0 && quad.p1.y == MenuDisplay::RingTitleBaseline)
        ++titleGlyphs;
      // Notice boxes are quads on a negative layer in the probed colour. Each must lie wholly
      // below the baseline, since y grows downward.
      if(quad.layer < 0 && quad.topLeft == noticeColour)
      {
        ++noticeBoxes;
        EXPECT_GT(std::min(quad.p0.y, quad.p1.y), MenuDisplay::RingTitleBaseline);
      }
    }
    EXPECT_GE(noticeBoxes, c.notice.size());
    EXPECT_GT(titleGlyphs, 2u) << "the ring's title is drawn beside its two arrows";
  }
}

TEST(SavegameList, AFolderThatKeepsNoSavesIsNotCleanedUp)
{
  TestWorld world;
  for(const std::size_t slot : {2u, 5u})
    world.writeSave(slot, "data/level1.phd", minutes{static_cast<int>(slot)});
  world.savegameFolderProblem = "Saves are not kept here";
  auto display = openList(world, 0);

  // slot 5's row: compact, answering "Yes"
  list(*display).setSelectedEntry(6);
  pressOnce(world, *display, Action::SecondaryInteraction);
  for(int i = 0; i < 5; ++i)
    pressOnce(world, *display, Action::MenuDown);
  ASSERT_EQ(list(*display).getCleanupWidget()->getSelectedCommand(), Command::Compact);
  // Opens the confirmation, moves to "Yes" and confirms.
  pressOnce(world, *display, Action::PrimaryInteraction);
  pressOnce(world, *display, Action::MenuRight);
  pressOnce(world, *display, Action::PrimaryInteraction);

  // The window closes, but a folder with a problem keeps its saves in slots 2 and 5.
  EXPECT_EQ(list(*display).getCleanupWidget(), nullptr);
  std::vector<std::size_t> slots;
  for(const auto& [slot, info] : world.getSavedGames().first)
    slots.push_back(slot);
  EXPECT_EQ(slots, (std::vector<std::size_t>{2, 5})) << "left as they were";
}

TEST(SavegameList, OverwritingAsksAndAnOptionalDelayNeedsYesHeld)
{
  for(const bool delayed : {false, true})
  {
    TestWorld world;
    world.config.delaySaveEnabled = delayed;
    world.config.delaySaveDurationSeconds = 3;
    world.writeSave(0, "data/level1.phd", minutes{10});
    // Slot 2 holds the newer save, so the list opens on row 3.
    world.writeSave(2, "data/level1.phd", minutes{20});
    auto display = openList(world, 1);
    ASSERT_EQ(list(*display).getListBox().getSelected(), 3u) << "the newest save's slot";

    // "No" is the first answer: the primary action only closes the question
    world.clock = {};
    pressOnce(world, *display, Action::PrimaryInteraction);
    ASSERT_NE(list(*display).getOverwriteConfirmation(), nullptr);
    EXPECT_FALSE(list(*display).getOverwriteConfirmation()->isConfirmed());
    // The question stays open after Return; only the primary action on "No" closes it, without
    // saving.
    pressOnce(world, *display, Action::Return);
    ASSERT_NE(list(*display).getOverwriteConfirmation(), nullptr) << "Return does not close the question";
    pressOnce(world, *display, Action::PrimaryInteraction);
    EXPECT_EQ(list(*display).getOverwriteConfirmation(), nullptr);

    // Reopens the question and moves to "Yes".
    pressOnce(world, *display, Action::PrimaryInteraction);
    pressOnce(world, *display, Action::MenuRight);
    ASSERT_TRUE(list(*display).getOverwriteConfirmation()->isConfirmed());
    // Sets the clock, then ticks with the primary action held.
    const auto hold = [&](std::chrono::milliseconds at)
    {
      world.clock = std::chrono::steady_clock::time_point{} + at;
      menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
    };
    // Without the delay, this first held tick saves at once. With it, the wait starts here.
    hold(std::chrono::milliseconds{0});
    if(delayed)
    {
      hold(std::chrono::milliseconds{2900});
      EXPECT_TRUE(world.savedSlots.empty()) << "held under 3 seconds";
      // A tick without input is a release, at 3000 ms. The wait counts again from there, so 5900
      // ms is 2900 ms into it and 6000 ms reaches the full 3 seconds.
      world.clock += std::chrono::milliseconds{100};
      menutest::tick(world, *display);
      hold(std::chrono::milliseconds{5900});
      EXPECT_TRUE(world.savedSlots.empty()) << "releasing restarts the wait";
      hold(std::chrono::milliseconds{6000});
    }
    EXPECT_EQ(world.savedSlots, std::vector<std::size_t>{2});
    EXPECT_EQ(finish(world, *display), MenuResult::Closed);
  }
}

TEST(SavegameList, RowOrderBySortMode)
{
  // A file time a given number of minutes after the clock's epoch.
  const auto at = [](int minute)
  {
    return std::optional{std::filesystem::file_time_type{} + minutes{minute}};
  };
  const auto row = [](std::optional<std::size_t> slot, std::optional<std::filesystem::file_time_type> time)
  {
    return std::make_shared<Entry>(slot, "", "", time);
  };
  // Slot 0 at minute 30, slot 1 without a time, slots 2 and 3 both at minute 10, and the quick
  // save at minute 20.
  const std::vector<std::shared_ptr<Entry>> rows{
    row(0, at(30)), row(1, std::nullopt), row(2, at(10)), row(std::nullopt, at(20)), row(3, at(10))};
  using Slots = std::vector<std::optional<std::size_t>>;
  struct Case
  {
    SortMode mode;
    Slots expected;
  };
  for(const auto& c : {
        // By slot, the quick save comes first. By time, rows without a time come last either way,
        // and slots 2 and 3 keep their slot order whichever way time runs. std::sort is not
        // stable, so this order must come from compareSavegameEntries itself.
        Case{SortMode::BySlot, {std::nullopt, 0, 1, 2, 3}},
        Case{SortMode::OldestFirst, {2, 3, std::nullopt, 0, 1}},
        Case{SortMode::NewestFirst, {0, std::nullopt, 2, 3, 1}},
      })
  {
    auto sorted = rows;
    std::sort(sorted.begin(), sorted.end(),
      [&c](const auto& a, const auto& b) { return menu::compareSavegameEntries(c.mode, *a, *b); });
    EXPECT_EQ(slotsOf(sorted, sorted.size()), c.expected) << static_cast<int>(c.mode);
  }

  // on the screen the next-screen action cycles slot, oldest first, newest first and back
  TestWorld world;
  // Slot 4 is older than slot 1. There is no quick save, so its row and the empty slots have no
  // time and follow the timed rows. Only the first four rows are compared.
  world.writeSave(4, "data/level1.phd", minutes{10});
  world.writeSave(1, "data/level1.phd", minutes{20});
  auto display = openList(world, 0);
  const std::vector<std::pair<SortMode, Slots>> cycle{{SortMode::OldestFirst, {4, 1, std::nullopt, 0}},
    {SortMode::NewestFirst, {1, 4, std::nullopt, 0}}, {SortMode::BySlot, {std::nullopt, 0, 1, 2}}};
  for(const auto& [mode, expected] : cycle)
  {
    pressOnce(world, *display, Action::NextScreen);
    EXPECT_EQ(list(*display).getSortMode(), mode);
    EXPECT_EQ(slotsOf(list(*display).getEntries(), 4), expected);
  }
}

TEST(SavegameList, NoLoadsRefusesEveryRowWithANoEvenWithoutAPlayerCharacter)
{
  for(const bool hasVesk : {true, false})
  {
    TestWorld world;
    world.hasVesk = hasVesk;
    world.rules.noLoads = true;
    world.writeSave(0, "data/level1.phd", minutes{10});
    auto display = openList(world, 0);
    world.takeSounds();
    pressOnce(world, *display, Action::PrimaryInteraction);
    EXPECT_TRUE(isState<SavegameListMenuState>(*display));
    // With a player character, the refusal is heard through its own sounds; without one, through
    // the world's.
    const auto& heard = hasVesk ? world.vesk.sounds : world.sounds;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), QX1SoundEffect::VeskNo), 1) << hasVesk;
    EXPECT_EQ(display->result, MenuResult::None);
  }
}

TEST(SavegameList, CleanupWindowOffersItsCommandsAndCompactsFollowingTheRow)
{
  TestWorld world;
  for(const std::size_t slot : {2u, 5u, 9u})
    world.writeSave(slot, "data/level1.phd", minutes{static_cast<int>(slot)});
  auto display = openList(world, 0);
  // Slot 9 holds the newest save, so its row, row 10, is selected.
  ASSERT_EQ(list(*display).getListBox().getSelected(), 10u) << "slot 9 holds the newest save";

  // on the quick save row nothing opens, on an empty slot only the five general commands
  list(*display).setSelectedEntry(0);
  pressOnce(world, *display, Action::SecondaryInteraction);
  EXPECT_EQ(list(*display).getCleanupWidget(), nullptr);
  list(*display).setSelectedEntry(1);
  pressOnce(world, *display, Action::SecondaryInteraction);
  ASSERT_NE(list(*display).getCleanupWidget(), nullptr);
  EXPECT_EQ(list(*display).getCleanupWidget()->getCommands(),
    (std::vector<Command>{Command::ClearHistoricAndCompact, Command::Compact, Command::OrderByDateAndCompact,
      Command::OrderByLevelThenDateAndCompact, Command::Cancel}));
  pressOnce(world, *display, Action::Return);
  EXPECT_EQ(list(*display).getCleanupWidget(), nullptr);

  // slot 5's row: compact, answering "Yes"
  list(*display).setSelectedEntry(6);
  pressOnce(world, *display, Action::SecondaryInteraction);
  // A save's row offers 9 commands. Five downs from the first reach Compact, which is second in
  // the general list, so four extra commands come before the general ones.
  ASSERT_EQ(list(*display).getCleanupWidget()->getCommands().size(), 9u);
  for(int i = 0; i < 5; ++i)
    pressOnce(world, *display, Action::MenuDown);
  ASSERT_EQ(list(*display).getCleanupWidget()->getSelectedCommand(), Command::Compact);
  pressOnce(world, *display, Action::PrimaryInteraction);
  ASSERT_NE(list(*display).getCleanupConfirmation(), nullptr);
  {
    // the window and its question over the list, both centred 90 pixels above the bottom
    auto ui = uitest::makeUi({640, 480});
    display->draw(ui, world);
    for(const auto* widget : {static_cast<const ui::widgets::Widget*>(list(*display).getCleanupWidget().get()),
          static_cast<const ui::widgets::Widget*>(list(*display).getCleanupConfirmation().get())})
    {
      const auto size = widget->getSize();
      // Centred across the width and 90 pixels above the bottom. For example, a window 200 wide
      // and 100 high on 640 by 480 stands at x = 220 and y = 290.
      EXPECT_EQ(widget->getPosition(), (glm::ivec2{(640 - size.x) / 2, 480 - size.y - 90}));
    }
  }
  pressOnce(world, *display, Action::MenuRight);
  pressOnce(world, *display, Action::PrimaryInteraction);

  EXPECT_EQ(list(*display).getCleanupWidget(), nullptr);
  const auto saves = world.getSavedGames().first;
  std::vector<std::size_t> slots;
  for(const auto& [slot, info] : saves)
    slots.emplace_back(slot);
  // Compaction moves slots 2, 5 and 9 to 0, 1 and 2. The selection follows slot 5's save to slot
  // 1, which is row 2.
  EXPECT_EQ(slots, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(list(*display).getListBox().getSelected(), 2u) << "slot 5's save moved to slot 1";
  EXPECT_EQ(list(*display).getEntries()[2]->getText().find("- EMPTY"), std::string::npos);
  EXPECT_EQ(list(*display).getEntries()[4]->getText(), "- EMPTY SLOT 4");
}

TEST(SavegameList, DatesAreInTheGamesLanguageUnderTheNameTheSystemHasItIn)
{
  // a system that has German and French only in UTF-8, under the names a system lists them by, and no English
  const testsupport::InstalledLocales locales{"de_DE", "fr_FR"};
  // Noon in local time; a tm_isdst of -1 leaves it to mktime to decide on daylight saving before
  // the value is converted to the file clock.
  std::tm noon{};
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 16;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const auto time = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&noon)));

  struct Case
  {
    const char* locale;
    const char* day;
    std::vector<std::string> warnings;
  };
  // A locale is found under its bare name or with the UTF-8 suffix. A missing one falls back to
  // the classic locale with one warning naming both names tried.
  const Case cases[] = {
    {"de_DE", "16 Dezember 2026 ", {}},
    {"fr_FR", "16 décembre 2026 ", {}},
    {"de_DE.UTF-8", "16 Dezember 2026 ", {}},
    {"it_IT", "16 December 2026 ",
      {R"(Savegame dates use the classic locale: the system has no locale "it_IT.UTF-8" or "it_IT")"}},
    // English dates are the classic locale's: nothing is missing
    {"en_GB", "16 December 2026 ", {}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.locale);
    // Collects the log of this case only.
    const testsupport::LogCapture log;
    const auto text = menu::formatSavegameTime(time, c.locale);
    // Only the day, month and year and the space after them are checked.
    EXPECT_TRUE(text.starts_with(c.day)) << text;
    EXPECT_EQ(log.messages(boost::log::trivial::warning), c.warnings);
  }
}

// A list of several saves in a language the system lacks: the dates fall back to the classic locale, told once for
// the list, not once for each row.
TEST(SavegameList, ADateLocaleTheSystemLacksIsToldOnceForTheWholeList)
{
  TestWorld world;
  world.locale = "it_IT";
  for(std::size_t slot = 0; slot < 5; ++slot)
    world.writeSave(slot, "data/level1.phd", minutes{1 + static_cast<int>(slot)});
  const testsupport::LogCapture log;
  auto display = openList(world, 0);
  // The dates follow the classic locale, and the five rows together log a single warning.
  EXPECT_TRUE(list(*display).getEntries()[1]->getText().starts_with(
    menu::formatSavegameTime(*list(*display).getEntries()[1]->getTime(), std::locale::classic())));
  EXPECT_EQ(log.messages(boost::log::trivial::warning),
    std::vector<std::string>{
      R"(Savegame dates use the classic locale: the system has no locale "it_IT.UTF-8" or "it_IT")"});
}

// A save of a level a game flow titles by its file's name ("other (2).phd"): its row draws what the font takes for
// accent marks as the same row written escaped draws.
TEST(SavegameList, ARowTitleMadeFromAFileNameShowsTheFontsAccentMarksEscaped)
{
  TestWorld world;
  world.levelTitles = {{"data/other (2).phd", {{"en_GB", "other (2)"}}}};
  world.writeSave(0, "data/other (2).phd", minutes{1});
  auto display = openList(world, 0);
  auto& row = *list(*display).getEntries()[1];
  ASSERT_EQ(row.getTitle(), "other (2)");
  // A label built from the same time and the title written escaped. Equal sizes after fitting show
  // the row draws the escaped form.
  ui::widgets::Label escaped{menu::formatSavegameTime(*row.getTime(), world.locale) + " - other \\x282\\x29",
    ui::widgets::Label::Alignment::Left};
  escaped.fitToContent();
  row.fitToContent();
  EXPECT_EQ(row.getSize(), escaped.getSize());
}

TEST(SavegameList, RowTitlesFollowTheLanguageIgnoringTheLevelFileCase)
{
  struct Case
  {
    const char* locale;
    const char* level;
    const char* title;
  };
  for(const auto& c : {
        // The path is matched ignoring case, so the upper-case file still gets the German title.
        // French, which has no entry, gets the en_GB title. A level without titles shows its file
        // name.
        Case{"de_DE.UTF-8", "DATA/LEVEL1.PHD", "Hoehlen"},
        Case{"fr_FR.UTF-8", "data/level1.phd", "Caves"},
        Case{"en_GB.UTF-8", "data/other.phd", "other.phd"},
      })
  {
    TestWorld world;
    world.locale = c.locale;
    world.levelTitles = {{"data/level1.phd", {{"en_GB", "Caves"}, {"de_DE", "Hoehlen"}}}};
    world.writeSave(0, c.level, minutes{1});
    auto display = openList(world, 0);
    const auto& row = *list(*display).getEntries()[1];
    EXPECT_EQ(row.getTitle(), c.title) << c.locale;
    EXPECT_EQ(row.getText(), menu::formatSavegameTime(*row.getTime(), c.locale) + " - " + c.title);
  }
  // The match ignores case but returns the key as stored.
  EXPECT_EQ(menu::findLevelTitles({{"a.phd", {}}, {"B.PHD", {}}}, "b.phd")->first, "B.PHD");
  const std::map<std::filesystem::path, menu::MenuWorld::LevelTitles> none;
  // An empty map yields end().
  EXPECT_EQ(menu::findLevelTitles(none, "b.phd"), none.end());
}
