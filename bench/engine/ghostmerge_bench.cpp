// Merging one ghost frame's visible bone meshes into a single mesh (engine::ghosting::mergeGhostMeshes), as a co-op
// ghost or the replay needs whenever a frame shows other meshes. The frames hold 65,025 vertices, just under the
// 65,535 one ghost mesh holds, spread over 15 or 255 bones (255 is the most a frame has). "perThousandVertices" is
// the CPU time per thousand merged vertices. Needs no display.
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/ghosting/ghosttesting.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr std::size_t FrameVertices = 65025;

void BM_MergeGhostFrameNearTheVertexLimit(benchmark::State& state)
{
  const auto bones = static_cast<std::size_t>(state.range(0));
  // one mesh of the share of each bone, three vertices a triangle
  std::vector<engine::world::Mesh> meshes;
  meshes.emplace_back(engine::world::Mesh{{}, core::Length{0},
    gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(ghosttest::triangles(FrameVertices / bones / 3)))});
  engine::ghosting::GhostFrame frame;
  frame.bones.assign(bones, engine::ghosting::GhostFrame::BoneData{glm::mat4{1.0f}, 0, true});

  std::size_t vertices = 0;
  for(auto _ : state)
  {
    const auto merged = engine::ghosting::mergeGhostMeshes(meshes, frame);
    vertices = merged.getVertices().size();
    benchmark::DoNotOptimize(merged.getVertices().data());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["perThousandVertices"] =
    benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(vertices) / 1000.0,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeGhostFrameNearTheVertexLimit)->Arg(15)->Arg(255)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
