// The lions, the panther and the raptor in a kit level: their state rules, attacks and death animations.
#include "creaturetesting.h"
#include "engine/creatureai.h"
#include "engine/objects/lion.h"
#include "engine/objects/raptor.h"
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
using engine::objects::Raptor;
using testsupport::testworld::ScriptedRandom;

// Drives the lion, the lioness, the panther and the raptor of one kit level through their state
// choosing, their attacks and their deaths. Most checks call chooseStates directly with a made-up
// view of the player and scripted random draws rather than running ticks. Each model has
// permissive animations over a list of state ids, so any requested state can be reached. SetUp
// gives all four kinds the wolf's creature traits. Object ids follow item order: 0 is the player,
// then 1 the lion, 2 the lioness, 3 the panther and 4 the raptor.
constexpr uint16_t LionType = 12;
constexpr uint16_t LionessType = 13;
constexpr uint16_t PantherType = 14;
constexpr uint16_t RaptorType = 19;
// The touch bits set below (21 for the lion, 10 and 22 for the raptor) lie within these bone
// counts.
constexpr std::size_t LionBones = 22;
constexpr std::size_t RaptorBones = 24;

// A male lion, a lioness (both dying in animations 7 and 8), a panther (dying in 4 and 5) and a raptor (dying in 9
// and 10), the player apart.
LevelBuilder lionLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  (void)b.addBox(room, 1, 1, 10, 10);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  // Animation i gets state lionStates[i], so animations 7 and 8 both carry state 5, the dying
  // state. The panther's 4 and 5 and the raptor's 9 and 10 carry state 5 in the same way.
  const std::vector<uint16_t> lionStates{1, 2, 3, 4, 6, 7, 6, 5, 5};
  const std::vector<uint16_t> pantherStates{1, 2, 3, 4, 5, 5, 6, 7};
  b.addSimpleModel(LionType, LionBones, permissiveAnimations(lionStates, LionBones, 4));
  b.addSimpleModel(LionessType, LionBones, permissiveAnimations(lionStates, LionBones, 4));
  b.addSimpleModel(PantherType, LionBones, permissiveAnimations(pantherStates, LionBones, 4));
  const std::vector<uint16_t> raptorStates{1, 2, 3, 4, 6, 7, 8, 6, 6, 5, 5};
  b.addSimpleModel(RaptorType, RaptorBones, permissiveAnimations(raptorStates, RaptorBones, 4));
  // The player is added first, at sector (2, 2), so the four creatures get ids 1 to 4 in the order
  // below.
  b.addItem(0, room, 2, 2);
  b.addItem(LionType, room, 8, 8, 0, ActiveFromStart);
  b.addItem(LionessType, room, 5, 8, 0, ActiveFromStart);
  b.addItem(PantherType, room, 8, 5, 0, ActiveFromStart);
  b.addItem(RaptorType, room, 5, 5, 0, ActiveFromStart);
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
    // All four kinds share the wolf's traits, so the creature code built on them has traits to
    // read.
    for(const auto type : {LionType, LionessType, PantherType, RaptorType})
      standIn->creatureTraits[type] = wolfTraits();
  }

  // The lioness and the panther are also looked up as Lion, because they use the same class.
  static ObjectHandle<Lion> lionOf(const engine::world::World& w, uint16_t id)
  {
    return objectOf<Lion>(w, id);
  }
};
} // namespace

TEST_F(LionTest, StateRulesChooseGoalAndRequiredStates)
{
  // Distances are squared. The stand rule switches between lunging and running across one sector,
  // so 1023 * 1023 lunges and 1024 * 1024 runs. A draw of 0x7F roars and 0x80 does not, so the
  // roar bound lies between those two values.
  const StateRuleCase cases[] = {
    {"a bored lion walks even when touched", 1, Mood::Bored, playerView(0, true), true, std::nullopt, 2, 0},
    {"stand bites when touching", 1, Mood::Attack, playerView(500 * 500, true), true, std::nullopt, 7, 0},
    {"stand lunges within a sector", 1, Mood::Attack, playerView(1023 * 1023, true), false, std::nullopt, 4, 0},
    {"stand runs from further", 1, Mood::Attack, playerView(1024 * 1024, true), false, std::nullopt, 3, 0},
    {"stand runs after a player behind", 1, Mood::Attack, playerView(0, false), true, std::nullopt, 3, 0},
    {"walk stops when roused", 2, Mood::Attack, playerView(0, false), false, std::nullopt, 1, 0},
    {"walk roars by chance", 2, Mood::Bored, playerView(0, false), false, 0x7F, 1, 6},
    {"walk walks on", 2, Mood::Bored, playerView(0, false), false, 0x80, 2, 0},
    {"run stops when bored", 3, Mood::Bored, playerView(0, false), false, std::nullopt, 1, 0},
    {"run stops at the player", 3, Mood::Attack, playerView(1000 * 1000, true), false, std::nullopt, 1, 0},
    {"run stops when touching", 3, Mood::Attack, playerView(3000 * 3000, true), true, std::nullopt, 1, 0},
    {"an escaping lion runs on", 3, Mood::Escape, playerView(0, false), false, std::nullopt, 3, 0},
    {"run roars by chance", 3, Mood::Attack, playerView(3000 * 3000, false), false, 0x7F, 1, 6},
  };
  auto& w = build(lionLevel());
  const auto lion = lionOf(w, 1);
  // chooseStates reads the creature record for its mood, so the record has to exist first.
  lion->initCreatureInfo();
  const auto choose = [&lion](const StateRuleCase& c)
  {
    auto tilt = 0_deg;
    lion->chooseStates(c.info, 3_deg, tilt);
    // Only the run state (3) tilts, and it takes the 3 degrees of turn passed in. Every other
    // state leaves the tilt at 0.
    EXPECT_EQ(tilt, c.state == 3 ? 3_deg : 0_deg);
  };
  checkStateRules(*lion, cases, 1, choose);

  // a pending state is passed on and kept
  lion->m_state.currentAnimState = id(1);
  lion->m_state.requiredAnimState = id(6);
  auto tilt = 0_deg;
  // When a required state is already set, standing copies it into the goal and leaves it set.
  lion->chooseStates(playerView(0, true), 0_deg, tilt);
  EXPECT_EQ(lion->m_state.goalAnimState, id(6));
  EXPECT_EQ(lion->m_state.requiredAnimState, id(6));
}

