// The tyrannosaur in a running kit level: its state rules, its contact damage, its kill and its death.
#include "creaturetesting.h"
#include "engine/creatureai.h"
#include "engine/cameracontroller.h"
#include "engine/objects/trex.h"
#include "support/logcapture.h"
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
using engine::objects::TRex;
using testsupport::testworld::ScriptedRandom;

// Type id of the tyrannosaur's model and item, and the key under which SetUp registers its traits.
constexpr uint16_t TRexType = 18;
// Type of the alternative player model; the seize test looks it up by this id and expects the
// player to take its animation 1 and its bone 0 mesh.
constexpr uint16_t AlternativeVeskType = 5;
// Touch bit 13, which the bite tests set, is one of the jaw bones among these 16.
constexpr std::size_t TRexBones = 16;

// States 1 to 8 (one animation each, index = state - 1); the bite (a lunge of 1200), the idle display and the kill
// play to their end and stand. Bones 1 to 11 sit at the origin, so that the jaws (bones 12 and 13) reach a player at the front.
ModelSpec trexModel(LevelBuilder& b)
{
  // One 64 cube mesh, shared by all 16 bones.
  const auto mesh = b.addMesh(cubeMesh(64));
  // States 1 to 8 map to animation indexes 0 to 7, so animations[i] below belongs to state i + 1.
  ModelSpec model{TRexType, {}, permissiveAnimations({1, 2, 3, 4, 5, 6, 7, 8}, TRexBones, 4)};
  for(std::size_t i = 0; i < TRexBones; ++i)
    model.bones.push_back({mesh, {0, 0, static_cast<int16_t>(i == 0 || i >= 12 ? 48 : 0)}, 0});
  // The walk (state 2) moves at 20 << 16, half the run's 40 << 16 set on animation 2 (state 3).
  model.animations[1].speed = 20 << 16;
  // The bite (state 7) gets 20 rest keyframes at 60 each: 20 x 60 gives the lunge of 1200.
  model.animations[6].keyframes.assign(20, restKeyframe(TRexBones));
  model.animations[6].speed = 60 << 16;
  model.animations[2].speed = 40 << 16;
  // Indexes 5, 6 and 7 are the idle display (state 6), the bite (state 7) and the kill (state 8);
  // with no transitions no goal can cut them short, and nextAnimation 0 is state 1's animation.
  for(const std::size_t ending : {5, 6, 7})
  {
    model.animations[ending].transitions.clear();
    model.animations[ending].nextAnimation = 0;
  }
  // State 5, the death the last test waits for, loses its transitions so no goal state leads out
  // of it.
  model.animations[4].transitions.clear();
  return model;
}

engine::ai::CreatureTraits trexTraits()
{
  engine::ai::CreatureTraits traits;
  traits.radius = core::Length{341};
  traits.hitPoints = core::Health{100};
  traits.targetUpdateChance = 0x2000;
  return traits;
}

// The wolf level's room with the player, its alternative model (two animations) unless left out, and an active
// tyrannosaur.
LevelBuilder trexLevel(int trexDx, int trexDz, int playerDx, int playerDz, bool withAlternativeVesk = true)
{
  LevelBuilder b;
  // 12 x 12 sectors at the origin, floor 0 and ceiling -4096.
  const auto room = b.addRoom(0, 0, 12, 12, 0, -4096);
  const auto west = b.addBox(room, 1, 1, 5, 10);
  const auto east = b.addBox(room, 6, 1, 10, 10);
  // The two boxes split the room at sector column 5/6; the overlap lets the creature path from one
  // into the other.
  b.overlap(west, east);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  if(withAlternativeVesk)
    b.addSimpleModel(AlternativeVeskType, 1, permissiveAnimations({46, 46}, 1, 4));
  b.addModel(trexModel(b));
  b.addItem(0, room, playerDx, playerDz);
  // The second item, so trexOf finds the tyrannosaur as object 1; positions are sector
  // coordinates.
  b.addItem(TRexType, room, trexDx, trexDz, 0, ActiveFromStart);
  return b;
}

