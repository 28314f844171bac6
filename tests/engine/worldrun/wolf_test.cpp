// The wolf in a running kit level: its state rules, its bites, its death, and a whole fight with save and load.
#include "creaturetesting.h"
#include "engine/creatureai.h"
#include "engine/objects/weapon.h"
#include "support/testworld/scriptedrandom.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::Wolf;
using engine::objects::WolfState;
using testsupport::testworld::ScriptedRandom;

// The view of a player standing straight ahead, reachable, looking at the wolf.
AiInfo view(int32_t distance, bool ahead = true, core::Angle enemyFacing = 0_deg, bool bite = false)
{
  // Callers pass the square of the distance (e.g. 1000 * 1000 for 1000 units); both zones are 1,
  // so the player counts as being in the wolf's zone.
  AiInfo info;
  info.zone = 1;
  info.enemyZone = 1;
  info.distance = distance;
  info.ahead = ahead;
  info.bite = bite;
  info.enemyFacing = enemyFacing;
  return info;
}

// What a test compares of one tick of a fight.
struct TickTrace
{
  // Recorded after the tick has run, so each entry shows the state that tick produced.
  core::GenericVec<core::Length> wolfPosition;
  core::QXRotation wolfRotation;
  uint16_t state;
  uint16_t goal;
  uint16_t required;
  int32_t wolfHealth;
  // -1 once the wolf's creature info has been released, which happens at the end of its death.
  int mood;
  bool active;
  int32_t veskHealth;

  // The defaulted comparison checks every field, so a loaded world has to match the saved one on
  // each of these, tick by tick.
  bool operator==(const TickTrace&) const = default;
};

// Lets gtest print a whole trace in failure messages, both in the damage check and in the
// save/load comparison.
std::ostream& operator<<(std::ostream& os, const TickTrace& t)
{
  return os << "wolf at " << t.wolfPosition.x << "," << t.wolfPosition.y << "," << t.wolfPosition.z << " state "
            << t.state << " goal " << t.goal << " required " << t.required << " health " << t.wolfHealth
            << " mood " << t.mood << " active " << t.active << " player health " << t.veskHealth;
}

AiInfo unreachable()
{
  // Far (4000 units), not ahead, and flagged unreachable. The resting wolf's cases use this so
  // that it wakes only by the chance draw.
  auto info = view(4000 * 4000, false);
  info.enemyUnreachable = true;
  return info;
}
} // namespace

