/*
 * Tests how the driver walks a game flow: early boot, the title menu, the level sequence, the home
 * level and loading saves. Each test builds a Gameflow from NamedItem entries through makeGameflow
 * and passes it to driveGameflow with a ScriptedHost. The host answers each item run from a queue
 * of scripted results and snapshots what the driver passed in. The tests then check the order of
 * item names, the recorded players, the save slots and the count of rule resets. The last test
 * runs the whole engine start-up on a broken game flow and checks that the run's language does not
 * outlast the run.
 */
#include "core/i18n.h"
#include "engine/player.h"
#include "engine/savegame.h"
#include "engine/script/cheats.h"
#include "engine/script/filelookup.h"
#include "engine/script/gameflow.h"
#include "engine/script/gameflowdriver.h"
#include "engine/script/levelsequenceitem.h"
#include "engine/script/modifyinventory.h"
#include "engine/script/scriptengine.h"
#include "scriptfixture.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using engine::LevelLoopResult;
using engine::LevelLoopResultWithIndex;
using engine::Player;
using engine::QX1ItemId;
using engine::script::Gameflow;
using engine::script::LevelSequenceItem;

namespace
{
// An item known by its name; a level item also by its file. Only the stand-in host runs it.
class NamedItem final : public LevelSequenceItem
{
public:
  // An empty levelFile means the item never counts as a level, so no savegame level can ever match
  // it.
  explicit NamedItem(std::string name, std::filesystem::path levelFile = {})
      : name{std::move(name)}, m_levelFile{std::move(levelFile)}
  {
  }

  // Every run should go through GameflowHost. Reaching this means the driver called the item
  // directly, so the test fails and the game is left.
  LevelLoopResultWithIndex run(gsl_lite::not_null<engine::Engine*> /*engine*/,
    const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/) override
  {
    ADD_FAILURE() << "the stand-in host runs the items";
    return {LevelLoopResult::ExitGame, std::nullopt};
  }

  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override
  {
    // The match ignores case, so a save naming "data/level2.phd" finds the item built with
    // "DATA/LEVEL2.PHD".
    return !m_levelFile.empty() && engine::pathsEqualIgnoringCase(m_levelFile, path);
  }

  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& /*assetDir*/) const override
  {
    // Nothing is ever reported missing, so these items never stop a flow over asset files.
    return {};
  }

  // ScriptedHost reads this after its dynamic_cast to record which item ran.
  const std::string name;

private:
  std::filesystem::path m_levelFile;
};

std::shared_ptr<LevelSequenceItem> named(const std::string& name, const std::filesystem::path& levelFile = {})
{
  return std::make_shared<NamedItem>(name, levelFile);
}

// Adds one small medipack and drops nothing. The level-selection test expects it to be applied,
// without a host run, when a later level is requested.
std::shared_ptr<LevelSequenceItem> giveMedipack()
{
  return std::make_shared<engine::script::ModifyInventory>(
    std::unordered_map<QX1ItemId, size_t>{{QX1ItemId::SmallMedipack, 1}}, std::unordered_set<QX1ItemId>{});
}

// What one item run saw.
struct Run
{
  std::string item;
  bool fromSave = false;
  std::optional<size_t> slot;
  // Only the address is kept, to compare whether the driver handed the same record on from level
  // to level.
  Player* player = nullptr;
  Player* levelStartPlayer = nullptr;
  // A copy taken before the scripted play changes the player, so it shows the state the driver
  // handed over.
  Player playerAtStart;
  // Empty when the driver passed no level-start player.
  std::optional<Player> levelStartPlayerAtStart;
};

// Answers every item run with the next scripted result and records the run; a run past the script leaves the
// game. Scripted runs may change the player, as a level would.
class ScriptedHost final : public engine::script::GameflowHost
{
public:
  struct Step
  {
    LevelLoopResultWithIndex result;
    // An optional change made to the live player before the result is returned, as playing a level
    // would change it.
    std::function<void(Player&)> play = nullptr;
  };

  // Steps are used front to back, one per item run, whether the driver calls run or runFromSave.
  explicit ScriptedHost(std::vector<Step> steps) : m_steps{steps.begin(), steps.end()}
  {
  }

