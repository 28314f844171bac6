// ETC2 encode and decode of a generated 3072 x 3072 atlas page, beside a memcpy of the page.
//
// Page 0, the varied page: photographic stone, bricks, foliage, smooth gradients, text and sharp edges, and alpha
// cut-outs in 512-texel cells, without free space or runs of equal blocks (which the encoder codes once), so the
// speed is that of real textures. Page 1, the mixed page, holds free space and flat areas: its figures are those of
// an atlas page with room left, reported apart.
//
// Counters: megapixels per second ("MP/s"); for encoding the PSNR of the decoded page ("PSNR_rgb", "PSNR_alpha",
// in dB) and, on the varied page, the RGB PSNR of each content kind ("stone_dB", ...); "repeated" is the share of
// blocks equal to the block before them. BM_EncodeScaling times one thread and all threads alternately and gives
// "speedup" (all threads against one), "cores" and "speedup_per_core" (the target is 0.7 or more on an idle
// machine), with the one-minute load average before and after ("load_before", "load_after"). BM_FormatLimit sets the
// encoder's quality per kind beside the best the format reaches on a sample of the varied page's blocks.
#include "etc2_reference.h"
#include "render/etc2/etc2.h"
#include "support/mixedpage.h"
#include "support/pages/variedpage.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int PageSize = 3072;

const testsupport::VariedPage& variedPage()
{
  static const auto page = testsupport::makeVariedPage(PageSize, 512);
  return page;
}

const std::vector<std::uint8_t>& mixedPage()
{
  static const auto texels = testsupport::makeMixedPage(PageSize, 256);
  return texels;
}

// Argument 0: 0 the varied page, 1 the mixed page.
const std::vector<std::uint8_t>& pageOf(const benchmark::State& state)
{
  return state.range(0) == 0 ? variedPage().texels : mixedPage();
}

unsigned cores()
{
  return std::max(1u, std::thread::hardware_concurrency());
}

// Argument 1: threads, 0 for all cores.
unsigned threadsOf(const benchmark::State& state)
{
  return state.range(1) == 0 ? cores() : static_cast<unsigned>(state.range(1));
}

