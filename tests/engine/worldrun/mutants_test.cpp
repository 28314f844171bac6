// The mutants, the centaur, the torso boss and the hatchers in running kit levels: their state rules, attacks,
// shots (which allocate nothing once the first flew), deaths, and the release of the hatched creatures.
#include "creaturetesting.h"
#include "engine/creatureai.h"
#include "engine/gameflowdataerror.h"
#include "engine/objects/centaurmutant.h"
#include "engine/objects/hatchers.h"
#include "engine/objects/mutant.h"
#include "engine/objects/quessa.h"
#include "engine/objects/torsoboss.h"
#include "shotrounds.h"
#include "support/testworld/scriptedrandom.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::ai::AiInfo;
using engine::ai::Mood;
using engine::objects::CentaurMutant;
using engine::objects::CentaurStatue;
using engine::objects::FlyingMutant;
using engine::objects::MutantEgg;
using engine::objects::Quessa;
using engine::objects::TorsoBoss;
using engine::objects::TriggerState;
using testsupport::testworld::ScriptedRandom;

constexpr uint16_t FlyingMutantType = 20;
constexpr uint16_t WalkingMutant1Type = 21;
constexpr uint16_t WalkingMutant2Type = 22;
constexpr uint16_t CentaurType = 23;
constexpr uint16_t QuessaType = 33;
constexpr uint16_t TorsoBossType = 34;
constexpr uint16_t StatueType = 161;
constexpr uint16_t SmallEggType = 163;
constexpr uint16_t BigEggType = 181;

// A creature of cubes in a chain reaching 48 forward per bone; animation i shows states[i] (four frames, any state
// reachable), except the death animation, which ends in a deactivation.
ModelSpec creatureModel(LevelBuilder& b, uint16_t type, std::size_t bones, const std::vector<uint16_t>& states,
  std::optional<std::size_t> death = std::nullopt,
  const std::vector<std::pair<std::size_t, uint16_t>>& playedThrough = {})
{
  const auto mesh = b.addMesh(cubeMesh(64));
  ModelSpec model{type, {}, permissiveAnimations(states, bones, 4)};
  for(std::size_t i = 0; i < bones; ++i)
    model.bones.push_back({mesh, {0, 0, 48}, 0});
  for(auto& animation : model.animations)
    animation.speed = 20 << 16;
  if(death.has_value())
  {
    model.animations[*death].transitions.clear();
    model.animations[*death].commands = {{4}};
  }
  // an attack or shot plays to its end and goes on in the next animation
  for(const auto& [animation, next] : playedThrough)
  {
    model.animations[animation].transitions.clear();
    model.animations[animation].nextAnimation = next;
  }
  return model;
}

void addMutantModel(LevelBuilder& b)
{
  b.addModel(creatureModel(b, FlyingMutantType, 21, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}, std::nullopt,
    {{3, 0}, {5, 2}, {6, 0}, {9, 0}}));
}

void addCentaurModel(LevelBuilder& b)
{
  auto model = creatureModel(b, CentaurType, 18, {1, 2, 3, 4, 6, 1, 1, 1, 5}, CentaurMutant::DeathAnimation);
  // the statue pose lies 36 frames into its animation
  model.animations[CentaurMutant::StatueAnimation].keyframes.assign(40, restKeyframe(18));
  for(auto& transition : model.animations[CentaurMutant::StatueAnimation].transitions)
    transition.cases[0].lastFrame = 39;
  b.addModel(std::move(model));
}

void addTorsoBossModel(LevelBuilder& b)
{
  b.addModel(creatureModel(
    b, TorsoBossType, 26, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 1, 1, 1, 10}, TorsoBoss::DeathAnimation));
}

// A room of 12 x 12 sectors with a west box (x sectors 1 to 5) and an east box (6 to 10), one zone when they
// overlap, and the standing player as item 0 on the given sector.
LevelBuilder creatureLevel(int playerDx, int playerDz, bool oneZone = true)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  const auto west = b.addBox(room, 1, 1, 5, 10);
  const auto east = b.addBox(room, 6, 1, 10, 10);
  if(oneZone)
    b.overlap(west, east);
  else
    b.box(east).zones = {2, 2, 2};
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addStandingPlayerModel(b);
  b.addItem(0, room, playerDx, playerDz);
  return b;
}

// The view of a player in the creature's zone.
AiInfo view(int32_t distance, core::Angle angle = 0_deg, bool bite = false, bool sameZone = true)
{
  AiInfo info;
  info.zone = 1;
  info.enemyZone = sameZone ? 1 : 2;
  info.distance = distance;
  info.angle = angle;
  info.ahead = angle > -90_deg && angle < 90_deg;
  info.bite = bite;
  return info;
}

class HatchlingTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    for(const auto type :
      {FlyingMutantType, WalkingMutant1Type, WalkingMutant2Type, CentaurType, QuessaType, TorsoBossType})
    {
      auto traits = wolfTraits();
      traits.hitPoints = core::Health{50};
      standIn->creatureTraits[type] = traits;
    }
  }

  static void ticks(engine::world::World& w, int n)
  {
    for(int i = 0; i < n; ++i)
      w.gameTick(false);
  }
};

TEST_F(HatchlingTest, ShotWishesFollowTheAngleSignAndTheSecondWalkingMutantNeverShoots)
{
  std::srand(3);
  auto b = creatureLevel(2, 5);
  addMutantModel(b);
  for(const auto type : {FlyingMutantType, WalkingMutant1Type, WalkingMutant2Type})
    b.addItem(type, 0, 8, 5);
  auto& w = build(b);
  struct Case
  {
    const char* name;
    AiInfo info;
    bool bullet;
    bool grenade;
  };
  const Case cases[] = {
    {"right: a bullet", view(5000 * 5000, 10_deg), true, false},
    {"left: a grenade", view(5000 * 5000, -10_deg), false, true},
    {"straight ahead: neither", view(5000 * 5000, 0_deg), false, false},
    {"beyond 45 degrees: neither", view(5000 * 5000, 45_deg), false, false},
    {"closing in within 3840 in the player's zone", view(3840 * 3840, 10_deg), false, false},
    {"near but in another zone", view(2000 * 2000, -10_deg, false, false), false, true},
    {"beyond the shooting range", view(7168 * 7168, 10_deg), false, false},
  };
  for(uint16_t objectId = 1; objectId <= 3; ++objectId)
  {
    const auto mutant = objectOf<FlyingMutant>(w, objectId);
    const bool armed = objectId != 3;
    for(const auto& c : cases)
    {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(objectId);
      const auto wishes = mutant->wishShots(c.info);
      EXPECT_EQ(wishes.bullet, armed && c.bullet);
      EXPECT_EQ(wishes.grenade, armed && c.grenade);
    }
  }
}

TEST_F(HatchlingTest, OnlyTheFlyingMutantTakesToTheAirAndWalkingMutantsHideTheWings)
{
  std::srand(5);
  // the player in the other zone, ahead of neither: the flying mutant flies over, the walking one stays
  auto b = creatureLevel(9, 5, false);
  addMutantModel(b);
  b.addItem(FlyingMutantType, 0, 2, 3, 0, ActiveFromStart);
  b.addItem(WalkingMutant1Type, 0, 2, 7, 0, ActiveFromStart);
  auto& w = build(b);
  const auto flying = objectOf<FlyingMutant>(w, 1);
  const auto walking = objectOf<FlyingMutant>(w, 2);
  for(std::size_t part = 0; part < 21; ++part)
    EXPECT_EQ(walking->getSkeleton()->getMeshPart(part).visible, part < 15) << part;

  bool walkerFlew = false;
  for(int tick = 0; tick < 30; ++tick)
  {
    w.gameTick(false);
    walkerFlew = walkerFlew || walking->isFlying() || walking->m_state.currentAnimState == id(13);
  }
  EXPECT_TRUE(flying->isFlying());
  EXPECT_EQ(flying->m_state.currentAnimState, id(13));
  EXPECT_FALSE(walkerFlew);
}

TEST_F(HatchlingTest, MutantAttacksHurtOncePerPassAndShotsLeaveFromTheAim)
{
  auto b = creatureLevel(5, 6);
  addMutantModel(b);
  b.addItem(FlyingMutantType, 0, 5, 5);
  auto& w = build(b);
  const auto mutant = objectOf<FlyingMutant>(w, 1);
  auto& vesk = veskOf(w);
  mutant->initCreatureInfo();
  mutant->m_creatureInfo->mood = Mood::Attack;
  struct Case
  {
    uint16_t state;
    int damage;
    uint16_t required;
  };
  for(const auto& c : {Case{4, 150, 1}, Case{7, 100, 3}, Case{8, 200, 1}})
  {
    SCOPED_TRACE(c.state);
    vesk.m_state.health = core::Health{1000};
    mutant->m_state.currentAnimState = id(c.state);
    mutant->m_state.requiredAnimState = id(0);
    mutant->m_state.touchBits.reset();
    mutant->m_state.touchBits.set(3);
    auto head = 0_deg;
    mutant->chooseStates(view(500 * 500, 0_deg, true), {}, head);
    mutant->chooseStates(view(500 * 500, 0_deg, true), {}, head);
    EXPECT_EQ(vesk.m_state.health.get(), 1000 - c.damage);
    EXPECT_EQ(mutant->m_state.requiredAnimState, id(c.required));
  }

  // aim a bullet, then shoot it once
  const auto particles = w.getObjectManager().getParticles().size();
  auto head = 0_deg;
  const FlyingMutant::ShotWishes bullet{true, false};
  mutant->m_state.currentAnimState = id(9);
  mutant->chooseStates(view(5000 * 5000, 10_deg), bullet, head);
  EXPECT_EQ(mutant->m_state.goalAnimState, id(11));
  mutant->m_state.currentAnimState = id(11);
  mutant->chooseStates(view(5000 * 5000, 10_deg), bullet, head);
  mutant->chooseStates(view(5000 * 5000, 10_deg), bullet, head);
  EXPECT_EQ(w.getObjectManager().getParticles().size(), particles + 1);
  // without the wish the aim is given up
  mutant->m_state.currentAnimState = id(10);
  mutant->chooseStates(view(5000 * 5000, 10_deg), bullet, head);
  EXPECT_EQ(mutant->m_state.goalAnimState, id(1));
}

