// The bear in a running kit level: its state rules, its hurt for life, its attacks and contact damage, its fall on
// the player while dying, its saved member and a whole fight against the player's pistols.
#include "creaturetesting.h"
#include "engine/objects/bear.h"
#include "support/testworld/scriptedrandom.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::Bear;
using testsupport::testworld::ScriptedRandom;

// Type 8 is the key for the bear's model, its item and its traits.
constexpr uint16_t BearType = 8;
// bones 2 to 17 carry the bear's touch bits, bone 14 its head
constexpr std::size_t BearBones = 18;

// States 0 to 9, animation i showing state i; the walks and the run move, the roar, the charge (a lunge) and the
// strike play to their end and stand, and the death animation ends in a deactivation.
std::vector<AnimationSpec> bearAnimations()
{
  // The speeds are in 16.16 fixed point, so 20 << 16 is 20 units per frame. The walks (0 and 2)
  // move at 20 and the run (3) and the charge (6) at 60, and the charge gets 20 keyframes instead
  // of 4.
  auto animations = permissiveAnimations({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, BearBones, 4);
  animations[0].speed = 20 << 16;
  animations[2].speed = 20 << 16;
  animations[3].speed = 60 << 16;
  animations[6].speed = 60 << 16;
  animations[6].keyframes.assign(20, restKeyframe(BearBones));
  // Roar (5) and charge (6) go on into the stand (1), and the strike (7) into the upright stand
  // (4). The attack tests below expect these same follow-up states as required states.
  for(const auto& [animation, next] : {std::pair{5, 1}, std::pair{6, 1}, std::pair{7, 4}})
  {
    animations[animation].transitions.clear();
    animations[animation].nextAnimation = next;
  }
  // The death animation loses its transitions and gets command 4, the deactivation, so a killed
  // bear goes inactive at its end.
  animations[9].transitions.clear();
  animations[9].commands = {{4}};
  return animations;
}

void addBearModel(LevelBuilder& b)
{
  b.addModel(reachingModel(b, BearType, BearBones, bearAnimations(), 32));
}

engine::ai::CreatureTraits bearTraits()
{
  // The bear uses the wolf's traits with 20 hit points.
  auto traits = wolfTraits();
  traits.hitPoints = core::Health{20};
  return traits;
}

// The player at sector (2, 2), the bear at (5, 5).
LevelBuilder bearLevel()
{
  // Through creatureLevel the player is item 0 and the bear item 1 at sector (5, 5), which is what
  // bearOf relies on.
  return creatureLevel(&addBearModel, BearType, {{5, 5}});
}

class BearTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    standIn->creatureTraits[BearType] = bearTraits();
  }

  static ObjectHandle<Bear> bearOf(const engine::world::World& w)
  {
    return objectOf<Bear>(w, 1);
  }
};
} // namespace

