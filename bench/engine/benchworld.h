// A real engine (window, GL, audio) with a kit level's world on it, for the engine's benchmarks; outside GoogleTest.
// Needs an X display (Xvfb).
#pragma once

#include "engine/engine.h"
#include "engine/gameflowstandins.h"
#include "engine/loop/levelloop.h"
#include "engine/player.h"
#include "engine/world.h"
#include "loader/file/level/level.h"
#include "support/buildpaths.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/scriptedinput.h"
#include "ui/qxfont.h"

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
  // Empty whatever the asset directory holds, so the engine has no missing file to report.
  [[nodiscard]] std::vector<fs::path> getMissingFiles(const fs::path& /*assetDir*/) const override
  {
    return {};
  }
  // No titles for any level sequence; the world gets its title ("Bench") from WorldFixture
  // instead.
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
  // The type is ignored: every object type gets the same 1000 hit points.
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId /*type*/) const override
  {
    return core::Health{1000};
  }
  [[nodiscard]] engine::ai::CreatureTraits getCreatureTraits(core::TypeId /*type*/) const override
  {
    // Starts from the defaults and sets only what the bench needs; the type is ignored, so every
    // creature shares one radius, pivot length and hit points.
    engine::ai::CreatureTraits traits;
    traits.radius = core::Length{341};
    traits.hitPoints = core::Health{1000};
    traits.pivotLength = core::Length{375};
    traits.targetUpdateChance = 0x2000;
    return traits;
  }
  // Leaves every object as the object factory made it.
  void customizeObject(core::TypeId /*type*/, const std::shared_ptr<engine::objects::Object>& /*object*/) const override
  {
  }

private:
  // Handed out by reference from getSoundtracks, so it lives as long as the script does.
  enginetest::NoSoundtracks m_soundtracks;
};

// The real engine as the world sees it, but with scripted input in place of the window's: everything else goes to
// the engine.
class ScriptedInputEngine final : public engine::world::WorldEngine
{
public:
  // Holds a reference only; the engine must outlive this wrapper, which WorldFixture's destructor
  // ensures by resetting it first.
  explicit ScriptedInputEngine(engine::Engine& engine) : m_engine{engine}
  {
  }

  // The input a caller feeds each tick (Run::steer applies one InputTick per tick); the world
  // reads it through getInputHandler.
  [[nodiscard]] testsupport::testworld::ScriptedInput& getInput() noexcept
  {
    return m_input;
  }