TEST_F(LionTest, TheLungeAndTheBiteHurtOncePerPass)
{
  auto& w = build(lionLevel());
  const auto lion = lionOf(w, 1);
  auto& vesk = veskOf(w);
  lion->initCreatureInfo();
  lion->m_creatureInfo->mood = Mood::Attack;
  // A known starting health lets each attack's damage be read off: the lunge costs 150 (1000 to
  // 850) and the bite 250 (850 to 600).
  vesk.m_state.health = core::Health{1000};
  const auto attack = [&](uint16_t state)
  {
    lion->m_state.currentAnimState = id(state);
    // Bit 21 is the touch these attacks need before they hurt.
    lion->m_state.touchBits.set(21);
    auto tilt = 0_deg;
    lion->chooseStates(playerView(0, true), 0_deg, tilt);
  };
  // The required state is cleared before each attack state. In each state the second call adds no
  // damage, which is the once-per-pass rule.
  lion->m_state.requiredAnimState = id(0);
  attack(4);
  attack(4);
  EXPECT_EQ(vesk.m_state.health.get(), 850);
  // The lunge makes no particles, unlike the bite below.
  EXPECT_TRUE(w.getObjectManager().getParticles().empty());
  lion->m_state.requiredAnimState = id(0);
  attack(7);
  attack(7);
  EXPECT_EQ(vesk.m_state.health.get(), 600);
  EXPECT_EQ(lion->m_state.requiredAnimState, id(1));
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());
}

