// Kit levels with the player and wolves, for the enemy tests.
#pragma once

#include "engine/animationids.h"
#include "engine/creatureai.h"
#include "engine/items_qx1.h"
#include "engine/objects/aiagent.h"
#include "engine/objects/veskobject.h"
#include "engine/objects/weapon.h"
#include "engine/objects/wolf.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world/skeletalmodeltype.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "support/testworld/levelpieces.h"
#include "support/testworld/scriptedrandom.h"
#include "worldtesting.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace worldtest
{
// the wolf's bones and animations come from the kit (support/testworld/levelpieces.h)
constexpr uint16_t WolfType = 7;

// A creature of cubes (half size 64) in a chain reaching the given length forward per bone from its origin, so that
// its front bones get at a player ahead.
inline ModelSpec reachingModel(
  LevelBuilder& b, uint32_t type, std::size_t boneCount, std::vector<AnimationSpec> animations, int16_t reach = 48)
{
  const auto mesh = b.addMesh(cubeMesh(64));
  ModelSpec model{type, {}, std::move(animations)};
  for(std::size_t i = 0; i < boneCount; ++i)
    model.bones.push_back({mesh, {0, 0, reach}, 0});
  return model;
}

inline ModelSpec wolfModel(LevelBuilder& b)
{
  return reachingModel(b, WolfType, WolfBones, wolfAnimations());
}

inline engine::ai::CreatureTraits wolfTraits()
{
  engine::ai::CreatureTraits traits;
  traits.radius = core::Length{341};
  traits.hitPoints = core::Health{6};
  traits.pivotLength = core::Length{375};
  traits.targetUpdateChance = 0x2000;
  return traits;
}

// An animation state id from its number.
inline core::AnimStateId id(uint16_t state)
{
  return core::AnimStateId{state};
}

// The view of a player in the creature's zone, reachable; level: at about the creature's height.
inline engine::ai::AiInfo playerView(int32_t distance, bool ahead, bool level = false)
{
  engine::ai::AiInfo info;
  info.zone = 1;
  info.enemyZone = 1;
  info.distance = distance;
  info.ahead = ahead;
  info.bite = ahead && level;
  return info;
}

// One case of a creature's state rules: the creature in the state, nothing required, in the mood, touching the
// player or not; the draw the rules take, if any; the goal and required states they choose.
struct StateRuleCase
{
  const char* name;
  uint16_t state;
  engine::ai::Mood mood;
  engine::ai::AiInfo info;
  bool touching;
  std::optional<int> draw;
  uint16_t goal;
  uint16_t required;
};

// Runs each case through choose(case) on the creature set up for it (touchBit standing for touching) and checks
// the goal and required states chosen and that the rules took the scripted draw and no other.
template<typename Choose>
void checkStateRules(
  engine::objects::AIAgent& creature, std::span<const StateRuleCase> cases, std::size_t touchBit, const Choose& choose)
{
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::testworld::ScriptedRandom random;
    if(c.draw.has_value())
      random.queue({*c.draw});
    creature.m_state.currentAnimState = creature.m_state.goalAnimState = id(c.state);
    creature.m_state.requiredAnimState = id(0);
    creature.m_state.touchBits.reset();
    if(c.touching)
      creature.m_state.touchBits.set(touchBit);
    creature.m_creatureInfo->mood = c.mood;
    choose(c);
    EXPECT_EQ(creature.m_state.goalAnimState, id(c.goal));
    EXPECT_EQ(creature.m_state.requiredAnimState, id(c.required));
    EXPECT_EQ(random.remaining(), 0u);
  }
}

// Item flags of an object active from the start.
constexpr uint16_t ActiveFromStart = 0x3E00;

// A room of 10 x 10 open sectors with two boxes, west (x sectors 1 to 5) and east (6 to 10), and a camera;
// returns the room's index.
inline std::size_t addTwoBoxRoom(LevelBuilder& b)
{
  const auto room = b.addRoom(0, 0, 12, 12);
  const auto west = b.addBox(room, 1, 1, 5, 10);
  const auto east = b.addBox(room, 6, 1, 10, 10);
  b.overlap(west, east);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  return room;
}