  LevelLoopResultWithIndex run(LevelSequenceItem& item, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override
  {
    return record(item, false, std::nullopt, player, levelStartPlayer);
  }

  LevelLoopResultWithIndex runFromSave(LevelSequenceItem& item, const std::optional<size_t>& slot,
    const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer) override
  {
    return record(item, true, slot, player, levelStartPlayer);
  }

  // Records each slot asked about and returns the same configured level every time; leaving
  // savegameLevel empty models a save without a level.
  std::optional<std::filesystem::path> getSavegameLevel(const std::optional<size_t>& slot) override
  {
    savegameSlots.emplace_back(slot);
    return savegameLevel;
  }

  // Only counts; rulesResetsAtRun pairs these counts with the runs.
  void resetGameplayRules() override
  {
    ++rulesResets;
  }

  [[nodiscard]] std::vector<std::string> names() const
  {
    std::vector<std::string> result;
    for(const auto& r : runs)
      result.emplace_back(r.item);
    return result;
  }

  std::vector<Run> runs;
  std::vector<std::optional<size_t>> savegameSlots;
  std::optional<std::filesystem::path> savegameLevel;
  int rulesResets = 0;
  // the rules resets counted when each run started
  std::vector<int> rulesResetsAtRun;

private:
  // The snapshot is taken before the step plays, so playerAtStart is the driver's state. The
  // reference dynamic_cast throws std::bad_cast if any item other than a NamedItem reaches the
  // host.
  LevelLoopResultWithIndex record(LevelSequenceItem& item, bool fromSave, const std::optional<size_t>& slot,
    const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& levelStartPlayer)
  {
    EXPECT_NE(player, nullptr);
    runs.push_back(Run{dynamic_cast<NamedItem&>(item).name, fromSave, slot, player.get(), levelStartPlayer.get(),
      player != nullptr ? *player : Player{},
      levelStartPlayer != nullptr ? std::optional{*levelStartPlayer} : std::nullopt});
    rulesResetsAtRun.emplace_back(rulesResets);
    // Once the script is used up, each further run leaves the game, and that is how every test
    // ends its flow.
    if(m_steps.empty())
      return {LevelLoopResult::ExitGame, std::nullopt};
    auto step = m_steps.front();
    m_steps.pop_front();
    // play is skipped for a null player, which the EXPECT_NE above has already reported.
    if(step.play != nullptr && player != nullptr)
      step.play(*player);
    return step.result;
  }

  std::deque<Step> m_steps;
};

// These results carry no index; only RequestLevel and LoadGame carry one, built by the helpers
// below.
constexpr LevelLoopResultWithIndex Next{LevelLoopResult::NextLevel, std::nullopt};
constexpr LevelLoopResultWithIndex Exit{LevelLoopResult::ExitGame, std::nullopt};
constexpr LevelLoopResultWithIndex Title{LevelLoopResult::TitleMenu, std::nullopt};
constexpr LevelLoopResultWithIndex Home{LevelLoopResult::VeskHome, std::nullopt};
constexpr LevelLoopResultWithIndex Restart{LevelLoopResult::RestartLevel, std::nullopt};
LevelLoopResultWithIndex requestLevel(size_t index)
{
  // The index counts every entry of the level sequence, inventory changes included. For example, 3
  // picks level3 in the default flow of four.
  return {LevelLoopResult::RequestLevel, index};
}
LevelLoopResultWithIndex loadGame(std::optional<size_t> slot)
{
  // A nullopt slot is passed through unchanged to getSavegameLevel.
  return {LevelLoopResult::LoadGame, slot};
}

struct Flow
{
  // When left empty, makeGameflow fills in four default levels.
  Gameflow::Items levels;
  Gameflow::Items home{named("home")};
  Gameflow::Items earlyBoot{named("boot1"), named("boot2")};
};

// levels "level0" .. "level3" with the files "DATA/LEVEL<n>.PHD", unless given
Gameflow makeGameflow(Flow flow = {})
{
  if(flow.levels.empty())
    for(int i = 0; i < 4; ++i)
      flow.levels.emplace_back(named("level" + std::to_string(i), "DATA/LEVEL" + std::to_string(i) + ".PHD"));
  // The Cheats object wraps a Python dict, so building a Gameflow needs the interpreter the
  // fixture starts.
  return Gameflow{{}, {}, std::move(flow.levels), named("title"), "", std::move(flow.home), std::move(flow.earlyBoot),
    std::make_unique<Gameflow::Cheats>(pybind11::eval("{}").cast<pybind11::dict>()), "assets"};
}

// The game flow's cheats live in the interpreter.
class GameflowDriverTest : public testing::Test
{
protected:
  // Starts the interpreter once for the whole suite, because every Gameflow built here holds
  // Python objects through its cheats.
  static void SetUpTestSuite()
  {
    scripttest::ScriptTest::start();
  }
  static void TearDownTestSuite()
  {
    scripttest::ScriptTest::stop();
  }
};

// Returns the item names in run order, repeats included.
std::vector<std::string> drive(const Gameflow& gameflow, ScriptedHost& host)
{
  engine::script::driveGameflow(gameflow, host);
  return host.names();
}
} // namespace

