// One frame of a level of 100 rooms (a 10 x 10 grid of open rooms joined by portals) as the level loop draws it:
// the CPU time of the main thread is the frame's submission; the wall time also holds the software rasteriser's
// work, which runs on its own threads and is reported apart. Needs an X display (Xvfb).
#include "engine/animationids.h"
#include "engine/engine.h"
#include "engine/gameflowstandins.h"
#include "engine/loop/levelloop.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/playerlevel.h"
#include "loader/file/level/level.h"
#include "support/testworld/levelbuilder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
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

// The game flow of the bench: no missing files, no soundtracks, every object with the same hit points.
class BenchScript final : public engine::GameflowScript
{
public:
  [[nodiscard]] std::string getAssetRoot() const override
  {
    return "game";
  }
  [[nodiscard]] std::vector<fs::path> getMissingFiles(const fs::path& /*assetDir*/) const override
  {
    return {};
  }
  [[nodiscard]] std::vector<std::optional<std::unordered_map<std::string, std::string>>> getLevelSequenceTitles()
    const override
  {
    return {};
  }
  [[nodiscard]] std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> getLevelTitles()
    const override
  {
    return {};
  }
  [[nodiscard]] const engine::SoundtrackList& getSoundtracks() const override
  {
    return m_soundtracks;
  }
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId /*type*/) const override
  {
    return core::Health{1000};
  }
  [[nodiscard]] engine::ai::CreatureTraits getCreatureTraits(core::TypeId /*type*/) const override
  {
    return {};
  }
  void customizeObject(
    core::TypeId /*type*/, const std::shared_ptr<engine::objects::Object>& /*object*/) const override
  {
  }

private:
  enginetest::NoSoundtracks m_soundtracks;
};

struct FrameFixture
{
  FrameFixture()
  {
    boost::log::core::get()->set_logging_enabled(false);
    root = fs::temp_directory_path() / ("qe-worldframe-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "engine");
    fs::create_directories(root / "user");
    for(const auto& entry : fs::directory_iterator{QE_ENGINE_DATA_BUILD_DIR})
      fs::create_symlink(entry.path(), root / "engine" / entry.path().filename());
    engine = std::make_unique<engine::Engine>(root / "user", root / "engine", std::nullopt, "bench",
      glm::ivec2{1280, 720}, false,
      [](const fs::path&)
      {
        return std::make_unique<BenchScript>();
      });
    auto level = testsupport::testworld::saveAndLoadLevel(
      root / "level", hundredRooms().build(Generation::Qx1), Generation::Qx1);
    world = std::make_unique<engine::world::World>(*engine, std::move(level), "Bench", std::nullopt, false,
      engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(),
      false, nullptr, "levels/bench.phd");
    loop = std::make_unique<engine::LevelLoop>(*engine, *world, false);
  }

  ~FrameFixture()
  {
    loop.reset();
    world.reset();
    engine.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::world::World> world;
  std::unique_ptr<engine::LevelLoop> loop;
};

void BM_HundredRoomFrame(benchmark::State& state)
{
  FrameFixture fixture;
  // the camera settles behind the player first
  for(int i = 0; i < 30; ++i)
  {
    fixture.world->update(false);
    engine::updateCamera(*fixture.world);
    fixture.loop->drawFrame(false, 1.0f, std::nullopt);
  }
  for(auto _ : state)
    fixture.loop->drawFrame(false, 1.0f, std::nullopt);
  state.counters["rooms"] = static_cast<double>(fixture.world->getRooms().size());
  state.counters["visibleRooms"] = static_cast<double>(std::count_if(fixture.world->getRooms().begin(),
    fixture.world->getRooms().end(), [](const auto& room) { return room.node->isVisible(); }));
}

BENCHMARK(BM_HundredRoomFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
