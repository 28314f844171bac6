// A level item of the game flow on the real engine: the world it builds from its file (the level's weapon pickups
// that the player owns turn into ammunition, the water fog reaches the composition materials, the geometry of the
// level played last is used again), the health it restores and the error of a file that cannot be read.
// glad before anything that brings in the system's GL header
#include <glad/gl.h>

#include "core/quoted.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/gameflowstandins.h"
#include "engine/inventory.h"
#include "engine/objectmanager.h"
#include "engine/objects/object.h"
#include "engine/player.h"
#include "engine/presenter.h"
#include "engine/script/level.h"
#include "engine/script/splashscreen.h"
#include "hid/inputhandler.h"
#include "engine/world.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "shared/scopedenvironment.h"
#include "support/display.h"
#include "support/tempdir.h"
#include "support/levelfile/level.h"
#include "support/testworld/gameflow.h"
#include "support/testworld/levelbuilder.h"
#include "support/windowfocus.h"
#include "zemgl/gl/window.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
using engine::QX1ItemId;
using engine::script::Level;

using testsupport::skipWithoutDisplay;

// A room with a floor, the font, and a shotgun and a uzi lying in it, with the sprites of both their ammunition.
void writeLevel(const fs::path& path)
{
  testsupport::testworld::LevelBuilder builder;
  const auto room = builder.addRoom(0, 0, 4, 4);
  builder.addCamera({{2048, -512, 2048}, 0, 0});
  for(const auto type : {QX1ItemId::ShotgunSprite, QX1ItemId::ShotgunAmmoSprite, QX1ItemId::UzisSprite,
        QX1ItemId::UziAmmoSprite})
    builder.addSpriteSequence(static_cast<uint32_t>(type));
  std::ignore = builder.addItem(static_cast<uint16_t>(QX1ItemId::ShotgunSprite), room, 1, 1);
  std::ignore = builder.addItem(static_cast<uint16_t>(QX1ItemId::UzisSprite), room, 2, 2);
  const auto bytes = testsupport::levelfile::writeQx1(builder.build(testsupport::levelfile::Generation::Qx1));
  fs::create_directories(path.parent_path());
  testsupport::writeTextFile(path, std::string{bytes.begin(), bytes.end()});
}

Level makeLevel(const std::string& name, const glm::vec3& waterColor = Level::DefaultWaterColor,
  float waterDensity = Level::DefaultWaterDensity, loader::file::level::Game game = loader::file::level::Game::QX1)
{
  return Level{name, false, {{"en_GB", "Kit"}}, {}, std::nullopt, true, engine::WeaponType::Pistols, waterColor,
    waterDensity, std::nullopt, game};
}

class LevelItemTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if(skipWithoutDisplay())
      GTEST_SKIP() << "no display";
    root = testsupport::freshTempDir("engine-level-item");
    engine = enginetest::startEngine(root,
      [](const fs::path&)
      {
        // every object has an info whose customize does nothing
        return std::make_unique<enginetest::FixedScript>(std::vector<fs::path>{}, core::Health{100});
      });
    writeLevel(root / "user" / "data" / "game" / "KIT.PHD");
  }

  void TearDown() override
  {
    engine.reset();
  }

  [[nodiscard]] const engine::objects::Object* objectOfItem(const engine::world::World& world, uint16_t item) const
  {
    const auto& objects = world.getObjectManager().getObjects();
    const auto it = objects.find(item);
    return it != objects.end() ? it->second.get().get() : nullptr;
  }

  fs::path root;
  std::unique_ptr<engine::Engine> engine;
};

float uniformValue(const render::material::Material& material, const char* name, int index)
{
  const auto program = material.getShaderProgram()->getHandle().getHandle();
  std::array<float, 3> value{-1, -1, -1};
  glGetUniformfv(program, glGetUniformLocation(program, name), value.data());
  return value.at(static_cast<std::size_t>(index));
}
} // namespace

TEST_F(LevelItemTest, TheWorldTurnsOwnedWeaponsIntoAmmunitionAndSetsTheWaterFog)
{
  auto player = std::make_shared<engine::Player>();
  std::ignore = player->getInventory().put(core::TypeId{QX1ItemId::Shotgun}, nullptr);
  const auto level = makeLevel("KIT.PHD", {0.25f, 0.5f, 0.75f}, 0.125f);
  auto world = level.loadWorld(*engine, player, std::make_shared<engine::Player>(), false);

  const auto* shotgun = objectOfItem(*world, 0);
  const auto* uzis = objectOfItem(*world, 1);
  ASSERT_NE(shotgun, nullptr);
  ASSERT_NE(uzis, nullptr);
  EXPECT_EQ(shotgun->m_state.type, core::TypeId{QX1ItemId::ShotgunAmmoSprite}) << "the shotgun is owned";
  EXPECT_EQ(uzis->m_state.type, core::TypeId{QX1ItemId::UzisSprite}) << "the uzis are not";

  auto& materials = engine->getMaterialManager();
  for(const bool inWater : {false, true})
  {
    for(const bool dof : {false, true})
    {
      SCOPED_TRACE(testing::Message() << "in water " << inWater << ", dof " << dof);
      const auto material = materials.getWorldComposition(inWater, dof);
      // what the material writes when it is bound for a draw
      const auto quad = render::scene::createScreenQuad(
        {0, 0}, {0, 0}, material.get(), render::scene::Translucency::Opaque, "quad");
      material->bind(nullptr, *quad);
      EXPECT_FLOAT_EQ(uniformValue(*material, "u_waterColor", 0), 0.25f);
      EXPECT_FLOAT_EQ(uniformValue(*material, "u_waterColor", 1), 0.5f);
      EXPECT_FLOAT_EQ(uniformValue(*material, "u_waterColor", 2), 0.75f);
      EXPECT_FLOAT_EQ(uniformValue(*material, "u_waterDensity", 0), 0.125f);
    }
  }
}

