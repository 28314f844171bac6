// The ring menu in a running kit level, driven by scripted input as the level loop drives it: the inventory key
// opens the ring, items are used on the player, the passport saves and loads, the title ring's rules reach the
// engine and the controls screen's new binding moves the player.
#include "engine/animationids.h"
#include "engine/inventory.h"
#include "engine/loop/levelloop.h"
#include "engine/objects/veskobject.h"
#include "engine/veskstateids.h"
#include "loader/file/level/level.h"
#include "menu/controlsmenustate.h"
#include "menu/gameplayrulesmenustate.h"
#include "menu/idleringmenustate.h"
#include "menu/menudisplay.h"
#include "menu/menutestworld.h"
#include "menu/newgamemenustate.h"
#include "menu/passportmenustate.h"
#include "menu/savegamelistmenustate.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::QX1ItemId;
using hid::Action;
using menu::MenuDisplay;
using menu::MenuResult;

// A room with the player model: the named animations up to standing still, running forward at 40 a frame.
LevelBuilder playerLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  std::vector<uint16_t> states(
    static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1, static_cast<uint16_t>(engine::VeskStateId::Stop));
  states[static_cast<std::size_t>(engine::AnimationId::RUN)] = static_cast<uint16_t>(engine::VeskStateId::RunForward);
  auto animations = permissiveAnimations(states, 1, 4);
  animations[static_cast<std::size_t>(engine::AnimationId::RUN)].speed = 40 << 16;
  b.addSimpleModel(0, 1, std::move(animations));
  b.addItem(0, room, 2, 2);
  return b;
}

// The ring menu's view of the kit world and its stand-in engine; the ring objects are models that draw nothing.
class KitMenuWorld final : public menu::MenuWorld
{
public:
  KitMenuWorld(StandInEngine& engine, engine::world::World& world) : m_engine{engine}, m_world{world}
  {
  }

  [[nodiscard]] const hid::InputHandler& getInputHandler() const override
  {
    return m_engine.input.getHandler();
  }
  void playSoundEffect(engine::QX1SoundEffect id) override
  {
    std::ignore = m_world.getAudioEngine().playSoundEffect(id, nullptr);
  }
  [[nodiscard]] engine::Player& getPlayer() override
  {
    return m_world.getPlayer();
  }
  [[nodiscard]] engine::ItemUser* findVesk() override
  {
    return dynamic_cast<engine::ItemUser*>(m_world.getPlayerObject().get());
  }
  [[nodiscard]] core::Angle getVeskRotationY() const override
  {
    return core::Angle{0};
  }
  [[nodiscard]] const engine::GameplayRules& getGameplayRules() const override
  {
    return m_engine.getGameplayRules();
  }
  void setGameplayRules(const engine::GameplayRules& rules) override
  {
    m_engine.setGameplayRules(rules);
  }
  [[nodiscard]] std::string getLevelTitle() const override
  {
    return m_world.getTitle();
  }
  [[nodiscard]] bool hasHomeSequence() const override
  {
    return false;
  }
  [[nodiscard]] std::optional<std::string> getItemTitle(QX1ItemId type) const override
  {
    return m_world.getItemTitle(type);
  }
  [[nodiscard]] bool hasModel(QX1ItemId /*type*/) const override
  {
    return true;
  }
  [[nodiscard]] bool hasSpriteSequence(QX1ItemId /*type*/) const override
  {
    return false;
  }
  [[nodiscard]] std::unique_ptr<menu::ItemModel> createItemModel(
    QX1ItemId /*type*/, const std::shared_ptr<engine::LightsBuffer>& /*lights*/) override
  {
    return std::make_unique<menutest::FakeItemModel>(8, m_models);
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return m_fonts.getQxFont();
  }
  void showHealthBar(ui::Ui& /*ui*/) override
  {
  }
  [[nodiscard]] glm::ivec2 getRenderViewport() const override
  {
    return {64, 64};
  }
  [[nodiscard]] glm::ivec2 getWindowViewport() const override
  {
    return {64, 64};
  }
  [[nodiscard]] render::scene::Camera* getCamera() override
  {
    return nullptr;
  }
  [[nodiscard]] render::material::MaterialManager* getMaterialManager() override
  {
    return nullptr;
  }
  [[nodiscard]] engine::AudioSettings& getAudioSettings() override
  {
    return m_engine.config.audioSettings;
  }
  void applyAudioSettings() override
  {
  }
  [[nodiscard]] std::vector<std::optional<LevelTitles>> getLevelSequenceTitles() const override
  {
    return {};
  }
  [[nodiscard]] std::string getLocale() const override
  {
    return m_engine.getLocale();
  }
  [[nodiscard]] std::map<std::filesystem::path, LevelTitles> getLevelTitles() const override
  {
    return {{"levels/test.phd", {{"en_GB", "Test Level"}}}};
  }
  [[nodiscard]] SavedGames getSavedGames() const override
  {
    return m_world.getSavedGames();
  }
  [[nodiscard]] bool hasSavedGames() const override
  {
    return m_world.hasSavedGames();
  }
  void save(std::size_t slot) override
  {
    m_world.save(std::optional<std::size_t>{slot});
  }
  [[nodiscard]] std::optional<std::string> getSavegameFolderProblem() const override
  {
    return std::nullopt;
  }
  [[nodiscard]] std::filesystem::path getSavegamePath(std::size_t slot) override
  {
    return m_engine.getSavegamePath(slot);
  }
  [[nodiscard]] engine::EngineConfig& getEngineConfig() override
  {
    return m_engine.config;
  }
  [[nodiscard]] menu::SettingsTarget getSettingsTarget() override
  {
    return menu::SettingsTarget{std::make_shared<engine::EngineConfig>(), [] {}};
  }
  [[nodiscard]] hid::InputHandler& getControlsInputHandler() override
  {
    return m_engine.input.getHandler();
  }
  [[nodiscard]] const engine::ControllerButtonIcons& getControllerButtonIcons() const override
  {
    return m_icons;
  }

private:
  StandInEngine& m_engine;
  engine::world::World& m_world;
  menutest::ModelLog m_models;
  uitest::TestFontSource m_fonts;
  engine::ControllerButtonIcons m_icons;
};