// distance is squared, as the callers' 2000 * 2000 shows; both zones are 1, so creature and player
// share a zone.
AiInfo view(int32_t distance, bool ahead = true, bool level = true, core::Angle enemyFacing = 180_deg)
{
  AiInfo info;
  info.zone = 1;
  info.enemyZone = 1;
  info.distance = distance;
  info.ahead = ahead;
  // A bite is possible only when the player is both ahead and level: view(100, false, false,
  // 0_deg) leaves bite false.
  info.bite = ahead && level;
  info.enemyFacing = enemyFacing;
  return info;
}

class TRexTest : public CreatureTest
{
protected:
  // The traits go in before any test builds its world.
  void SetUp() override
  {
    CreatureTest::SetUp();
    // A skipped base SetUp leaves the fixture unready, so the traits are not registered.
    if(IsSkipped())
      return;
    standIn->creatureTraits[TRexType] = trexTraits();
  }

  static ObjectHandle<TRex> trexOf(const engine::world::World& w)
  {
    return objectOf<TRex>(w, 1);
  }
};

TEST_F(TRexTest, WantAttackHoldsBehindThePlayersBackOrAtMiddleRange)
{
  struct Case
  {
    const char* name;
    AiInfo info;
    Mood mood;
    bool wants;
  };
  // The 1500 and 4096 cases show middle range lies strictly between 1500 squared and 4096 squared,
  // so both exact values fail.
  const Case cases[] = {
    {"behind a player looking at it", view(100, false, false, 0_deg), Mood::Attack, true},
    {"not while fleeing", view(100, false, false, 0_deg), Mood::Escape, false},
    {"not behind a player looking away", view(100, false, false, 90_deg), Mood::Attack, false},
    {"middle range, ahead and level", view(2000 * 2000), Mood::Escape, true},
    {"exactly 1500 is not middle range", view(1500 * 1500), Mood::Attack, false},
    {"exactly 4096 is not middle range", view(4096 * 4096), Mood::Attack, false},
    {"middle range needs the player level", view(2000 * 2000, true, false), Mood::Attack, false},
  };
  for(const auto& c : cases)
    EXPECT_EQ(TRex::wantsAttack(c.info, c.mood), c.wants) << c.name;
}