TEST_F(BearTest, StateRulesChooseGoalAndRequiredStates)
{
  // Each case has a starting state and required state, a mood, the view passed to chooseStates, a
  // contact on the head, a dead player, whether the bear is hurt, and the random draws it must
  // consume, followed by the expected goal and required states.
  struct Case
  {
    const char* name;
    uint16_t state;
    Mood mood;
    AiInfo info;
    bool touching;
    bool veskDead;
    bool hurt;
    uint16_t requiredBefore;
    std::vector<int> draws;
    uint16_t goal;
    uint16_t required;
  };
  // The first playerView argument is given as a square, and neighbouring cases bracket a limit:
  // 767²/768², 599²/600², 1023²/1024², 2048²/2049². The draws bracket too: 0x4F roars and 0x50
  // does not, 0x5FF drops and 0x600 walks on, 0x2FF rears and 0x300 charges.
  const Case cases[] = {
    {"walk stops at the dead player it touches", 0, Mood::Bored, playerView(0, true), true, true, false, 0, {}, 1, 0},
    {"walk stops when roused", 0, Mood::Attack, playerView(0, false), false, false, false, 5, {}, 1, 5},
    {"walk stops to flee, dropping what was required", 0, Mood::Escape, playerView(0, false), false, false, false, 5,
      {}, 1, 0},
    {"walk roars by chance", 0, Mood::Bored, playerView(0, false), false, false, false, 0, {0x4F}, 1, 5},
    {"walk walks on", 0, Mood::Bored, playerView(0, false), false, false, false, 0, {0x50}, 0, 0},
    {"stand over the dead player close and level", 1, Mood::Bored, playerView(767 * 767, true, true), false, true,
      false, 0, {}, 8, 0},
    {"stand walks off from a dead player further", 1, Mood::Bored, playerView(768 * 768, true, true), false, true,
      false, 0, {}, 0, 0},
    {"stand passes a pending state on", 1, Mood::Attack, playerView(0, true), false, false, false, 4, {}, 4, 4},
    {"stand runs when roused", 1, Mood::Attack, playerView(0, false), false, false, false, 0, {}, 3, 0},
    {"stand walks when bored", 1, Mood::Bored, playerView(0, true), false, false, false, 0, {}, 0, 0},
    {"a hurt bear drops from its upright walk", 2, Mood::Attack, playerView(0, true), true, false, true, 1, {}, 4, 0},
    {"upright walk stops at the touching player", 2, Mood::Attack, playerView(0, true), true, false, false, 1, {}, 4,
      1},
    {"upright walk stops to flee", 2, Mood::Escape, playerView(0, true), false, false, false, 1, {}, 4, 0},
    {"upright walk stops to roar when bored", 2, Mood::Bored, playerView(0, true), false, false, false, 0, {}, 4, 5},
    {"upright walk roars by chance", 2, Mood::Attack, playerView(0, true), false, false, false, 0, {0x4F}, 4, 5},
    {"upright walk drops when far", 2, Mood::Attack, playerView(2049 * 2049, true), false, false, false, 0, {0x50}, 4,
      1},
    {"upright walk drops by chance", 2, Mood::Attack, playerView(2048 * 2048, true), false, false, false, 0,
      {0x50, 0x5FF}, 4, 1},
    {"upright walk walks on", 2, Mood::Attack, playerView(2048 * 2048, true), false, false, false, 0, {0x50, 0x600}, 2,
      0},
    {"run stops when bored", 3, Mood::Bored, playerView(0, true), false, false, false, 0, {}, 1, 0},
    {"run stops when the player is dead", 3, Mood::Attack, playerView(0, true), false, true, false, 0, {}, 1, 0},
    {"run rears up by chance", 3, Mood::Attack, playerView(2047 * 2047, true), false, false, false, 0, {0x2FF}, 1, 4},
    {"run charges within a sector", 3, Mood::Attack, playerView(1023 * 1023, true), false, false, false, 0, {0x300}, 6,
      0},
    {"run runs on further off", 3, Mood::Attack, playerView(1024 * 1024, true), false, false, false, 0, {0x300}, 3, 0},
    {"no rearing up from two sectors", 3, Mood::Attack, playerView(2048 * 2048, true), false, false, false, 0, {}, 3,
      0},
    {"a hurt bear charges without rearing up", 3, Mood::Attack, playerView(1000 * 1000, true), false, false, true, 0,
      {}, 6, 0},
    {"a pending state keeps the run", 3, Mood::Attack, playerView(500 * 500, true), false, false, false, 4, {}, 3, 4},
    {"run runs on behind the player", 3, Mood::Attack, playerView(500 * 500, false), false, false, false, 0, {}, 3, 0},
    {"a hurt bear goes down on all fours", 4, Mood::Attack, playerView(0, true, true), false, false, true, 7, {}, 1, 0},
    {"upright stand passes a pending state on", 4, Mood::Attack, playerView(0, true, true), false, false, false, 5, {},
      5, 5},
    {"upright stand goes down when bored", 4, Mood::Bored, playerView(0, true, true), false, false, false, 0, {}, 1, 0},
    {"upright stand goes down to flee", 4, Mood::Escape, playerView(0, true, true), false, false, false, 0, {}, 1, 0},
    {"upright stand strikes close and level", 4, Mood::Attack, playerView(599 * 599, true, true), false, false, false,
      0, {}, 7, 0},
    {"upright stand walks on from further", 4, Mood::Attack, playerView(600 * 600, true, true), false, false, false, 0,
      {}, 2, 0},
    {"upright stand walks on to a player above", 4, Mood::Attack, playerView(100 * 100, true), false, false, false, 0,
      {}, 2, 0},
  };
  auto& w = build(bearLevel());
  const auto bear = bearOf(w);
  auto& vesk = veskOf(w);
  bear->initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case queues only its own draws. The check below requires all of them to be consumed, so
    // a rule that draws more or fewer than listed fails.
    ScriptedRandom random;
    for(const auto draw : c.draws)
      random.queue({draw});
    // Goal is set along with the current state so that a case where nothing changes shows up as
    // the starting state.
    bear->m_state.currentAnimState = bear->m_state.goalAnimState = id(c.state);
    bear->m_state.requiredAnimState = id(c.requiredBefore);
    bear->m_state.touchBits.reset();
    if(c.touching)
      bear->m_state.touchBits.set(14);
    bear->m_hurt = c.hurt;
    bear->m_creatureInfo->mood = c.mood;
    // The turn speed is reset to 1 degree before each case, so the check after chooseStates sees
    // only what this state wrote. Walk sets 2 degrees, run sets 5, and every other state leaves it
    // at 1.
    bear->m_creatureInfo->maxTurnSpeed = core::RotationSpeed{(1_deg).get()};
    // A health of 0 is what the rules read as a dead player.
    vesk.m_state.health = core::Health{c.veskDead ? 0 : 1000};
    bear->chooseStates(c.info);
    EXPECT_EQ(bear->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(bear->m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(random.remaining(), 0u);
    // walking turns by up to 2 degrees a tick, running by up to 5
    const auto turnRate = c.state == 0 ? 2_deg : c.state == 3 ? 5_deg : 1_deg;
    EXPECT_EQ(bear->m_creatureInfo->maxTurnSpeed.get(), turnRate.get());
  }
}

TEST_F(BearTest, AShotBearStaysHurtAndARunningBearHurtsThePlayerEveryTickOfContact)
{
  auto& w = build(bearLevel());
  const auto bear = bearOf(w);
  auto& vesk = veskOf(w);
  bear->initCreatureInfo();
  bear->m_creatureInfo->mood = Mood::Attack;
  vesk.m_state.health = core::Health{1000};

  // one hit makes the bear hurt for the rest of its life: it never rears up from a run again
  bear->m_state.currentAnimState = id(3);
  // A single hit while running sets m_hurt. The later runs with isHit cleared show the flag is
  // never reset.
  bear->m_state.isHit = true;
  bear->chooseStates(playerView(3000 * 3000, false));
  EXPECT_TRUE(bear->m_hurt);
  bear->m_state.isHit = false;
  for(int tick = 0; tick < 3; ++tick)
  {
    bear->m_state.currentAnimState = bear->m_state.goalAnimState = id(3);
    // At 1500², below the 2048² rearing limit, an unhurt bear could rear up. The hurt bear stays
    // in the run with nothing required, on each of the three passes.
    bear->chooseStates(playerView(1500 * 1500, true));
    EXPECT_TRUE(bear->m_hurt);
    EXPECT_EQ(bear->m_state.goalAnimState, id(3));
    EXPECT_EQ(bear->m_state.requiredAnimState, id(0));
  }

  // the contact damage is dealt every tick, whatever the run chooses; a touch outside the mask does nothing
  for(const auto& [bone, damage] : {std::pair{14, 3}, std::pair{2, 3}, std::pair{17, 3}, std::pair{4, 0}})
  {
    SCOPED_TRACE(bone);
    bear->m_state.requiredAnimState = id(bone == 2 ? 4 : 0);
    const auto before = vesk.m_state.health.get();
    bear->m_state.touchBits.reset();
    bear->m_state.touchBits.set(static_cast<std::size_t>(bone));
    bear->chooseStates(playerView(3000 * 3000, bone != 17));
    EXPECT_EQ(before - vesk.m_state.health.get(), damage);
  }
  // Contact damage leaves no particles, unlike the charge below.
  EXPECT_TRUE(w.getObjectManager().getParticles().empty());

  // a contact that kills the player stops the run at once
  vesk.m_state.health = core::Health{3};
  bear->m_state.requiredAnimState = id(0);
  bear->m_state.currentAnimState = bear->m_state.goalAnimState = id(3);
  bear->m_state.touchBits.set(14);
  bear->chooseStates(playerView(500 * 500, true));
  EXPECT_EQ(vesk.m_state.health.get(), 0);
  EXPECT_EQ(bear->m_state.goalAnimState, id(1));
}

TEST_F(BearTest, TheChargeAndTheStrikeHurtOncePerPass)
{
  auto& w = build(bearLevel());
  const auto bear = bearOf(w);
  auto& vesk = veskOf(w);
  bear->initCreatureInfo();
  bear->m_creatureInfo->mood = Mood::Attack;
  vesk.m_state.health = core::Health{1000};
  // Each attack puts the bear in the given state with bone 3 touching, close, ahead and level.
  const auto attack = [&](uint16_t state)
  {
    bear->m_state.currentAnimState = id(state);
    bear->m_state.touchBits.set(3);
    bear->chooseStates(playerView(0, true, true));
  };
  bear->m_state.requiredAnimState = id(0);
  attack(7);
  attack(7);
  // Two passes of the strike (7) cost 1000 - 600 = 400 once. The required state is left at 4,
  // where the strike goes on, which stops the second pass from striking again.
  EXPECT_EQ(vesk.m_state.health.get(), 600);
  EXPECT_EQ(bear->m_state.requiredAnimState, id(4));
  EXPECT_TRUE(w.getObjectManager().getParticles().empty());

  bear->m_state.requiredAnimState = id(0);
  attack(6);
  attack(6);
  // The charge (6) then costs 600 - 400 = 200 once, leaves the stand (1) required, and, unlike the
  // strike, leaves particles.
  EXPECT_EQ(vesk.m_state.health.get(), 400);
  EXPECT_EQ(bear->m_state.requiredAnimState, id(1));
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());
}

