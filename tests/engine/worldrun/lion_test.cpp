// The lions and the panther in a kit level: their state rules, attacks and death animations.
#include "creaturetesting.h"
#include "engine/ai/ai.h"
#include "engine/objects/lion.h"
#include "support/testworld/scriptedrandom.h"

#include <gtest/gtest.h>
#include <optional>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::Lion;
using testsupport::testworld::ScriptedRandom;

constexpr uint16_t LionType = 12;
constexpr uint16_t LionessType = 13;
constexpr uint16_t PantherType = 14;
constexpr std::size_t LionBones = 22;

core::AnimStateId id(uint16_t state)
{
  return core::AnimStateId{state};
}

AiInfo view(int32_t distance, bool ahead)
{
  AiInfo info;
  info.zone = 1;
  info.enemyZone = 1;
  info.distance = distance;
  info.ahead = ahead;
  return info;
}

// A male lion, a lioness (both dying in animations 7 and 8) and a panther (dying in 4 and 5), the player apart.
LevelBuilder lionLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  (void)b.addBox(room, 1, 1, 10, 10);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  b.addSimpleModel(0, 1, permissiveAnimations(states, 1, 4));
  const std::vector<uint16_t> lionStates{1, 2, 3, 4, 6, 7, 6, 5, 5};
  const std::vector<uint16_t> pantherStates{1, 2, 3, 4, 5, 5, 6, 7};
  b.addSimpleModel(LionType, LionBones, permissiveAnimations(lionStates, LionBones, 4));
  b.addSimpleModel(LionessType, LionBones, permissiveAnimations(lionStates, LionBones, 4));
  b.addSimpleModel(PantherType, LionBones, permissiveAnimations(pantherStates, LionBones, 4));
  b.addItem(0, room, 2, 2);
  b.addItem(LionType, room, 8, 8, 0, ActiveFromStart);
  b.addItem(LionessType, room, 5, 8, 0, ActiveFromStart);
  b.addItem(PantherType, room, 8, 5, 0, ActiveFromStart);
  return b;
}

class LionTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    for(const auto type : {LionType, LionessType, PantherType})
      standIn->creatureTraits[type] = wolfTraits();
  }

  static Lion& lionOf(const engine::world::World& w, uint16_t id)
  {
    return dynamic_cast<Lion&>(*w.getObjectManager().getObject(id));
  }
};
} // namespace