// The two-box room with the player standing and an active wolf, each on the given sector.
inline LevelBuilder wolfLevel(int wolfDx, int wolfDz, int playerDx, int playerDz)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addStandingPlayerModel(b);
  b.addModel(wolfModel(b));
  b.addItem(0, room, playerDx, playerDz);
  b.addItem(WolfType, room, wolfDx, wolfDz, 0, ActiveFromStart);
  return b;
}

// The two-box room with the standing player at sector (2, 2) and an active creature of the type (the model added) on
// each of the sectors given.
inline LevelBuilder creatureLevel(const std::function<void(LevelBuilder&)>& addCreatureModel, uint16_t creatureType,
  const std::vector<std::pair<int, int>>& sectors)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addStandingPlayerModel(b);
  addCreatureModel(b);
  b.addItem(0, room, 2, 2);
  for(const auto& [dx, dz] : sectors)
    b.addItem(creatureType, room, dx, dz, 0, ActiveFromStart);
  return b;
}

// The two-box room with the armed player at sector (2, 5) facing the creature (the model added) at (creatureDx, 5).
inline LevelBuilder creatureFightLevel(
  const std::function<void(LevelBuilder&)>& addCreatureModel, uint16_t creatureType, int creatureDx = 9)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addArmedPlayerModel(b);
  addCreatureModel(b);
  b.addItem(0, room, 2, 5, 0x4000);
  b.addItem(creatureType, room, creatureDx, 5, 0, ActiveFromStart);
  return b;
}

// The world's objects of the kit levels here: the player is item 0, the wolf item 1.
class CreatureTest : public WorldTest
{
protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    if(IsSkipped())
      return;
    standIn->factory.realObjects = true;
    standIn->creatureTraits[WolfType] = wolfTraits();
  }

  static ObjectHandle<engine::objects::Wolf> wolfOf(const engine::world::World& w, uint16_t id = 1)
  {
    return objectOf<engine::objects::Wolf>(w, id);
  }
  static engine::objects::VeskObject& veskOf(const engine::world::World& w)
  {
    return dynamic_cast<engine::objects::VeskObject&>(w.getObjectManager().getVesk());
  }
  // What a fight showed: every loss of the player's health, and whether the creature came to the state watched.
  struct FightOutcome
  {
    std::set<int32_t> veskLosses;
    bool reachedState = false;
  };

  // A fight of the armed player against the creature, up to 900 ticks or the creature's end: the player draws the
  // pistols in tick 0 and holds Action from then on. Every drop of the creature's health is its pistol hits.
  [[nodiscard]] FightOutcome pistolFight(
    engine::world::World& w, const engine::objects::AIAgent& creature, core::AnimStateId watched) const
  {
    armWithPistols(*player, w);
    const auto& vesk = veskOf(w);
    const auto& ammo = player->getInventory().getAmmo(engine::WeaponType::Pistols);
    const auto damage = engine::Weapon::get(engine::WeaponType::Pistols).damage.get();
    FightOutcome outcome;
    for(int tick = 0; tick < 900 && creature.isActive; ++tick)
    {
      const auto healthBefore = creature.m_state.health.get();
      const auto hitsBefore = ammo.hits;
      const auto veskHealthBefore = vesk.m_state.health.get();
      standIn->input.apply(InputTick{{tick == 0 ? hid::Action::Holster : hid::Action::Action}, {}});
      w.gameTick(false);
      if(vesk.m_state.health.get() != veskHealthBefore)
        outcome.veskLosses.insert(veskHealthBefore - vesk.m_state.health.get());
      if(healthBefore > 0)
      {
        const auto hits = static_cast<int32_t>(ammo.hits - hitsBefore);
        EXPECT_EQ(healthBefore - creature.m_state.health.get(), damage * hits) << "tick " << tick;
      }
      outcome.reachedState = outcome.reachedState || creature.m_state.currentAnimState == watched;
    }
    return outcome;
  }

  // The creature plays the model's animation from its first frame, in that animation's state, with no other
  // state asked for.
  static void play(engine::objects::AIAgent& creature, uint16_t animation)
  {
    const auto& skeleton = creature.getSkeleton();
    const auto* anim = &skeleton->getModel().animations[animation];
    auto frame = anim->firstFrame;
    skeleton->setAnimation(creature.m_state.currentAnimState, gsl_lite::make_not_null(anim), frame);
    creature.m_state.goalAnimState = creature.m_state.currentAnimState;
    creature.m_state.requiredAnimState = core::AnimStateId{uint16_t{0}};
  }
};
} // namespace worldtest