TEST_F(GameflowDriverTest, EarlyBootRunsEveryItemAndOnlyExitMattersThere)
{
  {
    // results other than ExitGame, even those that are errors elsewhere, lead to the title
    ScriptedHost host{{{Restart}, {requestLevel(2)}, {Exit}}};
    EXPECT_EQ(drive(makeGameflow(), host), (std::vector<std::string>{"boot1", "boot2", "title"}));
  }
  {
    // the last item's result counts
    ScriptedHost host{{{Exit}, {Next}, {Exit}}};
    // boot1's ExitGame does not stop boot2 from running, and boot2's NextLevel then leads to the
    // title.
    EXPECT_EQ(drive(makeGameflow(), host), (std::vector<std::string>{"boot1", "boot2", "title"}));
  }
  {
    ScriptedHost host{{{Next}, {Exit}}};
    // Here boot2, the last item, returns ExitGame, so the title is never reached.
    EXPECT_EQ(drive(makeGameflow(), host), (std::vector<std::string>{"boot1", "boot2"}));
  }
  {
    ScriptedHost host{{{Exit}}};
    // With no early-boot items, the driver starts directly at the title.
    EXPECT_EQ(drive(makeGameflow(Flow{.earlyBoot = {}}), host), (std::vector<std::string>{"title"}));
  }
}

TEST_F(GameflowDriverTest, NewGameCarriesThePlayerFromLevelToLevelAndEndsAtTheTitle)
{
  const auto gameflow = makeGameflow();
  ScriptedHost host{{
    {Next},
    {Next},
    {Next}, // title: new game
    {Next,
      [](Player& p)
      {
        p.kills = 3;
      }},
    {Next,
      [](Player& p)
      {
        p.kills = 2;
      }},
    {Next},
    {Next},  // the last level
    {Title}, // the title again, then the title menu once more
    {Exit},
  }};
  // Trace: three NextLevel results pass boot1, boot2 and the title's new game. Four more walk
  // level0 to level3. After the last level the title runs, its TitleMenu result runs it again, and
  // that run's ExitGame ends the drive.
  EXPECT_EQ(drive(gameflow, host),
    (std::vector<std::string>{"boot1", "boot2", "title", "level0", "level1", "level2", "level3", "title", "title"}));

  const auto& runs = host.runs;
  EXPECT_EQ(runs[3].playerAtStart.kills, 0) << "the first level starts with a new player";
  EXPECT_EQ(runs[4].player, runs[3].player) << "the same record travels on";
  // level0 set kills to 3; before level1 the driver added them to killsTotal and cleared kills.
  // level1's 2 then bring the total to 5 by level2.
  EXPECT_EQ(runs[4].playerAtStart.killsTotal, 3) << "the level's statistics were folded into the totals";
  EXPECT_EQ(runs[4].playerAtStart.kills, 0);
  EXPECT_EQ(runs[5].playerAtStart.killsTotal, 5);
  // The copy must be a separate record, or changes made during the level would also change the
  // restart state.
  EXPECT_NE(runs[4].levelStartPlayer, runs[4].player) << "the level-start player is a copy";
  ASSERT_TRUE(runs[4].levelStartPlayerAtStart.has_value());
  EXPECT_EQ(runs[4].levelStartPlayerAtStart->killsTotal, 3);

  // the end of the game keeps the rules, the title menu's TitleMenu resets them
  EXPECT_EQ(host.rulesResetsAtRun[7], 0);
  EXPECT_EQ(host.rulesResetsAtRun[8], 1);
}

