// Whole fights in kit levels: a gunman or the kid, placed with the player, notices it, comes within range, shoots,
// and is shot dead by the player's pistols under scripted input, leaving its pickups; a fight saved at any stage
// and loaded goes on alike. The mummy watches the player and is shot down.
#include "engine/objects/gunmen.h"
#include "engine/objects/mummy.h"
#include "engine/objects/skateboardkid.h"
#include "engine/objects/tolvan.h"
#include "engine/objects/weapon.h"
#include "enemytesting.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using engine::QX1ItemId;
using engine::objects::AIAgent;
using testsupport::testworld::InputTick;

// A room of 10 x 10 sectors with a wall across its middle (x sectors 5 and 6, z 3 to 7) and four boxes round it;
// the armed player on sector (2, 5) facing +x, and the creature on (creatureX, 5) facing it.
LevelBuilder fightLevel(QX1ItemId type, int creatureX = 9)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 12, 12);
  for(int x = 5; x <= 6; ++x)
    for(int z = 3; z <= 7; ++z)
      b.room(room).setWall(x, z);
  const auto west = b.addBox(room, 1, 1, 4, 10);
  const auto south = b.addBox(room, 5, 1, 6, 2);
  const auto north = b.addBox(room, 5, 8, 6, 10);
  const auto east = b.addBox(room, 7, 1, 10, 10);
  for(const auto passage : {south, north})
  {
    b.overlap(west, passage);
    b.overlap(passage, east);
  }
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addArmedPlayerModel(b);
  addEnemyModels(b, type, ArmedPlayerBones);
  addEnemyPickupSprites(b);
  b.addItem(0, room, 2, 5, 0x4000);
  b.addItem(typeOf(type), room, creatureX, 5, -0x4000, ActiveFromStart);
  return b;
}

struct FightCase
{
  QX1ItemId type;
  // what one tick of its shooting can cost the player
  std::set<int32_t> shotCosts;
  std::vector<QX1ItemId> pickups;
  // the class's own members, written out
  std::function<std::string(const AIAgent&)> members;
  // when the fight without the pistols starts hurting it, and the ticks after which that fight is saved: on its way,
  // coming round the wall, shooting, hit, and dying or dead
  int hurtFrom = 100;
  std::vector<int> saveTicks = {1, 60, 118, 124, 128, 136, 150};
};

std::vector<FightCase> fightCases()
{
  using namespace engine::objects;
  const auto none = [](const AIAgent&) { return std::string{}; };
  return {
    {QX1ItemId::Cowboy, {70}, {QX1ItemId::MagnumsSprite},
      [](const AIAgent& a) { return std::to_string(dynamic_cast<const Cowboy&>(a).m_aimTime.get()); }},
    {QX1ItemId::Sarn, {150}, {QX1ItemId::ShotgunSprite},
      [](const AIAgent& a) { return std::to_string(dynamic_cast<const Sarn&>(a).m_shotAtVesk); }},
    {QX1ItemId::Dravik, {50}, {}, none},
    // one-shot: the one Tolvan that can die
    {QX1ItemId::Tolvan, {25, 50}, {QX1ItemId::MagnumsSprite, QX1ItemId::Key1Sprite, QX1ItemId::ScionPiece2},
      [](const AIAgent& a) { return std::to_string(dynamic_cast<const Tolvan&>(a).m_fleeTime.get()); }},
    {QX1ItemId::SkateboardKid, {40, 80, 50, 100}, {QX1ItemId::UzisSprite},
      [](const AIAgent& a)
      {
        const auto& kid = dynamic_cast<const SkateboardKid&>(a);
        const auto& board = *kid.getSkateboard();
        return std::to_string(kid.m_triedShoot) + " board "
               + std::to_string(board.getAnim() - board.getModel().animations) + "/"
               + std::to_string(board.getFrame().get());
      },
      // it skates about before it stops to shoot
      240, {1, 150, 220, 225, 233, 250, 285}},
  };
}

