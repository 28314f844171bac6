// The level loop's decisions without a window: the death countdown and the ring menu's results.
#include "engine/loop/levelloop.h"
#include "engine/savegame.h"
#include "support/logcapture.h"

#include <boost/throw_exception.hpp>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <system_error>

namespace
{
using engine::LevelLoopResult;
using engine::LevelLoopResultWithIndex;
using menu::MenuResult;

// Savegames in the listed slots; the quick save is slot "empty".
class FakeSavegames final : public engine::SavegameAccess
{
public:
  explicit FakeSavegames(std::set<std::optional<std::size_t>> present) : m_present{std::move(present)}
  {
  }
  [[nodiscard]] bool hasSavegame(const std::optional<std::size_t>& slot) const override
  {
    return m_present.contains(slot);
  }
  void quickSave(engine::world::World& /*world*/) override
  {
  }

private:
  std::set<std::optional<std::size_t>> m_present;
};

// The tick at which the game-over ring opens when an action is held from tick `holdFrom` on.
int openingTick(int holdFrom)
{
  engine::DeathCountdown countdown;
  for(int tick = 1; tick <= 400; ++tick)
    if(countdown.tick(tick >= holdFrom))
      return tick;
  return -1;
}
} // namespace

TEST(DeathCountdown, OpensAtTick300OrFrom60WithAnActionHeld)
{
  EXPECT_EQ(openingTick(1000), 300) << "nothing held";
  EXPECT_EQ(openingTick(1), 60) << "held all along: not before 60";
  EXPECT_EQ(openingTick(120), 120);
  EXPECT_EQ(openingTick(299), 299);
}

TEST(LevelMenuResult, RingResultsBecomeLoopResults)
{
  const FakeSavegames slot2{{std::size_t{2}}};
  const auto noSound = []() { FAIL() << "no sound expected"; };
  struct Case
  {
    MenuResult result;
    std::optional<LevelLoopResultWithIndex> expected;
  };
  const Case cases[] = {
    {MenuResult::None, std::nullopt},
    {MenuResult::Closed, std::nullopt},
    {MenuResult::ExitToTitle, LevelLoopResultWithIndex{LevelLoopResult::TitleMenu, std::nullopt}},
    {MenuResult::ExitGame, LevelLoopResultWithIndex{LevelLoopResult::ExitGame, std::nullopt}},
    {MenuResult::RestartLevel, LevelLoopResultWithIndex{LevelLoopResult::RestartLevel, std::nullopt}},
    {MenuResult::RequestLoad, LevelLoopResultWithIndex{LevelLoopResult::LoadGame, std::size_t{2}}},
  };
  for(const auto& [result, expected] : cases)
    EXPECT_EQ(engine::mapLevelMenuResult(result, std::size_t{2}, false, false, slot2, noSound), expected)
      << static_cast<int>(result);

  for(const auto result : {MenuResult::NewGame, MenuResult::VeskHome, MenuResult::RequestLevel})
    EXPECT_THROW(std::ignore = engine::mapLevelMenuResult(result, std::nullopt, false, false, slot2, noSound),
      std::runtime_error);
}

TEST(LevelMenuResult, AMissingSlotFallsThroughToTheLoadKey)
{
  const FakeSavegames quickSaveOnly{{std::nullopt}};
  int noes = 0;
  const auto sayNo = [&noes]() { ++noes; };
  const auto quickLoad = LevelLoopResultWithIndex{LevelLoopResult::LoadGame, std::nullopt};

  EXPECT_EQ(engine::mapLevelMenuResult(MenuResult::RequestLoad, std::size_t{4}, false, false, quickSaveOnly, sayNo),
    std::nullopt);
  EXPECT_EQ(engine::mapLevelMenuResult(MenuResult::RequestLoad, std::size_t{4}, true, false, quickSaveOnly, sayNo),
    quickLoad);
  EXPECT_EQ(engine::mapLevelMenuResult(MenuResult::Closed, std::nullopt, true, false, quickSaveOnly, sayNo), quickLoad);
  EXPECT_EQ(noes, 0);

  // no loads: "no" instead of the quick save
  EXPECT_EQ(engine::mapLevelMenuResult(MenuResult::None, std::nullopt, true, true, quickSaveOnly, sayNo), std::nullopt);
  EXPECT_EQ(noes, 1);
  // without a quick save the Load key does nothing
  EXPECT_EQ(engine::mapLevelMenuResult(MenuResult::None, std::nullopt, true, false, FakeSavegames{{}}, sayNo),
    std::nullopt);
  EXPECT_EQ(noes, 1);
}

TEST(LevelMenuResult, OnlyResultsThatLeaveTheLevelThroughTheRingAskTheKeepGhostQuestionFirst)
{
  const FakeSavegames slot2AndQuickSave{{std::size_t{2}, std::nullopt}};
  const auto noSound = []() {};
  struct Case
  {
    MenuResult result;
    std::optional<std::size_t> slot;
    bool loadPressed;
    bool asked;
  };
  // Results 2, 3, 5 and 7 (with a savegame) leave through the ring and ask; the ring still open (0), closed (1),
  // a load of a slot without a savegame and the Load key do not.
  const Case cases[] = {
    {MenuResult::ExitToTitle, std::nullopt, false, true},
    {MenuResult::ExitGame, std::nullopt, false, true},
    {MenuResult::RestartLevel, std::nullopt, false, true},
    {MenuResult::RequestLoad, std::size_t{2}, false, true},
    {MenuResult::None, std::nullopt, false, false},
    {MenuResult::Closed, std::nullopt, false, false},
    {MenuResult::RequestLoad, std::size_t{4}, false, false},
    {MenuResult::None, std::nullopt, true, false},
    {MenuResult::Closed, std::nullopt, true, false},
  };
  for(const auto& [result, slot, loadPressed, asked] : cases)
  {
    int questions = 0;
    const auto leaving = engine::mapLevelMenuResult(
      result, slot, loadPressed, false, slot2AndQuickSave, noSound, [&questions]() { ++questions; });
    EXPECT_EQ(questions, asked ? 1 : 0) << static_cast<int>(result) << " " << loadPressed;
    EXPECT_EQ(leaving.has_value(), asked || loadPressed) << static_cast<int>(result) << " " << loadPressed;
  }
}

