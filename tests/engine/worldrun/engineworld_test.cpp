// A world built by the real engine: it registers itself, takes the settings the engine applies, and is drawn
// through the presenter's world frame.
#include "audio/voicegroup.h"
#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/loop/frameloops.h"
#include "engine/loop/levelloop.h"
#include "engine/player.h"
#include "engine/gameflowstandins.h"
#include "engine/presenter.h"
#include "engine/world.h"
#include "loader/file/level/level.h"
#include "support/tempdir.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/nosavegames.h"
#include "menu/deselectingmenustate.h"
#include "menu/menuringtransform.h"
#include "menu/menutestworld.h"
#include "menu/settingsmenustate.h"
#include "render/pass/geometrypass.h"
#include "render/renderpipeline.h"
#include "render/rendersystem.h"
#include "network/networkconfig.h"
#include "zemgl/gl/window.h"
#include "serialization/yamldocument.h"
#include "support/logcapture.h"

#include <GLFW/glfw3.h>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
using testsupport::testworld::Generation;
using testsupport::testworld::LevelBuilder;

using enginetest::NoSoundtracks;

using enginetest::FixedScript;

bool skipWithoutDisplay()
{
  if(std::getenv("DISPLAY") != nullptr)
    return false;
  if(std::getenv("CI") != nullptr)
    ADD_FAILURE() << "no display";
  return true;
}

// An engine on the shipped engine data with an empty user-data folder under root.
std::unique_ptr<engine::Engine> startEngine(const std::filesystem::path& root)
{
  return enginetest::startEngine(root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<FixedScript>(std::vector<std::filesystem::path>{});
    });
}

// A kit level of one room with a box, seen from a fixed camera.
std::unique_ptr<engine::world::World> makeWorld(engine::Engine& engine, const std::filesystem::path& root)
{
  LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 5, 5);
  (void)builder.addBox(room, 1, 1, 3, 3);
  builder.addCamera({{2048, -512, 2048}, 0, 0});
  auto level =
    testsupport::testworld::saveAndLoadLevel(root / "level", builder.build(Generation::Qx1), Generation::Qx1);
  return std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false,
    nullptr, "levels/test.phd");
}
} // namespace

TEST(EngineWorldTest, LiveWorldsTakeTheSettingsAndAreDrawn)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-world");
  auto enginePtr = startEngine(root);
  auto& engine = *enginePtr;
  auto world = makeWorld(engine, root);

  engine.getEngineConfig().audioSettings.musicVolume = 0.25f;
  engine.getEngineConfig().audioSettings.sfxVolume = 0.5f;
  engine.applySettings();
  EXPECT_FLOAT_EQ(world->getAudioEngine().getMusic().getBaseGain(), 0.25f);
  EXPECT_FLOAT_EQ(world->getAudioEngine().getSfx().getBaseGain(), 0.5f);

  auto& presenter = *engine.getPresenter();
  ASSERT_TRUE(presenter.preFrame());
  // the level has no player character to follow: the camera stays where it starts, seeing no portal
  EXPECT_NO_THROW(presenter.renderWorldGeometryFramebuffers(
    world->getRooms(), world->getRoomParticles(), *world, world->getCameraController(), {}));
  presenter.swapBuffers();

  // a world that is gone takes no more settings
  world.reset();
  EXPECT_NO_THROW(engine.applySettings());
}

