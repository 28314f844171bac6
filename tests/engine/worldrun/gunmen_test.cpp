// The gunmen, Tolvan, the doppelganger and the mummy in running kit levels against the player.
#include "engine/objects/doppelganger.h"
#include "engine/objects/gunmen.h"
#include "engine/objects/mummy.h"
#include "engine/objects/tolvan.h"
#include "enemytesting.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::QX1ItemId;
using engine::objects::Cowboy;
using engine::objects::Doppelganger;
using engine::objects::Dravik;
using engine::objects::Mummy;
using engine::objects::Sarn;
using engine::objects::Tolvan;
using testsupport::testworld::ScriptedRandom;

using GunmenTest = EnemyTest;

TEST_F(GunmenTest, TheCowboyShootsWhenItsShootingStateBeginsAndSixTicksLaterOnly)
{
  auto& w = build(enemyLevel({{QX1ItemId::Cowboy, ActiveFromStart}}));
  const auto cowboy = objectOf<Cowboy>(w, 1);
  auto& vesk = veskOf(w);
  // A known start of 1000 makes every expected value an exact count of whole shots, e.g. 1000 - 2
  // × ShotDamage from tick 6 on.
  vesk.m_state.health = core::Health{1000};
  cowboy->initCreatureInfo();
  playState(*cowboy, 6);
  ScriptedRandom random;
  // Scripts 400 draws on the ScriptedRandom, which stays in scope for all twelve ticks below.
  queueDraws(random, 400);
  for(int t = 0; t < 12; ++t)
  {
    w.gameTick(false);
    // the first gun at once, the second six ticks later; none after
    const int shots = t < 6 ? 1 : 2;
    ASSERT_EQ(vesk.m_state.health.get(), 1000 - shots * Cowboy::ShotDamage.get()) << "tick " << t;
  }
  // After the twelve ticks run, the aim counter reads 12 frames.
  EXPECT_EQ(cowboy->m_aimTime, 12_frame);
}

// Sarn is forced into state 6, where ten ticks cost the player a single ShotDamage and set
// m_shotAtVesk; one tick in state 4 clears the flag, and five more ticks in state 6 take the
// second shot.
TEST_F(GunmenTest, SarnShootsOncePerAimAndAgainAfterAimingAnew)
{
  auto& w = build(enemyLevel({{QX1ItemId::Sarn, ActiveFromStart}}));
  const auto sarn = objectOf<Sarn>(w, 1);
  EXPECT_EQ(sarn->m_state.currentAnimState.get(), 3) << "a Sarn placed in the level starts in state 3";
  auto& vesk = veskOf(w);
  vesk.m_state.health = core::Health{1000};
  sarn->initCreatureInfo();
  playState(*sarn, 6);
  ScriptedRandom random;
  queueDraws(random, 400);
  for(int t = 0; t < 10; ++t)
    w.gameTick(false);
  // Ten ticks in state 6 still count as one shot only.
  EXPECT_EQ(vesk.m_state.health.get(), 1000 - Sarn::ShotDamage.get());
  EXPECT_TRUE(sarn->m_shotAtVesk);

  // aiming again arms the gun for one more shot
  playState(*sarn, 4);
  w.gameTick(false);
  // A single tick in state 4 is enough to clear the flag, and that is what lets the following
  // state 6 fire again.
  EXPECT_FALSE(sarn->m_shotAtVesk);
  playState(*sarn, 6);
  for(int t = 0; t < 5; ++t)
    w.gameTick(false);
  // Two shots in all, one per aim.
  EXPECT_EQ(vesk.m_state.health.get(), 1000 - 2 * Sarn::ShotDamage.get());
}

