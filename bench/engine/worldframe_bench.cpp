// One frame of a level of 100 rooms (a 10 x 10 grid of open rooms joined by portals) as the level loop draws it.
// BM_HundredRoomFrame: the CPU time is the main thread's, our submission and the GL driver's recording of it
// together; the wall time also holds the software rasteriser's work on its own threads.
// BM_HundredRoomFrameSubmission: the time is our own code's alone, the frame's wall time less the time spent
// inside GL calls (which the counters report apart, with the calls and draws per frame). Time the thread waits for a
// processor would count as ours, so where it may the benchmark runs its thread ahead of normally scheduled ones
// (counter "unpreemptable").
// BM_ChaseFrameSubmission: the same figure for a frame of the chase level (chaselevel.h: 100 rooms with creatures,
// traps and emitters' particles), a game tick before every frame: the player runs, the creatures chase it and the
// camera follows, so that whatever a frame keeps from the last one has changed.
// BM_ChaseFrameRate: the frame rate of the chase level as a player sees it on this machine's GL, at the default
// graphics options, with the costliest ones lowered one at a time, and with all of them lowered.
// Needs an X display (Xvfb).
#include "benchworld.h"
#include "chaselevel.h"
#include "engine/animationids.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/presenter.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/playerlevel.h"
#include "render/rendersettings.h"
#include "support/allocationcount.h"
#include "support/testworld/levelbuilder.h"
#include "zemgl/gl/calltiming.h"
#include "zemgl/gl/cimgwrapper.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <sched.h>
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

// The camera settles behind the player first.
void settle(bench::WorldFixture& fixture)
{
  for(int i = 0; i < 30; ++i)
  {
    fixture.world->update(false);
    engine::updateCamera(*fixture.world);
    fixture.loop->drawFrame(false, 1.0f, std::nullopt);
  }
}

