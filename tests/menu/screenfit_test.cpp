// Every option screen with a list of rows or a table of bindings, in the smallest window the engine opens and at every
// UI scale the settings offer: walking the selection over every row, down and back up, keeps every drawn quad inside
// the UI viewport and draws the selected row inside it. The settings screen also in each language the game ships.
#include "engine/engineconfig.h"
#include "engine/inventory.h"
#include "engine/weapontype.h"
#include "menu/audiosettingsmenustate.h"
#include "menu/compassmenustate.h"
#include "menu/controlsmenustate.h"
#include "menu/controlswidget.h"
#include "menu/gameplayrulesmenustate.h"
#include "menu/idleringmenustate.h"
#include "menu/levelstats.h"
#include "menu/menuringtransform.h"
#include "menu/newgamemenustate.h"
#include "menu/passportmenustate.h"
#include "menu/savegamelistmenustate.h"
#include "menu/selectlevelmenustate.h"
#include "menu/settingsmenustate.h"
#include "menutestworld.h"
#include "support/buildpaths.h"
#include "support/scopedlanguage.h"
#include "ui/ui.h"
#include "ui/widgets/checklistbox.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/listbox.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using hid::Action;
using menutest::TestWorld;

// The engine opens its window at this size.
constexpr glm::ivec2 SmallestWindow{1280, 800};

// 1 for scaling switched off, then the values of the settings screen's "UI Scale" row.
constexpr auto OfferedScales = []
{
  std::array<uint8_t, render::RenderSettings::UiScaleMultipliers.size() + 1> scales{1};
  std::ranges::copy(render::RenderSettings::UiScaleMultipliers, std::next(scales.begin()));
  return scales;
}();

using testsupport::ScopedLanguage;

// The UI viewports of the smallest window at every offered scale, and the smallest viewport any window gives.
std::vector<glm::ivec2> viewports()
{
  std::vector<glm::ivec2> result{ui::MinimumViewport};
  for(const auto scale : OfferedScales)
    result.emplace_back(SmallestWindow / static_cast<int>(ui::fittingScale(SmallestWindow, scale)));
  return result;
}

std::string describe(const glm::ivec2& v)
{
  std::ostringstream out;
  out << v.x << "x" << v.y;
  return out.str();
}

// One screen of rows: how many there are, the selected one, a step of the selection and the drawing.
struct Screen
{
  std::function<std::size_t()> rowCount;
  // The selected row's widget, or null where the screen draws every row.
  std::function<ui::widgets::Widget*()> selectedRow;
  std::function<void(Action)> press;
  std::function<void(ui::Ui&)> draw;
};

// Empty when every quad of the batch and the selected row lie inside the viewport, else what lies outside.
std::string checkFrame(Screen& screen, const glm::ivec2& viewport)
{
  auto* row = screen.selectedRow();
  // a position the drawing must replace
  constexpr glm::ivec2 NotPlaced{-100000, -100000};
  if(row != nullptr)
    row->setPosition(NotPlaced);
  auto ui = uitest::makeUi(viewport);
  screen.draw(ui);

  for(const auto& quad : uitest::quads(ui))
  {
    const auto low = glm::min(quad.p0, quad.p1);
    const auto high = glm::max(quad.p0, quad.p1);
    if(low.x < 0 || low.y < 0 || high.x > static_cast<float>(viewport.x) || high.y > static_cast<float>(viewport.y))
    {
      std::ostringstream out;
      out << "a quad from (" << low.x << ", " << low.y << ") to (" << high.x << ", " << high.y << ")";
      return out.str();
    }
  }
  if(row == nullptr)
    return {};
  // a row's box runs from 15 pixels above its anchor to the anchor
  const auto position = row->getPosition();
  if(position.x < 0 || position.y - 15 < 0 || position.x + row->getSize().x > viewport.x || position.y > viewport.y)
  {
    std::ostringstream out;
    out << "the selected row at (" << position.x << ", " << position.y << ")";
    return out.str();
  }
  return {};
}

// Walks from the first row to the last and back, checking every frame; stops at the first fault.
void walk(const std::string& name, Screen& screen, const glm::ivec2& viewport)
{
  const auto rows = screen.rowCount();
  ASSERT_GT(rows, 0u) << name;
  const auto check = [&](std::size_t step)
  {
    const auto fault = checkFrame(screen, viewport);
    if(fault.empty())
      return true;
    ADD_FAILURE() << name << " in " << describe(viewport) << ", step " << step << " of the walk: " << fault
                  << " lies outside the UI viewport";
    return false;
  };
  if(!check(0))
    return;
  for(std::size_t step = 1; step < 2 * rows - 1; ++step)
  {
    screen.press(step < rows ? Action::MenuDown : Action::MenuUp);
    if(!check(step))
      return;
  }
}