TEST_F(TRexTest, StateRules)
{
  struct Case
  {
    const char* name;
    uint16_t state;
    Mood mood;
    AiInfo info;
    bool wantAttack;
    // The required state set before chooseStates runs, as a pending state the stand case passes
    // on.
    uint16_t requiredBefore;
    // A random draw queued for the case; without one, no draw is queued.
    std::optional<int> draw;
    uint16_t goal;
    uint16_t required;
  };
  // 6000 squared lies past every range in the cases, so far never counts as close or middle range.
  const auto far = view(6000 * 6000);
  // The walk and run cases pair draws of 0x1FF and 0x200, on either side of the idle chance's
  // bound: the lower one idles (required 6), the higher one does not.
  const Case cases[] = {
    {"stand passes a pending state on", 1, Mood::Attack, far, false, 6, std::nullopt, 6, 6},
    {"stand bites when close and level", 1, Mood::Attack, view(1000 * 1000), true, 0, std::nullopt, 7, 0},
    {"stand runs at the player", 1, Mood::Attack, far, false, 0, std::nullopt, 3, 0},
    {"stand walks when it wants to stalk", 1, Mood::Attack, far, true, 0, std::nullopt, 2, 0},
    {"stand walks when bored", 1, Mood::Bored, far, false, 0, std::nullopt, 2, 0},
    {"walk stands when not bored", 2, Mood::Attack, far, true, 0, std::nullopt, 1, 0},
    {"walk stands without wanting to stalk", 2, Mood::Bored, far, false, 0, std::nullopt, 1, 0},
    {"walk idles by chance", 2, Mood::Bored, far, true, 0, 0x1FF, 1, 6},
    {"walk walks on", 2, Mood::Bored, far, true, 0, 0x200, 2, 0},
    {"run stops within five sectors", 3, Mood::Attack, view(5000 * 5000), false, 0, std::nullopt, 1, 0},
    {"run stops to stalk", 3, Mood::Attack, far, true, 0, std::nullopt, 1, 0},
    {"run idles by chance", 3, Mood::Attack, far, false, 0, 0x1FF, 1, 6},
    {"run stops when bored", 3, Mood::Bored, far, false, 0, 0x200, 1, 0},
    {"run runs on", 3, Mood::Attack, far, false, 0, 0x200, 3, 0},
    {"run flees on", 3, Mood::Escape, far, false, 0, std::nullopt, 3, 0},
    {"a bite that misses only goes on walking", 7, Mood::Attack, view(1000 * 1000), false, 0, std::nullopt, 7, 2},
  };
  auto& w = build(trexLevel(5, 5, 2, 2));
  const auto trex = trexOf(w);
  // chooseStates reads m_creatureInfo->mood, so the creature info has to exist first.
  trex->initCreatureInfo();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    // Current and goal are set together, as if the state had settled.
    trex->m_state.currentAnimState = trex->m_state.goalAnimState = core::AnimStateId{c.state};
    trex->m_state.requiredAnimState = core::AnimStateId{c.requiredBefore};
    // Cleared touch bits leave the bite nothing to seize, as the missed bite case needs.
    trex->m_state.touchBits.reset();
    trex->m_creatureInfo->mood = c.mood;
    trex->m_wantAttack = c.wantAttack;
    trex->chooseStates(c.info);
    EXPECT_EQ(trex->m_state.goalAnimState.get(), c.goal);
    EXPECT_EQ(trex->m_state.requiredAnimState.get(), c.required);
    // Zero left shows that any queued draw was used.
    EXPECT_EQ(random.remaining(), 0u);
  }
  // No case seized or killed the player.
  EXPECT_GT(veskOf(w).m_state.health, core::Health{0});
}

TEST_F(TRexTest, TouchHurtsTenPerTickWhileRunningAndOneOtherwise)
{
  auto& w = build(trexLevel(5, 5, 2, 2));
  const auto trex = trexOf(w);
  auto& vesk = veskOf(w);
  // Each state runs 2 ticks, so the run costs 2 x 10 = 20 health and stand or walk 2 x 1 = 2.
  for(const auto& [state, damage] : {std::pair{3, 10}, std::pair{1, 1}, std::pair{2, 1}})
  {
    SCOPED_TRACE(state);
    ScriptedRandom random{true};
    vesk.m_state.health = core::Health{1000};
    for(int tick = 0; tick < 2; ++tick)
    {
      // Set again each tick, since update may move the states on.
      trex->m_state.currentAnimState = trex->m_state.goalAnimState = core::AnimStateId{static_cast<uint16_t>(state)};
      // Bit 0 set marks a touch on each tick.
      trex->m_state.touchBits.set(0);
      trex->update();
    }
    EXPECT_EQ(1000 - vesk.m_state.health.get(), 2 * damage);
  }
}

