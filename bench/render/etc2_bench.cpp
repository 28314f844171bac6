// ETC2 encode and decode of one generated 3072 x 3072 page of mixed content (gradients, grainy stone, cut-outs,
// bricks, smoke, free space), on one thread and on all cores, beside a memcpy of the page. Reports megapixels per
// second ("MP/s") and, for encoding, the PSNR of the decoded page ("PSNR_rgb", "PSNR_alpha", in dB).
#include "render/etc2/etc2.h"
#include "support/mixedpage.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int PageSize = 3072;

const std::vector<std::uint8_t>& page()
{
  static const auto texels = testsupport::makeMixedPage(PageSize, 256);
  return texels;
}

std::vector<std::uint8_t> encoded(unsigned threads)
{
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(PageSize) * PageSize);
  render::etc2::encodeImage(page(), PageSize, PageSize, blocks, threads);
  return blocks;
}

unsigned threadsOf(const benchmark::State& state)
{
  return state.range(0) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                             : static_cast<unsigned>(state.range(0));
}

void setRate(benchmark::State& state)
{
  state.counters["MP/s"] = benchmark::Counter(
    static_cast<double>(PageSize) * PageSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = threadsOf(state);
}

void BM_Memcpy(benchmark::State& state)
{
  const auto& source = page();
  std::vector<std::uint8_t> target(source.size());
  for(auto _ : state)
  {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(
    static_cast<double>(PageSize) * PageSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Encode(benchmark::State& state)
{
  const unsigned threads = threadsOf(state);
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(PageSize) * PageSize);
  for(auto _ : state)
  {
    render::etc2::encodeImage(page(), PageSize, PageSize, blocks, threads);
    benchmark::DoNotOptimize(blocks.data());
  }
  setRate(state);
  std::vector<std::uint8_t> decoded(page().size());
  render::etc2::decodeImage(blocks, PageSize, PageSize, decoded, threads);
  const auto quality = testsupport::psnr(page(), decoded);
  state.counters["PSNR_rgb"] = quality.rgb;
  state.counters["PSNR_alpha"] = quality.alpha;
}

void BM_Decode(benchmark::State& state)
{
  const unsigned threads = threadsOf(state);
  const auto blocks = encoded(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::uint8_t> decoded(page().size());
  for(auto _ : state)
  {
    render::etc2::decodeImage(blocks, PageSize, PageSize, decoded, threads);
    benchmark::DoNotOptimize(decoded.data());
  }
  setRate(state);
}

// Argument: threads, 0 for all cores.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