class ScreenFit : public testing::Test
{
protected:
  // One tick with the action held, then one without, so that the next press counts again.
  template <typename State> std::function<void(Action)> presser(State& state)
  {
    return [this, &state](Action action)
    {
      world.input.apply({{action}, {}});
      std::ignore = state.tick(world, *display);
      world.input.apply({});
      std::ignore = state.tick(world, *display);
    };
  }

  template <typename State> std::function<void(ui::Ui&)> drawer(State& state)
  {
    return [this, &state](ui::Ui& ui)
    {
      state.constructUi(ui, world, *display);
    };
  }

  static std::function<ui::widgets::Widget*()> listRow(const ui::widgets::ListBox& list)
  {
    return [&list]() -> ui::widgets::Widget*
    {
      return list.getEntries().at(list.getSelected()).get().get();
    };
  }

  std::unique_ptr<menu::MenuState> previous()
  {
    return std::make_unique<menu::IdleRingMenuState>(transform, false);
  }

  TestWorld world;
  std::unique_ptr<menu::MenuDisplay> display = std::make_unique<menu::MenuDisplay>(
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, world, glm::ivec2{64, 64});
  std::shared_ptr<menu::MenuRingTransform> transform = std::make_shared<menu::MenuRingTransform>();
};

TEST_F(ScreenFit, EveryPageOfTheSettingsScreen)
{
  // the smallest window at each scale set on the screen's UI scale row, which it then shows, and the smallest
  // viewport with the longest text that row shows: the largest scale, which the smallest window does not fit
  std::vector<std::pair<uint8_t, glm::ivec2>> layouts{{OfferedScales.back(), ui::MinimumViewport}};
  for(const auto scale : OfferedScales)
    layouts.emplace_back(scale, SmallestWindow / static_cast<int>(ui::fittingScale(SmallestWindow, scale)));

  for(const std::string locale : {"", "de_DE.UTF-8", "fr_FR.UTF-8"})
  {
    const ScopedLanguage language{locale};
    for(const auto& [scale, viewport] : layouts)
    {
      // every conditional row present
      auto config = std::make_shared<engine::EngineConfig>();
      config->renderSettings.uiScaleActive = scale > 1;
      config->renderSettings.uiScaleMultiplier = std::max<uint8_t>(scale, 2);
      menu::SettingsMenuState screen{transform, previous(),
        menu::SettingsTarget{config, [] {}, 16.0f, true,
          []
          {
            return SmallestWindow;
          }}};
      const auto press = presser(screen);
      for(std::size_t page = 0; page < screen.getPages().size(); ++page)
      {
        const auto& list = *screen.getPages()[page];
        Screen walked{[&list]() { return list.getEntryCount(); },
          [&list]() -> ui::widgets::Widget* { return list.getSelectedEntry().checkbox.get().get(); }, press,
          drawer(screen)};
        walk(
          "settings page " + std::to_string(page) + " at UI scale " + std::to_string(scale) + " in \"" + locale + "\"",
          walked, viewport);
        press(Action::NextScreen);
      }
    }
  }
}

TEST_F(ScreenFit, GameplayRulesAndAudio)
{
  for(const auto& viewport : viewports())
  {
    menu::GameplayRulesMenuState rules{transform, previous(), engine::GameplayRules{}};
    const auto& list = rules.getListBox();
    Screen walkedRules{[&list]() { return list.getEntryCount(); },
      [&list]() -> ui::widgets::Widget* { return list.getSelectedEntry().checkbox.get().get(); }, presser(rules),
      drawer(rules)};
    walk("gameplay rules", walkedRules, viewport);

    menu::AudioSettingsMenuState audio{transform, previous()};
    Screen walkedAudio{[]() { return std::size_t{3}; }, []() { return nullptr; }, presser(audio), drawer(audio)};
    walk("audio", walkedAudio, viewport);
  }
}

