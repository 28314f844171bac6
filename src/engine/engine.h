// The context of one engine run: the folders, the game-flow script, the configuration, the presenter, the live
// worlds, the gameplay rules, the locale, the optional Glidos pack and the frame timer.
#pragma once

#include "core/i18n.h"
#include "engine/controllerbuttons.h"
#include "engine/frametimer.h"
#include "engine/gameplayrules.h"
#include "engine/savegame.h"
#include "engine/world.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace serialization
{
class SettingsFile;
}

namespace loader::qxx
{
class Glidos;
}

namespace engine
{
struct EngineConfig;
class Presenter;
class SoundtrackList;

// What the engine asks of the running game-flow script (the script library provides it). Destroying it ends
// the script.
class GameflowScript
{
public:
  GameflowScript() = default;
  GameflowScript(const GameflowScript&) = delete;
  GameflowScript& operator=(const GameflowScript&) = delete;
  virtual ~GameflowScript();

  // The game data's folder name inside <user-data>/"data".
  [[nodiscard]] virtual std::string getAssetRoot() const = 0;
  // Every required game file that is not under assetDir, in the script's order.
  [[nodiscard]] virtual std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const = 0;
  // The game flow's soundtracks.
  [[nodiscard]] virtual const SoundtrackList& getSoundtracks() const = 0;
  // One element per item of the level sequence, in order: a level's titles by language code, or none for the items
  // that are not levels.
  [[nodiscard]] virtual std::vector<std::optional<std::unordered_map<std::string, std::string>>>
    getLevelSequenceTitles() const = 0;
  // The game flow's level files with their titles by language code, in path order.
  [[nodiscard]] virtual std::map<std::filesystem::path, std::unordered_map<std::string, std::string>>
    getLevelTitles() const = 0;
  // The game flow's customize of the object info of the type; std::out_of_range "invalid map<K, T> key" without.
  virtual void customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object) const = 0;
  // The hit points of the game flow's object info of the type; std::out_of_range "invalid map<K, T> key" when the
  // game flow has none.
  [[nodiscard]] virtual core::Health getObjectHitPoints(core::TypeId type) const = 0;
  // The creature traits of the game flow's object info of the type; std::out_of_range "invalid map<K, T> key"
  // when the game flow has none.
  [[nodiscard]] virtual ai::CreatureTraits getCreatureTraits(core::TypeId type) const = 0;
};

// Starts the game flow's script from its folder.
using GameflowScriptFactory = std::function<std::unique_ptr<GameflowScript>(const std::filesystem::path& gameflowDir)>;

// The anisotropy level the driver can take: a configured level above the driver's maximum becomes the maximum
// rounded to the nearest integer; without anisotropic filtering (no maximum) the level is left as it is.
[[nodiscard]] uint32_t clampAnisotropyLevel(uint32_t configured, const std::optional<float>& driverMaximum);

// One engine per launch; main thread only. The worlds it builds reach it through their engine interface.
class Engine final : public world::WorldEngine
{
public:
  // Brings the engine up in this order: the script (gameflows/<gameflowId> under engineDataPath), the frame
  // timer, the locale and translations (the run's language, which ends with the engine: core::RunLanguage), the
  // check for missing game files (each logged fatal as "Missing required game file ", then the runtime error
  // "Missing required game file(s)"; a file under whose name stands a folder, a named pipe, a device or a socket, or
  // a link to one, is named in the error on a line of its own, saying what it is: "The game file "…" is a folder,
  // not a file."; a file the game flow names more than once is named once), "config.yaml" from
  // userDataPath, the presenter (showing "Booting"), the anisotropy clamp, the settings, the input mappings and the
  // Glidos pack. A "config.yaml" that cannot be used (not YAML, a value of the wrong kind or out of its range) does
  // not stop the run: the reason is logged naming the file and the key, the run goes on with every value that read
  // and the defaults for the rest, a copy of the file is kept as "config.yaml.bak" and the mended file replaces
  // "config.yaml" at once, before anything that may fail or end the run. A "config.yaml" that is a folder is a notice
  // too: nothing can be kept there. A texture pack folder that cannot be looked at now is a notice: the run goes
  // without the pack, and the setting stays for the next run. The notices are kept on disk as they arise
  // (shared::keepPendingNotices), so that a run that ends before it can tell them has them told by the next start.
  Engine(std::filesystem::path userDataPath, const std::filesystem::path& engineDataPath,
    const std::optional<std::string>& localeOverride, const std::string& gameflowId, const glm::ivec2& windowSize,
    bool borderless, const GameflowScriptFactory& startScript);
  // Writes "config.yaml" as writeConfiguration() does, unless that was done (a failure is logged, never thrown), then
  // tears down in reverse order.
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  Engine(Engine&&) = delete;
  Engine& operator=(Engine&&) = delete;

