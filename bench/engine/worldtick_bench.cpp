// The whole game tick (World::gameTick: the objects, the player, the triggers, the camera, the effects) of the chase
// level (chaselevel.h): 100 rooms, 400 boxes, about 200 active objects, creatures chasing the running player.
// The CPU time is the figure; a tick lasts 33.3 ms. Between ticks the sound engine updates its voices, as a pass of the
// frame loop does.
// BM_ChaseLoopPass: a pass of the level loop as far as the objects' poses go, with a tick (the reset of the poses to
// the last tick's, the game tick) or without one, then the placement of the poses for the pass's frame; the drawing
// itself is worldframe_bench's. Its instructions are steady under callgrind: the pass is the function chasePass.
// Needs an X display (Xvfb) for the engine it runs on.
#include "chaselevel.h"
#include "engine/loop/levelloop.h"
#include "engine/objectmanager.h"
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

// The level loop's pass over the world's poses: with a tick, the loop's reset to the last tick's pose before the game
// tick; then the frame's placement, half-way to the next tick. Not inlined, so that callgrind can count it alone
// (--toggle-collect='*chasePass*').
[[gnu::noinline]] void chasePass(engine::LevelLoop& loop, engine::world::World& world, bool tick)
{
  if(tick)
  {
    loop.startTick();
    world.gameTick(true);
  }
  world.getObjectManager().applyInterpolatedTransforms(0.5f);
}

// range(0): 1 for a pass with a tick, 0 for one without.
void BM_ChaseLoopPass(benchmark::State& state)
{
  const bool tick = state.range(0) != 0;
  state.SetLabel(tick ? "with a tick" : "without a tick");
  bench::chase::Run run;
  auto& world = run.world();
  auto& loop = *run.fixture.loop;
  run.warmUp(3600);
  for(auto _ : state)
  {
    state.PauseTiming();
    run.steer();
    run.updateSound();
    state.ResumeTiming();
    chasePass(loop, world, tick);
  }
  state.counters["objects"] = static_cast<double>(world.getObjectManager().getObjects().size());
  state.counters["particles"] = static_cast<double>(world.getObjectManager().getParticles().size());
}

BENCHMARK(BM_ChaseGameTick)->Unit(benchmark::kMicrosecond);
// A fixed count, so that one warm-up serves each and callgrind's count divides by it.
BENCHMARK(BM_ChaseLoopPass)->Arg(1)->Arg(0)->Iterations(300)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