TEST_F(HatchlingTest, AMutantShootingThePlayerAllocatesNothingOnceItsFirstShotsFlew)
{
  auto b = creatureLevel(5, 8);
  addMutantModel(b);
  // the ammunition's sprites, blood where a bullet hits (4 sprites of 4 ticks each), the grenade's blast (4 sprites
  // of 2 ticks each), and the sounds of the hits and of the player's stumble: each hit is heard with a voice of its own
  for(const auto& [type, sprites] :
    {std::pair{engine::QX1ItemId::MutantBullet, 1}, std::pair{engine::QX1ItemId::MutantGrenade, 1},
      std::pair{engine::QX1ItemId::Blood, 4}, std::pair{engine::QX1ItemId::Explosion, 4}})
    b.addSpriteSequence(static_cast<uint16_t>(type), static_cast<uint16_t>(sprites));
  b.addSample(levelfile::wavFile(std::vector<uint8_t>(2205, 128)));
  for(const auto sound : {engine::QX1SoundEffect::BulletHitsVesk, engine::QX1SoundEffect::ShrapnelExplosion,
        engine::QX1SoundEffect::VeskHurt, engine::QX1SoundEffect::VeskOof})
    b.addSoundEffect(static_cast<uint16_t>(sound), {0, 0x7FFF, 8, 0, 0, 0, 0});
  // not active: the test fires its shots
  b.addItem(FlyingMutantType, 0, 5, 3);
  auto& w = build(b);
  const auto mutant = objectOf<FlyingMutant>(w, 1);
  auto& vesk = veskOf(w);
  mutant->initCreatureInfo();
  // in flight, its gun and hand above the floor
  mutant->m_state.location.position.y = -1024_len;
  mutant->m_state.interpolationPosition = mutant->m_state.location.position;
  mutant->applyInterpolatedTransform(0.0f);
  // the shots are aimed without error (draws of 16384 make rand15s 0)
  ScriptedRandom random{true};
  for(int i = 0; i < 1000; ++i)
    random.queue({16384});

  // A round of 45 ticks: the mutant aims a bullet and shoots it, then aims a grenade and throws it, at the player
  // 5120 away; the bullet (250 a tick) and the grenade (220) reach it in about 20 ticks, and the blood (16 ticks)
  // and the blast (8) are gone by the end.
  const auto fire = [&]()
  {
    auto head = 0_deg;
    for(const auto& [aim, wishes] : {std::pair{uint16_t{9}, FlyingMutant::ShotWishes{true, false}},
          std::pair{uint16_t{10}, FlyingMutant::ShotWishes{false, true}}})
    {
      mutant->m_state.currentAnimState = id(aim);
      mutant->chooseStates(view(5120 * 5120), wishes, head);
      mutant->m_state.currentAnimState = id(11);
      mutant->chooseStates(view(5120 * 5120), wishes, head);
    }
  };
  const auto round = [&]()
  {
    return shotRound(w, vesk, fire, 45);
  };

  // the first rounds make the ammunition, the blood and the blast that the later ones restart
  for(int i = 0; i < 2; ++i)
    ASSERT_EQ(round().lost, core::Health{30 + 100});
  const auto& voices = w.getAudioEngine().getSoundEngine()->getDevice().getVoices();
  for(int i = 0; i < 2; ++i)
  {
    const auto voicesBefore = voices.size();
    const auto next = round();
    EXPECT_EQ(next.allocations, 0u) << "round " << i;
    // the hits started voices (the tick alone never lets the device drop one)
    EXPECT_GT(voices.size(), voicesBefore) << "round " << i;
    // what was measured: a bullet (30) and a grenade (100) that hit the player, and then blood and a blast
    EXPECT_EQ(next.lost, core::Health{30 + 100}) << "round " << i;
    EXPECT_GE(next.mostParticles, 2u) << "round " << i;
  }
}

