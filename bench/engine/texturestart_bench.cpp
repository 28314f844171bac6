// A 16-tile level's texture start: the first start (regions cropped and packed into a 3072-texel atlas page,
// compressed and written to the texture cache) against the cached start (layout only, the page decoded from the
// cache a strip at a time). The level's sixteen 256-texel pages are cut from one generated 1024-texel page, of one
// of two contents (the second argument):
// - Content::Mixed: makeMixedPage, whose cells take turns among gradients, stone, cut-outs, bricks, smoke and free
//   space (a sixth of the texels transparent black, and more around the cut-outs), which the encoder passes cheaply;
// - Content::Varied: makeVariedPage, real-texture-like content without free space (stone, bricks, foliage, gradients,
//   text, cut-outs), as the densely used pages of a game level are.
// The upload (the first argument) is stood in for by a copy of the texels, in one of two ways:
// - Upload::Storage: into a page buffer allocated per start, as a software GL driver allocates the texture's
//   storage (the first write to every 4 KiB of it costs a page fault, in both starts alike);
// - Upload::Staging: through a reused 8 MiB buffer, as a GPU driver copies into its upload heap (allocated once per
//   process here, so its first use is timed too).
//
// BM_FirstStart and BM_CachedStart time many starts in one process: after the first iteration the allocator hands
// out memory that is already mapped, which a game starting a level once never has. BM_FreshProcessStarts runs every
// start as the only start of a new process of this program (alternately a first and a cached start, the cache left
// by the first one) and reports the medians of the starts' wall and CPU times (all threads) and the speed-up of
// the cached start ("speedup" of wall times, "speedup_cpu" of CPU times); the processes' start-up and the level's
// set-up are not timed.
#include "engine/world/texturebuilding.h"
#include "engine/world/texturecache.h"
#include "engine/world/texturetesting.h"
#include "render/texture/textureatlas.h"
#include "support/childprocess.h"
#include "support/mixedpage.h"
#include "support/pages/variedpage.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace engine::world;
namespace worldtest = engine::world::testing;

constexpr int LevelPages = 16;
constexpr std::size_t RowBytes = AtlasPageSize * sizeof(AtlasTexels);
constexpr std::size_t PageBytes = RowBytes * AtlasPageSize;
constexpr std::size_t StagingBytes = 8 << 20;

enum class Upload
{
  Storage,
  Staging,
};
constexpr std::string_view OneStartOption = "--one-start=";
constexpr std::string_view DirOption = "--dir=";
enum class Content
{
  Mixed,
  Varied,
};
constexpr std::string_view StagingOption = "--staging";
constexpr std::string_view VariedOption = "--varied";

std::vector<std::uint8_t> makeSource(Content content)
{
  return content == Content::Mixed ? testsupport::makeMixedPage(1024, 64)
                                   : testsupport::makeVariedPage(1024, 128).texels;
}

struct StartFixture
{
  StartFixture(const fs::path& directory, Upload upload, Content content)
      : dir{directory}, source{makeSource(content)}, upload{upload}
  {
    boost::log::core::get()->set_logging_enabled(false);
    fs::create_directories(dir);
    const auto levelPath = dir / "LEVEL.PHD";
    std::ofstream{levelPath} << "level";
    fs::last_write_time(levelPath, fs::file_time_type::clock::now() - std::chrono::hours{1});
    level = std::make_unique<worldtest::TextureLevel>(levelPath);

    // sixteen level pages cut from one 1024-texel mixed page; per page one tile over all of it and eight smaller ones
    for(int p = 0; p < LevelPages; ++p)
    {
      const int ox = p % 4 * 256;
      const int oy = p / 4 * 256;
      level->addPage(
        [&](int x, int y)
        {
          const auto* t = source.data() + (static_cast<std::size_t>(oy + y) * 1024 + ox + x) * 4;
          return worldtest::rgba(t[0], t[1], t[2], t[3]);
        });
      const auto page = static_cast<uint16_t>(p);
      level->addTile(page, 0, 0, 255, 255);
      for(int t = 0; t < 8; ++t)
        level->addTile(page, t * 24, t * 16, t * 24 + 64, t * 16 + 48, static_cast<uint16_t>(t % 2));
    }
    cacheDir = getTextureCacheDir(dir, "bench", nullptr, levelPath);
  }

