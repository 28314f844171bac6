// The ring menu's view of a running world: the world, the engine that runs it and the engine's presenter.
#pragma once

#include "engine/hudbars.h"
#include "menu/menuworld.h"

#include <memory>

namespace engine
{
class Engine;
class Presenter;
} // namespace engine

namespace engine::world
{
class World;
}

namespace ui
{
class Ui;
class UiDrawCache;
}

namespace engine
{
// A frame's two-dimensional overlay batch: the engine's UI material, the world's palette, the UI viewport.
// drawCache: where the batch keeps its storage between frames; empty: the presenter's, shared by one batch a frame.
[[nodiscard]] ui::Ui makeFrameUi(
  Engine& engine, const world::World& world, const std::shared_ptr<ui::UiDrawCache>& drawCache = nullptr);

class LoopMenuWorld final : public menu::MenuWorld
{
public:
  // hasHomeSequence: whether the game flow offers the player's home on the title ring.
  LoopMenuWorld(Engine& engine, world::World& world, bool hasHomeSequence);

  [[nodiscard]] const hid::InputHandler& getInputHandler() const override;
  void playSoundEffect(QX1SoundEffect id) override;
  [[nodiscard]] Player& getPlayer() override;
  [[nodiscard]] ItemUser* findVesk() override;
  [[nodiscard]] core::Angle getVeskRotationY() const override;
  [[nodiscard]] const GameplayRules& getGameplayRules() const override;
  void setGameplayRules(const GameplayRules& rules) override;
  [[nodiscard]] std::string getLevelTitle() const override;
  [[nodiscard]] AudioSettings& getAudioSettings() override;
  void applyAudioSettings() override;
  [[nodiscard]] bool hasHomeSequence() const override;
  [[nodiscard]] std::optional<std::string> getItemTitle(QX1ItemId type) const override;
  [[nodiscard]] bool hasModel(QX1ItemId type) const override;
  [[nodiscard]] bool hasSpriteSequence(QX1ItemId type) const override;
  [[nodiscard]] std::unique_ptr<menu::ItemModel> createItemModel(
    QX1ItemId type, const std::shared_ptr<LightsBuffer>& lights) override;
  [[nodiscard]] const ui::QXFont& getQxFont() const override;
  void showHealthBar(ui::Ui& ui) override;
  [[nodiscard]] glm::ivec2 getRenderViewport() const override;
  [[nodiscard]] glm::ivec2 getWindowViewport() const override;
  [[nodiscard]] render::scene::Camera* getCamera() override;
  [[nodiscard]] render::material::MaterialManager* getMaterialManager() override;
  // The engine's configuration for the settings screen, with the driver's and the co-op settings' facts now.
  [[nodiscard]] menu::SettingsTarget getSettingsTarget() override;
  [[nodiscard]] std::vector<std::optional<LevelTitles>> getLevelSequenceTitles() const override;
  [[nodiscard]] std::string getLocale() const override;
  [[nodiscard]] std::map<std::filesystem::path, LevelTitles> getLevelTitles() const override;
  [[nodiscard]] SavedGames getSavedGames() const override;
  [[nodiscard]] bool hasSavedGames() const override;
  // A refused or failed save is told over the game (Engine::tellNotKept).
  void save(std::size_t slot) override;
  [[nodiscard]] std::optional<std::string> getSavegameFolderProblem() const override;
  [[nodiscard]] std::filesystem::path getSavegamePath(std::size_t slot) override;
  [[nodiscard]] EngineConfig& getEngineConfig() override;
  [[nodiscard]] hid::InputHandler& getControlsInputHandler() override;
  [[nodiscard]] const ControllerButtonIcons& getControllerButtonIcons() const override;

  // What the HUD bars show of the player character: health, hands, air and whether it is in water.
  [[nodiscard]] HudBarsSubject getHudBarsSubject();

private:
  Engine& m_engine;
  world::World& m_world;
  bool m_hasHomeSequence;
};
} // namespace engine