// Dravik starts in its shooting animation and is watched for 60 ticks: each entry into state 7
// counts as one pass, the health after each tick must equal 1000 minus one ShotDamage per pass
// counted so far, and while it stays in state 7 its required state must be 4.
TEST_F(GunmenTest, DravikShootsOncePerPassHeldInItsShootingStateByTheRequiredAim)
{
  auto& w = build(enemyLevel({{QX1ItemId::Dravik, ActiveFromStart}}));
  const auto dravik = objectOf<Dravik>(w, 1);
  auto& vesk = veskOf(w);
  vesk.m_state.health = core::Health{1000};
  dravik->initCreatureInfo();
  playState(*dravik, DravikShootAnimation);
  ScriptedRandom random;
  queueDraws(random, 2000);
  const core::AnimStateId shooting{uint16_t{7}};
  const core::AnimStateId aiming{uint16_t{4}};
  int passes = 0;
  bool wasShooting = false;
  for(int t = 0; t < 60; ++t)
  {
    // Read before the tick, so a pass is counted in the tick it is entered, and that tick's shot
    // is already expected by the check after it.
    const bool shootingBefore = dravik->m_state.currentAnimState == shooting;
    // Only a change from not shooting to shooting counts, so staying in state 7 over several ticks
    // adds no pass.
    if(shootingBefore && !wasShooting)
      ++passes;
    wasShooting = shootingBefore;
    w.gameTick(false);
    ASSERT_EQ(vesk.m_state.health.get(), 1000 - passes * Dravik::ShotDamage.get()) << "tick " << t;
    // shot or not, the rest of the pass waits for the aim
    if(shootingBefore && dravik->m_state.currentAnimState == shooting)
    {
      ASSERT_EQ(dravik->m_state.requiredAnimState, aiming) << "tick " << t;
    }
  }
  // Three or more passes in 60 ticks show the one-shot-per-pass rule held repeatedly, not just
  // once.
  EXPECT_GE(passes, 3);
}

// Each gunman is put in state 4 with requiredAnimState 2 and updated once: Dravik goes on to state
// 2, while the cowboy and Sarn go to state 1 instead.
TEST_F(GunmenTest, AnAimingDravikGoesOnToTheRequiredStateWhereTheCowboyStands)
{
  struct Case
  {
    QX1ItemId type;
    uint16_t next;
  };
  for(const auto& c : {Case{QX1ItemId::Dravik, 2}, Case{QX1ItemId::Cowboy, 1}, Case{QX1ItemId::Sarn, 1}})
  {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto& w = build(enemyLevel({{c.type, ActiveFromStart}}));
    // Read through the AIAgent base so one loop drives all three types.
    const auto gunman = objectOf<engine::objects::AIAgent>(w, 1);
    gunman->initCreatureInfo();
    playState(*gunman, 4);
    gunman->m_state.requiredAnimState = core::AnimStateId{uint16_t{2}};
    ScriptedRandom random;
    queueDraws(random, 100);
    // update() is called directly instead of a world tick, so only the object's own step picks the
    // next state.
    gunman->update();
    EXPECT_EQ(gunman->m_state.currentAnimState, core::AnimStateId{c.next});
  }
}

