// A real engine (window, GL, audio) with a kit level's world on it, for the engine's benchmarks; outside GoogleTest.
// Needs an X display (Xvfb).
#pragma once

#include "engine/engine.h"
#include "engine/gameflowstandins.h"
#include "engine/loop/levelloop.h"
#include "engine/player.h"
#include "engine/world.h"
#include "loader/file/level/level.h"
#include "support/testworld/levelbuilder.h"

#include <boost/log/core.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace bench
{
namespace fs = std::filesystem;

// The game flow of the bench: no missing files, no soundtracks, every object with the same hit points, and every
// creature alive with the same traits (the defaults have no hit points: creatures would be dead from the start).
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
  [[nodiscard]] std::vector<std::optional<std::unordered_map<std::string, std::string>>>
  getLevelSequenceTitles() const override
  {
    return {};
  }
  [[nodiscard]] std::map<std::filesystem::path, std::unordered_map<std::string, std::string>>
  getLevelTitles() const override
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
    engine::ai::CreatureTraits traits;
    traits.radius = core::Length{341};
    traits.hitPoints = core::Health{1000};
    traits.pivotLength = core::Length{375};
    traits.targetUpdateChance = 0x2000;
    return traits;
  }
  void customizeObject(core::TypeId /*type*/, const std::shared_ptr<engine::objects::Object>& /*object*/) const override
  {
  }

private:
  enginetest::NoSoundtracks m_soundtracks;
};

struct WorldFixture
{
  explicit WorldFixture(const testsupport::testworld::LevelBuilder& builder)
  {
    boost::log::core::get()->set_logging_enabled(false);
    root = fs::temp_directory_path() / ("qe-world-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "engine");
    fs::create_directories(root / "user");
    for(const auto& entry : fs::directory_iterator{QE_ENGINE_DATA_BUILD_DIR})
      fs::create_symlink(entry.path(), root / "engine" / entry.path().filename());
    engine = std::make_unique<engine::Engine>(root / "user", root / "engine", std::nullopt, "bench",
      glm::ivec2{1280, 720}, false, [](const fs::path&) { return std::make_unique<BenchScript>(); });
    auto level = testsupport::testworld::saveAndLoadLevel(
      root / "level", builder.build(testsupport::testworld::Generation::Qx1), testsupport::testworld::Generation::Qx1);
    world = std::make_unique<engine::world::World>(*engine, std::move(level), "Bench", std::nullopt, false,
      engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
      nullptr, "levels/bench.phd");
    loop = std::make_unique<engine::LevelLoop>(*engine, *world, false);
  }

  ~WorldFixture()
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

} // namespace bench