TEST_F(LevelItemTest, TheLevelPlayedLastKeepsItsGeometryForTheNextWorld)
{
  const auto level = makeLevel("KIT.PHD");
  auto first = level.loadWorld(*engine, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false);
  const auto* geometry = &first->getWorldGeometry();
  first.reset();
  auto again = level.loadWorld(*engine, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false);
  EXPECT_EQ(&again->getWorldGeometry(), geometry) << "the same level file reuses the geometry";
  again.reset();

  // another level file builds its own
  fs::copy_file(root / "user" / "data" / "game" / "KIT.PHD", root / "user" / "data" / "game" / "OTHER.PHD");
  const auto other = makeLevel("OTHER.PHD");
  auto otherWorld
    = other.loadWorld(*engine, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false);
  EXPECT_NE(&otherWorld->getWorldGeometry(), geometry);
}

TEST_F(LevelItemTest, AFileThatCannotBeReadIsNamedInTheError)
{
  // a file of no generation the loader knows, for a level item that leaves the generation to the loader
  testsupport::writeTextFile(root / "user" / "data" / "game" / "BROKEN.PHD", std::string(64, 'x'));
  const auto level = makeLevel("BROKEN.PHD", Level::DefaultWaterColor, Level::DefaultWaterDensity,
    loader::file::level::Game::Unknown);
  try
  {
    std::ignore = level.loadWorld(*engine, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(), false);
    ADD_FAILURE() << "a world was built";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "The level file " + core::quoted(engine->getAssetDataPath() / "BROKEN.PHD") +
                                       " cannot be played: its extension and its first bytes match no kind of level "
                                       "file that the engine reads");
  }
}

TEST_F(LevelItemTest, RunningTheLevelRestoresTheHealthOnlyWhenTheConfigurationSaysSo)
{
  // the level run reads the cheats from the game flow's script
  const testsupport::testworld::TestGameflow gameflow{{}};
  for(const bool restore : {true, false})
  {
    SCOPED_TRACE(testing::Message() << "restoreHealth " << restore);
    engine->getEngineConfig().restoreHealth = restore;
    auto player = std::make_shared<engine::Player>();
    player->veskHealth = core::Health{300};
    // the window closes at once: the run ends with its set-up done
    glfwSetWindowShouldClose(engine->getPresenter()->getWindow()->getWindow(), GLFW_TRUE);
    auto level = makeLevel("KIT.PHD");
    const auto result = level.run(engine.get(), player, std::make_shared<engine::Player>());
    EXPECT_EQ(result.first, engine::LevelLoopResult::ExitGame);
    EXPECT_EQ(player->veskHealth, core::Health{restore ? 1000 : 300});
    EXPECT_EQ(player->selectedWeaponType, engine::WeaponType::Pistols) << "the item's default weapon";
  }
}

TEST_F(LevelItemTest, TheMenuKeySkipsASplashScreen)
{
  fs::copy_file(root / "engine" / "splash.png", root / "user" / "data" / "game" / "LOGO.PNG");
  testsupport::keepWindowFocused(engine->getPresenter()->getWindow()->getWindow());
  auto& input = engine->getPresenter()->getInputHandler();
  const auto players = [] { return std::make_shared<engine::Player>(); };

  // Each splash's last input update tells how it ended: one that saw the menu key newly pressed ended on the key; one
  // that shows its picture to the end saw the key either released or held since before.
  struct Case
  {
    const char* what;
    bool heldBefore;   // an update before the item (the screen shown before it) already saw the key down
    bool releasedSoon; // the key goes up again before the item's first frame reads the input
    int seconds;
    bool skipped;
  };
  const Case cases[] = {
    {"held down while the item loads", false, false, 30, true},
    {"tapped while the item loads", false, true, 30, true},
    {"held since the screen before", true, false, 1, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    engine::script::SplashScreen splash{"logo.png", c.seconds, 0, 0};
    hid::handleKeyEvent(GLFW_KEY_ESCAPE, GLFW_PRESS);
    if(c.heldBefore)
      input.update();
    if(c.releasedSoon)
      hid::handleKeyEvent(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    const auto result = splash.run(engine.get(), players(), players());
    hid::handleKeyEvent(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    EXPECT_EQ(result.first, engine::LevelLoopResult::NextLevel);
    EXPECT_EQ(input.hasDebouncedAction(hid::Action::Menu), c.skipped);
    input.update();
  }
}