  // One start; returns whether the pages came from the cache.
  bool start()
  {
    auto tiles = worldtest::atlasTilesOf(*level);
    auto sprites = worldtest::spritesOf(*level);
    const TextureSetup setup{*level, nullptr, cacheDir, [](render::MultiTextureAtlas&) {}, AtlasPageSize};
    const bool cached = buildWithTextureCache(setup, tiles, sprites,
      [&](render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& t, std::vector<Sprite>& s, const fs::path& keptIn)
      {
        uploaded.clear();
        buildAtlasPages(*level, nullptr, atlas, t, s, [](const std::string&) {}, keptIn,
          {[&](std::size_t count)
            {
              uploaded.resize(count);
              for(auto& page : uploaded)
                if(upload == Upload::Storage)
                  page.reset(new std::byte[PageBytes]);
              if(upload == Upload::Staging && staging == nullptr)
                staging.reset(new std::byte[StagingBytes]);
            },
            [&](std::size_t page, std::size_t firstRow, std::span<const AtlasTexels> texels)
            {
              const auto* bytes = reinterpret_cast<const std::byte*>(texels.data());
              if(upload == Upload::Storage)
              {
                std::memcpy(uploaded[page].get() + firstRow * RowBytes, bytes, texels.size_bytes());
                return;
              }
              for(std::size_t done = 0; done < texels.size_bytes();)
              {
                const auto n = std::min(texels.size_bytes() - done, StagingBytes - stagingOffset);
                std::memcpy(staging.get() + stagingOffset, bytes + done, n);
                benchmark::ClobberMemory();
                done += n;
                stagingOffset = (stagingOffset + n) % StagingBytes;
              }
            }});
      });
    writeTextureCacheMarker(cacheDir);
    return cached;
  }

  fs::path dir;
  std::vector<std::uint8_t> source;
  fs::path cacheDir;
  std::unique_ptr<worldtest::TextureLevel> level;
  Upload upload = Upload::Storage;
  // the stand-in for the texture storage: allocated anew per start, never cleared
  std::vector<std::unique_ptr<std::byte[]>> uploaded;
  std::unique_ptr<std::byte[]> staging;
  std::size_t stagingOffset = 0;
};

