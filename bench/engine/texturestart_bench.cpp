// A 16-tile level's texture start: the first start (regions cropped and packed into a 3072-texel atlas page,
// compressed and written to the texture cache) against the cached start (layout only, the page decoded from the
// cache). The upload is stood in for by a copy of each page.
#include "engine/world/texturebuilding.h"
#include "engine/world/texturecache.h"
#include "engine/world/texturetesting.h"
#include "render/texture/textureatlas.h"
#include "support/mixedpage.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using namespace engine::world;
namespace worldtest = engine::world::testing;

constexpr int LevelPages = 16;

struct StartFixture
{
  StartFixture()
  {
    boost::log::core::get()->set_logging_enabled(false);
    dir = fs::temp_directory_path() / ("qe-texturestart-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto levelPath = dir / "LEVEL.PHD";
    std::ofstream{levelPath} << "level";
    fs::last_write_time(levelPath, fs::file_time_type::clock::now() - std::chrono::hours{1});
    level = std::make_unique<worldtest::TextureLevel>(levelPath);

    // sixteen level pages cut from one 1024-texel mixed page; per page one tile over all of it and eight smaller ones
    const auto source = testsupport::makeMixedPage(1024, 64);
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

  ~StartFixture()
  {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // One start; returns whether the pages came from the cache.
  bool start()
  {
    auto tiles = worldtest::atlasTilesOf(*level);
    auto sprites = worldtest::spritesOf(*level);
    const TextureSetup setup{*level, nullptr, cacheDir, [](render::MultiTextureAtlas&) {}, AtlasPageSize};
    const bool cached = buildWithTextureCache(setup, tiles, sprites,
      [&](render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& t, std::vector<Sprite>& s)
      {
        buildAtlasPages(*level, nullptr, atlas, t, s, [](const std::string&) {}, cacheDir,
          {[&](std::size_t count) { uploaded.resize(count); },
            [&](std::size_t page, std::span<const AtlasTexels> texels)
            { uploaded[page].assign(texels.begin(), texels.end()); }});
      });
    writeTextureCacheMarker(cacheDir);
    return cached;
  }

  fs::path dir;
  fs::path cacheDir;
  std::unique_ptr<worldtest::TextureLevel> level;
  std::vector<std::vector<AtlasTexels>> uploaded;
};

void BM_FirstStart(benchmark::State& state)
{
  StartFixture fixture;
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
  StartFixture fixture;
  (void)fixture.start();
  for(auto _ : state)
  {
    if(!fixture.start())
      state.SkipWithError("the cached start rebuilt the cache");
  }
  state.counters["pages"] = static_cast<double>(fixture.uploaded.size());
}

BENCHMARK(BM_FirstStart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CachedStart)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
