// The whole game tick (World::gameTick: the objects, the player, the triggers, the camera, the effects) of the chase
// level (chaselevel.h): 100 rooms, 400 boxes, about 200 active objects, creatures chasing the running player.
// The CPU time is the figure; a tick lasts 33.3 ms. Between ticks the sound engine updates its voices, as a pass of the
// frame loop does. Needs an X display (Xvfb) for the engine it runs on.
#include "chaselevel.h"
#include "support/allocationcount.h"

#include <benchmark/benchmark.h>
#include <cstddef>

namespace
{
void BM_ChaseGameTick(benchmark::State& state)
{
  bench::chase::Run run;
  auto& world = run.world();
  state.counters["activeAtStart"] = static_cast<double>(world.getObjectManager().getActiveObjects().size());
  // long enough for the crowd round the running player to gather: the particles its bites and shots make are kept as
  // they are used, up to as many as fly at once
  run.warmUp(3600);

  std::size_t allocations = 0;
  double moved = 0;
  for(auto _ : state)
  {
    state.PauseTiming();
    run.steer();
    run.updateSound();
    const auto before = world.getPlayerObject()->m_state.location.position;
    const auto allocationsBefore = testsupport::allocationCount();
    state.ResumeTiming();

    world.gameTick(true);

    state.PauseTiming();
    allocations += testsupport::allocationCount() - allocationsBefore;
    moved += static_cast<double>((world.getPlayerObject()->m_state.location.position - before).length().get());
    state.ResumeTiming();
  }
  state.counters["allocationsPerTick"] =
    benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["playerMovedPerTick"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
  state.counters["rooms"] = static_cast<double>(world.getRooms().size());
  state.counters["boxes"] = static_cast<double>(world.getBoxes().size());
  state.counters["objects"] = static_cast<double>(world.getObjectManager().getObjects().size());
  state.counters["activeAtEnd"] = static_cast<double>(world.getObjectManager().getActiveObjects().size());
  state.counters["particles"] = static_cast<double>(world.getObjectManager().getParticles().size());
  // sample voices playing or waiting for a source at the end: the sounds of the ticks
  state.counters["voices"]
    = static_cast<double>(world.getAudioEngine().getSoundEngine()->getDevice().getVoices().size());
}

BENCHMARK(BM_ChaseGameTick)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