TEST_F(GameflowDriverTest, RestartBringsBackThePlayerAsTheLevelStarted)
{
  ScriptedHost host{{
    {Next},
    {Next,
      [](Player& p)
      {
        p.secrets = 1;
      }}, // level0
    {Restart,
      [](Player& p)
      {
        p.veskHealth = core::Health{1};
        p.pickups = 7;
        std::ignore = p.getInventory().put(engine::QX1ItemId::SmallMedipack, nullptr);
      }}, // level1, restarted
  }};
  // The title's NextLevel starts level0, which sets secrets. level1 then changes health, pickups
  // and inventory and asks for a restart. The rerun of level1 finds no step left and exits.
  const auto names = drive(makeGameflow(Flow{.earlyBoot = {}}), host);
  EXPECT_EQ(names, (std::vector<std::string>{"title", "level0", "level1", "level1"}));
  const auto& again = host.runs[3].playerAtStart;
  // Every change made during level1 is gone, while level0's secret remains in secretsTotal. So the
  // rerun starts from the copy taken when level1 began.
  EXPECT_EQ(again.veskHealth, core::Health{1000});
  EXPECT_EQ(again.pickups, 0);
  EXPECT_EQ(again.secretsTotal, 1);
  EXPECT_EQ(again.getInventory().count(engine::QX1ItemId::SmallMedipack), 0);
}

TEST_F(GameflowDriverTest, LevelSelectionAppliesTheInventoryChangesBeforeTheChosenLevel)
{
  // Entries 1 and 2 are inventory changes, so index 3 comes after both of them.
  auto flow = Flow{
    .levels = {named("level0", "L0.PHD"), giveMedipack(), giveMedipack(), named("level3", "L3.PHD")}, .earlyBoot = {}};
  const auto gameflow = makeGameflow(std::move(flow));
  {
    ScriptedHost host{{{requestLevel(3)}}};
    // Requesting 3 from the title runs only level3, yet both medipacks were applied to the live
    // player and to its level-start copy.
    EXPECT_EQ(drive(gameflow, host), (std::vector<std::string>{"title", "level3"}));
    EXPECT_EQ(host.runs[1].playerAtStart.getInventory().count(QX1ItemId::SmallMedipack), 2);
    ASSERT_TRUE(host.runs[1].levelStartPlayerAtStart.has_value());
    EXPECT_EQ(host.runs[1].levelStartPlayerAtStart->getInventory().count(QX1ItemId::SmallMedipack), 2);
  }
  {
    // Requesting 0 passes no inventory changes, so the new player holds no medipack.
    ScriptedHost host{{{requestLevel(0)}}};
    EXPECT_EQ(drive(gameflow, host), (std::vector<std::string>{"title", "level0"}));
    EXPECT_EQ(host.runs[1].playerAtStart.getInventory().count(QX1ItemId::SmallMedipack), 0);
  }
}

TEST_F(GameflowDriverTest, LoadRunsTheSavegamesLevelFromTheSaveAndContinuesAfterIt)
{
  const auto gameflow = makeGameflow(Flow{.earlyBoot = {}});
  // loadGame(7) from the title makes the driver ask which level slot 7 holds. The lowercase path
  // matches DATA/LEVEL2.PHD, which runs from the save. Its NextLevel continues with level3 as a
  // plain run, which gets no step and exits.
  ScriptedHost host{{{loadGame(7)}, {Next}}};
  host.savegameLevel = "data/level2.phd";
  EXPECT_EQ(drive(gameflow, host), (std::vector<std::string>{"title", "level2", "level3"}));
  EXPECT_EQ(host.savegameSlots, (std::vector<std::optional<size_t>>{7}));
  EXPECT_TRUE(host.runs[1].fromSave);
  EXPECT_EQ(host.runs[1].slot, 7u);
  EXPECT_FALSE(host.runs[2].fromSave);
  EXPECT_EQ(host.runs[2].slot, std::nullopt);
}

TEST_F(GameflowDriverTest, ASavegameThatCannotBePlayedLeadsBackToTheTitle)
{
  const auto gameflow = makeGameflow(Flow{.earlyBoot = {}});
  // A save with no level and a save naming a file that no level matches must fail in the same way.
  for(const auto& level : {std::optional<std::filesystem::path>{}, std::optional<std::filesystem::path>{"X.PHD"}})
  {
    testsupport::LogCapture log;
    ScriptedHost host{{{loadGame(std::nullopt)}}};
    host.savegameLevel = level;
    // The failed load logs one error and returns to the title, whose second run finds no step and
    // exits.
    EXPECT_EQ(drive(gameflow, host), (std::vector<std::string>{"title", "title"}));
    EXPECT_EQ(host.savegameSlots, (std::vector<std::optional<size_t>>{std::nullopt}));
    EXPECT_EQ(log.messages(boost::log::trivial::error).size(), 1u);
  }
}