// Each gunman starts at zero health; after three ticks it must be in state 5 and the world's
// pickups must be exactly its listed drops (none for Dravik, three for the one-shot Tolvan), so a
// repeated death that dropped items again would fail the comparison.
TEST_F(GunmenTest, AKilledGunmanDiesOnceAndLeavesItsPickups)
{
  struct Case
  {
    QX1ItemId type;
    bool oneshot;
    std::vector<QX1ItemId> pickups;
  };
  const std::vector<Case> cases{
    {QX1ItemId::Cowboy, false, {QX1ItemId::MagnumsSprite}},
    {QX1ItemId::Sarn, false, {QX1ItemId::ShotgunSprite}},
    {QX1ItemId::Dravik, false, {}},
    // only a one-shot Tolvan can die
    {QX1ItemId::Tolvan, true, {QX1ItemId::MagnumsSprite, QX1ItemId::Key1Sprite, QX1ItemId::ScionPiece2}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto& w = build(enemyLevel({{c.type, ActiveFromStart}}));
    const auto gunman = objectOf<engine::objects::AIAgent>(w, 1);
    // Set before the first tick, since the Tolvan case depends on it.
    gunman->m_state.activationState.oneshot = c.oneshot;
    gunman->m_state.health = core::Health{0};
    ScriptedRandom random{true};
    for(int t = 0; t < 3; ++t)
      w.gameTick(false);
    EXPECT_EQ(gunman->m_state.currentAnimState, core::AnimStateId{uint16_t{5}});
    auto expected = c.pickups;
    // Sorted so the table may list the drops in any order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pickups(w), expected);
  }
}

// A Tolvan cut to 10 health is put back to 40 in the next tick, with a nonzero flight time and the
// Escape mood; with its flight time then held at 1, forty ticks must leave it in the world at 40
// health and still registered as the world's Tolvan.
TEST_F(GunmenTest, ATolvanThatIsNotOneShotFleesAtFortyHealthAndStaysWhileSeen)
{
  auto& w = build(enemyLevel({{QX1ItemId::Tolvan, ActiveFromStart}}));
  const auto tolvan = objectOf<Tolvan>(w, 1);
  ScriptedRandom random{true};
  // One tick registers it as the world's Tolvan.
  w.gameTick(false);
  EXPECT_EQ(w.getTolvan().get(), tolvan.hold().get());
  tolvan->m_state.health = core::Health{10};
  w.gameTick(false);
  EXPECT_EQ(tolvan->m_state.health.get(), 40);
  EXPECT_NE(tolvan->m_fleeTime, 0_frame);
  EXPECT_EQ(tolvan->m_creatureInfo->mood, engine::ai::Mood::Escape);

  // The camera of the enemy level sees it: every tick starts its flight time over at 1, so it stays (out of the
  // camera's sight it would vanish after ten ticks, as the fights' own level shows). The world holds it throughout:
  // a tick that removed it would end the test here instead of leaving the handle to a freed object.
  tolvan->m_fleeTime = 1_frame;
  for(int tick = 1; tick <= 40; ++tick)
  {
    w.gameTick(false);
    ASSERT_NE(w.getObjectManager().getObject(1), nullptr) << "tick " << tick;
    EXPECT_EQ(tolvan->m_fleeTime, 1_frame) << "tick " << tick;
    EXPECT_EQ(tolvan->m_state.health.get(), 40) << "tick " << tick;
  }
  EXPECT_EQ(w.getTolvan().get(), tolvan.hold().get());
}

// With two Tolvans that are not one-shot, the first tick keeps object 1 as the world's Tolvan and
// removes object 2; marking object 2 one-shot instead removes object 1 and leaves no Tolvan for
// that tick, and object 2 takes over on the next tick.
TEST_F(GunmenTest, ASecondTolvanRemovesItselfUnlessOneShotWhenItReplacesTheFirst)
{
  {
    auto& w = build(enemyLevel({{QX1ItemId::Tolvan, ActiveFromStart}, {QX1ItemId::Tolvan, ActiveFromStart}}));
    ScriptedRandom random{true};
    w.gameTick(false);
    EXPECT_EQ(w.getTolvan(), w.getObjectManager().getObject(1));
    EXPECT_EQ(w.getObjectManager().getObject(2), nullptr);
  }
  {
    auto& w = build(enemyLevel({{QX1ItemId::Tolvan, ActiveFromStart}, {QX1ItemId::Tolvan, ActiveFromStart}}));
    w.getObjectManager().getObject(2)->m_state.activationState.oneshot = true;
    ScriptedRandom random{true};
    w.gameTick(false);
    EXPECT_EQ(w.getObjectManager().getObject(1), nullptr);
    // The registration of the second Tolvan comes one tick after the removal of the first.
    EXPECT_EQ(w.getTolvan(), nullptr);
    w.gameTick(false);
    EXPECT_EQ(w.getTolvan(), w.getObjectManager().getObject(2));
  }
}

// The doppelganger's centre is set to (10240, 8192) and its health to 30 below full: one tick must
// put it at the player's position mirrored in x and z about that centre, turn it 180 degrees from
// the player, cost the player 30 × 10 = 300 health (1000 → 700) and refill its own health.
TEST_F(GunmenTest, TheDoppelgangerMirrorsThePlayerAndReturnsTenTimesItsDamage)
{
  auto& w = build(enemyLevel({{QX1ItemId::Doppelganger, ActiveFromStart}}));
  const auto doppelganger = objectOf<Doppelganger>(w, 1);
  auto& vesk = veskOf(w);
  doppelganger->setCenter(10240_len, 8192_len);
  vesk.m_state.health = core::Health{1000};
  doppelganger->m_state.health = Doppelganger::FullHealth - core::Health{30};
  w.gameTick(false);
  const auto& p = vesk.m_state.location.position;
  // y is copied while x and z are reflected; a player at x 1536, for example, would put it at x
  // 10240 - 1536 = 8704.
  EXPECT_EQ(
    doppelganger->m_state.location.position, (core::GenericVec<core::Length>{10240_len - p.x, p.y, 8192_len - p.z}));
  EXPECT_EQ(doppelganger->m_state.rotation.y, vesk.m_state.rotation.y + 180_deg);
  EXPECT_EQ(vesk.m_state.health.get(), 700);
  EXPECT_EQ(doppelganger->m_state.health, Doppelganger::FullHealth);
  EXPECT_FALSE(doppelganger->isKilled());
}

// With its body turned 180 degrees, the mummy has the player behind it: the head turns 5 degrees a
// tick, so 31 ticks would give 155 degrees but it stops at 90, and that alone starts no fall; a
// set touch bit makes the next update set goal state 2.
TEST_F(GunmenTest, TheMummysHeadFollowsThePlayerWithinItsLimitsAndATouchMakesItFall)
{
  auto& w = build(enemyLevel({{QX1ItemId::Mummy, ActiveFromStart}}));
  const auto mummy = objectOf<Mummy>(w, 1);
  // the player straight behind: the head turns 5 degrees a tick up to 90 degrees
  mummy->m_state.rotation.y = 180_deg;
  w.gameTick(false);
  EXPECT_EQ(mummy->m_state.currentAnimState, core::AnimStateId{uint16_t{1}});
  // abs because only the size of the turn is checked, not its side.
  EXPECT_EQ(abs(mummy->getHeadRotation()), 5_deg);
  for(int t = 0; t < 30; ++t)
    w.gameTick(false);
  EXPECT_EQ(abs(mummy->getHeadRotation()), 90_deg);
  EXPECT_NE(mummy->m_state.goalAnimState, core::AnimStateId{uint16_t{2}});

  // the collision pass's touch, in the update that follows it
  ASSERT_EQ(mummy->m_state.currentAnimState, core::AnimStateId{uint16_t{1}});
  mummy->m_state.touchBits.set(0);
  mummy->update();
  EXPECT_EQ(mummy->m_state.goalAnimState, core::AnimStateId{uint16_t{2}});
}
// After four ticks the head is turned 20 degrees (4 × 5); a second world built from the same level
// and loaded from slot 1 keeps the body's 180-degree turn but starts with a straight head, which
// the next tick turns 5 degrees again.
TEST_F(GunmenTest, TheMummysHeadTurnIsNotSavedAndStartsStraightAfterLoading)
{
  const auto level = enemyLevel({{QX1ItemId::Mummy, ActiveFromStart}});
  auto& original = build(level);
  objectOf<Mummy>(original, 1)->m_state.rotation.y = 180_deg;
  for(int t = 0; t < 4; ++t)
    original.gameTick(false);
  ASSERT_EQ(abs(objectOf<Mummy>(original, 1)->getHeadRotation()), 20_deg);
  original.save(std::optional<std::size_t>{1});

  // A second world built from the same level, into which slot 1 is loaded.
  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{1});
  const auto mummy = objectOf<Mummy>(loaded, 1);
  EXPECT_EQ(mummy->getHeadRotation(), 0_deg);
  EXPECT_EQ(mummy->m_state.rotation.y, 180_deg);
  loaded.gameTick(false);
  EXPECT_EQ(abs(mummy->getHeadRotation()), 5_deg);
}

} // namespace
} // namespace worldtest