class EnemyFight : public EnemyTest
{
protected:
  static constexpr int MaxTicks = 1500;

  // The creature stands (the gunmen; the kid skates as built), with few hit points so that the pistols get it.
  void prepare(engine::world::World& w, QX1ItemId type)
  {
    const auto creature = objectOf<AIAgent>(w, 1);
    if(type != QX1ItemId::SkateboardKid)
      play(*creature, 1);
    creature->m_state.activationState.oneshot = type == QX1ItemId::Tolvan;
    creature->m_state.health = core::Health{6};
    armWithPistols(*player, w);
  }

  // The player draws the pistols, then holds Action.
  Step fire()
  {
    return [this](engine::world::World&, int t)
    { standIn->input.apply(InputTick{{t == 0 ? hid::Action::Holster : hid::Action::Action}, {}}); };
  }

  static int64_t squaredDistance(const engine::objects::Object& a, const engine::objects::Object& b)
  {
    const auto d = a.m_state.location.position - b.m_state.location.position;
    return int64_t{d.x.get()} * d.x.get() + int64_t{d.z.get()} * d.z.get();
  }
};

TEST_F(EnemyFight, EachGunmanAndTheKidComesShootsAndIsShotDeadLeavingItsPickups)
{
  const auto damage = engine::Weapon::get(engine::WeaponType::Pistols).damage.get();
  for(const auto& c : fightCases())
  {
    SCOPED_TRACE(static_cast<int>(c.type));
    std::srand(11);
    auto& w = build(fightLevel(c.type));
    prepare(w, c.type);
    const auto creature = objectOf<AIAgent>(w, 1);
    auto& vesk = veskOf(w);
    const auto& ammo = player->getInventory().getAmmo(engine::WeaponType::Pistols);
    const auto step = fire();
    const auto startDistance = squaredDistance(*creature, vesk);

    std::optional<int> noticed;
    std::optional<int> firstShot;
    std::optional<int> death;
    int64_t shotDistance = 0;
    core::GenericVec<core::Length> deathPosition;
    for(int t = 0; t < MaxTicks && (!death.has_value() || t < *death + 10); ++t)
    {
      const auto healthBefore = creature->m_state.health.get();
      const auto hitsBefore = ammo.hits;
      const auto playerBefore = vesk.m_state.health.get();
      step(w, t);
      w.gameTick(false);

      if(std::getenv("QE_DEBUG_FIGHT") != nullptr && t % 10 == 0)
        std::cerr << "t " << t << " at " << creature->m_state.location.position.x.get() << ","
                  << creature->m_state.location.position.z.get() << " state "
                  << creature->m_state.currentAnimState.get() << " goal " << creature->m_state.goalAnimState.get()
                  << " mood " << (creature->m_creatureInfo ? (int)creature->m_creatureInfo->mood : -1) << " target "
                  << (creature->m_creatureInfo ? creature->m_creatureInfo->target.x.get() : 0) << ","
                  << (creature->m_creatureInfo ? creature->m_creatureInfo->target.z.get() : 0) << " health "
                  << creature->m_state.health.get() << " speed " << creature->m_state.speed.get() << "\n";
      if(!noticed.has_value() && creature->m_creatureInfo != nullptr &&
         creature->m_creatureInfo->mood != engine::ai::Mood::Bored)
        noticed = t;
      if(const auto cost = playerBefore - vesk.m_state.health.get(); cost != 0)
      {
        EXPECT_TRUE(c.shotCosts.contains(cost)) << "tick " << t << " cost " << cost;
        if(!firstShot.has_value())
        {
          firstShot = t;
          shotDistance = squaredDistance(*creature, vesk);
        }
      }
      if(healthBefore > 0)
      {
        const auto hits = static_cast<int32_t>(ammo.hits - hitsBefore);
        EXPECT_EQ(healthBefore - std::max(creature->m_state.health.get(), 0), damage * hits) << "tick " << t;
      }
      if(!death.has_value() && creature->m_state.currentAnimState == core::AnimStateId{uint16_t{5}})
      {
        death = t;
        deathPosition = creature->m_state.location.position;
      }
    }
    ASSERT_TRUE(noticed.has_value());
    ASSERT_TRUE(firstShot.has_value());
    ASSERT_TRUE(death.has_value());
    EXPECT_LT(*noticed, *firstShot);
    // behind the wall at first, it came round it to shoot
    EXPECT_LT(shotDistance, startDistance);
    EXPECT_LT(*firstShot, *death);
    EXPECT_LE(creature->m_state.health.get(), 0);
    EXPECT_EQ(creature->m_state.currentAnimState, core::AnimStateId{uint16_t{5}});
    EXPECT_GT(vesk.m_state.health.get(), 0);
    EXPECT_EQ(player->kills, 1u);
    auto expected = c.pickups;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pickups(w), expected);
    for(const auto& object : w.getObjectManager().getDynamicObjects())
      EXPECT_EQ(object->m_state.location.position, deathPosition);
  }
}