  // The run is ending on a failed contract, a fault of the program: the destructor leaves "config.yaml" as it was,
  // so that nothing the faulty run changed is kept.
  void keepConfigurationFile() noexcept;
  // The run is over: writes "config.yaml", unless the run failed a contract, the file could not be read or is no
  // file, or a file with faults could not be kept aside or mended. Returns what the player is to be told when the
  // write failed (the file as it was stays), "Could not write the configuration: <failure>; the settings changed in
  // this run are not kept", the failure naming the file once with the reason; the failure is logged too. Once only: a
  // later call, and the destructor, write nothing.
  [[nodiscard]] std::optional<std::string> writeConfiguration();

  // What the player is to be told when the run ends: the settings that could not be read or used, one line each
  // naming the file and the key, and, once, that the texture cache cannot be kept, naming the file or folder that
  // failed and the reason. Empty when every setting was used and everything was kept.
  [[nodiscard]] const std::vector<std::string>& getNotices() const noexcept
  {
    return m_notices;
  }
  // Adds a notice for the player, logged, and kept on disk until the launcher has told it.
  void addNotice(std::string notice);

  // Pushes the configuration into the presenter and every live world.
  void applySettings();
  // What runs before every game-flow item: a new empty scene and the settings.
  void prepareItemRun();

  // <user-data>/"data"/<asset root of the game flow>; not created.
  [[nodiscard]] std::filesystem::path getAssetDataPath() const override;
  // The locale up to its first "." (the encoding dropped).
  [[nodiscard]] std::string getLocaleWithoutEncoding() const;

