// Kit levels with the player and the gunmen, the kid, the doppelganger or the mummy, for their tests and fights.
#pragma once

#include "creaturetesting.h"
#include "engine/items_qx1.h"
#include "engine/objects/aiagent.h"
#include "engine/objects/pickupobject.h"
#include "engine/particle.h"
#include "support/testworld/scriptedrandom.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace worldtest
{
inline uint16_t typeOf(engine::QX1ItemId type)
{
  return static_cast<uint16_t>(type);
}

// count draws of the value; draws of 0 make each shot at a near player hit.
inline void queueDraws(ScriptedRandom& random, int count, int value = 0)
{
  for(int i = 0; i < count; ++i)
    random.queue({value});
}

// the bones of an enemy's model: the gunmen shoot from bones up to 14
constexpr std::size_t EnemyBones = 16;

// the animation of Dravik's and Tolvan's shooting state (7)
constexpr uint16_t DravikShootAnimation = 20;

// Twenty-three animations of sixteen bones in states 0 to 12 again and again, each leading to any other, except
// the death animations of the gunmen and the kid (numbers 7 and 12 to 15), which stay in state 5. Walking (state 2)
// moves 20 a frame, running (state 3) 50; the gunmen's shooting (number 6, and Dravik's number 20) plays into
// aiming (4).
inline std::vector<AnimationSpec> enemyAnimations()
{
  std::vector<uint16_t> states;
  for(uint16_t i = 0; i < 23; ++i)
    states.emplace_back(i % 13);
  const std::vector<std::size_t> deaths{7, 12, 13, 14, 15};
  for(const auto i : deaths)
    states[i] = 5;
  auto animations = permissiveAnimations(states, EnemyBones, 16);
  for(const auto i : deaths)
    animations[i].transitions.clear();
  animations[2].speed = 20 << 16;
  animations[3].speed = 50 << 16;
  animations[6].nextAnimation = 4;
  animations[DravikShootAnimation].nextAnimation = 4;
  return animations;
}

// The board's model: an animation of four frames for each of the kid's, so that the board's frame is held at the
// end of its animation while the kid's runs on; its first shows the kid's skating state.
inline std::vector<AnimationSpec> skateboardAnimations()
{
  std::vector<uint16_t> states(enemyAnimations().size(), 2);
  return permissiveAnimations(states, 1, 4);
}

// The models a creature of the type needs: the mummy's fifteen bones with watching looping and falling ending in the
// trigger-state command; the doppelganger's bones as many as the player's; an enemy's sixteen (and the kid's board).
inline void addEnemyModels(LevelBuilder& b, engine::QX1ItemId type, std::size_t playerBones)
{
  using engine::QX1ItemId;
  if(type == QX1ItemId::Mummy)
  {
    auto animations = permissiveAnimations({1, 2}, 15, 100);
    animations[0].nextAnimation = 0;
    animations[1].nextAnimation = 1;
    animations[1].transitions.clear();
    animations[1].keyframes.resize(8);
    animations[1].commands = {{4}};
    b.addSimpleModel(typeOf(type), 15, animations);
  }
  else if(type == QX1ItemId::Doppelganger)
  {
    b.addSimpleModel(typeOf(type), playerBones, permissiveAnimations({0}, playerBones, 16));
  }
  else
  {
    auto animations = enemyAnimations();
    if(type == QX1ItemId::SkateboardKid)
    {
      // the kid's shots standing and skating play into standing and skating
      animations[1].nextAnimation = 0;
      animations[4].nextAnimation = 2;
    }
    b.addSimpleModel(typeOf(type), EnemyBones, animations);
    if(type == QX1ItemId::SkateboardKid)
      b.addSimpleModel(typeOf(QX1ItemId::Skateboard), 1, skateboardAnimations());
  }
}

// The sprites of every pickup the enemies leave.
inline void addEnemyPickupSprites(LevelBuilder& b)
{
  using engine::QX1ItemId;
  for(const auto type : {QX1ItemId::MagnumsSprite, QX1ItemId::ShotgunSprite, QX1ItemId::UzisSprite,
        QX1ItemId::ScionPiece2, QX1ItemId::Key1Sprite})
    b.addSpriteSequence(typeOf(type), 1);
}

// The player at sector (5, 5) of the two-box room; the creatures of the types at (5, 2), (6, 2), ..., and the sprites
// of every pickup the enemies leave.
inline LevelBuilder enemyLevel(const std::vector<std::pair<engine::QX1ItemId, uint16_t>>& creatures)
{
  LevelBuilder b;
  const auto room = addTwoBoxRoom(b);
  addPlayerModel(b);
  addEnemyPickupSprites(b);
  b.addItem(0, room, 5, 5);
  std::vector<engine::QX1ItemId> modelled;
  int dx = 5;
  for(const auto& [type, flags] : creatures)
  {
    if(std::find(modelled.begin(), modelled.end(), type) == modelled.end())
    {
      addEnemyModels(b, type, 1);
      modelled.push_back(type);
    }
    b.addItem(typeOf(type), room, dx++, 2, 0, flags);
  }
  return b;
}

// The gunmen of the enemy levels have 100 hit points, the kid 200 (above its talking health); being human, all of
// them are slimmer than a wolf.
class EnemyTest : public CreatureTest
{
protected:
  void SetUp() override
  {
    CreatureTest::SetUp();
    if(IsSkipped())
      return;
    using engine::QX1ItemId;
    for(const auto type :
      {QX1ItemId::Cowboy, QX1ItemId::Sarn, QX1ItemId::Dravik, QX1ItemId::Tolvan, QX1ItemId::SkateboardKid})
    {
      auto traits = wolfTraits();
      traits.hitPoints = core::Health{100};
      traits.radius = core::Length{102};
      standIn->creatureTraits[typeOf(type)] = traits;
    }
    standIn->creatureTraits[typeOf(QX1ItemId::SkateboardKid)].hitPoints = core::Health{200};
  }

  // The creature plays the model's animation in that animation's state (the enemy animations' number and state
  // agree up to 6), facing +z, towards the player of the enemy levels.
  static void playState(engine::objects::AIAgent& agent, uint16_t animation)
  {
    play(agent, animation);
    agent.m_state.rotation.y = core::Angle{0};
  }

  // What a run does before each tick (scripted input, shots), and what a test compares after it, written out.
  using Step = std::function<void(engine::world::World&, int tick)>;
  using Trace = std::function<std::string(const engine::world::World&)>;

  // Ticks from..to-1 of the world, each after its step; the trace after each.
  static std::vector<std::string> traceRun(
    engine::world::World& w, int from, int to, const Step& step, const Trace& trace)
  {
    std::vector<std::string> traces;
    for(int t = from; t < to; ++t)
    {
      step(w, t);
      w.gameTick(false);
      traces.emplace_back(trace(w));
    }
    return traces;
  }

  // The level's world, prepared and run to saveTick, is saved; run on from there without its particles, and a world
  // loaded from the save run on with the same draws and steps, they trace alike up to endTick.
  void expectLoadedRunContinuesAlike(const LevelBuilder& level,
    const std::function<void(engine::world::World&)>& prepare, int saveTick, int endTick, const Step& step,
    const Trace& trace)
  {
    SCOPED_TRACE("saved after tick " + std::to_string(saveTick));
    std::srand(11);
    auto& original = build(level);
    prepare(original);
    (void)traceRun(original, 0, saveTick, step, trace);
    original.save(std::optional<std::size_t>{1});
    // particles are not saved, and some draw random numbers: the saved world goes on without them, as the loaded one
    auto& particles = original.getObjectManager().getParticles();
    const std::vector<std::shared_ptr<engine::Particle>> live(particles.begin(), particles.end());
    for(const auto& particle : live)
      particles.erase(particle);
    std::srand(23);
    const auto expected = traceRun(original, saveTick, endTick, step, trace);

    auto& loaded = build(load(level), true);
    loaded.load(std::optional<std::size_t>{1});
    std::srand(23);
    const auto actual = traceRun(loaded, saveTick, endTick, step, trace);
    ASSERT_EQ(actual.size(), expected.size());
    for(std::size_t i = 0; i < actual.size(); ++i)
      ASSERT_EQ(actual[i], expected[i]) << "tick " << saveTick + static_cast<int>(i);
  }

  // The types of the pickups lying in the world, in order.
  static std::vector<engine::QX1ItemId> pickups(const engine::world::World& w)
  {
    std::vector<engine::QX1ItemId> types;
    for(const auto& object : w.getObjectManager().getDynamicObjects())
      if(dynamic_cast<const engine::objects::PickupObject*>(object.get().get()) != nullptr)
        types.emplace_back(static_cast<engine::QX1ItemId>(object->m_state.type.get()));
    std::sort(types.begin(), types.end());
    return types;
  }
};
} // namespace worldtest