TEST_F(CreatureTest, WolfStateRulesChooseGoalAndRequiredStates)
{
  // Each case starts the wolf with current and goal state set to `state` and required state set to
  // `requiredBefore`, in the given mood. It queues `draw` as the only random value, if there is
  // one, and names the goal and required states that `chooseStates` must leave behind.
  struct Case
  {
    const char* name;
    uint16_t state;
    Mood mood;
    AiInfo info;
    uint16_t requiredBefore;
    std::optional<int> draw;
    uint16_t goal;
    uint16_t required;
  };
  // Both 180° and -180° appear in the table, so either form of "directly away" must be treated as
  // looking away.
  const auto looksAway = 180_deg;
  // The draws sit on either side of the chance thresholds. 31 makes a walking wolf lie down or a
  // resting one walk, and 32 does neither; 383 makes a stalking wolf pause, and 384 does not.
  const Case cases[] = {
    {"stand passes a pending state on", 1, Mood::Bored, view(0), 8, std::nullopt, 8, 0},
    {"stand starts walking", 1, Mood::Bored, view(0), 0, std::nullopt, 2, 0},
    {"walk stalks when not bored", 2, Mood::Attack, view(0), 7, std::nullopt, 5, 0},
    {"walk lies down by chance", 2, Mood::Bored, view(0), 0, 31, 1, 8},
    {"walk walks on", 2, Mood::Bored, view(0), 0, 32, 2, 0},
    {"run leaps when close", 3, Mood::Attack, view(1000 * 1000, true, looksAway), 0, std::nullopt, 6, 0},
    {"run leaps at a player looking on", 3, Mood::Attack, view(1100 * 1100), 4, std::nullopt, 6, 0},
    {"run slows before one looking away", 3, Mood::Attack, view(1100 * 1100, true, looksAway), 0, std::nullopt, 9,
      5},
    {"looking exactly away counts as away", 3, Mood::Attack, view(1100 * 1100, true, -180_deg), 0, std::nullopt, 9,
      5},
    {"run keeps running while stalking", 3, Mood::Stalk, view(2000 * 2000, false), 0, std::nullopt, 3, 0},
    {"run slows within the stalk range", 3, Mood::Attack, view(2000 * 2000, false), 0, std::nullopt, 9, 5},
    {"run stops when bored and far", 3, Mood::Bored, view(4000 * 4000, false), 2, std::nullopt, 9, 2},
    {"stalk runs away", 5, Mood::Escape, view(0), 0, std::nullopt, 3, 0},
    {"stalk bites within reach", 5, Mood::Attack, view(300 * 300, true, 0_deg, true), 0, std::nullopt, 12, 0},
    {"stalk runs when far", 5, Mood::Attack, view(3073 * 3073), 0, std::nullopt, 3, 0},
    {"stalk creeps on a player looking away", 5, Mood::Attack, view(1000 * 1000, true, looksAway), 0, std::nullopt,
      5, 0},
    {"stalk runs at a player looking on", 5, Mood::Attack, view(1000 * 1000), 0, std::nullopt, 3, 0},
    {"stalk pauses by chance", 5, Mood::Bored, view(2000 * 2000), 0, 383, 9, 7},
    {"stalk gets ready when bored", 5, Mood::Bored, view(2000 * 2000), 0, 384, 9, 0},
    {"stalk stalks on", 5, Mood::Stalk, view(2000 * 2000), 0, 384, 5, 0},
    {"rest wakes to run away", 8, Mood::Escape, view(0), 0, std::nullopt, 1, 9},
    {"rest wakes for a reachable player", 8, Mood::Bored, view(0), 0, std::nullopt, 1, 9},
    {"rest wakes to walk by chance", 8, Mood::Bored, unreachable(), 0, 31, 1, 2},
    {"rest rests on", 8, Mood::Bored, unreachable(), 0, 32, 8, 0},
    {"ready passes a pending state on", 9, Mood::Attack, view(0), 5, std::nullopt, 5, 0},
    {"ready runs away", 9, Mood::Escape, view(0), 0, std::nullopt, 3, 0},
    {"ready bites within reach", 9, Mood::Attack, view(300 * 300, true, 0_deg, true), 0, std::nullopt, 12, 0},
    {"ready stalks", 9, Mood::Stalk, view(2000 * 2000), 0, std::nullopt, 5, 0},
    {"ready runs to attack", 9, Mood::Attack, view(2000 * 2000), 0, std::nullopt, 3, 0},
    {"ready stands when bored", 9, Mood::Bored, view(2000 * 2000), 0, std::nullopt, 1, 0},
  };
  auto& w = build(wolfLevel(5, 5, 2, 2));
  const auto wolf = wolfOf(w);
  // Creates the creature info that `mood` and `maxTurnSpeed` are written through below.
  wolf->initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A fresh script for each case, so one case's unused draw cannot leak into the next.
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    // The current and goal states start equal, so any other goal can only have come from
    // `chooseStates`.
    wolf->m_state.currentAnimState = wolf->m_state.goalAnimState = id(c.state);
    wolf->m_state.requiredAnimState = id(c.requiredBefore);
    wolf->m_creatureInfo->mood = c.mood;
    auto tilt = 0_deg;
    auto head = 0_deg;
    wolf->chooseStates(c.info, 0_deg, tilt, head);
    EXPECT_EQ(wolf->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(wolf->m_state.requiredAnimState, id(c.required));
    // Everything queued must have been drawn, so a case that lists a draw proves that its rule
    // asks for a random value.
    EXPECT_EQ(random.remaining(), 0u);
  }
}