TEST(EngineWorldTest, SettingsScreenChangesReachTheNextFrameAndConfigYaml)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-settings");
  auto engine = startEngine(root);
  auto world = makeWorld(*engine, root);
  auto& presenter = *engine->getPresenter();
  ASSERT_FALSE(engine->getEngineConfig().renderSettings.renderResolutionDivisorActive);
  ASSERT_TRUE(engine->getEngineConfig().renderSettings.velvia);
  const auto* config = &engine->getEngineConfig();

  // The co-op row follows "network.yaml" as it is when the screen opens; a broken file only hides it.
  const auto networkFile = root / "user" / network::NetworkConfigFileName;
  EXPECT_FALSE(menu::makeSettingsTarget(*engine).coopSettingsValid) << "no file";
  network::NetworkConfig coop{"example.org:1234", "Player", std::string(32, 'a'), std::string(32, 'b'), {1, 2, 3}};
  coop.save(networkFile);
  EXPECT_TRUE(menu::makeSettingsTarget(*engine).coopSettingsValid);
  std::ofstream{networkFile} << "network: [";
  {
    testsupport::LogCapture log;
    EXPECT_FALSE(menu::makeSettingsTarget(*engine).coopSettingsValid);
    EXPECT_TRUE(log.contains("Co-op settings not available: "));
  }

  menutest::TestWorld menuWorld;
  menuWorld.settingsTarget = menu::makeSettingsTarget(*engine);
  menu::MenuDisplay display{
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, menuWorld, glm::ivec2{64, 64}};
  const auto transform = std::make_shared<menu::MenuRingTransform>();
  menu::SettingsMenuState screen{
    transform, std::make_unique<menu::DeselectingMenuState>(transform), menuWorld.settingsTarget};
  const auto press = [&](hid::Action action)
  {
    menuWorld.input.apply({{action}, {}});
    std::ignore = screen.tick(menuWorld, display);
    menuWorld.input.apply({});
    std::ignore = screen.tick(menuWorld, display);
  };
  // "Velvia" is the fifth row of "Effects"; "Render Scale" the third row from the end of "Quality".
  for(int i = 0; i < 4; ++i)
    press(hid::Action::MenuDown);
  press(hid::Action::PrimaryInteraction);
  press(hid::Action::NextScreen);
  for(int i = 0; i < 3; ++i)
    press(hid::Action::MenuUp);
  press(hid::Action::PrimaryInteraction);
  press(hid::Action::MenuRight);
  // the world's rooms keep reading the object the changes are written into
  EXPECT_EQ(&engine->getEngineConfig(), config);
  EXPECT_FALSE(config->renderSettings.velvia);

  ASSERT_TRUE(presenter.preFrame());
  presenter.renderWorldGeometryFramebuffers(
    world->getRooms(), world->getRoomParticles(), *world, world->getCameraController(), {});
  const auto& pipeline = presenter.getRenderSystem().getRenderPipeline();
  EXPECT_EQ(pipeline.getRenderViewport(), presenter.getDisplayViewport() / 3);
  EXPECT_EQ(pipeline.getGeometryPass()->getColorBuffer()->getTexture()->getSize(), presenter.getDisplayViewport() / 3);
  for(const auto& effect : pipeline.getWorldEffects())
    EXPECT_EQ(effect->getName().find("velvia"), std::string::npos);
  presenter.swapBuffers();

  world.reset();
  engine.reset();
  engine::EngineConfig written;
  const serialization::YAMLDocument<true> document{root / "user" / "config.yaml"};
  document.deserialize("config", &written, written);
  EXPECT_TRUE(written.renderSettings.renderResolutionDivisorActive);
  EXPECT_EQ(written.renderSettings.renderResolutionDivisor, 3);
  EXPECT_FALSE(written.renderSettings.velvia);
}

TEST(EngineWorldTest, LevelRunWithGhostsOnRecordsIntoTheGameflowsGhostFolder)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-world-ghosts");
  auto enginePtr = startEngine(root);
  auto& engine = *enginePtr;
  auto world = makeWorld(engine, root);
  engine.getEngineConfig().displaySettings.ghost = true;

  // an earlier kept recording of the level and a recording left by a crashed run
  const auto ghostFolder = root / "user" / "ghosts" / "test";
  const auto stem = world->getLevelFilename().stem().string();
  std::filesystem::create_directories(ghostFolder);
  std::ofstream{ghostFolder / (stem + ".bin"), std::ios::binary} << "kept";
  std::ofstream{ghostFolder / (stem + ".rec"), std::ios::binary} << "stale";

  // the window closes at once: the level ends, and so does the keep question, unanswered
  glfwSetWindowShouldClose(engine.getPresenter()->getWindow()->getWindow(), GLFW_TRUE);
  testsupport::testworld::NoSavegames savegames;
  engine::LevelLoopResultWithIndex result{engine::LevelLoopResult::NextLevel, std::nullopt};
  ASSERT_NO_THROW(result = engine::runLevel(engine, *world, engine::LevelRunOptions{}, savegames));
  EXPECT_EQ(result.first, engine::LevelLoopResult::ExitGame);

  // the run recorded into the stale file's place and, not keeping it, removed it; the kept one is untouched
  EXPECT_FALSE(std::filesystem::exists(ghostFolder / (stem + ".rec")));
  std::ifstream kept{ghostFolder / (stem + ".bin"), std::ios::binary};
  std::string keptBytes;
  kept >> keptBytes;
  EXPECT_EQ(keptBytes, "kept");
}
