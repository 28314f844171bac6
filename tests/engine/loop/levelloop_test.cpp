// The level loop's decisions without a window: the death countdown and the ring menu's results.
#include "engine/loop/levelloop.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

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