benchmark::Counter pageRate()
{
  return benchmark::Counter(
    static_cast<double>(PageSize) * PageSize / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

double loadAverage()
{
  double load = 0;
  return ::getloadavg(&load, 1) == 1 ? load : -1;
}

void BM_Memcpy(benchmark::State& state)
{
  const auto& source = variedPage().texels;
  std::vector<std::uint8_t> target(source.size());
  for(auto _ : state)
  {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = pageRate();
}

void BM_Encode(benchmark::State& state)
{
  const auto& page = pageOf(state);
  const unsigned threads = threadsOf(state);
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(PageSize) * PageSize);
  for(auto _ : state)
  {
    render::etc2::encodeImage(page, PageSize, PageSize, blocks, threads);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["MP/s"] = pageRate();
  state.counters["threads"] = threads;
  std::vector<std::uint8_t> decoded(page.size());
  render::etc2::decodeImage(blocks, PageSize, PageSize, decoded, cores());
  const auto quality = testsupport::psnr(page, decoded);
  state.counters["PSNR_rgb"] = quality.rgb;
  state.counters["PSNR_alpha"] = quality.alpha;
  state.counters["repeated"] = testsupport::repeatedBlockShare(page, PageSize, PageSize);
  if(state.range(0) == 0)
  {
    const auto byKind = testsupport::psnrByKind(variedPage(), decoded);
    for(std::size_t k = 0; k < byKind.size(); ++k)
      state.counters[std::string{testsupport::nameOf(testsupport::ContentKinds[k])} + "_dB"] = byKind[k].rgb;
  }
}

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration encodes the page on one thread and then on all cores; the figures are the medians.
void BM_EncodeScaling(benchmark::State& state)
{
  const auto& page = pageOf(state);
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(PageSize) * PageSize);
  std::vector<double> one;
  std::vector<double> all;
  const double loadBefore = loadAverage();
  const auto timed = [&](unsigned threads)
  {
    const auto start = std::chrono::steady_clock::now();
    render::etc2::encodeImage(page, PageSize, PageSize, blocks, threads);
    benchmark::DoNotOptimize(blocks.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for(auto _ : state)
  {
    one.push_back(timed(1));
    all.push_back(timed(cores()));
    state.SetIterationTime(all.back());
  }
  const double speedup = median(one) / median(all);
  state.counters["one_thread_ms"] = median(one) * 1e3;
  state.counters["all_threads_ms"] = median(all) * 1e3;
  state.counters["speedup"] = speedup;
  state.counters["cores"] = cores();
  state.counters["speedup_per_core"] = speedup / cores();
  state.counters["load_before"] = loadBefore;
  state.counters["load_after"] = loadAverage();
}

void BM_Decode(benchmark::State& state)
{
  const auto& page = pageOf(state);
  const unsigned threads = threadsOf(state);
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(PageSize) * PageSize);
  render::etc2::encodeImage(page, PageSize, PageSize, blocks, cores());
  std::vector<std::uint8_t> decoded(page.size());
  for(auto _ : state)
  {
    render::etc2::decodeImage(blocks, PageSize, PageSize, decoded, threads);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.counters["MP/s"] = pageRate();
  state.counters["threads"] = threads;
}

// The encoder against the slow near-exhaustive search (etc2_reference.h) on a sample of the varied page's blocks: one
// block in `sample` (argument), picked by a hash of its place. Per kind "<kind>_dB" is the encoder's RGB PSNR on the
// sample and "<kind>_limit_dB" the best the format reached there (the better of the search and the encoder per
// block). "mismatches" counts blocks whose decoded error differed from the search's own figure (0 when the search
// models the format right).
void BM_FormatLimit(benchmark::State& state)
{
  const auto& page = variedPage();
  const auto sample = static_cast<std::uint32_t>(state.range(0));
  constexpr auto Kinds = testsupport::ContentKinds.size();
  std::array<double, Kinds> ours{};
  std::array<double, Kinds> limit{};
  std::array<double, Kinds> samples{};
  int mismatches = 0;
  int blocks = 0;
  for(auto _ : state)
  {
    ours = {};
    limit = {};
    samples = {};
    mismatches = 0;
    blocks = 0;
    for(int by = 0; by < PageSize / 4; ++by)
    {
      for(int bx = 0; bx < PageSize / 4; ++bx)
      {
        if(testsupport::detail::hash(static_cast<std::uint32_t>(bx), static_cast<std::uint32_t>(by), 0xe7c2u) %
             sample !=
           0)
          continue;
        render::etc2::BlockTexels texels{};
        for(int y = 0; y < 4; ++y)
        {
          for(int x = 0; x < 4; ++x)
          {
            const auto* t = page.texels.data() +
                            (static_cast<std::size_t>(by * 4 + y) * PageSize + static_cast<std::size_t>(bx * 4 + x)) * 4;
            std::copy(t, t + 4, texels[static_cast<std::size_t>(y * 4 + x)].begin());
          }
        }
        const auto decoded = render::etc2::decodeBlock(render::etc2::encodeBlock(texels));
        int ourError = 0;
        for(std::size_t i = 0; i < 16; ++i)
        {
          for(std::size_t c = 0; c < 3; ++c)
            ourError += (texels[i][c] - decoded[i][c]) * (texels[i][c] - decoded[i][c]);
        }
        const auto reference = etc2bench::referenceBlock(texels);
        mismatches += reference.modelMatches ? 0 : 1;
        const auto k = static_cast<std::size_t>(page.kindAt(bx * 4, by * 4));
        ours[k] += ourError;
        limit[k] += std::min(ourError, reference.error);
        samples[k] += 48;
        ++blocks;
      }
    }
  }
  const auto decibels = [](double squaredError, double count)
  {
    return squaredError == 0 ? std::numeric_limits<double>::infinity()
                             : 10 * std::log10(255.0 * 255.0 * count / squaredError);
  };
  for(std::size_t k = 0; k < Kinds; ++k)
  {
    const std::string name{testsupport::nameOf(testsupport::ContentKinds[k])};
    state.counters[name + "_dB"] = decibels(ours[k], samples[k]);
    state.counters[name + "_limit_dB"] = decibels(limit[k], samples[k]);
  }
  state.counters["blocks"] = blocks;
  state.counters["mismatches"] = mismatches;
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode)
  ->ArgNames({"page", "threads"})
  ->Args({0, 1})
  ->Args({0, 0})
  ->Args({1, 1})
  ->Args({1, 0})
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(BM_EncodeScaling)->ArgNames({"page"})->Arg(0)->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FormatLimit)->ArgNames({"sample"})->Arg(128)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Decode)
  ->ArgNames({"page", "threads"})
  ->Args({0, 1})
  ->Args({0, 0})
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