  [[nodiscard]] const engine::EngineConfig& getEngineConfig() const override
  {
    return m_engine.getEngineConfig();
  }
  [[nodiscard]] const engine::GameplayRules& getGameplayRules() const override
  {
    return m_engine.getGameplayRules();
  }
  // The one member not forwarded to the engine: the world's input handler is the scripted one's,
  // so the window's input never reaches this world.
  [[nodiscard]] const hid::InputHandler& getInputHandler() const override
  {
    return m_input.getHandler();
  }
  [[nodiscard]] fs::path getAssetDataPath() const override
  {
    return m_engine.getAssetDataPath();
  }
  [[nodiscard]] std::string getLocale() const override
  {
    return m_engine.getLocale();
  }
  [[nodiscard]] const engine::SoundtrackList& getSoundtracks() const override
  {
    return m_engine.getSoundtracks();
  }
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId type) const override
  {
    return m_engine.getObjectHitPoints(type);
  }
  [[nodiscard]] engine::ai::CreatureTraits getCreatureTraits(core::TypeId type) const override
  {
    return m_engine.getCreatureTraits(type);
  }
  [[nodiscard]] const engine::world::ObjectFactory& getObjectFactory() const override
  {
    return m_engine.getObjectFactory();
  }
  void customizeObject(core::TypeId type, const std::shared_ptr<engine::objects::Object>& object) override
  {
    m_engine.customizeObject(type, object);
  }
  [[nodiscard]] engine::world::WorldGeometrySetup getWorldGeometrySetup() override
  {
    return m_engine.getWorldGeometrySetup();
  }
  void setCachedWorldGeometry(const fs::path& levelPath,
    const gsl_lite::not_null<std::shared_ptr<engine::world::WorldGeometry>>& geometry) override
  {
    m_engine.setCachedWorldGeometry(levelPath, geometry);
  }
  // Registration goes to the real engine, so the engine tracks this world as if it were handed the
  // engine directly.
  void registerWorld(engine::world::World& world) override
  {
    m_engine.registerWorld(world);
  }
  void unregisterWorld(engine::world::World& world) noexcept override
  {
    m_engine.unregisterWorld(world);
  }
  void resetSaveReminder() override
  {
    m_engine.resetSaveReminder();
  }
  [[nodiscard]] fs::path getSavegamePath(const std::optional<std::size_t>& slot) override
  {
    return m_engine.getSavegamePath(slot);
  }
  void setGameplayRules(const engine::GameplayRules& rules) override
  {
    m_engine.setGameplayRules(rules);
  }
  [[nodiscard]] const std::string& getGameflowId() const override
  {
    return m_engine.getGameflowId();
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> getSoundEngine() const override
  {
    return m_engine.getSoundEngine();
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Camera>> getRenderCamera() const override
  {
    return m_engine.getRenderCamera();
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Node>> getSceneRoot() const override
  {
    return m_engine.getSceneRoot();
  }
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override
  {
    return m_engine.getMaterialManager();
  }
  [[nodiscard]] gl::Font& getGhostNameFont() const override
  {
    return m_engine.getGhostNameFont();
  }
  void drawLoadingScreen(const std::string& text) override
  {
    m_engine.drawLoadingScreen(text);
  }
  void setQxFont(std::unique_ptr<ui::QXFont> font) override
  {
    m_engine.setQxFont(std::move(font));
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return m_engine.getQxFont();
  }
  void dropQxFont(const ui::QXFont& font) override
  {
    m_engine.dropQxFont(font);
  }
  void clearScreenOverlay() override
  {
    m_engine.clearScreenOverlay();
  }
  void renderWorldGeometryFramebuffers(const std::vector<engine::world::Room>& rooms,
    std::span<engine::InstancedParticleCollection> roomParticles, const engine::ParticleWorld& particleWorld,
    const engine::CameraController& cameraController,
    const engine::CameraController::PortalSet& visiblePortals) override
  {
    m_engine.renderWorldGeometryFramebuffers(rooms, roomParticles, particleWorld, cameraController, visiblePortals);
  }

private:
  engine::Engine& m_engine;
  testsupport::testworld::ScriptedInput m_input;
};

// How the world reads the player's input.
enum class Input
{
  // the engine's window
  Window,
  // a ScriptedInput (WorldFixture::input)
  Scripted
};

// Owns one engine, its world and level loop in a temporary directory for the benchmark's whole
// run; construction builds them in dependency order and destruction tears them down in reverse.
struct WorldFixture
{
  explicit WorldFixture(const testsupport::testworld::LevelBuilder& builder, Input input = Input::Window)
  {
    // Turns logging off for the whole process; nothing here turns it back on.
    boost::log::core::get()->set_logging_enabled(false);
    // Named by process id so concurrent bench processes don't share a directory; anything left by
    // an earlier process with the same id is removed first.
    root = fs::temp_directory_path() / ("qe-world-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "engine");
    fs::create_directories(root / "user");
    // Links each entry of the engine's built data instead of copying it; remove_all later deletes
    // the links, not what they point to.
    for(const auto& entry : fs::directory_iterator{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")})
      fs::create_symlink(entry.path(), root / "engine" / entry.path().filename());
    // A 1280 x 720 engine whose script factory returns a BenchScript for any path it is given.
    engine = std::make_unique<engine::Engine>(root / "user", root / "engine", std::nullopt, "bench",
      glm::ivec2{1280, 720}, false, [](const fs::path&) { return std::make_unique<BenchScript>(); });
    // The builder's level goes through saveAndLoadLevel under root/level before the world receives
    // it.
    auto level = testsupport::testworld::saveAndLoadLevel(
      root / "level", builder.build(testsupport::testworld::Generation::Qx1), testsupport::testworld::Generation::Qx1);
    // The world sees the real engine unless scripted input is asked for; then it sees a
    // ScriptedInputEngine built in place in scripted, whose address stays fixed while the world
    // refers to it.
    engine::world::WorldEngine* worldEngine = engine.get();
    if(input == Input::Scripted)
      worldEngine = &scripted.emplace(*engine);
    world = std::make_unique<engine::world::World>(*worldEngine, std::move(level), "Bench", std::nullopt, false,
      engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
      nullptr, "levels/bench.phd");
    // The loop runs on the real engine, not on the scripted wrapper.
    loop = std::make_unique<engine::LevelLoop>(*engine, *world, false);
  }

  ~WorldFixture()
  {
    // The loop and world refer to the engine and possibly to scripted, so they go first and the
    // engine last; this matches the members' reverse declaration order, made explicit.
    loop.reset();
    world.reset();
    scripted.reset();
    engine.reset();
    // The error_code overload keeps a failing removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root;
  std::unique_ptr<engine::Engine> engine;
  // Empty unless Input::Scripted was given; Run::steer dereferences it, so it relies on the
  // scripted fixture.
  std::optional<ScriptedInputEngine> scripted;
  std::unique_ptr<engine::world::World> world;
  std::unique_ptr<engine::LevelLoop> loop;
};

} // namespace bench