TEST_F(GameflowDriverTest, HomeAndTitleDispatch)
{
  const auto gameflow = makeGameflow(Flow{.earlyBoot = {}});
  // Trace: the title's VeskHome runs home, and home's VeskHome runs it again. home's NextLevel
  // leads to the title, whose NextLevel starts level0. level0's VeskHome goes home, and home's
  // TitleMenu returns to the title, which exits.
  ScriptedHost host{{{Home}, {Home}, {Next}, {Next}, {Home}, {Title}}};
  EXPECT_EQ(
    drive(gameflow, host), (std::vector<std::string>{"title", "home", "home", "title", "level0", "home", "title"}));
  EXPECT_EQ(host.rulesResetsAtRun[3], 1) << "leaving home resets the rules";
  // The second reset comes from leaving home for the last title run.
  EXPECT_EQ(host.rulesResetsAtRun[6], 2);
}

TEST_F(GameflowDriverTest, RequestsThatDoNotFitTheModeEndTheRun)
{
  struct Case
  {
    std::vector<ScriptedHost::Step> steps;
    const char* message;
  };
  // The home level counts as title-menu mode, so requests refused at the title are also refused
  // there.
  const Case cases[] = {
    {{{Home}, {requestLevel(1)}}, "level selection request while running title menu"},
    {{{Next}, {requestLevel(1)}}, "level selection request while in game"},
    {{{Restart}}, "level restart request while running title menu"},
    {{{Home}, {Restart}}, "level restart request while running title menu"},
  };
  const auto gameflow = makeGameflow(Flow{.earlyBoot = {}});
  for(const auto& c : cases)
  {
    ScriptedHost host{c.steps};
    // The exact message text is compared, so changing the driver's wording breaks these cases.
    try
    {
      engine::script::driveGameflow(gameflow, host);
      ADD_FAILURE() << "expected " << c.message;
    }
    catch(const std::runtime_error& ex)
    {
      EXPECT_STREQ(ex.what(), c.message);
    }
  }
}

TEST(RunEngine, ARunsLanguageEndsWithTheRun)
{
  // a game flow whose one level file is a named pipe: the engine refuses it after it has taken the run's language
  const testsupport::TemporaryFolder root;
  // Engine data holds the game flow script; user data holds the assets under data/game, the
  // asset_root the script names.
  const auto engineData = root.path() / "engine";
  const auto userData = root.path() / "user";
  testsupport::writeTextFile(engineData / "gameflows" / "test" / "__init__.py", R"(import qe.engine as e
gameflow = e.Gameflow(object_infos={}, tracks={}, level_sequence=[],
                      title_menu=e.TitleMenu(name="LEVEL1.PHD", titles={"en_GB": "One"}),
                      title_menu_backdrop="TITLE.PNG",
                      vesk_home=[], early_boot=[], cheats={}, asset_root="game")
)");
  std::filesystem::create_directories(userData / "data" / "game");
  testsupport::makeNamedPipe(userData / "data" / "game" / "LEVEL1.PHD");
  testsupport::writeTextFile(userData / "data" / "game" / "TITLE.PNG", "");

  // a system whose message locale lets the language list choose, as one with a language of its own does
  core::restoreSystemLanguage();
  // Kept so that the closing setlocale can give later tests their original locale back.
  const std::string systemLocale = std::setlocale(LC_MESSAGES, nullptr);
  ASSERT_NE(std::setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
  // Removes LANGUAGE for this test; the guard puts it back when it goes out of scope.
  const testsupport::ScopedEnvironmentVariable language{"LANGUAGE", std::nullopt};
  // An errno message taken before any run, to show afterwards that library messages are back in
  // the system's language.
  const auto systemText = std::generic_category().message(EACCES);
  // Two languages in turn, so anything left over from the first run would show up in the second.
  for(const char* runLanguage : {"fr_FR", "de_DE"})
  {
    SCOPED_TRACE(runLanguage);
    // Builds a real ScriptEngine. The start callback must never run, because the run fails before
    // the engine starts.
    const auto failure = engine::script::runEngine(
      userData, engineData, runLanguage, "test", false,
      [](const std::filesystem::path& gameflowDir)
      { return std::make_unique<engine::script::ScriptEngine>(gameflowDir); },
      [](engine::Engine&) { ADD_FAILURE() << "the engine started"; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->reason.find("is a named pipe, not a file."), std::string::npos) << failure->reason;
    // what the program tells after the run is in the system's language
    EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C.UTF-8");
    EXPECT_EQ(std::generic_category().message(EACCES), systemText);
  }
  std::setlocale(LC_MESSAGES, systemLocale.c_str());
}
