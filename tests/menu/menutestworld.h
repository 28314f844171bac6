// Stand-ins for the ring menu tests: a world with scripted input, a player record, a player character that only
// records, and models that record what the menu does to them.
#pragma once

#include "engine/engineconfig.h"
#include "engine/gameplayrules.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "menu/idleringmenustate.h"
#include "menu/menudisplay.h"
#include "menu/passportmenustate.h"
#include "menu/menuworld.h"
#include "engine/savegame.h"
#include "support/tempdir.h"
#include "support/testworld/scriptedinput.h"
#include "ui/uitestsupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace menutest
{
struct ModelLog
{
  std::vector<std::uint32_t> visibleMasks;
  int renders = 0;
};

class FakeItemModel final : public menu::ItemModel
{
public:
  FakeItemModel(std::size_t parts, ModelLog& log) : m_parts{parts}, m_log{&log}
  {
  }
  [[nodiscard]] std::size_t getPartCount() const override
  {
    return m_parts;
  }
  void setPartsVisible(std::uint32_t mask) override
  {
    m_log->visibleMasks.emplace_back(mask);
  }
  void setNeedleRotation(const glm::mat4& /*patch*/) override
  {
  }
  void render(const glm::mat4& /*modelMatrix*/, std::int32_t /*frame*/) override
  {
    ++m_log->renders;
  }

private:
  std::size_t m_parts;
  ModelLog* m_log;
};

class FakeVesk final : public engine::ItemUser
{
public:
  explicit FakeVesk(engine::Player& player) : m_player{&player}
  {
  }
  [[nodiscard]] core::Health getHealth() const override
  {
    return m_player->veskHealth;
  }
  void setHealth(core::Health health) override
  {
    m_player->veskHealth = health;
  }
  [[nodiscard]] engine::objects::HandStatus getHandStatus() const override
  {
    return engine::objects::HandStatus::None;
  }
  void setHandStatus(engine::objects::HandStatus /*status*/) override
  {
  }
  void updateVeskWeaponsStatus(const hid::InputHandler& /*input*/) override
  {
  }
  void playSoundEffect(engine::QX1SoundEffect id) override
  {
    sounds.emplace_back(id);
  }
  [[nodiscard]] engine::Player& getPlayer() override
  {
    return *m_player;
  }
  [[nodiscard]] const engine::EngineConfig& getEngineConfig() const override
  {
    return m_config;
  }

  std::vector<engine::QX1SoundEffect> sounds;

private:
  engine::Player* m_player;
  engine::EngineConfig m_config{};
};

// Every item type has a model unless removed from the set; no GL, so nothing is rendered into a framebuffer.
class TestWorld : public menu::MenuWorld
{
public:
  TestWorld()
  {
    for(int type = 0; type < 200; ++type)
      models.emplace(static_cast<engine::QX1ItemId>(type));
  }

  [[nodiscard]] const hid::InputHandler& getInputHandler() const override
  {
    return input.getHandler();
  }
  void playSoundEffect(engine::QX1SoundEffect id) override
  {
    sounds.emplace_back(id);
  }
  [[nodiscard]] engine::Player& getPlayer() override
  {
    return player;
  }
  [[nodiscard]] engine::ItemUser* findVesk() override
  {
    return hasVesk ? &vesk : nullptr;
  }
  [[nodiscard]] core::Angle getVeskRotationY() const override
  {
    return core::Angle{0};
  }
  [[nodiscard]] const engine::GameplayRules& getGameplayRules() const override
  {
    return rules;
  }
  [[nodiscard]] std::string getLevelTitle() const override
  {
    return "Test Level";
  }
  void setGameplayRules(const engine::GameplayRules& newRules) override
  {
    rules = newRules;
  }
  [[nodiscard]] engine::AudioSettings& getAudioSettings() override
  {
    return audioSettings;
  }
  void applyAudioSettings() override
  {
    appliedAudio.emplace_back(audioSettings);
  }
  [[nodiscard]] bool hasHomeSequence() const override
  {
    return homeSequence;
  }
  [[nodiscard]] std::optional<std::string> getItemTitle(engine::QX1ItemId /*type*/) const override
  {
    return std::nullopt;
  }
  [[nodiscard]] bool hasModel(engine::QX1ItemId type) const override
  {
    return models.contains(type);
  }
  [[nodiscard]] bool hasSpriteSequence(engine::QX1ItemId /*type*/) const override
  {
    return false;
  }
  [[nodiscard]] std::unique_ptr<menu::ItemModel> createItemModel(
    engine::QX1ItemId /*type*/, const std::shared_ptr<engine::LightsBuffer>& /*lights*/) override
  {
    return std::make_unique<FakeItemModel>(partCount, modelLog);
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    return fonts.getQxFont();
  }
  void showHealthBar(ui::Ui& /*ui*/) override
  {
    ++healthBarShown;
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
  [[nodiscard]] std::vector<std::optional<LevelTitles>> getLevelSequenceTitles() const override
  {
    return levelSequence;
  }
  [[nodiscard]] std::string getLocale() const override
  {
    return locale;
  }
  [[nodiscard]] menu::SettingsTarget getSettingsTarget() override
  {
    return settingsTarget;
  }
  [[nodiscard]] std::map<std::filesystem::path, LevelTitles> getLevelTitles() const override
  {
    return levelTitles;
  }
  [[nodiscard]] SavedGames getSavedGames() const override
  {
    SavedGames result;
    for(std::size_t slot = 0; slot < engine::SavegameSlotCount; ++slot)
      if(auto info = engine::readSavegameInfo(savePath(slot)); info.has_value())
        result.first.emplace(slot, std::move(*info));
    result.second = engine::readSavegameInfo(savePath(std::nullopt));
    return result;
  }
  [[nodiscard]] bool hasSavedGames() const override
  {
    const auto saves = getSavedGames();
    return !saves.first.empty() || saves.second.has_value();
  }
  void save(std::size_t slot) override
  {
    savedSlots.emplace_back(slot);
    writeSave(slot, "data/level1.phd", std::chrono::minutes{static_cast<int>(savedSlots.size()) * 1000});
  }
  [[nodiscard]] std::filesystem::path getSavegamePath(std::size_t slot) override
  {
    return savePath(slot);
  }
  [[nodiscard]] std::optional<std::string> getSavegameFolderProblem() const override
  {
    return savegameFolderProblem;
  }
  [[nodiscard]] engine::EngineConfig& getEngineConfig() override
  {
    return config;
  }
  [[nodiscard]] hid::InputHandler& getControlsInputHandler() override
  {
    return input.getHandler();
  }
  [[nodiscard]] const engine::ControllerButtonIcons& getControllerButtonIcons() const override
  {
    return buttonIcons;
  }
  [[nodiscard]] std::chrono::steady_clock::time_point now() const override
  {
    return clock;
  }

  // The savegame of the slot (empty: the quick save) in the test's savegame folder.
  [[nodiscard]] std::filesystem::path savePath(const std::optional<std::size_t>& slot) const
  {
    return savesFolder / (slot.has_value() ? engine::makeSavegameFileName(*slot) : std::string{"quicksave.yaml"});
  }
  // A savegame of the level with its sidecar, written at the given time after the file clock's epoch.
  void writeSave(const std::optional<std::size_t>& slot, const std::string& level, std::chrono::minutes time) const
  {
    const auto path = savePath(slot);
    std::ofstream{path} << "meta:\n  filename: " << level << "\n";
    engine::writeSavegameMeta(path, engine::SavegameMeta{level});
    std::filesystem::last_write_time(path, std::filesystem::file_time_type{} + time);
  }

  // The sounds played since the last call.
  std::vector<engine::QX1SoundEffect> takeSounds()
  {
    return std::exchange(sounds, {});
  }

  testsupport::testworld::ScriptedInput input;
  engine::Player player;
  FakeVesk vesk{player};
  bool hasVesk = true;
  engine::GameplayRules rules;
  bool homeSequence = false;
  std::set<engine::QX1ItemId> models;
  std::size_t partCount = 8;
  ModelLog modelLog;
  int healthBarShown = 0;
  std::vector<engine::QX1SoundEffect> sounds;
  uitest::TestFontSource fonts;
  // a configuration of its own; nothing to push it to
  menu::SettingsTarget settingsTarget{std::make_shared<engine::EngineConfig>(), [] {}};
  std::vector<std::optional<LevelTitles>> levelSequence;
  std::string locale = "en_GB.UTF-8";
  std::map<std::filesystem::path, LevelTitles> levelTitles;
  std::filesystem::path savesFolder = testsupport::freshTempDir("menu-saves");
  std::vector<std::size_t> savedSlots;
  // what getSavegameFolderProblem tells
  std::optional<std::string> savegameFolderProblem;
  engine::EngineConfig config;
  engine::ControllerButtonIcons buttonIcons;
  std::chrono::steady_clock::time_point clock{};
  engine::AudioSettings audioSettings;
  std::vector<engine::AudioSettings> appliedAudio; // the settings at each apply
};

// Runs one logic tick: the tick's input, then the display's update.
inline void tick(TestWorld& world, menu::MenuDisplay& display, const testsupport::testworld::InputTick& input = {})
{
  world.input.apply(input);
  display.update(world);
}

// Ticks until the state of type T is current; at most limit ticks. Returns the number of ticks run.
template <typename T> int tickUntil(TestWorld& world, menu::MenuDisplay& display, int limit = 100)
{
  int n = 0;
  while(dynamic_cast<T*>(&display.getCurrentState()) == nullptr && n < limit)
  {
    tick(world, display);
    ++n;
  }
  return n;
}

struct Menu
{
  menu::MenuDisplayMode mode;
  menu::PassportPageMode pageMode;
  bool allowClose;
};
inline constexpr Menu Title{menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false};
inline constexpr Menu InLevelWithSave{menu::MenuDisplayMode::InLevel, menu::PassportPageMode::SaveGame, true};
inline constexpr Menu InLevelNoSave{menu::MenuDisplayMode::InLevel, menu::PassportPageMode::None, true};
inline constexpr Menu GameOver{menu::MenuDisplayMode::GameOver, menu::PassportPageMode::RestartLevel, false};

// Opens the menu on its options ring, selects the passport and lets it open and leaf to its first page with
// content.
inline std::unique_ptr<menu::MenuDisplay> openPassport(TestWorld& world, const Menu& menu)
{
  auto display
    = std::make_unique<menu::MenuDisplay>(menu.mode, menu.pageMode, menu.allowClose, world, glm::ivec2{64, 64});
  tickUntil<menu::IdleRingMenuState>(world, *display);
  for(std::size_t r = 0; r < display->rings.size(); ++r)
  {
    for(std::size_t i = 0; i < display->rings[r]->list.size(); ++i)
    {
      if(display->rings[r]->list[i].type == engine::QX1ItemId::PassportClosed)
      {
        display->currentRingIndex = r;
        display->rings[r]->currentObject = i;
      }
    }
  }
  tick(world, *display, {{hid::Action::PrimaryInteraction}, {}});
  tickUntil<menu::PassportMenuState>(world, *display);
  return display;
}

// Ticks without input until the passport faces the camera and its page animation has stopped.
inline void settle(TestWorld& world, menu::MenuDisplay& display)
{
  for(int i = 0; i < 100; ++i)
  {
    const auto& passport = display.getCurrentRing().getCurrentObject();
    if(passport.rotationY == passport.selectedRotationY && passport.currentFrame == passport.goalFrame)
      return;
    tick(world, display);
  }
  FAIL() << "the passport does not settle";
}

// Lets the passport open and turn over its empty pages, one page animation each.
inline void skipEmptyPages(TestWorld& world, menu::MenuDisplay& display)
{
  for(int i = 0; i < 4; ++i)
  {
    settle(world, display);
    tick(world, display);
  }
  settle(world, display);
}

inline int page(menu::MenuDisplay& display)
{
  const auto& passport = display.getCurrentRing().getCurrentObject();
  return (passport.goalFrame - passport.openFrame) / 5;
}

// One press of an action, released on the next tick, then settling.
inline void press(TestWorld& world, menu::MenuDisplay& display, hid::Action action)
{
  tick(world, display, {{action}, {}});
  tick(world, display);
  settle(world, display);
}

template <typename T> bool isState(const menu::MenuDisplay& display)
{
  return dynamic_cast<T*>(&display.getCurrentState()) != nullptr;
}

// The names of the current ring's objects.
inline std::vector<engine::QX1ItemId> ringTypes(const menu::MenuRing& ring)
{
  std::vector<engine::QX1ItemId> types;
  for(const auto& object : ring.list)
    types.emplace_back(object.type);
  return types;
}
} // namespace menutest
