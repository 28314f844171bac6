// One world tick (the objects' updates, particles, effects) of a kit level with 200 active objects: the types of the
// object factory table in turn, each item on its own sector of one large room, every one activated. The CPU time is
// the figure; a tick lasts 33.3 ms. Needs an X display (Xvfb) for the engine it runs on.
#include "benchworld.h"
#include "engine/animationids.h"
#include "engine/items_qx1.h"
#include "engine/objects/objectfactory.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/playerlevel.h"
#include "support/allocationcount.h"
#include "support/testworld/levelbuilder.h"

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

constexpr int ObjectCount = 200;
constexpr int RowLength = 20;

// The player in a corner of a 22 x 22 room; the other types of the table on the sectors of ten rows, each with a
// two-bone model of five states or a sprite sequence as its kind needs.
LevelBuilder twoHundredObjects()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, RowLength + 2, RowLength + 2, 0, -4096);
  (void)b.addBox(room, 1, 1, RowLength, RowLength);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  b.addSimpleModel(0, 1, worldtest::playerAnimations({{engine::AnimationId::STAY_SOLID, engine::VeskStateId::Stop}}));
  b.addItem(0, room, 1, 1);

  std::vector<QX1ItemId> types;
  std::set<QX1ItemId> models;
  for(const auto& [type, factory] : engine::objects::getFactoryTable())
  {
    const auto kind = engine::objects::getFactoryKind(type);
    if(type == QX1ItemId::Vesk || kind == FactoryKind::Unsupported)
      continue;
    types.emplace_back(type);
    switch(*kind)
    {
    case FactoryKind::Sprite:
      b.addSpriteSequence(static_cast<uint16_t>(type), 2);
      break;
    case FactoryKind::Model:
    case FactoryKind::HiddenModel:
    case FactoryKind::WalkingMutant:
    case FactoryKind::Unsupported:
      b.addSimpleModel(static_cast<uint16_t>(type), 2,
        testsupport::testworld::permissiveAnimations({0, 1, 2, 3, 4}, 2, 16));
      models.emplace(type);
      break;
    }
  }
  if(models.contains(QX1ItemId::WalkingMutant1) && !models.contains(QX1ItemId::FlyingMutant))
    b.addSimpleModel(static_cast<uint16_t>(QX1ItemId::FlyingMutant), 2,
      testsupport::testworld::permissiveAnimations({0, 1, 2, 3, 4}, 2, 16));

  for(int slot = 0; slot < ObjectCount; ++slot)
    b.addItem(static_cast<uint16_t>(types[slot % types.size()]), room, 1 + slot % RowLength, 3 + slot / RowLength);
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