TEST_F(BearTest, ADyingBearComesDownFirstAndOneKilledUprightFallsOnThePlayerOnce)
{
  // Each case gives the starting state, m_hurt before and after chooseDyingStates, a touch on bone
  // 5 and the damage dealt. While dying, m_hurt is reused to mean that the fall on the player has
  // yet to land.
  struct Case
  {
    const char* name;
    uint16_t state;
    bool hurt;
    bool touching;
    uint16_t goal;
    bool hurtAfter;
    int32_t damage;
  };
  // Walking states first come to their stand (0 to 1, 2 to 4). A bear killed while standing
  // upright sets m_hurt (case 5). In the death state, touching clears it with 200 damage, and out
  // of reach it stays set.
  const Case cases[] = {
    {"walking, it stands", 0, true, true, 1, true, 0},
    {"running, it stands", 3, false, true, 1, false, 0},
    {"standing on all fours, it dies harmless", 1, true, true, 9, false, 0},
    {"walking upright, it stands upright", 2, false, true, 4, false, 0},
    {"standing upright, it dies to fall on the player", 4, false, false, 9, true, 0},
    {"its fall hurts a touching player", 9, true, true, 9, false, 200},
    {"its fall misses a player out of reach", 9, true, false, 9, true, 0},
    {"a harmless death hurts no one", 9, false, true, 9, false, 0},
  };
  auto& w = build(bearLevel());
  const auto bear = bearOf(w);
  auto& vesk = veskOf(w);
  bear->initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    vesk.m_state.health = core::Health{1000};
    bear->m_state.currentAnimState = bear->m_state.goalAnimState = id(c.state);
    bear->m_hurt = c.hurt;
    bear->m_state.touchBits.reset();
    if(c.touching)
      bear->m_state.touchBits.set(5);
    bear->chooseDyingStates();
    EXPECT_EQ(bear->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(bear->m_hurt, c.hurtAfter);
    EXPECT_EQ(1000 - vesk.m_state.health.get(), c.damage);
  }

  // in the running level: killed upright, the bear goes into its death, which ends it
  bear->m_state.health = core::Health{0};
  bear->m_hurt = false;
  bear->m_state.touchBits.reset();
  bear->m_state.currentAnimState = bear->m_state.goalAnimState = id(4);
  bear->m_creatureInfo->headRotation = 20_deg;
  w.gameTick(false);
  EXPECT_TRUE(bear->m_hurt);
  EXPECT_EQ(bear->m_state.currentAnimState, id(9));
  ASSERT_NE(bear->m_creatureInfo, nullptr);
  EXPECT_EQ(bear->m_creatureInfo->headRotation, 15_deg);
  // The death animation ends in its deactivation within ten ticks, leaving the health at
  // InstantDeath.
  for(int tick = 0; tick < 10 && bear->isActive; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(bear->isActive);
  EXPECT_EQ(bear->m_state.health, engine::objects::ObjectState::InstantDeath);
}

TEST_F(BearTest, HurtIsSavedAndRequiredWhenLoading)
{
  const auto level = bearLevel();
  // Both values must survive a save to slot 3 and a load into a fresh build of the same level.
  for(const bool hurt : {true, false})
  {
    SCOPED_TRACE(hurt);
    auto& w = build(level);
    bearOf(w)->m_hurt = hurt;
    w.save(std::optional<std::size_t>{3});
    auto& loaded = build(load(level), true);
    loaded.load(std::optional<std::size_t>{3});
    EXPECT_EQ(bearOf(loaded)->m_hurt, hurt);
  }

  // The slot now holds the save from the false pass. Replacing the four letters of "hurt" with
  // "hunt" keeps the colon, so the file stays valid YAML with the key simply missing. The load
  // must then fail, naming the key.
  const auto path = standIn->getSavegamePath(std::optional<std::size_t>{3});
  auto text = readText(path);
  const auto key = text.find("hurt:");
  ASSERT_NE(key, std::string::npos);
  text.replace(key, 4, "hunt");
  writeText(path, text);
  auto& broken = build(load(level), true);
  try
  {
    broken.load(std::optional<std::size_t>{3});
    FAIL() << "loaded without the key";
  }
  catch(const std::exception& e)
  {
    EXPECT_NE(std::string{e.what()}.find("Node hurt not defined"), std::string::npos) << e.what();
  }
}

// The player draws the pistols and holds Action: the bear that comes for it reaches its attacks and is shot down,
// one pistol hit at a time.
TEST_F(BearTest, ThePlayersPistolsShootAChargingBearDead)
{
  // Seeding with 11 makes the fight's draws, and so its outcome, the same on every run.
  std::srand(11);
  auto& w = build(creatureFightLevel(&addBearModel, BearType));
  const auto bear = bearOf(w);
  const auto outcome = pistolFight(w, *bear, id(9));
  // 3 for each tick of contact with a running bear, 200 for the charge, 400 for the strike
  const auto& losses = outcome.veskLosses;
  EXPECT_TRUE(losses.contains(3));
  EXPECT_TRUE(losses.contains(200));
  // At least one contact loss and one charge must occur, but the strike may not. Any loss other
  // than 3, 200 or 400 would mean damage from somewhere else.
  EXPECT_TRUE(std::ranges::all_of(losses, [](int32_t loss) { return loss == 3 || loss == 200 || loss == 400; }));
  EXPECT_TRUE(outcome.reachedState);
  EXPECT_FALSE(bear->isActive);
  EXPECT_LE(bear->m_state.health, core::Health{0});
  EXPECT_GT(veskOf(w).m_state.health, core::Health{0});
  // Exactly one kill, the bear, is counted for the player, who is still alive at the end.
  EXPECT_EQ(player->kills, 1u);
}
} // namespace worldtest
