// Kit levels for the crocodile and the rat: a dry hall opening into a flooded pool, each form's model, and the player
// with or without the pistols.
#pragma once

#include "creaturetesting.h"
#include "engine/ai/creatureinfo.h"
#include "engine/objects/aiagent.h"
#include "engine/world/room.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace worldtest
{
constexpr uint16_t CrocodileOnLandType = 10;
constexpr uint16_t CrocodileInWaterType = 11;
constexpr uint16_t RatOnLandType = 16;
constexpr uint16_t RatInWaterType = 17;

// the hall's and the pool's floor and ceiling; the pool's ceiling is its water surface
constexpr int32_t PoolSurface = -2048;
constexpr std::size_t Hall = 0;
constexpr std::size_t Pool = 1;

// One animation of a form's model: its state, its speed in units per frame, its length; an animation that plays to
// its end and goes on in another (next) has no transitions; ending with a deactivation ends a death.
struct FormAnimation
{
  uint16_t state;
  int32_t speed = 0;
  uint16_t frames = 4;
  std::optional<uint16_t> next = std::nullopt;
  bool deactivates = false;
};

// A model of cubes (half size 64) in a chain reaching 48 forward per bone from its origin, so that the jaws at the
// end of the chain get at a player ahead; from every frame of an animation without a follow-up the transitions lead
// to every other state's first animation.
inline ModelSpec formModel(LevelBuilder& b, uint16_t type, std::size_t bones, const std::vector<FormAnimation>& listed)
{
  std::vector<uint16_t> states;
  for(const auto& a : listed)
    states.emplace_back(a.state);
  ModelSpec model{type, {}, permissiveAnimations(states, bones, 4)};
  // the box reaches over the whole chain, so that the player comes near the jaws
  auto keyframe = restKeyframe(bones);
  keyframe.box = {-128, 128, -128, 0, -128, static_cast<int16_t>(bones * 48 + 64)};
  for(std::size_t i = 0; i < listed.size(); ++i)
  {
    auto& animation = model.animations[i];
    animation.speed = listed[i].speed << 16;
    animation.keyframes.assign(listed[i].frames, keyframe);
    for(auto& transition : animation.transitions)
      transition.cases[0].lastFrame = static_cast<uint16_t>(listed[i].frames - 1);
    if(listed[i].next.has_value())
    {
      animation.transitions.clear();
      animation.nextAnimation = *listed[i].next;
    }
    if(listed[i].deactivates)
    {
      animation.transitions.clear();
      animation.commands = {{4}};
    }
  }
  const auto mesh = b.addMesh(cubeMesh(64));
  for(std::size_t i = 0; i < bones; ++i)
    model.bones.push_back({mesh, {0, 0, 48}, 0});
  return model;
}

// The crocodile on land: stand, run, walk, spin, a bite that stands again, dying in animation 11.
inline ModelSpec crocodileOnLandModel(LevelBuilder& b)
{
  return formModel(b, CrocodileOnLandType, 10,
    {{1}, {2, 40}, {3, 16}, {4}, {5, 0, 8, 0}, {1}, {1}, {1}, {1}, {1}, {1}, {7, 0, 12, std::nullopt, true}});
}

// The crocodile in water, with two bones more than on land: swim, an attack that swims on, dying in animation 4 (a
// body that stays).
inline ModelSpec crocodileInWaterModel(LevelBuilder& b)
{
  return formModel(b, CrocodileInWaterType, 12, {{1, 30}, {2, 10, 8, 0}, {1}, {1}, {3, 0, 12, 4}});
}

// The rat on land: stand, running bite (runs on), run, standing bite (stands again), idle display, dying in 8.
inline ModelSpec ratOnLandModel(LevelBuilder& b)
{
  return formModel(b, RatOnLandType, 9,
    {{1}, {2, 30, 8, 2}, {3, 30}, {4, 0, 8, 0}, {6, 0, 8, 0}, {1}, {1}, {1}, {5, 0, 12, std::nullopt, true}});
}

// The rat in water: swim, a bite that swims on, dying in animation 2 (ending in a deactivation).
inline ModelSpec ratInWaterModel(LevelBuilder& b)
{
  return formModel(b, RatInWaterType, 9, {{1, 20}, {2, 10, 8, 0}, {3, 0, 12, std::nullopt, true}});
}

inline engine::ai::CreatureTraits amphibianTraits(int32_t radius, int32_t hitPoints)
{
  engine::ai::CreatureTraits traits;
  traits.radius = core::Length{radius};
  traits.hitPoints = core::Health{hitPoints};
  traits.pivotLength = core::Length{200};
  traits.targetUpdateChance = 0x4000;
  return traits;
}

// An item of the level: its type, room and room-relative sector.
struct Placement
{
  uint16_t type;
  std::size_t room;
  int dx;
  int dz;
  int16_t rotation = 0;
  uint16_t flags = ActiveFromStart;
};

// The armed player's model, treading water in the underwater and on-water animations, and the weapon models.
inline void addSwimmingPlayerModels(LevelBuilder& b)
{
  using engine::AnimationId;
  using engine::VeskStateId;
  std::vector<uint16_t> states(
    static_cast<std::size_t>(AnimationId::AH_RIGHT) + 1, static_cast<uint16_t>(VeskStateId::Stop));
  for(const auto& [animation, state] : {std::pair{AnimationId::UNDERWATER_IDLE, VeskStateId::UnderwaterStop},
        std::pair{AnimationId::UNDERWATER_SWIM_SOLID, VeskStateId::UnderwaterInertia},
        std::pair{AnimationId::UNDERWATER_SWIM_FORWARD, VeskStateId::UnderwaterForward},
        std::pair{AnimationId::FREE_FALL_TO_UNDERWATER, VeskStateId::UnderwaterDiving},
        std::pair{AnimationId::UNDERWATER_DEATH, VeskStateId::WaterDeath},
        std::pair{AnimationId::UNDERWATER_TO_ONWATER, VeskStateId::OnWaterStop},
        std::pair{AnimationId::ONWATER_IDLE, VeskStateId::OnWaterStop}})
    states.at(static_cast<std::size_t>(animation)) = static_cast<uint16_t>(state);
  b.addSimpleModel(0, ArmedPlayerBones, permissiveAnimations(states, ArmedPlayerBones, 4));
  addWeaponModels(b);
}

// The pool of an amphibian level: its surface (its ceiling), air above it or not, and a form's model the level
// lacks.
struct PoolShape
{
  int32_t surface = PoolSurface;
  bool air = false;
  std::optional<uint16_t> missingModel = std::nullopt;
};

// A dry hall (room 0, x 0..8191) opening east into a flooded pool (room 1, x 6144..14335), both with floor 0, the
// hall's ceiling at -2048 and the pool's (its surface) as given, with air above it (room 2) if asked; one box in each
// of the first two (sectors 1..6 x 1..4), overlapping at x 7168. Item 0 is the player, then the creatures in order;
// every form's model is there unless the pool's shape leaves one out.
inline LevelBuilder amphibianLevel(
  const Placement& player, const std::vector<Placement>& creatures, const PoolShape& shape = {})
{
  LevelBuilder b;
  const auto hall = b.addRoom(0, 0, 8, 6, 0, PoolSurface);
  const auto pool = b.addRoom(6144, 0, 8, 6, 0, shape.surface);
  b.room(pool).water = true;
  if(shape.air)
    b.stack(pool, b.addRoom(6144, 0, 8, 6, shape.surface, shape.surface - 2048));
  b.connect(hall, pool);
  const auto hallBox = b.addBox(hall, 1, 1, 6, 4);
  const auto poolBox = b.addBox(pool, 1, 1, 6, 4);
  b.overlap(hallBox, poolBox);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addSwimmingPlayerModels(b);
  for(auto model : {crocodileOnLandModel(b), crocodileInWaterModel(b), ratOnLandModel(b), ratInWaterModel(b)})
    if(model.type != shape.missingModel)
      b.addModel(std::move(model));
  b.addItem(player.type, player.room, player.dx, player.dz, player.rotation, player.flags);
  for(const auto& c : creatures)
    b.addItem(c.type, c.room, c.dx, c.dz, c.rotation, c.flags);
  return b;
}

// What a test compares of one tick of an amphibian's run.
struct AmphibianTrace
{
  uint16_t type;
  core::GenericVec<core::Length> position;
  core::QXRotation rotation;
  uint16_t state;
  uint16_t goal;
  uint16_t required;
  int32_t health;
  int mood;
  bool active;
  int32_t veskHealth;

  bool operator==(const AmphibianTrace&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const AmphibianTrace& t)
{
  return os << "type " << t.type << " at " << t.position.x << "," << t.position.y << "," << t.position.z << " state "
            << t.state << " goal " << t.goal << " required " << t.required << " health " << t.health << " mood "
            << t.mood << " active " << t.active << " player health " << t.veskHealth;
}

inline AmphibianTrace traceOf(const engine::objects::AIAgent& creature, const engine::objects::VeskObject& vesk)
{
  const auto& s = creature.m_state;
  return AmphibianTrace{s.type.get(), s.location.position, s.rotation, s.currentAnimState.get(), s.goalAnimState.get(),
    s.requiredAnimState.get(), s.health.get(),
    creature.m_creatureInfo == nullptr ? -1 : static_cast<int>(creature.m_creatureInfo->mood), creature.isActive,
    vesk.m_state.health.get()};
}

// The world's objects of the amphibian levels, and the traits of both forms of both creatures (each form its own
// radius, so that a change of form shows in it).
class AmphibianTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    standIn->creatureTraits[CrocodileOnLandType] = amphibianTraits(256, 20);
    // a crocodile that starts in water swims as the land form becomes the water form
    auto swimmer = amphibianTraits(300, 20);
    swimmer.stepLimit = 20480;
    swimmer.dropLimit = -20480;
    swimmer.flyLimit = 16;
    standIn->creatureTraits[CrocodileInWaterType] = swimmer;
    standIn->creatureTraits[RatOnLandType] = amphibianTraits(102, 6);
    standIn->creatureTraits[RatInWaterType] = amphibianTraits(128, 6);
  }

  // The creature of the level goes from land into the water within 300 ticks (from the land type to the water type),
  // with the draws of srand(11). Saved on land just before its change of form, just after it and 30 ticks later, the
  // level loads back with the creature in the form it was saved in (its type and model) and runs on exactly as the
  // saved one (the same draws from the save on) for 80 ticks from the change.
  void expectSavesAcrossTheChangeIntoWater(
    const LevelBuilder& level, uint16_t creature, uint16_t landType, uint16_t waterType)
  {
    std::srand(11);
    std::optional<int> intoWater;
    {
      auto& w = build(level);
      const auto c = objectOf<engine::objects::AIAgent>(w, creature);
      EXPECT_EQ(c->m_state.type.get(), landType);
      for(int t = 1; t <= 300 && !intoWater.has_value(); ++t)
      {
        w.gameTick(false);
        if(c->m_state.type.get() == waterType)
          intoWater = t;
      }
    }
    ASSERT_TRUE(intoWater.has_value());
    const auto maxTicks = *intoWater + 80;

    for(const auto& [saveTick, savedType] :
      {std::pair{*intoWater - 1, landType}, std::pair{*intoWater, waterType}, std::pair{*intoWater + 30, waterType}})
    {
      SCOPED_TRACE(saveTick);
      std::srand(11);
      auto& original = build(level);
      for(int t = 0; t < saveTick; ++t)
        original.gameTick(false);
      original.save(std::optional<std::size_t>{1});
      const auto saved = objectOf<engine::objects::AIAgent>(original, creature);
      EXPECT_EQ(saved->m_state.type.get(), savedType);
      std::srand(23);
      std::vector<AmphibianTrace> expected;
      for(int t = saveTick; t < maxTicks; ++t)
      {
        original.gameTick(false);
        expected.emplace_back(traceOf(*saved, veskOf(original)));
      }
      EXPECT_EQ(expected.back().type, waterType);

      engine::world::World loaded{*standIn, load(level), "Test", std::nullopt, false, {},
        std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), true, nullptr, "levels/test.phd"};
      loaded.load(std::optional<std::size_t>{1});
      const auto restored = objectOf<engine::objects::AIAgent>(loaded, creature);
      EXPECT_EQ(restored->m_state.type.get(), savedType);
      EXPECT_EQ(restored->getSkeleton()->getModel().type.get(), savedType);
      std::srand(23);
      for(std::size_t i = 0; i < expected.size(); ++i)
      {
        loaded.gameTick(false);
        const auto actual = traceOf(*restored, veskOf(loaded));
        EXPECT_EQ(actual, expected[i]) << "tick " << saveTick + static_cast<int>(i);
        if(actual != expected[i])
          break;
      }
    }
  }

  // What a fight came to: the bites the player took and the tick the creature entered its death state.
  struct Fight
  {
    int bites = 0;
    std::optional<int> deathTick;
  };

  // The player draws the pistols and holds Action until the creature enters its death state (at most 900 ticks);
  // every drop of the player's health is one bite of biteDamage.
  Fight fightWithPistols(
    engine::world::World& w, engine::objects::AIAgent& creature, int32_t biteDamage, uint16_t deathState)
  {
    armWithPistols(*player, w);
    return fight(w, creature, biteDamage, deathState, 900, 0,
      [](int tick) {
        return testsupport::testworld::InputTick{{tick == 0 ? hid::Action::Holster : hid::Action::Action}, {}};
      });
  }

  // Ticks with the input of each tick until the creature enters its death state (at most maxTicks); once the creature
  // has bitten it takes damage every fourth tick, as from the player's weapons (none: the player's own shots only).
  // Every drop of the player's health is one bite of biteDamage.
  Fight fight(engine::world::World& w, engine::objects::AIAgent& creature, int32_t biteDamage,
    uint16_t deathState, int maxTicks, int32_t damage,
    const std::function<testsupport::testworld::InputTick(int)>& input)
  {
    const auto& vesk = veskOf(w);
    Fight result;
    for(int t = 0; t < maxTicks; ++t)
    {
      if(damage > 0 && result.bites > 0 && t % 4 == 0)
        creature.m_state.applyDamage(core::Health{damage}, false);
      const auto veskHealth = vesk.m_state.health.get();
      standIn->input.apply(input(t));
      w.gameTick(false);
      if(vesk.m_state.health.get() != veskHealth)
      {
        EXPECT_EQ(veskHealth - vesk.m_state.health.get(), biteDamage) << "tick " << t;
        ++result.bites;
      }
      if(creature.m_state.currentAnimState == core::AnimStateId{deathState})
      {
        result.deathTick = t;
        break;
      }
    }
    return result;
  }
  static const engine::world::SkeletalModelType& modelOf(const engine::world::World& w, uint16_t type)
  {
    const auto* model = w.findAnimatedModelForType(core::TypeId{type});
    if(model == nullptr)
      throw std::runtime_error{"no model of type " + std::to_string(type)};
    return *model;
  }
};
} // namespace worldtest