TEST_F(CreatureTest, WolfTurnRatesAndLeanFollowItsState)
{
  auto& w = build(wolfLevel(5, 5, 2, 2));
  const auto wolf = wolfOf(w);
  wolf->initCreatureInfo();
  struct Case
  {
    uint16_t state;
    core::Angle maxTurn;
    bool leans;
  };
  // Walking and stalking turn at 2° and do not lean. Running turns at 5° and leaping at 1°, and
  // both lean by the full turn passed in.
  for(const auto& c : {Case{2, 2_deg, false}, Case{3, 5_deg, true}, Case{5, 2_deg, false}, Case{6, 1_deg, true}})
  {
    SCOPED_TRACE(c.state);
    ScriptedRandom random{true};
    // Reset on every pass so the rate that one state sets does not carry into the next case.
    wolf->m_creatureInfo->maxTurnSpeed = core::RotationSpeed{(1_deg).get()};
    wolf->m_creatureInfo->mood = Mood::Attack;
    wolf->m_state.currentAnimState = id(c.state);
    auto tilt = 0_deg;
    auto head = 0_deg;
    // A far, bored-free attack view with a turn of 4°. The expected tilt equals this turn for the
    // states that lean.
    wolf->chooseStates(view(5000 * 5000, false), 4_deg, tilt, head);
    EXPECT_EQ(wolf->m_creatureInfo->maxTurnSpeed.get(), c.maxTurn.get());
    EXPECT_EQ(tilt, c.leans ? 4_deg : 0_deg);
  }
}

// The player stands still; once bitten, it fires a shot of 1 damage at the wolf every 8th tick (through the damage
// the player's weapons deal: health down, hit flag set).
class WolfFight : public CreatureTest
{
protected:
  // An upper bound only; `run` stops as soon as the wolf deactivates.
  static constexpr int MaxTicks = 900;

  engine::world::World& fightLevel()
  {
    return build(wolfLevel(9, 5, 2, 5));
  }

  static TickTrace tick(engine::world::World& w, int tickNumber)
  {
    const auto wolf = wolfOf(w);
    const auto& vesk = veskOf(w);
    // The player fires only once it has been hurt (below its starting 1000) and only while the
    // wolf lives. The damage is applied before `gameTick`, so this same tick reacts to it.
    if(tickNumber % 8 == 0 && vesk.m_state.health < core::Health{1000} && wolf->m_state.health > core::Health{0})
      wolf->m_state.applyDamage(core::Health{1}, false);
    w.gameTick(false);
    return TickTrace{wolf->m_state.location.position, wolf->m_state.rotation, wolf->m_state.currentAnimState.get(),
      wolf->m_state.goalAnimState.get(), wolf->m_state.requiredAnimState.get(), wolf->m_state.health.get(),
      wolf->m_creatureInfo == nullptr ? -1 : static_cast<int>(wolf->m_creatureInfo->mood), wolf->isActive,
      vesk.m_state.health.get()};
  }

  // Ticks from..to-1, or to the wolf's end.
  static std::vector<TickTrace> run(engine::world::World& w, int from, int to)
  {
    std::vector<TickTrace> traces;
    // The tick in which the wolf deactivates is still recorded, because `isActive` is checked
    // before each tick. A wolf that is already inactive yields no traces.
    for(int t = from; t < to && wolfOf(w)->isActive; ++t)
      traces.emplace_back(tick(w, t));
    return traces;
  }
};