TEST_F(ScreenFit, TheLongestStatisticsTableScrollsEveryRowIntoView)
{
  // every weapon fired and a cheat used: the table's largest form
  for(const auto weapon :
    {engine::WeaponType::Pistols, engine::WeaponType::Shotgun, engine::WeaponType::Magnums, engine::WeaponType::Uzis})
    world.player.getInventory().getAmmo(weapon).missesTotal = 1;
  world.player.usedCheats = true;

  for(const auto& viewport : viewports())
  {
    menu::CompassMenuState compass{transform, previous(), world};
    const auto& grid = compass.getStats().getGrid();
    ASSERT_EQ(grid.getExtents().second, 16u);
    // the row the walk has reached is drawn: after n presses down (and back up) row n (and back) is in view
    std::size_t row = 0;
    const auto press = presser(compass);
    Screen walked{[&grid]() { return grid.getExtents().second; },
      [&grid, &row]() -> ui::widgets::Widget*
      {
        for(std::size_t column = 0; column < grid.getExtents().first; ++column)
          if(const auto& cell = grid.get(column, row))
            return cell.get();
        return nullptr;
      },
      [&press, &row](Action action)
      {
        press(action);
        row = action == Action::MenuDown ? row + 1 : row - 1;
      },
      drawer(compass)};
    walk("statistics", walked, viewport);
  }
}

TEST(ScreenFitPassport, EveryPageWithTheRingsArrows)
{
  for(const auto& menu : {menutest::Title, menutest::InLevelWithSave, menutest::GameOver})
  {
    TestWorld world;
    auto display = menutest::openPassport(world, menu);
    menutest::skipEmptyPages(world, *display);
    // frames that drew a page's caption
    int drawnFrames = 0;
    for(int page = 0; page < 3; ++page)
    {
      for(const auto& viewport : viewports())
      {
        Screen walked{[]() { return std::size_t{1}; }, []() { return nullptr; }, [](Action) {},
          [&](ui::Ui& ui)
          {
            display->draw(ui, world);
            if(!uitest::quads(ui).empty())
              ++drawnFrames;
          }};
        walk("passport page " + std::to_string(page), walked, viewport);
      }
      menutest::press(world, *display, Action::MenuRight);
    }
    EXPECT_TRUE(menutest::isState<menu::PassportMenuState>(*display));
    EXPECT_GT(drawnFrames, 0);
  }
}

TEST_F(ScreenFit, PagedListsAndTheCleanupWindow)
{
  using Titles = menu::MenuWorld::LevelTitles;
  for(int level = 0; level < 25; ++level)
    world.levelSequence.emplace_back(Titles{{"en_GB", "Level " + std::to_string(level)}});
  for(const std::size_t slot : {0u, 1u, 2u})
    world.writeSave(slot, "data/level1.phd", std::chrono::minutes{static_cast<int>(slot) + 1});

  for(const auto& viewport : viewports())
  {
    menu::NewGameMenuState newGame{transform, previous()};
    Screen walkedNewGame{[&newGame]() { return newGame.getListBox().getEntries().size(); },
      listRow(newGame.getListBox()), presser(newGame), drawer(newGame)};
    walk("new game", walkedNewGame, viewport);

    menu::SelectLevelMenuState levels{transform, previous(), world};
    Screen walkedLevels{[&levels]() { return levels.getListBox().getEntries().size(); }, listRow(levels.getListBox()),
      presser(levels), drawer(levels)};
    walk("level selection", walkedLevels, viewport);

    for(const bool loading : {true, false})
    {
      menu::SavegameListMenuState saves{transform, previous(), "Savegames", world, loading};
      Screen walkedSaves{[&saves]() { return saves.getListBox().getEntries().size(); }, listRow(saves.getListBox()),
        presser(saves), drawer(saves)};
      walk(loading ? "load list" : "save list", walkedSaves, viewport);
    }

    // the clean-up window of a save's row, with every command
    menu::SavegameListMenuState saves{transform, previous(), "Savegames", world, true};
    saves.setSelectedEntry(1);
    presser(saves)(Action::SecondaryInteraction);
    ASSERT_NE(saves.getCleanupWidget(), nullptr);
    const auto& commands = saves.getCleanupWidget()->getListBox();
    Screen walkedCleanup{
      [&commands]() { return commands.getEntries().size(); }, listRow(commands), presser(saves), drawer(saves)};
    walk("clean-up window", walkedCleanup, viewport);
  }
}
// The controls screen's bindings in reading order: right along a row, and from its end to the next row's start.
// A step forward moves right, and down where moving right came back to the row's start; a step back mirrors it.
class BindingWalk
{
public:
  explicit BindingWalk(const menu::ControlsMenuState& screen, std::function<void(Action)> press)
      : m_screen{screen}, m_press{std::move(press)}
  {
    m_rowStarts.emplace(current());
    m_rowStart = current();
    m_visited.emplace(current());
  }