  // for the worlds
  [[nodiscard]] const SoundtrackList& getSoundtracks() const override;
  // The running game flow's level titles (see GameflowScript::getLevelSequenceTitles).
  [[nodiscard]] std::vector<std::optional<std::unordered_map<std::string, std::string>>>
    getLevelSequenceTitles() const;
  // The running game flow's level files with their titles (see GameflowScript::getLevelTitles).
  [[nodiscard]] std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> getLevelTitles() const;
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId type) const override;
  [[nodiscard]] ai::CreatureTraits getCreatureTraits(core::TypeId type) const override;
  // The object classes' factory table, which every world builds its objects with.
  [[nodiscard]] const world::ObjectFactory& getObjectFactory() const override;
  void customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object) override;
  [[nodiscard]] world::WorldGeometrySetup getWorldGeometrySetup() override;
  void setCachedWorldGeometry(const std::filesystem::path& levelPath,
    const gsl_lite::not_null<std::shared_ptr<world::WorldGeometry>>& geometry) override;
  // The geometry last built for the level file; null for any other file.
  [[nodiscard]] std::shared_ptr<world::WorldGeometry> getCachedWorldGeometry(
    const std::filesystem::path& levelPath) const;
  void registerWorld(world::World& world) override;
  void unregisterWorld(world::World& world) noexcept override;
  // The save reminder falls due the configured minutes from now.
  void resetSaveReminder() override;
  [[nodiscard]] std::chrono::steady_clock::time_point getSaveReminderDue() const noexcept
  {
    return m_saveReminderDue;
  }
  // <user-data>/"saves"/<game-flow id>; not made here (saving makes it, see prepareSavegameWrite).
  [[nodiscard]] std::filesystem::path getSavegameRootPath() const;
  // Why the savegame folder cannot take new savegames, in the player's words (findSavegameFolderProblem); empty when
  // it can.
  [[nodiscard]] std::optional<std::string> getSavegameFolderProblem() const;
  // The folder of getSavegameRootPath() joined with makeSavegameFileName(slot), or "quicksave.yaml" without a slot.
  [[nodiscard]] std::filesystem::path getSavegamePath(const std::optional<std::size_t>& slot) override;
  // The "meta" of the slot's savegame file; empty when there is no such regular file. A file that cannot be read
  // throws serialization::Exception naming it.
  [[nodiscard]] std::optional<SavegameMeta> loadMeta(const std::optional<std::size_t>& slot);
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> getSoundEngine() const override;
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Camera>> getRenderCamera() const override;
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Node>> getSceneRoot() const override;
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override;
  [[nodiscard]] gl::Font& getGhostNameFont() const override;
  void drawLoadingScreen(const std::string& text) override;
  void setQxFont(std::unique_ptr<ui::QXFont> font) override;
  [[nodiscard]] const ui::QXFont& getQxFont() const override;
  void dropQxFont(const ui::QXFont& font) override;
  void clearScreenOverlay() override;
  void renderWorldGeometryFramebuffers(const std::vector<world::Room>& rooms,
    std::span<InstancedParticleCollection> roomParticles, const ParticleWorld& particleWorld,
    const CameraController& cameraController, const CameraController::PortalSet& visiblePortals) override;
  // The controller icons of the level textures, by layout; filled while a world builds its geometry.
  [[nodiscard]] const ControllerButtonIcons& getControllerButtonIcons() const noexcept
  {
    return m_controllerButtonIcons;
  }

  [[nodiscard]] const std::filesystem::path& getUserDataPath() const noexcept
  {
    return m_userDataPath;
  }
  [[nodiscard]] const std::filesystem::path& getEngineDataPath() const noexcept
  {
    return m_engineDataPath;
  }
  [[nodiscard]] const std::string& getGameflowId() const noexcept override
  {
    return m_gameflowId;
  }
  [[nodiscard]] EngineConfig& getEngineConfig() const noexcept override
  {
    return *m_engineConfig;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<EngineConfig>>& getEngineConfigPtr() const noexcept
  {
    return m_engineConfig;
  }
  [[nodiscard]] const std::shared_ptr<Presenter>& getPresenter() const noexcept
  {
    return m_presenter;
  }
  [[nodiscard]] const hid::InputHandler& getInputHandler() const override;
  [[nodiscard]] const GameplayRules& getGameplayRules() const noexcept override
  {
    return m_gameplayRules;
  }
  void setGameplayRules(const GameplayRules& rules) noexcept override
  {
    m_gameplayRules = rules;
  }
  [[nodiscard]] std::string getLocale() const override
  {
    return m_locale;
  }
  [[nodiscard]] const loader::qxx::Glidos* getGlidos() const noexcept
  {
    return m_glidos.get();
  }
  [[nodiscard]] FrameTimer& getFrameTimer() noexcept
  {
    return m_frameTimer;
  }

  // what the user-data folder did not keep

  // How long a message over the game stays, in ticks.
  static constexpr int MessageTicks = 180;
  // Tells the player over the game that something was not kept (a refused save, a screenshot), naming the file or
  // folder and the reason; logged. The first message of a kind in a run is also one of the run's notices
  // (getNotices), so that the launcher tells it again when the run ends; message is in English there and in the log,
  // and shown over the game in the run's language (translateNotice).
  void tellNotKept(const std::string& kind, std::string message);
  // As tellNotKept, for the first message of the kind in the run only (something that fails alike every time).
  void tellNotKeptOnce(const std::string& kind, std::string message);
  // The message over the game in the run's language, empty when there is none.
  [[nodiscard]] const std::string& getMessage() const noexcept
  {
    return m_message;
  }
  // One tick of the message's time.
  void advanceMessage() noexcept;

private:
  // The configured pack, or null without one. A pack folder whose status cannot be asked for (other than "not
  // found") is an unusable setting: the run goes on without the pack.
  [[nodiscard]] std::unique_ptr<loader::qxx::Glidos> loadGlidosPack();

  // the run's language, until everything else of the engine has gone
  std::optional<core::RunLanguage> m_language;
  std::filesystem::path m_userDataPath;
  std::filesystem::path m_engineDataPath;
  std::string m_gameflowId;
  std::unique_ptr<GameflowScript> m_script;
  gsl_lite::not_null<std::shared_ptr<EngineConfig>> m_engineConfig;
  std::shared_ptr<Presenter> m_presenter;
  std::set<world::World*> m_worlds;
  world::LevelObjectFactory m_objectFactory;
  std::chrono::steady_clock::time_point m_saveReminderDue{};
  GameplayRules m_gameplayRules{};
  std::string m_locale;
  std::unique_ptr<loader::qxx::Glidos> m_glidos;
  FrameTimer m_frameTimer;
  ControllerButtonIcons m_controllerButtonIcons;
  std::filesystem::path m_cachedWorldGeometryPath;
  std::shared_ptr<world::WorldGeometry> m_cachedWorldGeometry;
  // "config.yaml"
  std::unique_ptr<serialization::SettingsFile> m_configurationFile;
  bool m_configurationWritten = false;
  std::vector<std::string> m_notices;
  // a texture cache that cannot be kept is told once per run
  bool m_textureCacheUnkeptTold = false;
  std::string m_message;
  int m_messageTicks = 0;
  // the kinds of tellNotKept already among the notices
  std::set<std::string> m_notKeptTold;
};
} // namespace engine
