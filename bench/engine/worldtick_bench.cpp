// One world tick (the objects' updates, particles, effects) of a kit level with 200 active objects: enemies and the
// other types of the object factory table in turn, each item on its own sector of one large room, every one activated.
// The CPU time is the figure; a tick lasts 33.3 ms. Needs an X display (Xvfb) for the engine it runs on.
#include "benchworld.h"
#include "engine/animationids.h"
#include "engine/items_qx1.h"
#include "engine/objects/objectfactory.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/factorymodels.h"
#include "engine/worldrun/playerlevel.h"
#include "support/allocationcount.h"
#include "support/testworld/levelbuilder.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
using engine::QX1ItemId;
using engine::objects::FactoryKind;
using testsupport::testworld::LevelBuilder;

// items; pickups and some models have no update of their own, so that about 200 of them are active
constexpr int ItemCount = 240;
constexpr int RowLength = 20;

// The enemies of the table: one item in every EnemyShare is one of them.
constexpr std::array Enemies{QX1ItemId::Wolf, QX1ItemId::Bear, QX1ItemId::Gorilla, QX1ItemId::LionMale,
  QX1ItemId::LionFemale, QX1ItemId::Panther, QX1ItemId::TRex, QX1ItemId::Raptor, QX1ItemId::Dravik, QX1ItemId::Tolvan,
  QX1ItemId::SkateboardKid, QX1ItemId::Cowboy, QX1ItemId::Sarn, QX1ItemId::FlyingMutant, QX1ItemId::CentaurMutant,
  QX1ItemId::Quessa, QX1ItemId::TorsoBoss, QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileInWater,
  QX1ItemId::RatOnLand, QX1ItemId::RatInWater};
constexpr std::size_t EnemyBones = 23;
constexpr int EnemyShare = 5;

// The player in a corner of a 22 x 22 room; on the sectors of twelve rows the enemies and, in turn, the other types of
// the table, each with a two-bone model of five states, an enemy's model or a sprite sequence as its kind needs.
LevelBuilder twoHundredObjects()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, RowLength + 2, RowLength + 2, 0, -4096);
  (void)b.addBox(room, 1, 1, RowLength, RowLength);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(0, 1, worldtest::playerAnimations({{engine::AnimationId::STAY_SOLID, engine::VeskStateId::Stop}}));
  b.addItem(0, room, 1, 1);
  // the pose of a player seized by a tyrannosaur
  b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::AlternativeVesk), 1,
    testsupport::testworld::permissiveAnimations({46, 46}, 1, 16));

  std::vector<QX1ItemId> types;
  std::vector<QX1ItemId> enemies;
  std::set<QX1ItemId> models;
  for(const auto& [type, factory] : engine::objects::getFactoryTable())
  {
    const auto kind = engine::objects::getFactoryKind(type);
    if(type == QX1ItemId::Vesk || kind == FactoryKind::Unsupported)
      continue;
    switch(*kind)
    {
    case FactoryKind::Sprite:
      b.addSpriteSequence(static_cast<uint16_t>(type), 2);
      types.emplace_back(type);
      break;
    case FactoryKind::Model:
      if(std::ranges::find(Enemies, type) != Enemies.end())
      {
        b.addSimpleModel(static_cast<uint16_t>(type), EnemyBones,
          testsupport::testworld::permissiveAnimations(worldtest::factoryEnemyStates(), EnemyBones, 16));
        // the kid's board plays the animations of the kid's
        if(type == QX1ItemId::SkateboardKid)
          b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::Skateboard), 2,
            testsupport::testworld::permissiveAnimations(worldtest::factoryEnemyStates(), 2, 16));
        enemies.emplace_back(type);
        break;
      }
      [[fallthrough]];
    case FactoryKind::HiddenModel:
    case FactoryKind::WalkingMutant:
    case FactoryKind::Unsupported:
    {
      const auto bones = worldtest::factoryObjectBoneCount(type);
      b.addSimpleModel(
        static_cast<uint16_t>(type), bones, testsupport::testworld::permissiveAnimations({0, 1, 2, 3, 4}, bones, 16));
      models.emplace(type);
      types.emplace_back(type);
      break;
    }
    }
  }
  if(models.contains(QX1ItemId::WalkingMutant1) && !models.contains(QX1ItemId::FlyingMutant)
     && std::ranges::find(enemies, QX1ItemId::FlyingMutant) == enemies.end())
    b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::FlyingMutant), 2,
      testsupport::testworld::permissiveAnimations({0, 1, 2, 3, 4}, 2, 16));

  std::size_t nextType = 0;
  for(int slot = 0; slot < ItemCount; ++slot)
  {
    const auto type = !enemies.empty() && slot % EnemyShare == 0
                        ? enemies[static_cast<std::size_t>(slot / EnemyShare) % enemies.size()]
                        : types[nextType++ % types.size()];
    b.addItem(static_cast<uint16_t>(type), room, 1 + slot % RowLength, 3 + slot / RowLength);
  }
  return b;
}

void BM_TwoHundredObjectTick(benchmark::State& state)
{
  bench::WorldFixture fixture{twoHundredObjects()};
  auto& world = *fixture.world;
  for(const auto& [id, object] : world.getObjectManager().getObjects())
    if(object->hasUpdateFunction && object.get() != world.getPlayerObject())
      object->activate();
  state.counters["activeAtStart"] = static_cast<double>(world.getObjectManager().getActiveObjects().size());
  // the emitters' particles build up first
  for(int i = 0; i < 60; ++i)
    world.update(false);

  const auto allocationsBefore = testsupport::allocationCount();
  for(auto _ : state)
    world.update(false);
  state.counters["allocationsPerTick"] = benchmark::Counter(
    static_cast<double>(testsupport::allocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  state.counters["objects"] = static_cast<double>(world.getObjectManager().getObjects().size());
  state.counters["activeAtEnd"] = static_cast<double>(world.getObjectManager().getActiveObjects().size());
  state.counters["particles"] = static_cast<double>(world.getObjectManager().getParticles().size());
}

BENCHMARK(BM_TwoHundredObjectTick)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