TEST_F(WolfFight, AWolfHuntsThePlayerBitesOncePerAttackAndIsShotDead)
{
  // Fixes the C library's random sequence, so the fight below plays the same way on every run.
  std::srand(11);
  auto& w = fightLevel();
  const auto& boxes = w.getBoxes();
  // The wolf must start in the second box, east of the player; being west of x = 6144 later means
  // it has crossed over.
  const auto* eastBox = &boxes[1];
  EXPECT_EQ(wolfOf(w)->m_state.getCurrentBox().get(), eastBox);
  const auto traces = run(w, 0, MaxTicks);
  ASSERT_FALSE(traces.empty());

  std::optional<std::size_t> sawPlayer;
  std::optional<std::size_t> inWestBox;
  std::size_t attackPasses = 0;
  std::size_t damageEvents = 0;
  std::optional<std::size_t> death;
  for(std::size_t i = 0; i < traces.size(); ++i)
  {
    const auto& t = traces[i];
    // Ignores the -1 recorded after the creature info has gone, so that a dead wolf does not count
    // as having noticed the player.
    if(!sawPlayer.has_value() && t.mood != static_cast<int>(Mood::Bored) && t.mood >= 0)
      sawPlayer = i;
    if(!inWestBox.has_value() && t.wolfPosition.x < core::Length{6 * 1024})
      inWestBox = i;
    // States 6 and 12 are the leap and the bite. A pass is counted each time one of them is
    // entered, so a leap followed straight by a bite counts as two.
    const bool attacking = t.state == 6 || t.state == 12;
    if(attacking && (i == 0 || traces[i - 1].state != t.state))
      ++attackPasses;
    // The player starts at 1000 health. A leap costs 50 and a bite 100, as
    // `AnAttackHurtsThePlayerOncePerPass` shows.
    const auto before = i == 0 ? 1000 : traces[i - 1].veskHealth;
    if(t.veskHealth != before)
    {
      ++damageEvents;
      EXPECT_TRUE(before - t.veskHealth == 50 || before - t.veskHealth == 100) << t;
    }
    // State 11 is dying; only its first tick is kept.
    if(!death.has_value() && t.state == 11)
      death = i;
  }
  ASSERT_TRUE(sawPlayer.has_value());
  ASSERT_TRUE(inWestBox.has_value());
  EXPECT_LT(*sawPlayer, *inWestBox);
  EXPECT_GE(damageEvents, 1u);
  // At most one hit can land per attack pass.
  EXPECT_LE(damageEvents, attackPasses);
  ASSERT_TRUE(death.has_value());
  EXPECT_LT(*inWestBox, *death);
  EXPECT_LE(traces[*death].wolfHealth, 0);

  const auto wolf = wolfOf(w);
  EXPECT_FALSE(wolf->isActive);
  EXPECT_EQ(wolf->m_creatureInfo, nullptr);
  const auto* anim = wolf->getSkeleton()->getAnim();
  const auto* first = &wolf->getSkeleton()->getModel().animations[FirstDeathAnimation];
  // The final animation must be one of the three death animations that start at
  // `FirstDeathAnimation`.
  EXPECT_TRUE(anim >= first && anim < first + 3);
  EXPECT_GT(veskOf(w).m_state.health, core::Health{0});

  // a wolf saved at any of these ticks and loaded fights on exactly as the saved one
  for(const auto saveTick : {std::size_t{1}, *sawPlayer, *inWestBox, *inWestBox + 40, *death - 1, *death + 1})
  {
    SCOPED_TRACE(saveTick);
    // A fresh world with the same seed replays the same first `saveTick` ticks, so each save point
    // is reached in the same state as in the main run.
    std::srand(11);
    auto& original = fightLevel();
    (void)run(original, 0, static_cast<int>(saveTick));
    original.save(std::optional<std::size_t>{1});
    // Both continuations start from seed 23, so any draw made after the save point is the same for
    // the saved world and the loaded one.
    std::srand(23);
    const auto expected = run(original, static_cast<int>(saveTick), MaxTicks);

    auto loadedPlayer = std::make_shared<engine::Player>();
    // A second world built from the same level with a new player. Its state comes only from the
    // load below.
    engine::world::World loaded{*standIn, load(wolfLevel(9, 5, 2, 5)), "Test", std::nullopt, false, {},
      loadedPlayer, std::make_shared<engine::Player>(), true, nullptr, "levels/test.phd"};
    loaded.load(std::optional<std::size_t>{1});
    std::srand(23);
    const auto actual = run(loaded, static_cast<int>(saveTick), MaxTicks);
    // Equal lengths mean the wolf deactivates on the same tick in both worlds.
    ASSERT_EQ(actual.size(), expected.size());
    for(std::size_t i = 0; i < actual.size(); ++i)
      ASSERT_EQ(actual[i], expected[i]) << "tick " << saveTick + i;
    EXPECT_FALSE(wolfOf(loaded)->isActive);
  }
}