struct TempDir
{
  TempDir() : path{fs::temp_directory_path() / ("qe-texturestart-bench-" + std::to_string(::getpid()))}
  {
    fs::remove_all(path);
  }
  ~TempDir()
  {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

Upload uploadOf(const benchmark::State& state)
{
  return state.range(0) == 0 ? Upload::Storage : Upload::Staging;
}

Content contentOf(const benchmark::State& state)
{
  return state.range(1) == 0 ? Content::Mixed : Content::Varied;
}

void BM_FirstStart(benchmark::State& state)
{
  const TempDir dir;
  StartFixture fixture{dir.path, uploadOf(state), contentOf(state)};
  for(auto _ : state)
  {
    state.PauseTiming();
    fs::remove_all(fixture.cacheDir);
    state.ResumeTiming();
    if(fixture.start())
      state.SkipWithError("the first start found a cache");
  }
  state.counters["pages"] = static_cast<double>(fixture.uploaded.size());
}

void BM_CachedStart(benchmark::State& state)
{
  const TempDir dir;
  StartFixture fixture{dir.path, uploadOf(state), contentOf(state)};
  (void)fixture.start();
  for(auto _ : state)
  {
    if(!fixture.start())
      state.SkipWithError("the cached start rebuilt the cache");
  }
  state.counters["pages"] = static_cast<double>(fixture.uploaded.size());
}

double processCpuSeconds()
{
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The child's side: one start in dir ("first" removes the cache before), printed as "<wall s> <cpu s> <cached>".
int runOneStart(std::string_view kind, const fs::path& dir, Upload upload, Content content)
{
  StartFixture fixture{dir, upload, content};
  if(kind == "first")
    fs::remove_all(fixture.cacheDir);
  const auto cpu = processCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  const bool cached = fixture.start();
  const std::chrono::duration<double> wallTime = std::chrono::steady_clock::now() - wall;
  const auto cpuTime = processCpuSeconds() - cpu;
  std::printf("%.6f %.6f %d\n", wallTime.count(), cpuTime, cached ? 1 : 0);
  return cached == (kind == "cached") ? 0 : 1;
}

struct StartTimes
{
  double wall = 0;
  double cpu = 0;
};

bool runStartProcess(const char* kind, const fs::path& dir, Upload upload, Content content, StartTimes& times)
{
  std::vector<std::string> arguments{std::string{OneStartOption} + kind, std::string{DirOption} + dir.string()};
  if(upload == Upload::Staging)
    arguments.emplace_back(StagingOption);
  if(content == Content::Varied)
    arguments.emplace_back(VariedOption);
  const auto result = testsupport::runChild({.program = "/proc/self/exe",
    .arguments = arguments,
    .workingDirectory = {},
    .environment = {},
    .outputFile = dir / "child-output.txt",
    .limit = std::chrono::seconds{120}});
  int cached = 0;
  std::istringstream output{result.output};
  return result.exited && result.exitCode == 0 && (output >> times.wall >> times.cpu >> cached);
}

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_FreshProcessStarts(benchmark::State& state)
{
  const TempDir dir;
  fs::create_directories(dir.path);
  std::vector<double> firstWall;
  std::vector<double> firstCpu;
  std::vector<double> cachedWall;
  std::vector<double> cachedCpu;
  for(auto _ : state)
  {
    StartTimes first;
    StartTimes cached;
    if(!runStartProcess("first", dir.path, uploadOf(state), contentOf(state), first) ||
       !runStartProcess("cached", dir.path, uploadOf(state), contentOf(state), cached))
    {
      state.SkipWithError("a start process failed");
      break;
    }
    firstWall.push_back(first.wall);
    firstCpu.push_back(first.cpu);
    cachedWall.push_back(cached.wall);
    cachedCpu.push_back(cached.cpu);
    // the iteration's time is the cached start's
    state.SetIterationTime(cached.wall);
  }
  const auto ms = [](const std::vector<double>& seconds)
  {
    return median(seconds) * 1e3;
  };
  state.counters["first_ms"] = ms(firstWall);
  state.counters["cached_ms"] = ms(cachedWall);
  state.counters["first_cpu_ms"] = ms(firstCpu);
  state.counters["cached_cpu_ms"] = ms(cachedCpu);
  state.counters["speedup"] = median(firstWall) / median(cachedWall);
  state.counters["speedup_cpu"] = median(firstCpu) / median(cachedCpu);
}

// Arguments: the upload's stand-in, 0 for fresh texture storage, 1 for a staging buffer; the content, 0 for the mixed
// page, 1 for the varied page.
BENCHMARK(BM_FirstStart)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CachedStart)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreshProcessStarts)
  ->ArgsProduct({{0, 1}, {0, 1}})
  ->Unit(benchmark::kMillisecond)
  ->UseManualTime()
  ->Iterations(15);
} // namespace

int main(int argc, char** argv)
{
  // a start process of BM_FreshProcessStarts
  if(argc >= 3 && std::string_view{argv[1]}.starts_with(OneStartOption) &&
     std::string_view{argv[2]}.starts_with(DirOption))
  {
    auto upload = Upload::Storage;
    auto content = Content::Mixed;
    for(int i = 3; i < argc; ++i)
    {
      if(argv[i] == StagingOption)
        upload = Upload::Staging;
      else if(argv[i] == VariedOption)
        content = Content::Varied;
      else
        return 2;
    }
    return runOneStart(std::string_view{argv[1]}.substr(OneStartOption.size()),
      fs::path{std::string_view{argv[2]}.substr(DirOption.size())}, upload, content);
  }

  benchmark::Initialize(&argc, argv);
  if(benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