// The stand-in engine's savegame folder as the level loop sees it.
class KitSavegames final : public engine::SavegameAccess
{
public:
  explicit KitSavegames(StandInEngine& engine) : m_engine{engine}
  {
  }
  [[nodiscard]] bool hasSavegame(const std::optional<std::size_t>& slot) const override
  {
    return std::filesystem::is_regular_file(m_engine.getSavegamePath(slot));
  }
  void quickSave(engine::world::World& world) override
  {
    world.save(std::optional<std::size_t>{});
  }

private:
  StandInEngine& m_engine;
};

// The level loop's tick over the kit world: with the ring open the ring's step and its result, else the inventory
// key opens the ring, else the world's tick. A ring that closes hands back to the game.
class KitLevelLoop
{
public:
  KitLevelLoop(StandInEngine& engine, engine::world::World& world)
      : m_engine{engine}, m_world{world}, m_menuWorld{engine, world}, m_savegames{engine}
  {
  }

  std::optional<engine::LevelLoopResultWithIndex> tick(const InputTick& input = {})
  {
    m_engine.input.apply(input);
    if(menu != nullptr)
    {
      menu->update(m_menuWorld);
      const auto result = engine::mapLevelMenuResult(
        menu->result, menu->requestedSavegameSlot, false, m_engine.rules.noLoads, m_savegames, [] {});
      if(menu->result == MenuResult::Closed)
        menu.reset();
      return result;
    }
    if(m_engine.input.getHandler().hasDebouncedAction(Action::Menu))
    {
      menu = std::make_unique<MenuDisplay>(
        menu::MenuDisplayMode::InLevel, menu::PassportPageMode::SaveGame, true, m_menuWorld, glm::ivec2{64, 64});
      return std::nullopt;
    }
    m_world.gameTick(false);
    return std::nullopt;
  }

  // Ticks without input until the ring stands idle; false when it does not within the limit.
  bool untilIdle(int limit = 200)
  {
    for(int i = 0; i < limit; ++i)
    {
      if(menu == nullptr)
        return false;
      if(dynamic_cast<menu::IdleRingMenuState*>(&menu->getCurrentState()) != nullptr)
        return true;
      std::ignore = tick();
    }
    return false;
  }

  template <typename T> bool until(int limit = 200)
  {
    for(int i = 0; i < limit && menu != nullptr; ++i)
    {
      if(dynamic_cast<T*>(&menu->getCurrentState()) != nullptr)
        return true;
      std::ignore = tick();
    }
    return false;
  }

  // The inventory key, then the ring opened and idle.
  void openRing()
  {
    std::ignore = tick({{Action::Menu}, {}});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(untilIdle());
  }

  // Rotates the current ring with the menu right action until the object of the type is in front.
  void rotateTo(QX1ItemId type)
  {
    for(int i = 0; i < 20 && menu->getCurrentRing().getCurrentObject().type != type; ++i)
    {
      std::ignore = tick({{Action::MenuRight}, {}});
      ASSERT_TRUE(untilIdle());
    }
    ASSERT_EQ(menu->getCurrentRing().getCurrentObject().type, type);
  }