TEST_F(CreatureTest, ANewWolfStartsAtFrameNinetySixWhereItsAnimationHoldsIt)
{
  {
    // Scoped so that this world is finished with before the second level is built.
    auto& w = build(wolfLevel(5, 5, 2, 2));
    EXPECT_EQ(wolfOf(w)->getSkeleton()->getFrame(), core::Frame{96});
  }
  // a first animation of four frames: the wolf starts at its beginning and plays on
  LevelBuilder shortStart;
  auto model = wolfModel(shortStart);
  // Cuts the stand animation to four keyframes and moves its transitions' last frame to 3, so that
  // they stay inside it.
  model.animations[StandAnimation].keyframes.resize(4);
  for(auto& transition : model.animations[StandAnimation].transitions)
    transition.cases[0].lastFrame = 3;
  const auto room = shortStart.addRoom(0, 0, 12, 12);
  (void)shortStart.addBox(room, 1, 1, 10, 10);
  shortStart.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(shortStart);
  shortStart.addModel(std::move(model));
  shortStart.addItem(0, room, 2, 2);
  shortStart.addItem(WolfType, room, 5, 5, 0, ActiveFromStart);
  auto& w = build(shortStart);
  const auto wolf = wolfOf(w);
  // With a start animation this short, the wolf starts on that animation's first frame, not on 96.
  EXPECT_EQ(wolf->getSkeleton()->getFrame(), wolf->getSkeleton()->getAnim()->firstFrame);
  for(int tick = 0; tick < 10; ++tick)
    w.gameTick(false);
  // Ten ticks past the animation's end it is still active, so playing on did not end it.
  EXPECT_TRUE(wolf->isActive);
}

TEST_F(CreatureTest, AnAttackHurtsThePlayerOncePerPass)
{
  auto& w = build(wolfLevel(5, 5, 2, 2));
  const auto wolf = wolfOf(w);
  auto& vesk = veskOf(w);
  wolf->initCreatureInfo();
  vesk.m_state.health = core::Health{1000};
  // Sets the touch bit 6 that marks contact with the player, and asks for the bite only when the
  // player is ahead.
  const auto attack = [&](uint16_t state, bool ahead)
  {
    wolf->m_state.currentAnimState = id(state);
    wolf->m_state.touchBits.set(6);
    auto tilt = 0_deg;
    auto head = 0_deg;
    wolf->chooseStates(view(300 * 300, ahead, 0_deg, ahead), 0_deg, tilt, head);
  };

  // a leap lands once, and the wolf runs on
  wolf->m_state.requiredAnimState = id(0);
  attack(6, true);
  // The second call in the same pass must not hurt again: 1000 - 50 = 950.
  attack(6, true);
  EXPECT_EQ(vesk.m_state.health.get(), 950);
  EXPECT_EQ(wolf->m_state.requiredAnimState, id(3));
  EXPECT_EQ(wolf->m_state.goalAnimState, id(3));
  // The leap's hit leaves particles behind.
  EXPECT_FALSE(w.getObjectManager().getParticles().empty());

  // a bite only lands on a player ahead, then once
  wolf->m_state.requiredAnimState = id(0);
  // The player is not ahead here, so health stays at 950. The two calls after it bite once: 950 -
  // 100 = 850.
  attack(12, false);
  EXPECT_EQ(vesk.m_state.health.get(), 950);
  attack(12, true);
  attack(12, true);
  EXPECT_EQ(vesk.m_state.health.get(), 850);
  EXPECT_EQ(wolf->m_state.requiredAnimState, id(9));

  // a touch by a bone outside the mask does nothing
  wolf->m_state.requiredAnimState = id(0);
  wolf->m_state.currentAnimState = id(12);
  wolf->m_state.touchBits.reset();
  // Bit 4 alone is a touch that the wolf's attack ignores.
  wolf->m_state.touchBits.set(4);
  auto tilt = 0_deg;
  auto head = 0_deg;
  wolf->chooseStates(view(300 * 300, true, 0_deg, true), 0_deg, tilt, head);
  EXPECT_EQ(vesk.m_state.health.get(), 850);
}