TEST_F(HatchlingTest, AMutantRunsToItsAttackAndShattersWhenKilled)
{
  std::srand(7);
  auto b = creatureLevel(5, 7);
  addMutantModel(b);
  b.addItem(WalkingMutant1Type, 0, 5, 4, 0, ActiveFromStart);
  auto& w = build(b);
  const auto mutant = objectOf<FlyingMutant>(w, 1);
  auto& vesk = veskOf(w);
  for(int tick = 0; tick < 300 && vesk.m_state.health == core::Health{1000}; ++tick)
    w.gameTick(false);
  const auto damage = 1000 - vesk.m_state.health.get();
  EXPECT_TRUE(damage == 100 || damage == 150 || damage == 200) << damage;

  mutant->m_state.health = core::Health{0};
  // kept past the tick that removes it from the world
  const auto held = mutant.hold();
  w.gameTick(false);
  EXPECT_EQ(w.getObjectManager().getObject(1), nullptr);
  EXPECT_FALSE(held->isActive);
  EXPECT_EQ(held->m_creatureInfo, nullptr);
  EXPECT_EQ(held->m_state.triggerState, TriggerState::Deactivated);
  for(std::size_t part = 0; part < held->getSkeleton()->getBoneCount(); ++part)
    EXPECT_FALSE(held->getSkeleton()->getMeshPart(part).visible);
}