  // From the inventory ring down to the options ring.
  void toOptionsRing()
  {
    std::ignore = tick({{Action::MenuDown}, {}});
    std::ignore = tick();
    ASSERT_TRUE(untilIdle());
  }

  // One press of the action, released on the next tick.
  std::optional<engine::LevelLoopResultWithIndex> press(Action action)
  {
    if(auto result = tick({{action}, {}}))
      return result;
    return tick();
  }

  // Ticks without input until the ring gives a loop result or closes.
  std::optional<engine::LevelLoopResultWithIndex> untilClosed(int limit = 300)
  {
    for(int i = 0; i < limit && menu != nullptr; ++i)
      if(auto result = tick())
        return result;
    return std::nullopt;
  }

  std::unique_ptr<MenuDisplay> menu;

private:
  StandInEngine& m_engine;
  engine::world::World& m_world;
  KitMenuWorld m_menuWorld;
  KitSavegames m_savegames;
};

// The passport's open page once it faces the camera and has stopped turning.
void settlePassport(KitLevelLoop& loop)
{
  for(int i = 0; i < 100; ++i)
  {
    const auto& passport = loop.menu->getCurrentRing().getCurrentObject();
    if(passport.rotationY == passport.selectedRotationY && passport.currentFrame == passport.goalFrame)
      return;
    std::ignore = loop.tick();
  }
  FAIL() << "the passport does not settle";
}
} // namespace

TEST_F(WorldTest, InventoryKeyOpensTheRingAndAMedipackHealsThePlayer)
{
  standIn->factory.realObjects = true;
  auto& w = build(playerLevel());
  auto& vesk = dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
  vesk.setHealth(core::Health{400});
  player->getInventory().put(core::TypeId{QX1ItemId::SmallMedipackSprite}, nullptr, 2);
  player->getInventory().put(core::TypeId{QX1ItemId::PistolsSprite}, nullptr);

  KitLevelLoop loop{*standIn, w};
  std::ignore = loop.tick();
  ASSERT_EQ(loop.menu, nullptr);
  loop.openRing();
  ASSERT_NE(loop.menu->getCurrentRing().getCurrentObject().type, QX1ItemId::SmallMedipack);
  loop.rotateTo(QX1ItemId::SmallMedipack);

  // selected, then used with the primary action: the ring closes and the game goes on
  std::ignore = loop.press(Action::PrimaryInteraction);
  ASSERT_TRUE(loop.until<menu::SelectedMenuState>());
  for(int i = 0; i < 30; ++i)
    std::ignore = loop.tick();
  std::ignore = loop.press(Action::PrimaryInteraction);
  EXPECT_EQ(loop.untilClosed(), std::nullopt);
  ASSERT_EQ(loop.menu, nullptr);

  EXPECT_EQ(vesk.getHealth().get(), 900);
  EXPECT_EQ(player->getInventory().count(QX1ItemId::SmallMedipack), 1u);
  EXPECT_EQ(player->smallMedipacks, 1u);
  std::ignore = loop.tick();
  EXPECT_EQ(player->veskHealth.get(), 900) << "the world ticks again";
}