TEST_F(LionTest, EachKindDiesInItsOwnModelsAnimations)
{
  auto& w = build(lionLevel());
  for(const auto object : {uint16_t{1}, uint16_t{2}, uint16_t{3}})
  {
    SCOPED_TRACE(object);
    const auto lion = lionOf(w, object);
    // the record is built before the tick, so that its path finder's draws do not come in between
    lion->initCreatureInfo();
    // Zero health makes each of the three die on the next tick.
    lion->m_state.health = core::Health{0};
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
    const auto lion = lionOf(w, object);
    const auto& skeleton = *lion->getSkeleton();
    EXPECT_EQ(skeleton.getAnim(), &skeleton.getModel().animations[animation]);
    EXPECT_EQ(lion->m_state.currentAnimState, id(5));
  }
}
TEST_F(LionTest, RaptorStateRulesChooseGoalAndRequiredStates)
{
  // Unlike StateRuleCase, this adds goalBefore, because a stop already ordered in the run state
  // changes the result.
  struct Case
  {
    const char* name;
    uint16_t state;
    uint16_t goalBefore;
    Mood mood;
    AiInfo info;
    bool touching;
    std::optional<int> draw;
    uint16_t goal;
    uint16_t required;
  };
  // The bounds sit between adjacent values: 679 * 679 attacks while 680 * 680 leaps, and a run
  // draw of 0x1FFF stops while 0x2000 attacks.
  const Case cases[] = {
    {"stand attacks when touching", 1, 1, Mood::Bored, playerView(0, false), true, std::nullopt, 8, 0},
    {"stand attacks up close", 1, 1, Mood::Attack, playerView(679 * 679, true, true), false, std::nullopt, 8, 0},
    {"stand leaps from further", 1, 1, Mood::Attack, playerView(680 * 680, true, true), false, std::nullopt, 4, 0},
    {"stand runs at a player above", 1, 1, Mood::Attack, playerView(680 * 680, true), false, std::nullopt, 3, 0},
    {"stand walks when bored", 1, 1, Mood::Bored, playerView(1536 * 1536, true, true), false, std::nullopt, 2, 0},
    {"walk stops when roused", 2, 2, Mood::Stalk, playerView(0, true), false, std::nullopt, 1, 0},
    {"walk roars at a player ahead", 2, 2, Mood::Bored, playerView(0, true), false, 0xFF, 1, 6},
    {"walk draws nothing for a player behind", 2, 2, Mood::Bored, playerView(0, false), false, std::nullopt, 2, 0},
    {"run stops when touching", 3, 3, Mood::Attack, playerView(0, false), true, std::nullopt, 1, 0},
    {"run stops by chance when close", 3, 3, Mood::Attack, playerView(1000 * 1000, true, true), false, 0x1FFF, 1, 0},
    {"run attacks three times in four", 3, 3, Mood::Attack, playerView(1000 * 1000, true, true), false, 0x2000, 7, 0},
    {"a stop ordered before stands", 3, 1, Mood::Attack, playerView(1000 * 1000, true, true), false, std::nullopt, 1, 0},
    {"run roars by chance", 3, 3, Mood::Attack, playerView(2000 * 2000, true), false, 0xFF, 1, 6},
    {"an escaping raptor runs on", 3, 3, Mood::Escape, playerView(2000 * 2000, true), false, std::nullopt, 3, 0},
    {"run stops when bored", 3, 3, Mood::Bored, playerView(2000 * 2000, false), false, std::nullopt, 1, 0},
  };
  auto& w = build(lionLevel());
  auto& raptor = dynamic_cast<Raptor&>(*w.getObjectManager().getObject(4));
  raptor.initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Only cases with a draw queue one, and remaining() being 0 proves chooseStates consumed
    // exactly the queued draws.
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    raptor.m_state.currentAnimState = id(c.state);
    raptor.m_state.goalAnimState = id(c.goalBefore);
    // The required state and the touches are reset so that each case starts from the same state.
    raptor.m_state.requiredAnimState = id(0);
    raptor.m_state.touchBits.reset();
    if(c.touching)
      raptor.m_state.touchBits.set(10);
    raptor.m_creatureInfo->mood = c.mood;
    auto tilt = 0_deg;
    raptor.chooseStates(c.info, 3_deg, tilt);
    EXPECT_EQ(raptor.m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(raptor.m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(tilt, c.state == 3 ? 3_deg : 0_deg);
    EXPECT_EQ(random.remaining(), 0u);
  }
}

TEST_F(LionTest, RaptorAttacksHurtOncePerPassAndTheCloseOneNeedsNoFacing)
{
  auto& w = build(lionLevel());
  auto& raptor = dynamic_cast<Raptor&>(*w.getObjectManager().getObject(4));
  auto& vesk = veskOf(w);
  raptor.initCreatureInfo();
  raptor.m_creatureInfo->mood = Mood::Attack;
  vesk.m_state.health = core::Health{1000};
  struct Case
  {
    uint16_t state;
    bool ahead;
    int32_t health;
    uint16_t required;
  };
  // Damage accumulates across the cases, so the expected health carries over from one case to the
  // next.
  int32_t health = 1000;
  // The leap (4) and the run attack (7) hurt 100 only with the player ahead, setting required
  // states 1 and 3. The close attack (8) hurts 100 without facing and sets 1.
  for(const auto& c : {Case{4, false, 1000, 0}, Case{4, true, 900, 1}, Case{7, false, 900, 0}, Case{7, true, 800, 3},
        Case{8, false, 700, 1}})
  {
    SCOPED_TRACE(c.state);
    raptor.m_state.requiredAnimState = id(0);
    raptor.m_state.currentAnimState = id(c.state);
    // Each case makes two passes in the same state, and the second pass must not hurt again.
    for(int pass = 0; pass < 2; ++pass)
    {
      raptor.m_state.touchBits.set(22);
      auto tilt = 0_deg;
      raptor.chooseStates(playerView(0, c.ahead), 0_deg, tilt);
    }
    EXPECT_EQ(vesk.m_state.health.get(), c.health);
    EXPECT_EQ(raptor.m_state.requiredAnimState, id(c.required));
    health = c.health;
  }
  EXPECT_EQ(health, 700);

  // dying in animation 9 or 10
  raptor.m_state.health = core::Health{0};
  {
    ScriptedRandom random{true};
    // A bounded draw of 1 picks the second death animation, 10. The three others are deactivated
    // so that the tick makes no other draws from the queue.
    random.queueBounded(std::size_t{2}, std::size_t{1});
    for(uint16_t other = 1; other <= 3; ++other)
      dynamic_cast<Lion&>(*w.getObjectManager().getObject(other)).deactivate();
    w.gameTick(false);
  }
  const auto& skeleton = *raptor.getSkeleton();
  EXPECT_EQ(skeleton.getAnim(), &skeleton.getModel().animations[10]);
  EXPECT_EQ(raptor.m_state.currentAnimState, id(5));
}
} // namespace worldtest
