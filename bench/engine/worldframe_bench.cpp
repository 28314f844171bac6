// One frame of a level of 100 rooms (a 10 x 10 grid of open rooms joined by portals) as the level loop draws it:
// the CPU time of the main thread is the frame's submission; the wall time also holds the software rasteriser's
// work, which runs on its own threads and is reported apart. Needs an X display (Xvfb).
#include "benchworld.h"
#include "engine/animationids.h"
#include "engine/presenter.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/playerlevel.h"
#include "support/allocationcount.h"
#include "support/testworld/levelbuilder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <vector>

namespace
{
using testsupport::testworld::Generation;
using testsupport::testworld::LevelBuilder;

constexpr int GridSize = 10;
// rooms of 6 x 6 sectors overlap their neighbours by two sector columns
constexpr int RoomSectors = 6;
constexpr int RoomStride = (RoomSectors - 2) * 1024;

LevelBuilder hundredRooms()
{
  LevelBuilder b;
  std::vector<std::size_t> rooms;
  for(int z = 0; z < GridSize; ++z)
    for(int x = 0; x < GridSize; ++x)
      rooms.push_back(b.addRoom(x * RoomStride, z * RoomStride, RoomSectors, RoomSectors, 0, -3072));
  for(int z = 0; z < GridSize; ++z)
    for(int x = 0; x < GridSize; ++x)
    {
      const auto here = rooms[z * GridSize + x];
      if(x + 1 < GridSize)
        b.connect(here, rooms[z * GridSize + x + 1]);
      if(z + 1 < GridSize)
        b.connect(here, rooms[(z + 1) * GridSize + x]);
    }
  (void)b.addBox(rooms.front(), 1, 1, 4, 4);
  b.addSimpleModel(0, 1, worldtest::playerAnimations({{engine::AnimationId::STAY_SOLID, engine::VeskStateId::Stop}}));
  // in the first room's corner, looking across the grid
  b.addItem(0, rooms.front(), 1, 1, 0x2000);
  return b;
}

void BM_HundredRoomFrame(benchmark::State& state)
{
  bench::WorldFixture fixture{hundredRooms()};
  // the camera settles behind the player first
  for(int i = 0; i < 30; ++i)
  {
    fixture.world->update(false);
    engine::updateCamera(*fixture.world);
    fixture.loop->drawFrame(false, 1.0f, std::nullopt);
  }
  const auto allocationsBefore = testsupport::allocationCount();
  for(auto _ : state)
    fixture.loop->drawFrame(false, 1.0f, std::nullopt);
  state.counters["allocationsPerFrame"] = benchmark::Counter(
    static_cast<double>(testsupport::allocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  state.counters["rooms"] = static_cast<double>(fixture.world->getRooms().size());
  state.counters["visibleRooms"] = static_cast<double>(std::count_if(fixture.world->getRooms().begin(),
    fixture.world->getRooms().end(), [](const auto& room) { return room.node->isVisible(); }));
}

BENCHMARK(BM_HundredRoomFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
