// What the ring menu needs of the running world, its engine and its presenter. The level loop and the title loop
// implement it over their world; tests implement it with stand-ins.
#pragma once

#include "core/units.h"
#include "engine/controllerbuttons.h"
#include "engine/items_qx1.h"
#include "engine/savegame.h"
#include "engine/soundeffects_qx1.h"
#include "engine/world/shaderlight.h"
#include "settingstarget.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{
struct AudioSettings;
struct EngineConfig;
class ItemUser;
class Player;
struct GameplayRules;
} // namespace engine

namespace hid
{
class InputHandler;
}

namespace render::material
{
class MaterialManager;
}

namespace render::scene
{
class Camera;
}

namespace ui
{
class QXFont;
class Ui;
} // namespace ui

namespace menu
{
// The rendered model of one ring object: a skeletal model posed at one frame of its first animation.
class ItemModel
{
public:
  virtual ~ItemModel() = default;

  // Number of mesh parts (one per bone).
  [[nodiscard]] virtual std::size_t getPartCount() const = 0;
  // Shows the parts whose bit is set and hides the others, then rebuilds the merged mesh.
  virtual void setPartsVisible(std::uint32_t mask) = 0;
  // The extra rotation of part 1 (the compass needle) about the vertical axis.
  virtual void setNeedleRotation(const glm::mat4& patch) = 0;
  // Places the model, poses it at the frame of its animation and draws it, opaque parts first.
  virtual void render(const glm::mat4& modelMatrix, std::int32_t frame) = 0;
};

class MenuWorld
{
public:
  virtual ~MenuWorld() = default;

  // The presenter's input handler, updated once per logic tick by the owner.
  [[nodiscard]] virtual const hid::InputHandler& getInputHandler() const = 0;
  // A sound effect without an emitter.
  virtual void playSoundEffect(engine::QX1SoundEffect id) = 0;

  // The player record of the running game.
  [[nodiscard]] virtual engine::Player& getPlayer() = 0;
  // The player character, or null when the world has none (the title screen).
  [[nodiscard]] virtual engine::ItemUser* findVesk() = 0;
  // The player character's yaw, 0 without one; the compass needle points by it.
  [[nodiscard]] virtual core::Angle getVeskRotationY() const = 0;
  [[nodiscard]] virtual const engine::GameplayRules& getGameplayRules() const = 0;
  // Puts rules in force for the game started next; savegames store them.
  virtual void setGameplayRules(const engine::GameplayRules& rules) = 0;
  // The running level's title in the bitmap font's markup.
  [[nodiscard]] virtual std::string getLevelTitle() const = 0;
  // Whether the game flow has a home sequence (the "Gym" of the title menu).
  [[nodiscard]] virtual bool hasHomeSequence() const = 0;
  // The level's title of an item in the current language, if it has one.
  [[nodiscard]] virtual std::optional<std::string> getItemTitle(engine::QX1ItemId type) const = 0;

  // Whether the level has a skeletal model, or a sprite sequence, of the type.
  [[nodiscard]] virtual bool hasModel(engine::QX1ItemId type) const = 0;
  [[nodiscard]] virtual bool hasSpriteSequence(engine::QX1ItemId type) const = 0;
  // A new model node named "menu-object" for the type, lit by the lights; only for types with a model.
  [[nodiscard]] virtual std::unique_ptr<ItemModel> createItemModel(
    engine::QX1ItemId type, const std::shared_ptr<engine::LightsBuffer>& lights)
    = 0;

  // The bitmap font of the loaded level.
  [[nodiscard]] virtual const ui::QXFont& getQxFont() const = 0;
  // Sets the presenter's health-bar countdown to 40 and draws the status bars into the batch.
  virtual void showHealthBar(ui::Ui& ui) = 0;
  [[nodiscard]] virtual glm::ivec2 getRenderViewport() const = 0;
  [[nodiscard]] virtual glm::ivec2 getWindowViewport() const = 0;
  // The world's camera and the presenter's material manager; null when nothing is drawn (no GL context).
  [[nodiscard]] virtual render::scene::Camera* getCamera() = 0;
  [[nodiscard]] virtual render::material::MaterialManager* getMaterialManager() = 0;

  // The configuration's volumes, changed in place by the sound screen.
  [[nodiscard]] virtual engine::AudioSettings& getAudioSettings() = 0;
  // Makes the volumes now stored heard at once: the listener's gain and the music and sound-effect base gains.
  virtual void applyAudioSettings() = 0;

  // One element per item of the game flow's level sequence, in order: a level's titles by language code, or none
  // for the items that are not levels (videos, cutscenes and the like).
  using LevelTitles = std::unordered_map<std::string, std::string>;
  [[nodiscard]] virtual std::vector<std::optional<LevelTitles>> getLevelSequenceTitles() const = 0;
  // The engine's locale name, for example "de_DE.UTF-8".
  [[nodiscard]] virtual std::string getLocale() const = 0;

  // The game flow's level files with their titles by language code, in path order.
  [[nodiscard]] virtual std::map<std::filesystem::path, LevelTitles> getLevelTitles() const = 0;

  // savegames

  // The slots 0 .. engine::SavegameSlotCount - 1 that hold a savegame, and the quick save when there is one.
  using SavedGames = std::pair<std::map<std::size_t, engine::SavegameInfo>, std::optional<engine::SavegameInfo>>;
  [[nodiscard]] virtual SavedGames getSavedGames() const = 0;
  // Whether the quick save or any slot's savegame exists.
  [[nodiscard]] virtual bool hasSavedGames() const = 0;
  // Writes the running game into the slot's savegame. A save that is refused or fails is told to the player over
  // the game and the game goes on: nothing is thrown.
  virtual void save(std::size_t slot) = 0;
  // Why no savegame can be kept now, in the player's words and naming the folder (the savegame list says it); empty
  // when savegames can be kept.
  [[nodiscard]] virtual std::optional<std::string> getSavegameFolderProblem() const = 0;
  // The savegame file of the slot.
  [[nodiscard]] virtual std::filesystem::path getSavegamePath(std::size_t slot) = 0;

  // The engine's configuration (savegame list options, the input mapping sets in force), changed in place.
  [[nodiscard]] virtual engine::EngineConfig& getEngineConfig() = 0;
  // The same input handler as getInputHandler, for the controls screen: it installs mapping sets and takes the
  // recently pressed inputs.
  [[nodiscard]] virtual hid::InputHandler& getControlsInputHandler() = 0;
  // The controller icons by layout name.
  [[nodiscard]] virtual const engine::ControllerButtonIcons& getControllerButtonIcons() const = 0;
  // The menu's clock for waits the player holds a key through (the delayed overwrite, the controls screen's hold
  // keys) and for blinking.
  [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const
  {
    return std::chrono::steady_clock::now();
  }

  // What the settings screen changes: a world run by an engine returns makeSettingsTarget(engine).
  [[nodiscard]] virtual SettingsTarget getSettingsTarget() = 0;
};
} // namespace menu