// The player stands unarmed (loading resets the player's arms, so its volleys would not repeat); from the case's tick
// on, every 8th tick takes a point of health off the creature, as a pistol hit does. (The pickups a creature drops are
// objects without an id, which savegames leave out.)
TEST_F(EnemyFight, AFightSavedAtAnyStageGoesOnAlikeAfterLoading)
{
  for(const auto& c : fightCases())
  {
    SCOPED_TRACE(static_cast<int>(c.type));
    const auto level = fightLevel(c.type);
    const Step step = [this, &c](engine::world::World& w, int t)
    {
      standIn->input.apply(InputTick{});
      const auto creature = objectOf<AIAgent>(w, 1);
      if(t >= c.hurtFrom && t % 8 == 0 && creature->m_state.health > core::Health{0})
        creature->m_state.applyDamage(core::Health{1}, false);
    };
    const Trace trace = [&c](const engine::world::World& w)
    {
      const auto creature = objectOf<AIAgent>(w, 1).hold();
      const auto& s = creature->m_state;
      const auto& p = s.location.position;
      std::ostringstream os;
      os << "at " << p.x.get() << "," << p.y.get() << "," << p.z.get() << " yaw " << s.rotation.y.get() << " state "
         << s.currentAnimState.get() << " goal " << s.goalAnimState.get() << " required " << s.requiredAnimState.get()
         << " frame " << creature->getSkeleton()->getFrame().get() << " health " << s.health.get() << " mood "
         << (creature->m_creatureInfo == nullptr ? -1 : static_cast<int>(creature->m_creatureInfo->mood)) << " members "
         << c.members(*creature) << " player health " << w.findVesk()->m_state.health.get() << " pickups "
         << pickups(w).size();
      return os.str();
    };
    for(const int saveTick : c.saveTicks)
      expectLoadedRunContinuesAlike(level, [this, &c](engine::world::World& w) { prepare(w, c.type); }, saveTick,
        saveTick + 60, step, trace);
  }
}

