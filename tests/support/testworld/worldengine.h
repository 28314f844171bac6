// A world built from a kit level on the headless engine: a stand-in for the engine run that records what the world
// asks of it, with a factory of kit objects (or the engine's own object classes) and recorded soundtracks.
#pragma once

#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/gameplayrules.h"
#include "engine/objects/object.h"
#include "engine/world.h"
#include "loader/file/item.h"
#include "render/scene/node.h"
#include "ui/qxfont.h"
#include "zemgl/gl/font.h"
#include "support/testworld/headless.h"
#include "support/testworld/scriptedinput.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport::testworld
{
// A game object of any type: a node under its room's, counting its updates; its switch answer is set by the test.
class KitObject final : public engine::objects::Object
{
public:
  KitObject(engine::world::World& world, const engine::world::Room& room, const loader::file::Item& item,
    std::size_t index)
      : Object{gsl_lite::make_not_null(static_cast<engine::objects::ObjectWorld*>(&world)),
        gsl_lite::make_not_null(&room), item, true},
        node{std::make_shared<render::scene::Node>(engine::objects::formatObjectName(item.type, index))}
  {
    render::scene::setParent(gsl_lite::make_not_null(node), room.node);
  }
  // Rebuilt from a savegame: deserialize fills in the rest.
  KitObject(engine::world::World& world, const engine::Location& location)
      : Object{gsl_lite::make_not_null(static_cast<engine::objects::ObjectWorld*>(&world)), location},
        node{std::make_shared<render::scene::Node>("kit object")}
  {
    render::scene::setParent(gsl_lite::make_not_null(node), location.room->node);
  }

  void update() override
  {
    ++updates;
  }
  [[nodiscard]] std::shared_ptr<render::scene::Node> getNode() const override
  {
    return node;
  }
  bool triggerSwitch(core::Frame timeout) override
  {
    switchTimeouts.emplace_back(timeout.get());
    return switchFires;
  }
  void updateLighting() override
  {
  }
  [[nodiscard]] core::BoundingBox getBoundingBox() const override
  {
    return {{core::Length{-64}, core::Length{64}}, {core::Length{-768}, core::Length{0}},
      {core::Length{-64}, core::Length{64}}};
  }

  std::shared_ptr<render::scene::Node> node;
  int updates = 0;
  bool switchFires = true;
  std::vector<int32_t> switchTimeouts;
};

// Every item with a valid room becomes a KitObject.
class KitObjectFactory final : public engine::world::ObjectFactory
{
public:
  [[nodiscard]] std::shared_ptr<engine::objects::Object> createObject(
    engine::world::World& world, const loader::file::Item& item, std::size_t index) const override
  {
    if(realObjects)
      return engine::world::LevelObjectFactory{}.createObject(world, item, index);
    if(item.room >= world.getRooms().size())
      return nullptr;
    return std::make_shared<KitObject>(world, world.getRooms()[item.room], item, index);
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<engine::objects::Object>> createObject(
    engine::world::World& world, const serialization::Deserializer<engine::objects::ObjectWorld>& ser) const override
  {
    if(realObjects)
      return engine::world::LevelObjectFactory{}.createObject(world, ser);
    auto object = std::make_shared<KitObject>(world, engine::Location::create(ser["@location"]));
    object->deserialize(ser);
    return gsl_lite::not_null<std::shared_ptr<engine::objects::Object>>{object};
  }

  // The engine's own object classes in place of kit objects.
  bool realObjects = false;
};

// The game flow's soundtracks: those of files, each a non-looping track of slot 0 played from its file; records
// every track asked for.
class RecordingSoundtracks final : public engine::SoundtrackList
{
public:
  [[nodiscard]] std::optional<Track> findTrack(engine::QX1TrackId id) const override
  {
    asked.emplace_back(id);
    if(!files.contains(id))
      return std::nullopt;
    return Track{};
  }
  [[nodiscard]] std::filesystem::path getFirstValidAlternative(
    engine::QX1TrackId id, const std::filesystem::path& /*root*/) const override
  {
    if(const auto it = files.find(id); it != files.end())
      return it->second;
    throw std::runtime_error{"no valid alternative found"};
  }

  [[nodiscard]] std::size_t timesAsked(engine::QX1TrackId id) const
  {
    return static_cast<std::size_t>(std::count(asked.begin(), asked.end(), id));
  }

  std::map<engine::QX1TrackId, std::filesystem::path> files;
  mutable std::vector<engine::QX1TrackId> asked;
};

class StandInEngine final : public engine::world::WorldEngine
{
public:
  // Its user data folder is a fresh temporary folder.
  explicit StandInEngine(HeadlessEngine& headless);

  [[nodiscard]] const engine::EngineConfig& getEngineConfig() const override
  {
    return config;
  }
  [[nodiscard]] const engine::GameplayRules& getGameplayRules() const override
  {
    return rules;
  }
  [[nodiscard]] const hid::InputHandler& getInputHandler() const override
  {
    return input.getHandler();
  }
  [[nodiscard]] std::filesystem::path getAssetDataPath() const override
  {
    return m_userData / "data";
  }
  [[nodiscard]] std::string getLocale() const override
  {
    return locale;
  }
  [[nodiscard]] const engine::SoundtrackList& getSoundtracks() const override
  {
    return soundtracks;
  }
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId type) const override
  {
    return getCreatureTraits(type).hitPoints;
  }
  // The object infos' traits when a game flow gives them; else creatureTraits for a type listed there, else 1000
  // hit points and the other defaults.
  [[nodiscard]] engine::ai::CreatureTraits getCreatureTraits(core::TypeId type) const override
  {
    if(objectInfos != nullptr)
      return objectInfos->getCreatureTraits(type);
    if(const auto it = creatureTraits.find(type.get()); it != creatureTraits.end())
      return it->second;
    engine::ai::CreatureTraits traits;
    traits.hitPoints = core::Health{1000};
    return traits;
  }
  [[nodiscard]] const engine::world::ObjectFactory& getObjectFactory() const override
  {
    return factory;
  }
  void customizeObject(core::TypeId type, const std::shared_ptr<engine::objects::Object>& object) override
  {
    if(script != nullptr)
      script->customizeObject(type, object);
  }
  [[nodiscard]] engine::world::WorldGeometrySetup getWorldGeometrySetup() override
  {
    return {gsl_lite::make_not_null(m_headless.getMaterialManager().get().get()), [] { return 0; }, m_userData,
      "test", nullptr, [](render::MultiTextureAtlas&) {}, [](const std::string&) {}, atlasPageSize};
  }
  void setCachedWorldGeometry(const std::filesystem::path& levelPath,
    const gsl_lite::not_null<std::shared_ptr<engine::world::WorldGeometry>>& geometry) override
  {
    cachedPath = levelPath;
    cachedGeometry = geometry.get();
  }
  void registerWorld(engine::world::World& world) override
  {
    liveWorlds.emplace(&world);
  }
  void unregisterWorld(engine::world::World& world) noexcept override
  {
    liveWorlds.erase(&world);
  }
  void resetSaveReminder() override
  {
    ++saveReminderResets;
  }
  [[nodiscard]] std::filesystem::path getSavegamePath(const std::optional<std::size_t>& slot) override
  {
    const auto folder = m_userData / "saves" / "test";
    std::filesystem::create_directories(folder);
    return folder / (slot.has_value() ? engine::makeSavegameFileName(*slot) : std::string{"quicksave.yaml"});
  }
  void setGameplayRules(const engine::GameplayRules& newRules) override
  {
    rules = newRules;
  }
  [[nodiscard]] const std::string& getGameflowId() const override
  {
    return gameflowId;
  }
  // The engine data folder's font, as the build assembles it.
  [[nodiscard]] gl::Font& getGhostNameFont() const override;
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> getSoundEngine() const override
  {
    return m_headless.getSoundEngine();
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Camera>> getRenderCamera() const override
  {
    return m_headless.getCamera();
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<render::scene::Node>> getSceneRoot() const override
  {
    return root;
  }
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override
  {
    return *m_headless.getMaterialManager();
  }
  void drawLoadingScreen(const std::string& text) override
  {
    loadingScreens.emplace_back(text);
  }
  void setQxFont(std::unique_ptr<ui::QXFont> font) override
  {
    qxFont = std::move(font);
  }
  [[nodiscard]] const ui::QXFont& getQxFont() const override
  {
    gsl_Expects(qxFont != nullptr);
    return *qxFont;
  }
  void dropQxFont(const ui::QXFont& font) override
  {
    if(qxFont.get() == &font)
      qxFont.reset();
  }
  void clearScreenOverlay() override
  {
    ++overlayClears;
  }
  void renderWorldGeometryFramebuffers(const std::vector<engine::world::Room>& rooms,
    std::span<engine::InstancedParticleCollection> /*roomParticles*/, const engine::ParticleWorld& /*particleWorld*/,
    const engine::CameraController& /*cameraController*/,
    const engine::CameraController::PortalSet& /*visiblePortals*/) override
  {
    renderedRooms.emplace_back(rooms.size());
  }

  engine::EngineConfig config;
  engine::GameplayRules rules;
  std::map<uint16_t, engine::ai::CreatureTraits> creatureTraits;
  std::string locale = "en_GB.UTF-8";
  std::string gameflowId = "qx1";
  RecordingSoundtracks soundtracks;
  KitObjectFactory factory;
  testsupport::testworld::ScriptedInput input;
  std::filesystem::path cachedPath;
  std::shared_ptr<engine::world::WorldGeometry> cachedGeometry;
  std::set<engine::world::World*> liveWorlds;
  int saveReminderResets = 0;
  // small pages keep the texture build quick; a level page with its borders needs 288
  int atlasPageSize = 256;
  int overlayClears = 0;
  std::vector<std::size_t> renderedRooms;
  std::vector<std::string> loadingScreens;
  std::unique_ptr<ui::QXFont> qxFont;
  // the game flow that customises the objects built; none leaves them as built
  const engine::GameflowScript* script = nullptr;
  // the game flow whose object infos give the objects' hit points and the creatures' traits; none takes them from
  // creatureTraits
  const engine::GameflowScript* objectInfos = nullptr;
  gsl_lite::not_null<std::shared_ptr<render::scene::Node>> root{
    gsl_lite::make_shared<render::scene::Node>("root")};

private:
  HeadlessEngine& m_headless;
  std::filesystem::path m_userData;
  mutable std::unique_ptr<gl::Font> m_ghostNameFont;

public:
  [[nodiscard]] const std::filesystem::path& getUserData() const noexcept
  {
    return m_userData;
  }
};
} // namespace testsupport::testworld