  void step(Action direction)
  {
    if(direction == Action::MenuDown)
    {
      m_press(Action::MenuRight);
      if(current() == m_rowStart)
      {
        m_press(Action::MenuDown);
        m_rowStart = current();
        m_rowStarts.emplace(m_rowStart);
      }
    }
    else if(m_rowStarts.contains(current()))
    {
      m_press(Action::MenuUp);
      m_press(Action::MenuLeft);
    }
    else
    {
      m_press(Action::MenuLeft);
    }
    m_visited.emplace(current());
  }

  [[nodiscard]] std::size_t visited() const
  {
    return m_visited.size();
  }

private:
  [[nodiscard]] Action current() const
  {
    return m_screen.getControls().getCurrentAction();
  }

  const menu::ControlsMenuState& m_screen;
  std::function<void(Action)> m_press;
  std::set<Action> m_rowStarts;
  std::set<Action> m_visited;
  Action m_rowStart;
};

TEST_F(ScreenFit, EveryBindingOfTheControlsScreenAndItsHoldsAndQuestions)
{
  // gameplay, shortcuts and menu navigation
  constexpr std::size_t BindingCount = 13 + 10 + 9;
  // the resets replace the sets in force, and the scripted input presses the test world's keys
  const auto testWorldSets = world.input.getHandler().getMappings();
  const auto at = [this](int seconds)
  {
    world.clock = std::chrono::steady_clock::time_point{} + std::chrono::seconds{seconds};
  };

  for(const auto& viewport : viewports())
  {
    world.input.getHandler().setMappings(testWorldSets);
    world.config.inputMappings = testWorldSets;
    at(0);
    menu::ControlsMenuState controls{transform, previous(), world};
    const auto press = presser(controls);
    const auto binding = [&controls]() -> ui::widgets::Widget*
    {
      return controls.getControls().getCurrentBinding().get();
    };
    BindingWalk bindings{controls, press};
    // a second a step, so that a help too long for the UI scrolls through its lines during the walk
    Screen walked{[]() { return BindingCount; }, binding,
      [&bindings, this](Action a)
      {
        bindings.step(a);
        world.clock += std::chrono::seconds{1};
      },
      drawer(controls)};
    walk("controls", walked, viewport);
    EXPECT_EQ(bindings.visited(), BindingCount) << describe(viewport);

    // frames of the holds that change bindings and of the questions on leaving, each with every choice selected
    const auto check = [&](const std::string& what)
    {
      Screen frame{[]() { return std::size_t{1}; }, binding, [](Action) {}, drawer(controls)};
      walk("controls, " + what, frame, viewport);
    };
    const auto hold = [&](hid::GlfwKey key, int seconds)
    {
      {
        const testsupport::testworld::HeldKey held{key};
        std::ignore = controls.tick(world, *display);
        at(100 + seconds);
        std::ignore = controls.tick(world, *display);
      }
      std::ignore = controls.tick(world, *display);
      at(0);
    };
    // asks, checks every choice and goes back to the bindings with the choice "back"
    const auto question = [&](const std::string& name, menu::ControlsMenuState::Mode mode, int choices, int back)
    {
      press(Action::Return);
      ASSERT_EQ(controls.getMode(), mode) << name;
      for(int choice = 0; choice < choices; ++choice)
      {
        check(name + ", choice " + std::to_string(choice));
        press(Action::MenuDown);
      }
      for(int choice = choices - 1; choice > back; --choice)
        press(Action::MenuUp);
      press(Action::PrimaryInteraction);
      ASSERT_EQ(controls.getMode(), menu::ControlsMenuState::Mode::Display) << name;
    };
    at(100);
    hold(hid::GlfwKey::Delete, 2);
    check("a binding removed");
    question("applying", menu::ControlsMenuState::Mode::ConfirmApply, 3, 2);
    // the menu's "up" unbound; it heads the first column of the menu navigation
    for(std::size_t i = 0; i < BindingCount && controls.getControls().getCurrentAction() != Action::MenuUp; ++i)
      press(Action::MenuUp);
    ASSERT_EQ(controls.getControls().getCurrentAction(), Action::MenuUp);
    at(100);
    hold(hid::GlfwKey::Delete, 2);
    question("an incomplete menu mapping", menu::ControlsMenuState::Mode::Error, 2, 0);
    for(const auto reset : {hid::GlfwKey::Backspace, hid::GlfwKey::C})
    {
      at(100);
      hold(reset, 5);
      check("the bindings reset");
    }
  }
}
} // namespace