// A Tolvan that is not one-shot, hit down to 10, flees; its flight time counts the ticks, back to 1 whenever the
// camera sees it. On the far side of the wall it is out of the camera's sight and vanishes in its eleventh tick of
// flight, leaving nothing; before the wall it is seen and stays.
TEST_F(EnemyFight, AFleeingTolvanVanishesAfterTenTicksOutOfTheCamerasSight)
{
  struct Case
  {
    int x;
    std::optional<int> vanishes;
  };
  for(const auto& c : {Case{9, 11}, Case{4, std::nullopt}})
  {
    SCOPED_TRACE(c.x);
    std::srand(11);
    auto& w = build(fightLevel(QX1ItemId::Tolvan, c.x));
    const auto tolvan = objectOf<engine::objects::Tolvan>(w, 1);
    std::optional<int> vanished;
    for(int t = 1; t <= 30 && !vanished.has_value(); ++t)
    {
      if(t == 1)
        tolvan->m_state.health = core::Health{10};
      const auto fleeTime = tolvan->m_fleeTime;
      // kept past the tick that may remove it from the world
      const auto held = tolvan.hold();
      standIn->input.apply(InputTick{});
      w.gameTick(false);
      if(w.getObjectManager().getObject(1) == nullptr)
      {
        vanished = t;
        // ten ticks unseen before this one
        EXPECT_EQ(fleeTime, 10_frame);
        EXPECT_EQ(held->m_state.health, engine::objects::ObjectState::InstantDeath);
        EXPECT_EQ(held->m_creatureInfo, nullptr);
        break;
      }
      EXPECT_EQ(tolvan->m_state.health, engine::objects::Tolvan::FleeHealth);
      EXPECT_TRUE(tolvan->m_fleeTime == 1_frame || tolvan->m_fleeTime == fleeTime + 1_frame) << "tick " << t;
      if(!c.vanishes.has_value())
      {
        EXPECT_EQ(tolvan->m_fleeTime, 1_frame) << "tick " << t;
      }
    }
    EXPECT_EQ(vanished, c.vanishes);
    if(vanished.has_value())
    {
      EXPECT_TRUE(tolvan.gone());
      EXPECT_EQ(w.getTolvan(), nullptr);
      EXPECT_TRUE(pickups(w).empty());
    }
  }
}

// Saved in its flight, a Tolvan loaded vanishes in the same tick as the saved one.
TEST_F(EnemyFight, AFleeingTolvanSavedAndLoadedVanishesAlike)
{
  const Step step = [this](engine::world::World& w, int t)
  {
    standIn->input.apply(InputTick{});
    if(t == 0)
      objectOf<engine::objects::Tolvan>(w, 1)->m_state.health = core::Health{10};
  };
  const Trace trace = [](const engine::world::World& w)
  {
    const auto object = w.getObjectManager().getObject(1);
    if(object == nullptr)
      return std::string{"gone"};
    const auto& tolvan = dynamic_cast<const engine::objects::Tolvan&>(*object);
    const auto& p = tolvan.m_state.location.position;
    std::ostringstream os;
    os << "at " << p.x.get() << "," << p.z.get() << " state " << tolvan.m_state.currentAnimState.get() << " health "
       << tolvan.m_state.health.get() << " flight " << tolvan.m_fleeTime.get() << " holds the world's Tolvan "
       << (w.getTolvan() == object);
    return os.str();
  };
  for(const int saveTick : {3, 8})
    expectLoadedRunContinuesAlike(fightLevel(QX1ItemId::Tolvan), [](engine::world::World&) {}, saveTick, 16, step,
      trace);
}

// A Tolvan in a water room vanishes in its first tick, though it is not fleeing.
TEST_F(EnemyFight, ATolvanInWaterVanishes)
{
  LevelBuilder b;
  const auto land = addTwoBoxRoom(b);
  const auto pool = b.addRoom(10 * 1024, 0, 6, 12);
  b.room(pool).water = true;
  b.connect(land, pool);
  (void)b.addBox(pool, 1, 1, 4, 10);
  addPlayerModel(b);
  addEnemyModels(b, QX1ItemId::Tolvan, 1);
  addEnemyPickupSprites(b);
  b.addItem(0, land, 2, 5);
  b.addItem(typeOf(QX1ItemId::Tolvan), pool, 3, 5, 0, ActiveFromStart);
  auto& w = build(b);
  const auto tolvan = objectOf<engine::objects::Tolvan>(w, 1);
  EXPECT_EQ(tolvan->m_fleeTime, 0_frame);
  ScriptedRandom random{true};
  {
    // kept past the tick that removes it from the world
    const auto held = tolvan.hold();
    w.gameTick(false);
    EXPECT_EQ(w.getObjectManager().getObject(1), nullptr);
    EXPECT_EQ(held->m_fleeTime, 0_frame);
    EXPECT_EQ(held->m_state.health, engine::objects::ObjectState::InstantDeath);
  }
  EXPECT_TRUE(tolvan.gone());
  EXPECT_EQ(w.getTolvan(), nullptr);
  EXPECT_TRUE(pickups(w).empty());
}