void BM_HundredRoomFrame(benchmark::State& state)
{
  bench::WorldFixture fixture{hundredRooms()};
  settle(fixture);
  const auto allocationsBefore = testsupport::allocationCount();
  for(auto _ : state)
    fixture.loop->drawFrame(false, 1.0f, std::nullopt);
  state.counters["allocationsPerFrame"] = benchmark::Counter(
    static_cast<double>(testsupport::allocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
  state.counters["rooms"] = static_cast<double>(fixture.world->getRooms().size());
  state.counters["visibleRooms"] = static_cast<double>(std::count_if(fixture.world->getRooms().begin(),
    fixture.world->getRooms().end(), [](const auto& room) { return room.node->isVisible(); }));
}

// Runs the calling thread, while it lives, ahead of every normally scheduled thread (where the process may), so
// that other processes do not preempt it. The driver's threads keep their scheduling; the thread itself mostly
// waits for them, so it takes little processor time from anyone.
class AheadOfOtherThreads final
{
public:
  AheadOfOtherThreads()
  {
    pthread_getschedparam(pthread_self(), &m_policy, &m_parameters);
    sched_param fifo{};
    fifo.sched_priority = 1;
    m_raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) == 0;
  }
  ~AheadOfOtherThreads()
  {
    if(m_raised)
      pthread_setschedparam(pthread_self(), m_policy, &m_parameters);
  }
  AheadOfOtherThreads(const AheadOfOtherThreads&) = delete;
  AheadOfOtherThreads& operator=(const AheadOfOtherThreads&) = delete;

  [[nodiscard]] bool raised() const noexcept
  {
    return m_raised;
  }

private:
  int m_policy = SCHED_OTHER;
  sched_param m_parameters{};
  bool m_raised = false;
};

// Submission time of one frame: the wall time less the time inside GL calls; and the GL time, calls and draws.
struct SubmissionTiming
{
  gl::CallTiming timing;
  std::chrono::nanoseconds inside{0};
  uint64_t calls = 0;
  uint64_t draws = 0;

  void frame(benchmark::State& state, engine::LevelLoop& loop)
  {
    timing.reset();
    const auto start = std::chrono::steady_clock::now();
    loop.drawFrame(false, 1.0f, std::nullopt);
    const auto wall = std::chrono::steady_clock::now() - start;
    const auto totals = timing.getTotals();
    state.SetIterationTime(std::chrono::duration<double>(wall - totals.inside).count());
    inside += totals.inside;
    calls += totals.calls;
    draws += totals.draws;
  }

  void report(benchmark::State& state) const
  {
    const auto perFrame = [](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["glMsPerFrame"] = perFrame(std::chrono::duration<double, std::milli>(inside).count());
    state.counters["glCallsPerFrame"] = perFrame(static_cast<double>(calls));
    state.counters["drawsPerFrame"] = perFrame(static_cast<double>(draws));
  }
};

void BM_HundredRoomFrameSubmission(benchmark::State& state)
{
  bench::WorldFixture fixture{hundredRooms()};
  settle(fixture);
  const AheadOfOtherThreads ahead;
  SubmissionTiming timing;
  for(auto _ : state)
    timing.frame(state, *fixture.loop);
  timing.report(state);
  state.counters["unpreemptable"] = ahead.raised() ? 1 : 0;
}

void BM_ChaseFrameSubmission(benchmark::State& state)
{
  bench::chase::Run run;
  run.warmUp(300);
  auto& loop = *run.fixture.loop;
  for(int i = 0; i < 30; ++i)
  {
    run.steer();
    run.world().gameTick(true);
    loop.drawFrame(false, 1.0f, std::nullopt);
  }

  const AheadOfOtherThreads ahead;
  SubmissionTiming timing;
  std::size_t allocations = 0;
  double cameraMoved = 0;
  for(auto _ : state)
  {
    run.steer();
    run.world().gameTick(true);
    const auto eye = run.world().getCameraController().getPosition();
    const auto allocationsBefore = testsupport::allocationCount();
    timing.frame(state, loop);
    allocations += testsupport::allocationCount() - allocationsBefore;
    cameraMoved += static_cast<double>(glm::distance(eye, run.world().getCameraController().getPosition()));
  }
  timing.report(state);
  state.counters["unpreemptable"] = ahead.raised() ? 1 : 0;
  const auto perFrame = [](double total)
  {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  state.counters["allocationsPerFrame"] = perFrame(static_cast<double>(allocations));
  state.counters["rooms"] = static_cast<double>(run.world().getRooms().size());
  state.counters["visibleRooms"] = static_cast<double>(std::count_if(run.world().getRooms().begin(),
    run.world().getRooms().end(), [](const auto& room) { return room.node->isVisible(); }));
  state.counters["particles"] = static_cast<double>(run.world().getObjectManager().getParticles().size());
  state.counters["activeObjects"] = static_cast<double>(run.world().getObjectManager().getActiveObjects().size());
}

// The settings of BM_ChaseFrameRate: the defaults, each of the options that cost most lowered alone, and all of them
// lowered together.
struct NamedSettings
{
  const char* name;
  void (*lower)(render::RenderSettings& settings);
};

void scaleRender(render::RenderSettings& s, std::uint8_t divisor)
{
  s.renderResolutionDivisorActive = true;
  s.renderResolutionDivisor = divisor;
}

void lowerEverything(render::RenderSettings& s)
{
  scaleRender(s, 8);
  s.hbao = false;
  s.dof = false;
  s.bloom = false;
  s.fxaaActive = false;
  s.lensDistortion = false;
  s.filmGrain = false;
  s.velvia = false;
  s.highQualityShadows = false;
  s.lightingModeActive = false;
  s.moreLights = false;
  s.dustActive = false;
  s.anisotropyActive = false;
}

constexpr std::array<NamedSettings, 15> FrameRateSettings{{
  {"defaults", [](render::RenderSettings&) {}},
  {"render scale 1/2", [](render::RenderSettings& s) { scaleRender(s, 2); }},
  {"render scale 1/4", [](render::RenderSettings& s) { scaleRender(s, 4); }},
  {"render scale 1/8", [](render::RenderSettings& s) { scaleRender(s, 8); }},
  {"HBAO off", [](render::RenderSettings& s) { s.hbao = false; }},
  {"depth of field off", [](render::RenderSettings& s) { s.dof = false; }},
  {"bloom off", [](render::RenderSettings& s) { s.bloom = false; }},
  {"FXAA off", [](render::RenderSettings& s) { s.fxaaActive = false; }},
  {"lens distortion, film grain, velvia off",
    [](render::RenderSettings& s)
    {
      s.lensDistortion = false;
      s.filmGrain = false;
      s.velvia = false;
    }},
  {"high-quality shadows off", [](render::RenderSettings& s) { s.highQualityShadows = false; }},
  {"lighting mode off", [](render::RenderSettings& s) { s.lightingModeActive = false; }},
  {"dust off", [](render::RenderSettings& s) { s.dustActive = false; }},
  {"more lights off", [](render::RenderSettings& s) { s.moreLights = false; }},
  {"anisotropy off", [](render::RenderSettings& s) { s.anisotropyActive = false; }},
  {"cheapest", &lowerEverything},
}};

// The frame rate of the chase level as it plays on this machine's GL (one game tick per drawn frame) at the settings
// of FrameRateSettings[range(0)]: the real time of a tick and a frame until the frame is on the screen (read back).
void BM_ChaseFrameRate(benchmark::State& state)
{
  const auto& settings = FrameRateSettings.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(settings.name);
  bench::chase::Run run;
  auto& engine = *run.fixture.engine;
  settings.lower(engine.getEngineConfig().renderSettings);
  engine.applySettings();
  run.warmUp(300);
  auto& loop = *run.fixture.loop;
  auto& presenter = *engine.getPresenter();
  const auto frame = [&]()
  {
    run.steer();
    run.world().gameTick(true);
    loop.drawFrame(false, 1.0f, std::nullopt);
    // the frame is finished once its pixels can be read
    benchmark::DoNotOptimize(presenter.captureScreen());
  };
  for(int i = 0; i < 3; ++i)
    frame();
  for(auto _ : state)
    frame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HundredRoomFrame)->Unit(benchmark::kMillisecond);
// A fixed count: the manual time is a small part of the wall time, which the rasteriser dominates.
BENCHMARK(BM_HundredRoomFrameSubmission)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChaseFrameSubmission)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
// Software GL draws a frame in a second or more: a few frames per setting.
BENCHMARK(BM_ChaseFrameRate)
  ->DenseRange(0, static_cast<int64_t>(FrameRateSettings.size()) - 1)
  ->UseRealTime()
  ->Iterations(5)
  ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