TEST(TitleMenuResult, TheTitleRingsResultsAndTheLoadKey)
{
  const FakeSavegames slot2AndQuickSave{{std::size_t{2}, std::nullopt}};
  const FakeSavegames noSavegames{{}};
  const auto result = [](LevelLoopResult r, std::optional<std::size_t> n = std::nullopt)
  { return std::optional{LevelLoopResultWithIndex{r, n}}; };
  struct Case
  {
    MenuResult menu;
    std::optional<std::size_t> slot;
    bool loadPressed;
    const FakeSavegames* savegames;
    std::optional<LevelLoopResultWithIndex> expected;
  };
  // The ring's chosen level is 3 throughout; it counts only with a level selection.
  const Case cases[] = {
    {MenuResult::Closed, std::nullopt, false, &slot2AndQuickSave, result(LevelLoopResult::ExitGame)},
    {MenuResult::ExitToTitle, std::nullopt, false, &slot2AndQuickSave, result(LevelLoopResult::TitleMenu)},
    {MenuResult::ExitGame, std::nullopt, true, &slot2AndQuickSave, result(LevelLoopResult::ExitGame)},
    {MenuResult::NewGame, std::nullopt, false, &slot2AndQuickSave, result(LevelLoopResult::NextLevel)},
    {MenuResult::RestartLevel, std::nullopt, false, &slot2AndQuickSave, result(LevelLoopResult::RestartLevel)},
    {MenuResult::VeskHome, std::nullopt, false, &slot2AndQuickSave, result(LevelLoopResult::VeskHome)},
    {MenuResult::RequestLoad, std::size_t{2}, false, &slot2AndQuickSave, result(LevelLoopResult::LoadGame, 2)},
    {MenuResult::RequestLevel, std::nullopt, false, &slot2AndQuickSave, result(LevelLoopResult::RequestLevel, 3)},
    // a slot without a savegame is no result: the Load key loads the quick save, if there is one
    {MenuResult::RequestLoad, std::size_t{4}, false, &slot2AndQuickSave, std::nullopt},
    {MenuResult::RequestLoad, std::size_t{4}, true, &slot2AndQuickSave, result(LevelLoopResult::LoadGame)},
    {MenuResult::None, std::nullopt, false, &slot2AndQuickSave, std::nullopt},
    {MenuResult::None, std::nullopt, true, &slot2AndQuickSave, result(LevelLoopResult::LoadGame)},
    {MenuResult::None, std::nullopt, true, &noSavegames, std::nullopt},
  };
  for(const auto& [menu, slot, loadPressed, savegames, expected] : cases)
    EXPECT_EQ(engine::mapTitleMenuResult(menu, slot, 3, loadPressed, *savegames), expected)
      << static_cast<int>(menu) << " " << loadPressed;
}

// What the player reads of a save that did not happen: a refusal and a failure of the file system in the player's
// words, naming the file; a fault of the program (a failed contract, a broken assumption) as what it is, never in a
// library's words, and logged as a fault with where it was thrown.
TEST(RefusedSave, TellsTheReasonOrThatTheProgramFailed)
{
  const std::string fault = "The game was not saved: an internal error occurred; see the log.";
  struct Case
  {
    const char* name;
    std::function<void()> fail;
    std::string told;
    // the log's fault record names this throw site; empty: no fault is logged
    std::string faultSite;
  };
  const Case cases[] = {
    {"a refused save",
      [] { BOOST_THROW_EXCEPTION(engine::SavegameSaveError{"\"/s/quicksave.meta.yaml\" is a folder"}); },
      "The game was not saved. \"/s/quicksave.meta.yaml\" is a folder", {}},
    {"a failure of the file system",
      []
      {
        BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{
          "rename", "/s/save_1.yaml", std::error_code{EROFS, std::generic_category()}}));
      },
      "The game was not saved. \"/s/save_1.yaml\" cannot be used: Read-only file system", {}},
    {"a failed contract", [] { gsl_Expects(1 + 1 == 3); }, fault, "gslfailhandler.cpp"},
    {"a broken assumption", [] { BOOST_THROW_EXCEPTION(std::logic_error{"a level object needs a level world"}); },
      fault, "levelloop_test.cpp"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    std::string told;
    try
    {
      c.fail();
      ADD_FAILURE() << "no failure";
    }
    catch(const std::exception& ex)
    {
      told = engine::describeRefusedSave(ex);
    }
    EXPECT_EQ(told, c.told);
    if(c.faultSite.empty())
    {
      EXPECT_FALSE(log.contains("fault of the program"));
      continue;
    }
    const auto errors = log.messages(boost::log::trivial::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().rfind("A fault of the program stopped the save: ", 0), 0u) << errors.front();
    EXPECT_NE(errors.front().find(c.faultSite), std::string::npos) << errors.front();
  }
}