TEST_F(WorldTest, ThroughTheMenuSaveLoadAGameplayRuleAndANewKeyBinding)
{
  standIn->factory.realObjects = true;
  standIn->config.inputMappings = standIn->input.getHandler().getMappings();
  const auto level = playerLevel();
  auto* w = &build(level);
  dynamic_cast<engine::objects::VeskObject&>(*w->getPlayerObject()).setHealth(core::Health{321});

  // save: the passport opens on "Save Game" while there is no savegame, and slot 0 is preselected
  {
    KitLevelLoop loop{*standIn, *w};
    std::ignore = loop.tick(); // the player record takes the health
    loop.openRing();
    loop.toOptionsRing();
    loop.rotateTo(QX1ItemId::PassportClosed);
    std::ignore = loop.press(Action::PrimaryInteraction);
    ASSERT_TRUE(loop.until<menu::PassportMenuState>());
    for(int i = 0; i < 3; ++i)
    {
      settlePassport(loop);
      std::ignore = loop.tick();
    }
    std::ignore = loop.tick({{Action::PrimaryInteraction}, {}});
    ASSERT_TRUE(loop.until<menu::SavegameListMenuState>(1));
    std::ignore = loop.tick();
    std::ignore = loop.tick({{Action::PrimaryInteraction}, {}});
    EXPECT_EQ(loop.untilClosed(), std::nullopt);
    EXPECT_EQ(loop.menu, nullptr);
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(standIn->getSavegamePath(0)));
  dynamic_cast<engine::objects::VeskObject&>(*w->getPlayerObject()).setHealth(core::Health{100});

  // load: the passport now opens on "Load Game"; the list's newest save is slot 0
  {
    KitLevelLoop loop{*standIn, *w};
    loop.openRing();
    loop.toOptionsRing();
    loop.rotateTo(QX1ItemId::PassportClosed);
    std::ignore = loop.press(Action::PrimaryInteraction);
    ASSERT_TRUE(loop.until<menu::PassportMenuState>());
    settlePassport(loop);
    std::ignore = loop.tick({{Action::PrimaryInteraction}, {}});
    ASSERT_TRUE(loop.until<menu::SavegameListMenuState>(1));
    std::ignore = loop.tick();
    std::ignore = loop.tick({{Action::PrimaryInteraction}, {}});
    const auto result = loop.untilClosed();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (engine::LevelLoopResultWithIndex{engine::LevelLoopResult::LoadGame, std::size_t{0}}));
  }
  // as the game flow does: a world built for loading reads the slot
  w = &build(load(level), true);
  w->load(std::optional<std::size_t>{0});
  EXPECT_EQ(w->getObjectManager().getVesk().m_state.health.get(), 321);

  // a gameplay rule through the title ring's new-game screen reaches the engine
  {
    KitMenuWorld menuWorld{*standIn, *w};
    MenuDisplay title{menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, menuWorld, {64, 64}};
    const auto tick = [&](const InputTick& input = {})
    {
      standIn->input.apply(input);
      title.update(menuWorld);
    };
    const auto settle = [&]()
    {
      for(int i = 0; i < 100; ++i)
      {
        const auto& object = title.getCurrentRing().getCurrentObject();
        if(object.rotationY == object.selectedRotationY && object.currentFrame == object.goalFrame)
          return;
        tick();
      }
    };
    for(int i = 0; i < 200 && dynamic_cast<menu::IdleRingMenuState*>(&title.getCurrentState()) == nullptr; ++i)
      tick();
    ASSERT_EQ(title.getCurrentRing().getCurrentObject().type, QX1ItemId::PassportClosed);
    tick({{Action::PrimaryInteraction}, {}});
    for(int i = 0; i < 200 && dynamic_cast<menu::PassportMenuState*>(&title.getCurrentState()) == nullptr; ++i)
      tick();
    // with a savegame the passport opens on "Load Game"; "New Game" is the next page
    settle();
    tick({{Action::MenuRight}, {}});
    tick();
    settle();
    tick({{Action::PrimaryInteraction}, {}});
    ASSERT_NE(dynamic_cast<menu::NewGameMenuState*>(&title.getCurrentState()), nullptr);
    tick();
    for(const auto action : {Action::MenuDown, Action::MenuDown, Action::PrimaryInteraction})
    {
      tick({{action}, {}});
      tick();
    }
    ASSERT_NE(dynamic_cast<menu::GameplayRulesMenuState*>(&title.getCurrentState()), nullptr);
    ASSERT_FALSE(standIn->rules.noLoads);
    tick({{Action::PrimaryInteraction}, {}});
    tick();
    EXPECT_TRUE(standIn->rules.noLoads) << "\"No Loads\" is the first rule";
    EXPECT_TRUE(w->getEngine().getGameplayRules().noLoads);
  }

  // a new key for "Run" through the controls screen, applied with "Yes"; the old key no longer runs
  auto& vesk = w->getObjectManager().getVesk();
  {
    KitLevelLoop loop{*standIn, *w};
    loop.openRing();
    loop.toOptionsRing();
    loop.rotateTo(QX1ItemId::DirectionKeys);
    std::ignore = loop.press(Action::PrimaryInteraction);
    ASSERT_TRUE(loop.until<menu::ControlsMenuState>());
    std::ignore = loop.press(Action::PrimaryInteraction);
    {
      const testsupport::testworld::HeldKey f1{hid::GlfwKey::F1};
      std::ignore = loop.tick();
    }
    std::ignore = loop.press(Action::Return);
    std::ignore = loop.press(Action::PrimaryInteraction);
    ASSERT_TRUE(loop.untilIdle());
    std::ignore = loop.press(Action::Return);
    EXPECT_EQ(loop.untilClosed(), std::nullopt);
    ASSERT_EQ(loop.menu, nullptr);

    const auto start = vesk.m_state.location.position;
    for(int i = 0; i < 20; ++i)
      std::ignore = loop.tick({{Action::Forward}, {}});
    EXPECT_EQ(vesk.m_state.location.position, start) << "the old key is unbound";
    {
      const testsupport::testworld::HeldKey f1{hid::GlfwKey::F1};
      for(int i = 0; i < 30; ++i)
        std::ignore = loop.tick();
    }
    EXPECT_GT(vesk.m_state.location.position.z, start.z) << "the new key runs";
  }
}
} // namespace worldtest
