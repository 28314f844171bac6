// A world built by the real engine: it registers itself, takes the settings the engine applies, and is drawn
// through the presenter's world frame.
#include "audio/voicegroup.h"
#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/world.h"
#include "loader/file/level/level.h"
#include "support/tempdir.h"
#include "support/testworld/levelbuilder.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::testworld::Generation;
using testsupport::testworld::LevelBuilder;

class NoSoundtracks final : public engine::SoundtrackList
{
public:
  [[nodiscard]] std::optional<Track> findTrack(engine::QX1TrackId /*id*/) const override
  {
    return std::nullopt;
  }
  [[nodiscard]] std::filesystem::path getFirstValidAlternative(
    engine::QX1TrackId /*id*/, const std::filesystem::path& /*root*/) const override
  {
    throw std::runtime_error{"no valid alternative found"};
  }
};

class EmptyScript final : public engine::GameflowScript
{
public:
  [[nodiscard]] std::string getAssetRoot() const override
  {
    return "game";
  }
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& /*assetDir*/) const override
  {
    return {};
  }
  [[nodiscard]] const engine::SoundtrackList& getSoundtracks() const override
  {
    return m_soundtracks;
  }
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId /*type*/) const override
  {
    throw std::out_of_range{"invalid map<K, T> key"};
  }

private:
  NoSoundtracks m_soundtracks;
};
} // namespace

TEST(EngineWorldTest, LiveWorldsTakeTheSettingsAndAreDrawn)
{
  if(std::getenv("DISPLAY") == nullptr)
  {
    if(std::getenv("CI") != nullptr)
      FAIL() << "no display";
    GTEST_SKIP() << "no display";
  }

  const auto root = testsupport::freshTempDir("engine-world");
  const auto engineData = root / "engine";
  std::filesystem::create_directories(engineData);
  std::filesystem::create_directories(root / "user");
  for(const auto& entry : std::filesystem::directory_iterator{QE_ENGINE_DATA_BUILD_DIR})
    std::filesystem::create_symlink(entry.path(), engineData / entry.path().filename());
  engine::Engine engine{root / "user", engineData, std::nullopt, "test", {320, 200}, false,
    [](const std::filesystem::path&)
    {
      return std::make_unique<EmptyScript>();
    }};

  LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 5, 5);
  (void)builder.addBox(room, 1, 1, 3, 3);
  builder.addCamera({{2048, -512, 2048}, 0, 0});
  auto level =
    testsupport::testworld::saveAndLoadLevel(root / "level", builder.build(Generation::Qx1), Generation::Qx1);
  auto world = std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
    nullptr, "levels/test.phd");

  engine.getEngineConfig().audioSettings.musicVolume = 0.25f;
  engine.getEngineConfig().audioSettings.sfxVolume = 0.5f;
  engine.applySettings();
  EXPECT_FLOAT_EQ(world->getAudioEngine().getMusic().getBaseGain(), 0.25f);
  EXPECT_FLOAT_EQ(world->getAudioEngine().getSfx().getBaseGain(), 0.5f);

  auto& presenter = *engine.getPresenter();
  ASSERT_TRUE(presenter.preFrame());
  // the level has no player character to follow: the camera stays where it starts, seeing no portal
  EXPECT_NO_THROW(presenter.renderWorldGeometryFramebuffers(world->getRooms(), world->getCameraController(), {}));
  presenter.swapBuffers();

  // a world that is gone takes no more settings
  world.reset();
  EXPECT_NO_THROW(engine.applySettings());
}
