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
#include "engine/objects/object.h"
#include "engine/vesk/veskcontrol.h"
#include "hid/inputhandler.h"
#include "engine/presenter.h"
#include "engine/world.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "worldtesting.h"
#include "support/display.h"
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
#include "render/scene/csm.h"
#include "network/networkconfig.h"
#include "zemgl/gl/window.h"
#include "serialization/yamldocument.h"
#include "support/logcapture.h"
#include "support/windowfocus.h"

#include <GLFW/glfw3.h>
#include <atomic>
#include <fstream>
#include <thread>
#include <gtest/gtest.h>

namespace
{
using namespace core::literals;
using testsupport::testworld::Generation;
using testsupport::testworld::LevelBuilder;

using enginetest::NoSoundtracks;

using enginetest::FixedScript;

using testsupport::skipWithoutDisplay;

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
// An engine whose game-flow script gives every object an info that does nothing.
std::unique_ptr<engine::Engine> startEngineWithObjects(const std::filesystem::path& root)
{
  return enginetest::startEngine(root,
    [](const std::filesystem::path&)
    {
      return std::make_unique<FixedScript>(std::vector<std::filesystem::path>{}, core::Health{1000});
    });
}

// A room with the player standing in it; with ringModels also the compass and the passport of the option ring.
std::unique_ptr<engine::world::World> makePlayerWorld(
  engine::Engine& engine, const std::filesystem::path& root, bool ringModels, const std::shared_ptr<engine::Player>& player)
{
  LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 5, 5);
  (void)builder.addBox(room, 1, 1, 3, 3);
  builder.addCamera({{2048, -512, 2048}, 0, 0});
  worldtest::addStandingPlayerModel(builder);
  if(ringModels)
  {
    (void)builder.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::Compass), 1);
    (void)builder.addSimpleModel(static_cast<uint16_t>(engine::QX1ItemId::PassportClosed), 1);
  }
  (void)builder.addItem(0, room, 2, 2);
  auto level
    = testsupport::testworld::saveAndLoadLevel(root / "level", builder.build(Generation::Qx1), Generation::Qx1);
  return std::make_unique<engine::world::World>(engine, std::move(level), "Test", std::nullopt, false,
    engine::world::World::ItemTitles{}, player, std::make_shared<engine::Player>(), false, nullptr,
    "levels/player.phd");
}
} // namespace

TEST(EngineWorldTest, TheWorldBehindAnOpenRingStandsStillAndTheHudSeesAirAndHeading)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-world-ring");
  auto engine = startEngineWithObjects(root);
  auto world = makePlayerWorld(*engine, root, true, std::make_shared<engine::Player>());
  auto& vesk = *world->getPlayerObject();
  engine::LevelLoop loop{*engine, *world, false};

  // the HUD's and the compass's view of the player: air and water from its members, the heading from its state
  auto& members = dynamic_cast<engine::vesk::VeskControl&>(vesk).getMembers();
  members.air = core::Frame{900};
  members.underwaterState = engine::objects::UnderwaterState::Diving;
  vesk.m_state.rotation.y = core::Angle{0x4000};
  const auto subject = loop.getMenuWorld().getHudBarsSubject();
  EXPECT_EQ(subject.air, 900);
  EXPECT_EQ(subject.underwaterState, 1);
  EXPECT_EQ(loop.getMenuWorld().getVeskRotationY(), core::Angle{0x4000});
  vesk.m_state.rotation.y = core::Angle{0};

  // between two poses 1024 apart: drawn half-way in play, at the last tick's pose behind the open ring
  vesk.m_state.interpolationPosition = vesk.m_state.location.position + core::GenericVec<core::Length>{1024_len, 0_len, 0_len};
  const auto drawnX = [&vesk]()
  {
    return vesk.getNode()->getLocalMatrix()[3][0];
  };
  const auto restX = (vesk.m_state.location.position - vesk.m_state.location.room->position).toRenderSystem().x;
  loop.drawFrame(false, 0.5f, std::nullopt);
  EXPECT_NEAR(drawnX(), restX + 512.0f, 1.0f) << "in play";
  ASSERT_TRUE(loop.openInventory(false));
  loop.drawFrame(false, 0.5f, std::nullopt);
  EXPECT_NEAR(drawnX(), restX, 1.0f) << "behind the ring";
}