TEST_F(LionTest, StateRulesChooseGoalAndRequiredStates)
{
  struct Case
  {
    const char* name;
    uint16_t state;
    Mood mood;
    AiInfo info;
    bool touching;
    std::optional<int> draw;
    uint16_t goal;
    uint16_t required;
  };
  const Case cases[] = {
    {"a bored lion walks even when touched", 1, Mood::Bored, view(0, true), true, std::nullopt, 2, 0},
    {"stand bites when touching", 1, Mood::Attack, view(500 * 500, true), true, std::nullopt, 7, 0},
    {"stand lunges within a sector", 1, Mood::Attack, view(1023 * 1023, true), false, std::nullopt, 4, 0},
    {"stand runs from further", 1, Mood::Attack, view(1024 * 1024, true), false, std::nullopt, 3, 0},
    {"stand runs after a player behind", 1, Mood::Attack, view(0, false), true, std::nullopt, 3, 0},
    {"walk stops when roused", 2, Mood::Attack, view(0, false), false, std::nullopt, 1, 0},
    {"walk roars by chance", 2, Mood::Bored, view(0, false), false, 0x7F, 1, 6},
    {"walk walks on", 2, Mood::Bored, view(0, false), false, 0x80, 2, 0},
    {"run stops when bored", 3, Mood::Bored, view(0, false), false, std::nullopt, 1, 0},
    {"run stops at the player", 3, Mood::Attack, view(1000 * 1000, true), false, std::nullopt, 1, 0},
    {"run stops when touching", 3, Mood::Attack, view(3000 * 3000, true), true, std::nullopt, 1, 0},
    {"an escaping lion runs on", 3, Mood::Escape, view(0, false), false, std::nullopt, 3, 0},
    {"run roars by chance", 3, Mood::Attack, view(3000 * 3000, false), false, 0x7F, 1, 6},
  };
  auto& w = build(lionLevel());
  auto& lion = lionOf(w, 1);
  lion.initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    lion.m_state.currentAnimState = lion.m_state.goalAnimState = id(c.state);
    lion.m_state.requiredAnimState = id(0);
    lion.m_state.touchBits.reset();
    if(c.touching)
      lion.m_state.touchBits.set(1);
    lion.m_creatureInfo->mood = c.mood;
    auto tilt = 0_deg;
    lion.chooseStates(c.info, 3_deg, tilt);
    EXPECT_EQ(lion.m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(lion.m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(tilt, c.state == 3 ? 3_deg : 0_deg);
    EXPECT_EQ(random.remaining(), 0u);
  }

  // a pending state is passed on and kept
  lion.m_state.currentAnimState = id(1);
  lion.m_state.requiredAnimState = id(6);
  auto tilt = 0_deg;
  lion.chooseStates(view(0, true), 0_deg, tilt);
  EXPECT_EQ(lion.m_state.goalAnimState, id(6));
  EXPECT_EQ(lion.m_state.requiredAnimState, id(6));
}

TEST_F(LionTest, TheLungeAndTheBiteHurtOncePerPass)
{
  auto& w = build(lionLevel());
  auto& lion = lionOf(w, 1);
  auto& vesk = veskOf(w);
  lion.initCreatureInfo();
  lion.m_creatureInfo->mood = Mood::Attack;
  vesk.m_state.health = core::Health{1000};
  const auto attack = [&](uint16_t state)
  {
    lion.m_state.currentAnimState = id(state);
    lion.m_state.touchBits.set(21);
    auto tilt = 0_deg;
    lion.chooseStates(view(0, true), 0_deg, tilt);
  };
  lion.m_state.requiredAnimState = id(0);
  attack(4);
  attack(4);
  EXPECT_EQ(vesk.m_state.health.get(), 850);
  EXPECT_TRUE(w.getObjectManager().getParticles().empty());
  lion.m_state.requiredAnimState = id(0);
  attack(7);
  attack(7);
  EXPECT_EQ(vesk.m_state.health.get(), 600);
  EXPECT_EQ(lion.m_state.requiredAnimState, id(1));
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());
}

TEST_F(LionTest, EachKindDiesInItsOwnModelsAnimations)
{
  auto& w = build(lionLevel());
  for(const auto object : {uint16_t{1}, uint16_t{2}, uint16_t{3}})
  {
    SCOPED_TRACE(object);
    auto& lion = lionOf(w, object);
    // the record is built before the tick, so that its path finder's draws do not come in between
    lion.initCreatureInfo();
    lion.m_state.health = core::Health{0};
  }
  {
    ScriptedRandom random{true};
    // the objects update in id order: the lion, the lioness, the panther
    random.queueBounded(std::size_t{2}, std::size_t{1});
    random.queueBounded(std::size_t{2}, std::size_t{0});
    random.queueBounded(std::size_t{2}, std::size_t{1});
    w.gameTick(false);
  }
  for(const auto& [object, animation] : {std::pair{uint16_t{1}, 8}, std::pair{uint16_t{2}, 7}, std::pair{uint16_t{3}, 5}})
  {
    SCOPED_TRACE(object);
    const auto& lion = lionOf(w, object);
    const auto& skeleton = *lion.getSkeleton();
    EXPECT_EQ(skeleton.getAnim(), &skeleton.getModel().animations[animation]);
    EXPECT_EQ(lion.m_state.currentAnimState, id(5));
  }
}
} // namespace worldtest