// What a dead gunman left lies in the loaded game where it lay; what the player took does not come back; a saved
// pickup the level has no sprite for fails the load.
TEST_F(EnemyFight, DroppedPickupsOutlastASavegameUntilTaken)
{
  const auto level = enemyLevel({{QX1ItemId::Tolvan, ActiveFromStart}});
  auto& original = build(level);
  const auto tolvan = objectOf<AIAgent>(original, 1);
  tolvan->m_state.activationState.oneshot = true;
  tolvan->m_state.health = core::Health{0};
  ScriptedRandom random{true};
  original.gameTick(false);
  ASSERT_EQ(pickups(original).size(), 3u);
  // the player has taken the magnums, which a taken pickup shows by turning invisible
  for(const auto& object : original.getObjectManager().getDynamicObjects())
    if(object->m_state.type == core::TypeId{typeOf(QX1ItemId::MagnumsSprite)})
      object->m_state.triggerState = engine::objects::TriggerState::Invisible;
  const auto place = tolvan->m_state.location;
  original.save(std::optional<std::size_t>{1});

  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{1});
  EXPECT_EQ(pickups(loaded), (std::vector<QX1ItemId>{QX1ItemId::Key1Sprite, QX1ItemId::ScionPiece2}));
  for(const auto& object : loaded.getObjectManager().getDynamicObjects())
  {
    EXPECT_EQ(object->m_state.location.room, &loaded.getRooms()[0]);
    EXPECT_EQ(object->m_state.location.position, place.position);
  }

  const auto path = standIn->getUserData() / "saves" / "test" / "save_1.yaml";
  const auto text = readText(path);
  const auto key = "type: " + std::to_string(typeOf(QX1ItemId::Key1Sprite));
  ASSERT_NE(text.find(key), std::string::npos);
  writeText(path, text.substr(0, text.find(key)) + "type: 999" + text.substr(text.find(key) + key.size()));
  auto& broken = build(load(level), true);
  try
  {
    broken.load(std::optional<std::size_t>{1});
    FAIL() << "no exception";
  }
  catch(const std::exception& e)
  {
    EXPECT_NE(std::string{e.what()}.find("droppedPickups: the level has no sprite for item type 999"),
      std::string::npos)
      << e.what();
  }
}

TEST_F(EnemyFight, TheMummyWatchesThePlayerAndIsShotDown)
{
  std::srand(11);
  // before the wall
  auto& w = build(fightLevel(QX1ItemId::Mummy, 4));
  const auto mummy = objectOf<engine::objects::Mummy>(w, 1);
  mummy->m_state.health = core::Health{6};
  armWithPistols(*player, w);
  const auto& ammo = player->getInventory().getAmmo(engine::WeaponType::Pistols);
  const auto step = fire();

  // facing the player, it turns its head as the player draws; a turn from its facing to the player's bearing
  mummy->m_state.rotation.y = 0_deg;
  int t = 0;
  for(; t < 10; ++t)
  {
    step(w, t);
    w.gameTick(false);
    EXPECT_EQ(mummy->getHeadRotation(), -5_deg * std::min(t + 1, 18)) << "tick " << t;
  }
  for(; t < 400 && mummy->isActive; ++t)
  {
    step(w, t);
    w.gameTick(false);
  }
  EXPECT_GE(ammo.hits, 6u);
  EXPECT_FALSE(mummy->isActive);
  EXPECT_EQ(mummy->m_state.health, engine::objects::ObjectState::InstantDeath);
  EXPECT_EQ(mummy->m_state.currentAnimState, core::AnimStateId{uint16_t{2}});
  EXPECT_EQ(player->kills, 1u);
}
} // namespace
} // namespace worldtest