TEST_F(HatchlingTest, TheCentaurKeepsTheGrenadesPitchAndAttacksAtCloseRange)
{
  auto b = creatureLevel(5, 9);
  addCentaurModel(b);
  b.addItem(CentaurType, 0, 5, 3);
  auto& w = build(b);
  const auto centaur = objectOf<CentaurMutant>(w, 1);
  centaur->initCreatureInfo();

  struct Case
  {
    const char* name;
    uint16_t state;
    AiInfo info;
    std::optional<int> draw;
    uint16_t goal;
    uint16_t required;
  };
  const Case cases[] = {
    {"stand aims at a player in the line of fire", 1, view(5000 * 5000), std::nullopt, 4, 0},
    {"stand runs at a player in biting range", 1, view(1000 * 1000, 0_deg, true), std::nullopt, 3, 0},
    {"run attacks in biting range", 3, view(1000 * 1000, 0_deg, true), std::nullopt, 1, 6},
    {"run stops to aim", 3, view(5000 * 5000), std::nullopt, 1, 4},
    {"run attacks blindly by chance", 3, view(5000 * 5000, 120_deg), 95, 1, 6},
    {"run runs on", 3, view(5000 * 5000, 120_deg), 96, 3, 0},
    {"aim fires", 4, view(5000 * 5000), std::nullopt, 2, 0},
    {"aim stands without a line of fire", 4, view(5000 * 5000, 120_deg), std::nullopt, 1, 0},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    centaur->m_state.currentAnimState = centaur->m_state.goalAnimState = id(c.state);
    centaur->m_state.requiredAnimState = id(0);
    centaur->chooseStates(c.info);
    EXPECT_EQ(centaur->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(centaur->m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(random.remaining(), 0u);
  }

  // one grenade per pass of the fire state; its pitch stays in the neck rotation until the next stand
  const auto particles = w.getObjectManager().getParticles().size();
  centaur->m_state.currentAnimState = id(2);
  centaur->m_state.requiredAnimState = id(0);
  centaur->chooseStates(view(5000 * 5000));
  centaur->chooseStates(view(5000 * 5000));
  ASSERT_EQ(w.getObjectManager().getParticles().size(), particles + 1);
  const auto& grenade = *std::prev(w.getObjectManager().getParticles().end());
  EXPECT_EQ(centaur->m_creatureInfo->neckRotation, grenade->rotation.x);
  EXPECT_EQ(centaur->m_state.requiredAnimState, id(4));
  centaur->m_state.currentAnimState = id(1);
  centaur->chooseStates(view(5000 * 5000));
  EXPECT_EQ(centaur->m_creatureInfo->neckRotation, 0_deg);

  // the close attack hurts once
  auto& vesk = veskOf(w);
  centaur->m_state.currentAnimState = id(6);
  centaur->m_state.requiredAnimState = id(0);
  centaur->m_state.touchBits.set(16);
  centaur->chooseStates(view(1000 * 1000, 0_deg, true));
  centaur->chooseStates(view(1000 * 1000, 0_deg, true));
  EXPECT_EQ(vesk.m_state.health.get(), 800);
}

TEST_F(HatchlingTest, AKilledCentaurPlaysItsDeathAnimationThenExplodes)
{
  std::srand(9);
  auto b = creatureLevel(5, 9);
  addCentaurModel(b);
  b.addItem(CentaurType, 0, 5, 3, 0, ActiveFromStart);
  auto& w = build(b);
  const auto centaur = objectOf<CentaurMutant>(w, 1);
  w.gameTick(false);
  centaur->m_state.health = core::Health{0};
  w.gameTick(false);
  const auto& model = centaur->getSkeleton()->getModel();
  EXPECT_EQ(centaur->m_state.currentAnimState, id(5));
  EXPECT_EQ(centaur->getSkeleton()->getAnim(), &model.animations[CentaurMutant::DeathAnimation]);
  const auto particles = w.getObjectManager().getParticles().size();
  // kept past the tick that removes it from the world
  const auto held = centaur.hold();
  for(int tick = 0; tick < 10 && held->isActive; ++tick)
    w.gameTick(false);
  EXPECT_EQ(w.getObjectManager().getObject(1), nullptr);
  EXPECT_FALSE(held->isActive);
  EXPECT_EQ(held->m_state.triggerState, TriggerState::Deactivated);
  // one piece of shrapnel per bone
  EXPECT_GE(w.getObjectManager().getParticles().size(), particles + 18);
}

TEST_F(HatchlingTest, TheTorsoBossChoosesItsAttackByThePlayersHealthAndDistance)
{
  auto b = creatureLevel(5, 9);
  addTorsoBossModel(b);
  b.addItem(TorsoBossType, 0, 5, 3);
  auto& w = build(b);
  const auto boss = objectOf<TorsoBoss>(w, 1);
  auto& vesk = veskOf(w);
  boss->initCreatureInfo();
  struct Case
  {
    const char* name;
    int health;
    int32_t distance;
    core::Angle delta;
    std::optional<int> draw;
    uint16_t goal;
  };
  const Case cases[] = {
    {"turns with a target to the left", 1000, 1000 * 1000, 46_deg, std::nullopt, 3},
    {"turns with a target to the right", 1000, 1000 * 1000, -46_deg, std::nullopt, 2},
    {"moves forward when far", 1000, 2600 * 2600, 0_deg, std::nullopt, 7},
    {"attack B on an even draw", 501, 2599 * 2599, 0_deg, 16383, 5},
    {"attack A on an odd draw", 501, 100 * 100, 45_deg, 16384, 4},
    {"the deadly attack for a weak player near", 500, 2249 * 2249, 0_deg, std::nullopt, 6},
    {"forward again for a weak player a little further", 500, 2250 * 2250, 0_deg, std::nullopt, 7},
    {"nothing for a dead player", 0, 100 * 100, 0_deg, std::nullopt, 1},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    vesk.m_state.health = core::Health{c.health};
    boss->m_state.currentAnimState = boss->m_state.goalAnimState = id(1);
    boss->chooseStates(view(c.distance), c.delta);
    EXPECT_EQ(boss->m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(random.remaining(), 0u);
  }
}

TEST_F(HatchlingTest, TheTorsoBossTurnsOnlyInItsTurnWindows)
{
  auto b = creatureLevel(5, 9);
  addTorsoBossModel(b);
  b.addItem(TorsoBossType, 0, 5, 3);
  auto& w = build(b);
  const auto boss = objectOf<TorsoBoss>(w, 1);
  boss->initCreatureInfo();
  const auto& model = boss->getSkeleton()->getModel();
  struct Case
  {
    uint16_t state;
    std::size_t animation;
    core::Angle delta;
    int first;
    int last;
    core::Angle step;
  };
  for(const auto& c : {Case{2, 1, -90_deg, 14, 22, -9_deg}, Case{3, 2, 90_deg, 17, 22, 14_deg}})
  {
    SCOPED_TRACE(c.state);
    // the stand resets the turn's start
    veskOf(w).m_state.health = core::Health{1000};
    boss->m_state.currentAnimState = id(1);
    boss->chooseStates(view(1000 * 1000), 0_deg);
    boss->m_state.currentAnimState = id(c.state);
    const auto* animation = &model.animations[c.animation];
    const auto start = animation->firstFrame + 1_frame;
    boss->getSkeleton()->setAnimationOptionalFrame(gsl_lite::make_not_null(animation), start);
    const auto yaw = boss->m_state.rotation.y;
    boss->chooseStates(view(1000 * 1000), c.delta);
    EXPECT_EQ(boss->m_state.rotation.y, yaw);
    for(int past = 1; past <= 24; ++past)
    {
      SCOPED_TRACE(past);
      boss->getSkeleton()->setAnimationOptionalFrame(gsl_lite::make_not_null(animation), start + core::Frame{past});
      const auto before = boss->m_state.rotation.y;
      boss->chooseStates(view(1000 * 1000), c.delta);
      EXPECT_EQ(boss->m_state.rotation.y - before, past >= c.first && past <= c.last ? c.step : 0_deg);
    }
  }
}

TEST_F(HatchlingTest, TheTorsoBossHurtsOnContactKillsWithItsDeadlyAttackAndExplodesWhenDead)
{
  auto b = creatureLevel(5, 9);
  addTorsoBossModel(b);
  // the alternative player model, whose first animation is the deadly grip's
  b.addSimpleModel(5, 1, permissiveAnimations({46}, 1, 4));
  b.addItem(TorsoBossType, 0, 5, 3, 0, ActiveFromStart);
  auto& w = build(b);
  const auto boss = objectOf<TorsoBoss>(w, 1);
  auto& vesk = veskOf(w);
  boss->initCreatureInfo();

  // attack A hurts once with its arm; contact alone hurts 5 a tick in the update
  boss->m_state.currentAnimState = id(4);
  boss->m_state.touchBits.set(16);
  boss->chooseStates(view(1000 * 1000), 0_deg);
  boss->chooseStates(view(1000 * 1000), 0_deg);
  EXPECT_EQ(vesk.m_state.health.get(), 500);

  // the deadly attack on a player already dead ends its life on the boss
  vesk.m_state.health = core::Health{0};
  boss->m_state.currentAnimState = id(6);
  boss->m_state.touchBits.reset();
  boss->chooseStates(view(1000 * 1000), 0_deg);
  EXPECT_EQ(boss->m_state.goalAnimState, id(11));
  EXPECT_EQ(vesk.m_state.health.get(), -16384);
  EXPECT_EQ(vesk.m_state.currentAnimState, core::AnimStateId{static_cast<uint16_t>(engine::VeskStateId::BoulderDeath)});
  EXPECT_EQ(vesk.m_state.location.position, boss->m_state.location.position);
  EXPECT_EQ(vesk.m_state.rotation.y, boss->m_state.rotation.y);

  boss->m_state.health = core::Health{0};
  w.gameTick(false);
  EXPECT_EQ(boss->m_state.currentAnimState, id(10));
  const auto particles = w.getObjectManager().getParticles().size();
  // kept past the tick that removes it from the world
  const auto held = boss.hold();
  for(int tick = 0; tick < 10 && held->isActive; ++tick)
    w.gameTick(false);
  EXPECT_EQ(w.getObjectManager().getObject(1), nullptr);
  EXPECT_FALSE(held->isActive);
  EXPECT_EQ(held->m_state.triggerState, TriggerState::Deactivated);
  EXPECT_GE(w.getObjectManager().getParticles().size(), particles + 26);
}

TEST_F(HatchlingTest, QuessaRestsBetweenHerLivesAndFiresHerTripleShotOncePerPass)
{
  std::srand(19);
  auto b = creatureLevel(5, 9);
  b.addModel(creatureModel(b, QuessaType, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  b.addItem(QuessaType, 0, 5, 3);
  auto& w = build(b);
  const auto quessa = objectOf<Quessa>(w, 1);
  quessa->initCreatureInfo();
  auto& particles = w.getObjectManager().getParticles();

  // the triple shot: three grenades, the second and third straying by their own draws, once per pass
  quessa->m_state.health = core::Health{1000};
  quessa->m_state.currentAnimState = quessa->m_state.goalAnimState = id(6);
  quessa->m_state.requiredAnimState = id(0);
  const auto before = particles.size();
  {
    ScriptedRandom random{true};
    random.queueSigned({16383, -16384});
    quessa->update();
  }
  EXPECT_EQ(particles.size(), before + 3);
  EXPECT_EQ(quessa->m_state.requiredAnimState, id(1));
  quessa->m_state.currentAnimState = id(6);
  quessa->update();
  EXPECT_EQ(particles.size(), before + 3);

  // shot down on the ground: she lies down and her health reads -16384 until the rest is over
  quessa->m_state.health = core::Health{200};
  quessa->m_state.currentAnimState = quessa->m_state.goalAnimState = id(1);
  quessa->update();
  EXPECT_EQ(quessa->m_state.goalAnimState, id(5));
  EXPECT_EQ(quessa->getFlyTime(), 1_frame);
  // she rises in the tick in which the counter reads 480
  int restTicks = 0;
  do
  {
    quessa->m_state.currentAnimState = id(5);
    quessa->update();
    ++restTicks;
  } while(quessa->m_state.health == engine::objects::ObjectState::InstantDeath && restTicks < 1000);
  EXPECT_EQ(restTicks, 480);
  EXPECT_EQ(quessa->m_state.health, Quessa::SecondLife);

  // a health from -16383 to 0 is the final death
  quessa->m_state.health = core::Health{-16383};
  quessa->update();
  EXPECT_EQ(quessa->m_state.goalAnimState, id(9));
}

TEST_F(HatchlingTest, TheEggsSelectorChoosesItsCreature)
{
  struct Case
  {
    uint16_t selector;
    uint16_t type;
  };
  for(const auto& c : {Case{1, WalkingMutant1Type}, Case{2, CentaurType}, Case{4, TorsoBossType},
        Case{8, WalkingMutant2Type}, Case{0, FlyingMutantType}, Case{3, FlyingMutantType},
        Case{16, FlyingMutantType}, Case{31, FlyingMutantType}})
  {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(MutantEgg::childType(static_cast<uint16_t>(0x4100u | (c.selector << 9u))), core::TypeId{c.type});
  }
}

TEST_F(HatchlingTest, EggsHatchOnceAndReleaseTheirCreatureWhereTheyStand)
{
  std::srand(13);
  auto b = creatureLevel(10, 10);
  addMutantModel(b);
  addCentaurModel(b);
  b.addSimpleModel(SmallEggType, 2, permissiveAnimations({0, 1}, 2, 4));
  b.addSimpleModel(BigEggType, 2, permissiveAnimations({0, 1}, 2, 4));
  // a small egg of a centaur, a big egg of a flying mutant, a small one-shot egg of a walking mutant
  b.addItem(SmallEggType, 0, 2, 2, 0x4000, 0x4000u | (2u << 9u));
  b.addItem(BigEggType, 0, 2, 6, 0, 0);
  b.addItem(SmallEggType, 0, 6, 2, 0, 0x100u | (1u << 9u));
  auto& w = build(b);
  const auto& objects = w.getObjectManager();
  EXPECT_EQ(objects.getObjects().size(), 7u);
  std::vector<ObjectHandle<MutantEgg>> eggs;
  for(uint16_t objectId = 1; objectId <= 3; ++objectId)
  {
    const auto egg = objectOf<MutantEgg>(w, objectId);
    ASSERT_NE(egg->getChild(), nullptr);
    EXPECT_EQ(egg->getChild()->m_state.triggerState, TriggerState::Invisible);
    EXPECT_FALSE(egg->getChild()->isActive);
    EXPECT_FALSE(egg->isHatched());
    egg->activate();
    eggs.push_back(egg);
  }
  EXPECT_EQ(eggs[0]->getChild()->m_state.type, core::TypeId{CentaurType});
  EXPECT_TRUE(eggs[0]->m_state.activationState.inverted);
  EXPECT_EQ(eggs[0]->m_state.activationState.activationSet.to_ulong(), 0u);

  w.gameTick(false);
  // the big and the one-shot egg hatch at once; the small one waits for the player
  EXPECT_FALSE(eggs[0]->isHatched());
  for(const auto& egg : {eggs[1], eggs[2]})
  {
    EXPECT_TRUE(egg->isHatched());
    EXPECT_FALSE(egg->m_state.collidable);
    const auto& child = *egg->getChild();
    EXPECT_TRUE(child.isActive);
    EXPECT_EQ(child.m_state.triggerState, TriggerState::Active);
    EXPECT_EQ(child.m_state.location.position, egg->m_state.location.position);
    EXPECT_EQ(child.m_state.rotation.y, egg->m_state.rotation.y);
    EXPECT_NE(child.m_creatureInfo, nullptr);
  }

  // within 4096 units on every axis
  auto& vesk = veskOf(w);
  vesk.m_state.location.position = eggs[0]->m_state.location.position + core::GenericVec{4096_len, 0_len, 0_len};
  eggs[0]->update();
  EXPECT_FALSE(eggs[0]->isHatched());
  vesk.m_state.location.position = eggs[0]->m_state.location.position + core::GenericVec{4095_len, -4095_len, 4095_len};
  eggs[0]->update();
  EXPECT_TRUE(eggs[0]->isHatched());
  EXPECT_TRUE(eggs[0]->getChild()->isActive);

  // the child reference survives a savegame
  w.save(std::optional<std::size_t>{2});
  auto& loaded = build(load(b), true);
  loaded.load(std::optional<std::size_t>{2});
  const auto loadedEgg = objectOf<MutantEgg>(loaded, 1);
  ASSERT_NE(loadedEgg->getChild(), nullptr);
  EXPECT_EQ(loadedEgg->getChild().get(), loaded.getObjectManager().getObject(4).get());
  EXPECT_TRUE(loadedEgg->isHatched());
}

TEST_F(HatchlingTest, TheStatueReleasesItsCentaurOnlyWhenThePlayerComesClose)
{
  struct Case
  {
    int dy;
    int dx;
    int dz;
    bool released;
  };
  for(const auto& c : {Case{1023, 3583, 0, true}, Case{-1023, 0, -3583, true}, Case{1024, 0, 0, false},
        Case{0, 3584, 0, false}, Case{0, 2535, 2535, false}, Case{0, 2534, 2534, true}})
  {
    SCOPED_TRACE(c.dx);
    SCOPED_TRACE(c.dy);
    std::srand(17);
    auto b = creatureLevel(10, 10);
    addCentaurModel(b);
    b.addSimpleModel(StatueType, 2, permissiveAnimations({0}, 2, 4));
    b.addItem(StatueType, 0, 4, 4);
    auto& w = build(b);
    const auto statue = objectOf<CentaurStatue>(w, 1);
    ASSERT_NE(statue->getChild(), nullptr);
    const auto& centaur = *statue->getChild();
    EXPECT_EQ(centaur.m_state.triggerState, TriggerState::Invisible);
    EXPECT_TRUE(centaur.m_state.activationState.oneshot);
    EXPECT_EQ(centaur.getSkeleton()->getFrameInAnimation(), CentaurStatue::StatueFrame);
    statue->activate();
    const core::GenericVec offset{core::Length{c.dx}, core::Length{c.dy}, core::Length{c.dz}};
    veskOf(w).m_state.location.position = statue->m_state.location.position + offset;
    statue->update();
    EXPECT_EQ(statue->isActive, !c.released);
    EXPECT_EQ(centaur.isActive, c.released);
    EXPECT_EQ(centaur.m_state.triggerState, c.released ? TriggerState::Active : TriggerState::Invisible);
    if(c.released)
    {
      // drawn with the statue's room from now on
      EXPECT_EQ(centaur.getNode()->getParent(), statue->m_state.location.room->node);
    }
  }
}

// The creature an egg or a statue lets out is built with the level: an object info of its type that a creature cannot
// use refuses the level at its start, as the game flow's fault, naming the type and the game flow.
TEST_F(HatchlingTest, AnObjectInfoTheHatchedCreatureCannotUseRefusesTheLevelInTheGameflowsWords)
{
  struct Case
  {
    uint16_t hatcher;
    uint16_t flags;
    uint16_t child;
    const char* name;
  };
  for(const auto& c : {Case{StatueType, 0, CentaurType, "CentaurMutant"},
        Case{SmallEggType, 1u << 9u, WalkingMutant1Type, "WalkingMutant1"},
        Case{SmallEggType, 4u << 9u, TorsoBossType, "TorsoBoss"}})
  {
    SCOPED_TRACE(c.name);
    auto b = creatureLevel(10, 10);
    addMutantModel(b);
    addCentaurModel(b);
    addTorsoBossModel(b);
    b.addSimpleModel(c.hatcher, 2, permissiveAnimations({0, 1}, 2, 4));
    b.addItem(c.hatcher, 0, 4, 4, 0, c.flags);
    const auto good = standIn->creatureTraits[c.child];
    standIn->creatureTraits[c.child].radius = -1_len;
    try
    {
      (void)build(b);
      ADD_FAILURE() << "the level was built";
    }
    catch(const engine::GameflowDataError& e)
    {
      EXPECT_EQ(std::string{e.what()}.rfind("The object info of type " + std::to_string(c.child) + " " + c.name +
                                              " in game flow qx1 gives the collision radius -1, but a creature needs "
                                              "0 to 511; ",
                  0),
        0u)
        << e.what();
    }
    standIn->creatureTraits[c.child] = good;
  }
}

TEST_F(HatchlingTest, AStatueWithoutACentaurModelStillShattersWhenThePlayerComesClose)
{
  auto b = creatureLevel(4, 5);
  b.addSimpleModel(StatueType, 2, permissiveAnimations({0}, 2, 4));
  b.addItem(StatueType, 0, 4, 4);
  auto& w = build(b);
  const auto statue = objectOf<CentaurStatue>(w, 1);
  EXPECT_EQ(statue->getChild(), nullptr);
  statue->activate();
  statue->update();
  EXPECT_FALSE(statue->isActive);
  EXPECT_EQ(statue->m_state.triggerState, TriggerState::Deactivated);
  EXPECT_FALSE(statue->getSkeleton()->getMeshPart(0).visible);
}
} // namespace
} // namespace worldtest