TEST_F(CreatureTest, AKilledWolfPlaysADeathAnimationOnceAndIsFinalisedAtItsEnd)
{
  auto& w = build(wolfLevel(5, 5, 2, 2));
  const auto wolf = wolfOf(w);
  wolf->initCreatureInfo();
  wolf->m_creatureInfo->headRotation = 12_deg;
  wolf->m_state.health = core::Health{0};
  {
    ScriptedRandom random{true};
    // Picks result 2 out of 3, the third death animation, which is checked below.
    random.queueBounded(std::size_t{3}, std::size_t{2});
    w.gameTick(false);
  }
  const auto& model = wolf->getSkeleton()->getModel();
  EXPECT_EQ(wolf->getSkeleton()->getAnim(), &model.animations[FirstDeathAnimation + 2]);
  EXPECT_EQ(wolf->m_state.currentAnimState, id(11));
  ASSERT_NE(wolf->m_creatureInfo, nullptr);
  // After the dying tick the head rotation has gone from 12° to 7°.
  EXPECT_EQ(wolf->m_creatureInfo->headRotation, 7_deg);

  // no second start: the animation runs to its end, whose command deactivates the wolf
  w.gameTick(false);
  EXPECT_EQ(wolf->getSkeleton()->getAnim(), &model.animations[FirstDeathAnimation + 2]);
  for(int tick = 0; tick < 10 && wolf->isActive; ++tick)
    w.gameTick(false);
  EXPECT_FALSE(wolf->isActive);
  EXPECT_EQ(wolf->m_creatureInfo, nullptr);
  // At the end, the body is marked as instantly dead and is no longer collidable.
  EXPECT_EQ(wolf->m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_FALSE(wolf->m_state.collidable);
  const auto body = wolf->m_state.location.position;
  w.gameTick(false);
  // A finished body no longer moves when the world ticks.
  EXPECT_EQ(wolf->m_state.location.position, body);
}

// The player draws the pistols and holds Action: the wolf that comes for it is shot down, one pistol hit at a time.
TEST_F(CreatureTest, ThePlayersPistolsShootAChargingWolfDead)
{
  std::srand(11);
  auto& w = build(creatureFightLevel([](LevelBuilder& b) { b.addModel(wolfModel(b)); }, WolfType));
  const auto wolf = wolfOf(w);
  auto& vesk = veskOf(w);
  armWithPistols(*player, w);
  const auto& ammo = player->getInventory().getAmmo(engine::WeaponType::Pistols);
  const auto damage = engine::Weapon::get(engine::WeaponType::Pistols).damage.get();

  bool sawPlayer = false;
  bool inWestBox = false;
  std::optional<int> deathTick;
  for(int t = 0; t < 900 && wolf->isActive; ++t)
  {
    const auto healthBefore = wolf->m_state.health.get();
    const auto hitsBefore = ammo.hits;
    // The first tick's Holster input draws the pistols; Action is held on every tick after it.
    standIn->input.apply(testsupport::testworld::InputTick{
      {t == 0 ? hid::Action::Holster : hid::Action::Action}, {}});
    w.gameTick(false);
    if(wolf->m_creatureInfo != nullptr && wolf->m_creatureInfo->mood != Mood::Bored)
      sawPlayer = true;
    // the chase crossed from the wolf's box into the player's
    if(wolf->m_state.location.position.x < core::Length{6 * 1024})
      inWestBox = true;
    // While the wolf lived before this tick, its health loss (counted down to 0 at most) must
    // equal the pistol damage times the hits this tick added to the ammo's count.
    if(healthBefore > 0)
    {
      const auto hits = static_cast<int32_t>(ammo.hits - hitsBefore);
      EXPECT_EQ(healthBefore - std::max(wolf->m_state.health.get(), 0), damage * hits) << "tick " << t;
    }
    if(!deathTick.has_value() && wolf->m_state.currentAnimState == id(11))
      deathTick = t;
  }
  EXPECT_TRUE(sawPlayer);
  EXPECT_TRUE(inWestBox);
  ASSERT_TRUE(deathTick.has_value());
  // The pistols are still drawn at the end.
  EXPECT_EQ(vesk.handStatus, engine::objects::HandStatus::Combat);
  EXPECT_GT(ammo.hits, 0u);
  EXPECT_FALSE(wolf->isActive);
  EXPECT_LE(wolf->m_state.health, core::Health{0});
  const auto* anim = wolf->getSkeleton()->getAnim();
  const auto* first = &wolf->getSkeleton()->getModel().animations[FirstDeathAnimation];
  EXPECT_TRUE(anim >= first && anim < first + 3);
  // The wolf's death counts as exactly one kill for the player.
  EXPECT_EQ(player->kills, 1u);
}
} // namespace worldtest