TEST(EngineWorldTest, WithoutTheRingsModelsTheInventoryStaysClosedAndPlayGoesOn)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-world-no-ring");
  auto engine = startEngineWithObjects(root);
  auto world = makePlayerWorld(*engine, root, false, std::make_shared<engine::Player>());
  engine::LevelLoop loop{*engine, *world, false};
  testsupport::LogCapture log;
  EXPECT_FALSE(loop.openInventory(true));
  EXPECT_FALSE(loop.isMenuOpen());
  EXPECT_TRUE(log.contains("The inventory cannot open in the level")) << "a warning";
  EXPECT_NO_THROW(world->gameTick(false));
  EXPECT_NO_THROW(loop.drawFrame(false, 0.0f, std::nullopt));
}

TEST(EngineWorldTest, TheLoadKeyLoadsTheQuickSaveWithoutTheKeepGhostQuestion)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-world-quick-load");
  auto engine = startEngineWithObjects(root);
  auto world = makePlayerWorld(*engine, root, true, std::make_shared<engine::Player>());
  engine->getEngineConfig().displaySettings.ghost = true;

  // a quick save is there; the Load key is down when the first tick reads the input
  class QuickSaveOnly final : public engine::SavegameAccess
  {
  public:
    [[nodiscard]] bool hasSavegame(const std::optional<std::size_t>& slot) const override
    {
      return !slot.has_value();
    }
    void quickSave(engine::world::World& /*world*/) override
    {
    }
  } savegames;
  auto* window = engine->getPresenter()->getWindow()->getWindow();
  testsupport::keepWindowFocused(window);
  hid::handleKeyEvent(GLFW_KEY_F6, GLFW_PRESS);

  // Only a guard against a hang: a question would wait for an answer, and a window that closes ends it unanswered.
  std::atomic_bool running{true};
  std::thread closer{[&running, window]()
    {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{120};
      while(running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
      if(running)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }};
  engine::LevelLoopResultWithIndex result{engine::LevelLoopResult::NextLevel, std::nullopt};
  EXPECT_NO_THROW(result = engine::runLevel(*engine, *world, engine::LevelRunOptions{}, savegames));
  running = false;
  closer.join();
  hid::handleKeyEvent(GLFW_KEY_F6, GLFW_RELEASE);

  EXPECT_EQ(result, (engine::LevelLoopResultWithIndex{engine::LevelLoopResult::LoadGame, std::nullopt}));
  // The input's last update is the tick that saw the key newly pressed: the loop returned on it, and no question
  // read the input after it.
  EXPECT_TRUE(engine->getPresenter()->getInputHandler().hasDebouncedAction(hid::Action::Load));
  EXPECT_FALSE(glfwWindowShouldClose(window)) << "the loop did not end by the guard's closing window";
}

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

  // the run removed the stale file and, not keeping its own recording, left none; the kept one is untouched
  for(const auto& entry : std::filesystem::directory_iterator{ghostFolder})
    EXPECT_EQ(entry.path().extension(), ".bin") << entry.path();
  EXPECT_FALSE(std::filesystem::exists(ghostFolder / (stem + ".rec")));
  std::ifstream kept{ghostFolder / (stem + ".bin"), std::ios::binary};
  std::string keptBytes;
  kept >> keptBytes;
  EXPECT_EQ(keptBytes, "kept");
}

// A shadow-map limit holds for the engine's run whatever the quality setting asks for; without one the shadow maps
// are the quality's.
TEST(EngineWorldTest, TheShadowMapLimitHoldsAgainstTheQualitySetting)
{
  if(skipWithoutDisplay())
    GTEST_SKIP() << "no display";

  const auto root = testsupport::freshTempDir("engine-world-shadow-limit");
  const auto script = [](const std::filesystem::path&)
  {
    return std::make_unique<FixedScript>(std::vector<std::filesystem::path>{});
  };
  const auto resolution = [](const engine::Engine& engine)
  {
    return engine.getPresenter()->getRenderSystem().getCSM()->getResolution();
  };
  {
    auto engine = enginetest::startEngine(root / "limited", script, {64, 40}, "64");
    EXPECT_EQ(resolution(*engine), 64);
    engine->getEngineConfig().renderSettings.highQualityShadows = true;
    engine->applySettings();
    EXPECT_EQ(resolution(*engine), 64);
  }
  auto engine = enginetest::startEngine(root / "game", script, {64, 40}, nullptr);
  engine->getEngineConfig().renderSettings.highQualityShadows = false;
  engine->applySettings();
  EXPECT_EQ(resolution(*engine), 1024);
}