TEST_F(TRexTest, TheBiteSeizesThePlayerInTheJaws)
{
  // The player stands two sectors ahead of the tyrannosaur along z.
  auto& w = build(trexLevel(5, 5, 5, 7));
  const auto trex = trexOf(w);
  auto& vesk = veskOf(w);
  trex->initCreatureInfo();
  trex->m_state.rotation.y = 30_deg;
  // A bite (state 7) with touch bit 13, a jaw bone, on.
  trex->m_state.currentAnimState = core::AnimStateId{7};
  trex->m_state.touchBits.set(13);
  vesk.m_state.health = core::Health{1000};
  // Set so the seize can be seen to clear it.
  vesk.m_state.falling = true;
  trex->chooseStates(view(500 * 500));

  // The seize moves on to the kill (state 8), then requires the walk (state 2), and puts the
  // player at the tyrannosaur's position and heading (30 degrees), in state 46.
  EXPECT_EQ(trex->m_state.goalAnimState.get(), 8);
  EXPECT_EQ(trex->m_state.requiredAnimState.get(), 2);
  EXPECT_EQ(vesk.m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_TRUE(vesk.m_state.isHit);
  EXPECT_FALSE(vesk.m_state.falling);
  EXPECT_EQ(vesk.m_state.location.position, trex->m_state.location.position);
  EXPECT_EQ(vesk.m_state.rotation.y, 30_deg);
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), 46);
  EXPECT_EQ(vesk.m_state.goalAnimState.get(), 46);
  EXPECT_EQ(vesk.getMembers().air, core::Frame{-1});
  const auto* alternative = w.findAnimatedModelForType(core::TypeId{AlternativeVeskType});
  ASSERT_NE(alternative, nullptr);
  // The player swaps in the alternative model's animation 1 and its bone 0 mesh.
  EXPECT_EQ(vesk.getSkeleton()->getAnim(), &alternative->animations[1]);
  EXPECT_EQ(vesk.getSkeleton()->getMeshPart(0).mesh, alternative->bones[0].mesh);
  EXPECT_EQ(w.getCameraController().getModifier(), engine::CameraModifier::FollowCenter);
}

TEST_F(TRexTest, ALevelWithoutTheAlternativePlayerModelKillsThePlayerInItsOwnMeshes)
{
  auto& w = build(trexLevel(5, 5, 5, 7, false));
  const auto trex = trexOf(w);
  auto& vesk = veskOf(w);
  trex->initCreatureInfo();
  trex->m_state.currentAnimState = core::AnimStateId{7};
  trex->m_state.touchBits.set(13);
  // The player's own mesh and animation, to check that the seize keeps them.
  const auto* ownMesh = vesk.getSkeleton()->getMeshPart(0).mesh.get();
  const auto* ownAnimation = vesk.getSkeleton()->getAnim();
  testsupport::LogCapture log;
  trex->chooseStates(view(500 * 500));

  EXPECT_EQ(trex->m_state.goalAnimState.get(), 8);
  EXPECT_EQ(vesk.m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_EQ(vesk.m_state.location.position, trex->m_state.location.position);
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), 46);
  EXPECT_EQ(vesk.getSkeleton()->getAnim(), ownAnimation);
  EXPECT_EQ(vesk.getSkeleton()->getMeshPart(0).mesh.get(), ownMesh);
  // Ten ticks follow with the player in state 46 and its own model.
  EXPECT_TRUE(log.contains("has no alternative player model; the player keeps its meshes"));
  // the level plays on
  for(int tick = 0; tick < 10; ++tick)
    w.gameTick(false);
}

TEST_F(TRexTest, ATRexHuntsThePlayerSeizesItAndDiesByStandingFirst)
{
  // The tyrannosaur starts seven sectors east of the player on the same row and has up to 900
  // ticks to seize it.
  auto& w = build(trexLevel(9, 5, 2, 5));
  const auto trex = trexOf(w);
  auto& vesk = veskOf(w);
  bool seized = false;
  for(int tick = 0; tick < 900 && !seized; ++tick)
  {
    w.gameTick(false);
    seized = vesk.m_state.health == engine::objects::ObjectState::InstantDeath;
  }
  ASSERT_TRUE(seized);
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), 46);

  // killed while not standing: it stands first, then dies
  trex->m_state.currentAnimState = trex->m_state.goalAnimState = core::AnimStateId{3};
  trex->m_state.health = core::Health{0};
  w.gameTick(false);
  EXPECT_EQ(trex->m_state.goalAnimState.get(), 1);
  // Within 40 ticks it must reach the death, state 5, and still be collidable there.
  for(int tick = 0; tick < 40 && trex->m_state.currentAnimState.get() != 5; ++tick)
    w.gameTick(false);
  EXPECT_EQ(trex->m_state.currentAnimState.get(), 5);
  EXPECT_TRUE(trex->m_state.collidable);
}
} // namespace
} // namespace worldtest
