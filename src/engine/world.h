// One loaded level while it is played: rooms, boxes, floor data, cameras, sound sources, the camera controller and
// the level's audio, built from a level record; its tick, global effects, room swapping and the trigger runner.
#pragma once

#include "audio/emitter.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/ai/creatureinfo.h"
#include "engine/audioengine.h"
#include "engine/cameracontroller.h"
#include "engine/collisioninfo.h"
#include "engine/floordata/activationstate.h"
#include "engine/floordata/floordata.h"
#include "engine/instancedparticles.h"
#include "engine/ghostmanager.h"
#include "engine/inventory.h"
#include "engine/items_qx1.h"
#include "engine/lighting.h"
#include "engine/objectmanager.h"
#include "engine/objects/objectfactory.h"
#include "engine/objects/objectworld.h"
#include "engine/particleworld.h"
#include "engine/savegame.h"
#include "engine/skeletalmodelworld.h"
#include "engine/tracks_qx1.h"
#include "engine/world/box.h"
#include "engine/world/camerasink.h"
#include "engine/world/levelrecords.h"
#include "engine/world/room.h"
#include "engine/world/worldgeometry.h"
#include "serialization/serialization.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio
{
class SoundEngine;
class Voice;
} // namespace audio

namespace hid
{
class InputHandler;
}

namespace loader::file::level
{
class Level;
}

namespace render::material
{
class MaterialManager;
}

namespace render::scene
{
class Camera;
class Node;
} // namespace render::scene

namespace ui
{
class QXFont;
class Ui;
} // namespace ui

namespace engine
{
class Player;
struct EngineConfig;
struct GameplayRules;
} // namespace engine

namespace engine::objects
{
class ModelObject;
class PickupObject;
class VeskObject;
}

namespace engine::world
{
class World;
struct Sprite;

// What becomes of a level item and of a saved object: the object classes' factory.
class ObjectFactory
{
public:
  virtual ~ObjectFactory() = default;

  // The object of the level item with its index, or null (the factory logs why).
  [[nodiscard]] virtual std::shared_ptr<objects::Object> createObject(
    World& world, const loader::file::Item& item, std::size_t index) const = 0;
  // The object of a saved-object node, deserialized.
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<objects::Object>> createObject(
    World& world, const serialization::Deserializer<objects::ObjectWorld>& ser) const = 0;
};

// The object classes' factory table (every level's objects and savegames).
class LevelObjectFactory final : public ObjectFactory
{
public:
  [[nodiscard]] std::shared_ptr<objects::Object> createObject(
    World& world, const loader::file::Item& item, std::size_t index) const override;
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<objects::Object>> createObject(
    World& world, const serialization::Deserializer<objects::ObjectWorld>& ser) const override;
};

// What a world needs of the engine run that builds it and of that run's presenter. The engine implements it; it
// outlives every world it builds. Main thread only.
class WorldEngine
{
public:
  virtual ~WorldEngine() = default;

  // The same object for the engine's whole life: settings changes are written into it, so readers may keep it.
  [[nodiscard]] virtual const EngineConfig& getEngineConfig() const = 0;
  [[nodiscard]] virtual const GameplayRules& getGameplayRules() const = 0;
  // The presenter's input, which the player object reads every tick.
  [[nodiscard]] virtual const hid::InputHandler& getInputHandler() const = 0;
  // The game flow's asset root inside the user data folder's "data": the root of soundtrack files.
  [[nodiscard]] virtual std::filesystem::path getAssetDataPath() const = 0;
  // The engine's locale name, such as "de_DE.UTF-8".
  [[nodiscard]] virtual std::string getLocale() const = 0;
  // The running game flow's soundtracks.
  [[nodiscard]] virtual const SoundtrackList& getSoundtracks() const = 0;
  // The hit points of the game flow's object info of the type; std::out_of_range "invalid map<K, T> key" without.
  [[nodiscard]] virtual core::Health getObjectHitPoints(core::TypeId type) const = 0;
  // The creature traits of the game flow's object info of the type; std::out_of_range "invalid map<K, T> key"
  // without.
  [[nodiscard]] virtual ai::CreatureTraits getCreatureTraits(core::TypeId type) const = 0;
  [[nodiscard]] virtual const ObjectFactory& getObjectFactory() const = 0;
  // Runs the game flow's customize of the object info of the type on the object; std::out_of_range "invalid
  // map<K, T> key" without an info.
  virtual void customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object) = 0;
  // What building a level's geometry needs: the material manager, the texture cache folder, the texture pack, the
  // controller icons and the loading screen.
  [[nodiscard]] virtual WorldGeometrySetup getWorldGeometrySetup() = 0;
  // Remembers the geometry as the one cached geometry of the level path, replacing the previous pair.
  virtual void setCachedWorldGeometry(
    const std::filesystem::path& levelPath, const gsl_lite::not_null<std::shared_ptr<WorldGeometry>>& geometry) = 0;
  // The set of live worlds that changed settings are pushed to; a world joins while it lives.
  virtual void registerWorld(World& world) = 0;
  virtual void unregisterWorld(World& world) noexcept = 0;
  virtual void resetSaveReminder() = 0;
  // The savegame file of the slot (empty: the quick save) in the game flow's savegame folder (not made here).
  [[nodiscard]] virtual std::filesystem::path getSavegamePath(const std::optional<std::size_t>& slot) = 0;
  // A loaded savegame's rules replace the current ones.
  virtual void setGameplayRules(const GameplayRules& rules) = 0;
  // The running game flow's id, such as "qx1".
  [[nodiscard]] virtual const std::string& getGameflowId() const = 0;

  // presenter
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> getSoundEngine() const = 0;
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<render::scene::Camera>> getRenderCamera() const = 0;
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<render::scene::Node>> getSceneRoot() const = 0;
  [[nodiscard]] virtual render::material::MaterialManager& getMaterialManager() const = 0;
  // The font of the co-op players' name labels.
  [[nodiscard]] virtual gl::Font& getGhostNameFont() const = 0;
  virtual void drawLoadingScreen(const std::string& text) = 0;
  // The level's bitmap font, made of the sprites of its FontGraphics sequence.
  virtual void setQxFont(std::unique_ptr<ui::QXFont> font) = 0;
  // The font set last; "m_qxFont != nullptr" before.
  [[nodiscard]] virtual const ui::QXFont& getQxFont() const = 0;
  // Drops the font when it is still the one set last: a world going away takes the font's sprites with it.
  virtual void dropQxFont(const ui::QXFont& font) = 0;
  virtual void clearScreenOverlay() = 0;
  // Draws the rooms as seen by the camera into the render pipeline's framebuffers.
  virtual void renderWorldGeometryFramebuffers(const std::vector<Room>& rooms,
    std::span<InstancedParticleCollection> roomParticles, const ParticleWorld& particleWorld,
    const CameraController& cameraController, const CameraController::PortalSet& visiblePortals) = 0;
};

// A level's fixed sound emitter, in audio space.
class PositionalEmitter final : public audio::Emitter
{
public:
  // position: world coordinates
  PositionalEmitter(const core::GenericVec<core::Length>& position, const gsl_lite::not_null<audio::SoundEngine*>& engine);

  [[nodiscard]] glm::vec3 getPosition() const override
  {
    return m_position;
  }

private:
  glm::vec3 m_position;
};

// A sound source's voice with the swap states in which it sounds.
struct StaticSoundEffect
{
  std::weak_ptr<audio::Voice> voice;
  bool playInSwappedState = false;
  bool playInNormalState = false;
};

// A notification of a recent pickup, drawn by the level loop.
struct PickupWidget
{
  static constexpr int32_t Duration = 75;

  int32_t remainingTicks = Duration;
  gsl_lite::not_null<const Sprite*> sprite;
  uint64_t count = 1;
};

// Global effects as animation commands and trigger flip effects name them.
enum class GlobalEffect : uint8_t
{
  TurnObject = 0,
  ShakeCamera = 1,
  ResetVesk = 2,
  BubblesFromHead = 3,
  FinishLevel = 4,
  Rumble = 5,
  FlowingWater = 6,
  GlassyFlow = 7,
  Clank = 8,
  StairsToSlope = 9,
  LowHum = 10,
  Settling = 11,
  FreeHands = 12,
  SwapRooms = 13,
  PistolIntoHand = 14,
  SecretFound = 15,
  Flicker = 16,
};

// A FlipMap command on a flip map's state: Switch triggers toggle its activation set with the trigger's, all others
// set the trigger's bits (no clearing, also not for AntiPad). Returns whether the rooms must be swapped: a complete
// set wants them swapped, anything less normal; a one-shot trigger completing the set locks the state. A locked
// state asks for nothing.
[[nodiscard]] bool applyFlipMapCommand(floordata::ActivationState& flipState, const floordata::ActivationState& trigger,
  floordata::TriggerType triggerType, bool roomsSwapped);

// The activation-set part of activating an object: nothing for a locked (one-shot) state; otherwise the timer takes
// the trigger's timeout and the set changes (Switch toggles, AntiPad clears, others set), logged at trace severity
// with the object's name; a complete set is locked by a one-shot trigger. Returns whether the set is complete.
[[nodiscard]] bool applyActivation(floordata::ActivationState& objectState, core::Frame& timer,
  const floordata::ActivationState& trigger, floordata::TriggerType triggerType, const std::string& objectName);

// One level run. Neither copied nor moved; main thread only (the fade of effect 9 runs on the audio device's updater
// thread and only flags its end to the next tick).
class World final
  : public objects::FactoryWorld
  , public CameraWorld
  , public SkeletalModelWorld
  , public AudioWorld
  , public PickupReplacer
  , public DynamicLightsSource
  , public ParticleWorld
  , public GhostLevel
  , public LevelRecords
{
public:
  using ItemTitles = std::map<std::string, std::map<QX1ItemId, std::string>>;

  // Builds the level run in a fixed order: audio engine and samples, geometry (or the cached one), pre-flight checks,
  // boxes and zones, rooms with their static meshes and scene nodes, cinematic frames, camera sinks, sector links,
  // the camera controller, the sound sources and the secret count; then the font and the ambient track.
  //
  // Levels whose data would break the run later are refused with std::runtime_error "The level file <file> cannot be
  // played: <what is wrong>" (MissingModel for a missing model): references past their lists, impossible frames or
  // keyframes, missing models, sprites or player animations (the audit in animation, geometry, room, sector and box
  // code), creatures whose models lack the bones or the other models their code uses (objects/creaturemodels.h, also
  // when a savegame brings the objects). The game flow's traits of every creature type a level item makes (its own,
  // a hatched one's, the other form either changes into) that a creature cannot use are the game flow's fault: they
  // pass on as GameflowDataError (requireCreatureTraits), also when a savegame brings the objects. A failed contract
  // passes on. No FontGraphics sequence: std::out_of_range. fromSave: no objects created.
  World(WorldEngine& engine, std::unique_ptr<loader::file::level::Level> level, std::string title,
    std::optional<QX1TrackId> ambientTrack, bool useAlternativeVesk, ItemTitles itemTitles,
    std::shared_ptr<Player> player, std::shared_ptr<Player> initialLevelStartPlayer, bool fromSave,
    std::shared_ptr<WorldGeometry> cachedGeometry, const std::filesystem::path& levelPath);
  ~World() override;
  World(const World&) = delete;
  World(World&&) = delete;
  World& operator=(const World&) = delete;
  World& operator=(World&&) = delete;

  // ticks

  // One game tick: update, particles changing rooms, the active effect and the underwater filter, water-bed bubbles,
  // then the camera's tick.
  void gameTick(bool godMode);
  // The object and presentation part of a tick: low-health strength, animated textures, pickup notifications,
  // finished voices.
  void update(bool godMode);
  // One step of the cinematic camera; false when the frames are used up.
  bool cinematicTick();
  // A cutscene frame: every object and room shown, without the low-health picture.
  void renderCutscene();

  // global effects and rooms

  // Runs global effect id once; object: the animating object, or null. An id above 16 is logged and ignored; so is
  // an effect that acts on an object when none is given (an active effect has none).
  void runEffect(std::size_t id, objects::Object* object) override;
  [[nodiscard]] const std::optional<std::size_t>& getActiveEffect() const noexcept
  {
    return m_activeEffect;
  }
  [[nodiscard]] core::Frame getEffectTimer() const noexcept
  {
    return m_effectTimer;
  }
  // The camera shake of something happening at the world position: 100 there, less with the squared distance to
  // the camera, nothing beyond 16384 on an axis.
  void shakeCameraNear(const core::GenericVec<core::Length>& position);
  // Sets (or clears) the effect that runs every tick, with its timer at 0.
  void setActiveEffect(std::optional<std::size_t> effect) noexcept
  {
    m_activeEffect = effect;
    m_effectTimer = core::Frame{0};
  }
  // Exchanges every room that has an alternate room with it.
  void swapAllRooms();
  [[nodiscard]] bool roomsAreSwapped() const noexcept
  {
    return m_roomsAreSwapped;
  }
  // Plays the sound sources of the current swap state and pauses the others.
  void updateStaticSoundEffects();
  [[nodiscard]] const std::vector<StaticSoundEffect>& getStaticSoundEffects() const noexcept
  {
    return m_staticSoundEffects;
  }
  // Lights gathered again and the sectors' rooms above and below re-linked (after swapping or loading).
  void connectSectors();

  // triggers

  // Runs the floor-data entry (a Death or CommandSequence chunk header, may be null) that the floor query found
  // under the player (isHeavy false) or a heavy object (isHeavy true).
  void handleCommandSequence(const floordata::FloorDataValue* floorData, bool isHeavy);
  [[nodiscard]] const std::bitset<16>& getSecretsFound() const noexcept
  {
    return m_secretsFound;
  }
  [[nodiscard]] std::array<floordata::ActivationState, 10>& getMapFlipActivationStates() noexcept
  {
    return m_mapFlipActivationStates;
  }

  // pickups and titles

  // A notification of the sprite added in this tick takes the new count; otherwise a new one is appended.
  void addPickupWidget(const Sprite& sprite, uint64_t count);
  // Lines the live notifications up from the right edge leftwards at nine tenths of the height, each sprite at half
  // size with its count when above 1.
  void drawPickupWidgets(ui::Ui& ui) const;
  [[nodiscard]] const std::vector<PickupWidget>& getPickupWidgets() const noexcept
  {
    return m_pickupWidgets;
  }
  // A pickup of the type, dropped during play at the position in the room: shows the first sprite of the type's
  // sprite sequence (which must have one) under the room's node; registered without an id.
  std::shared_ptr<objects::PickupObject> createPickup(
    QX1ItemId type, const gsl_lite::not_null<const Room*>& room, const core::GenericVec<core::Length>& position);
  // The item's title in the engine's language (its locale up to the first '.'), else in "en_GB", else nothing.
  [[nodiscard]] std::optional<std::string> getItemTitle(QX1ItemId type) const;

  // The player object takes the damage (with the gameplay rule noHits any damage kills); returns the damage.
  core::Health hitVesk(core::Health damage) override;
  // savegames

  // The savegame list: the slots 0 .. SavegameSlotCount - 1 that hold a savegame file, and the quick save. A
  // missing sidecar is written from its savegame where it can be; a savegame whose "meta" cannot be read is logged and
  // left out.
  using SavedGames = std::pair<std::map<std::size_t, SavegameInfo>, std::optional<SavegameInfo>>;

  // Writes the savegame ("meta", "data", "gameplayRules") and its sidecar as one (see writeSavegameFiles): both are
  // in place and the save reminder restarts, or a failure leaves the previous savegame and its sidecar as they were
  // and throws SavegameSaveError naming the file. Neither is written through a symbolic link or over anything that
  // is no regular file.
  void save(const std::filesystem::path& path);
  // The savegame of the slot (empty: the quick save), then the screen overlay is cleared. The level loop's quick
  // save and the ring menu call this. A folder that cannot take it or another copy holding the user-data folder
  // refuse it first (SavegameSaveError, see prepareSavegameWrite).
  void save(const std::optional<std::size_t>& slot);
  // Reads the slot's savegame (empty: the quick save) into this world, which must have been built for loading and
  // not ticked yet. Every failure (no file, a savegame of another level, broken YAML, a missing key, a bad value,
  // a failed contract check while reading) is logged and thrown as SavegameLoadError naming the file and the
  // reason: the caller drops this world and the game goes on without it. A level mismatch and a bad room order are
  // found before anything changes.
  void load(const std::optional<std::size_t>& slot);
  [[nodiscard]] SavedGames getSavedGames() const;
  // Whether the quick save or any slot's savegame exists as a regular file.
  [[nodiscard]] bool hasSavedGames() const;
  // The world's document below the savegame's "data" key.
  void serialize(const serialization::Serializer<World>& ser) const;
  void deserialize(const serialization::Deserializer<World>& ser);

  // The player object, or null when the level has none.
  [[nodiscard]] objects::VeskObject* findVesk() const noexcept;
  // Every mesh part of the player object's skeleton takes the mesh of the same index of the alternative player
  // model; without withHead the head (part 14) keeps the normal player model's. A level without the alternative
  // model keeps the player's meshes (with a warning). The player object must exist.
  void useAlternativeVesk(bool withHead);

  // The level's one Tolvan enemy, sharing ownership with the object manager; empty when there is none. Saved as
  // "tolvan".
  [[nodiscard]] std::shared_ptr<objects::Object> getTolvan() const
  {
    return m_tolvan;
  }
  // The object manager's pointer for the object; null, or an object it does not hold by id (such as one created
  // during play), empties the reference.
  void setTolvan(const objects::Object* object);

  // accessors

  // The player's collision queries: its location and the heights with the objects' adjustments.
  [[nodiscard]] const CollisionWorld& getCollisionWorld() const noexcept
  {
    return m_collisionWorld;
  }
  [[nodiscard]] const std::vector<Room>& getRooms() const override
  {
    return m_rooms;
  }
  [[nodiscard]] std::vector<Room>& getRooms()
  {
    return m_rooms;
  }
  // Each room's instanced particles, under the room's index; exchanged with the rooms.
  [[nodiscard]] std::span<InstancedParticleCollection> getRoomParticles() noexcept
  {
    return m_roomParticles;
  }
  [[nodiscard]] const std::vector<Box>& getBoxes() const noexcept override
  {
    return m_boxes;
  }
  [[nodiscard]] std::vector<CameraSink>& getCameraSinks() override
  {
    return m_cameraSinks;
  }
  [[nodiscard]] std::span<const CinematicFrame> getCinematicFrames() const override
  {
    return m_cinematicFrames;
  }
  [[nodiscard]] const std::vector<floordata::FloorDataValue>& getFloorData() const noexcept override
  {
    return m_floorData;
  }
  [[nodiscard]] WorldGeometry& getWorldGeometry() const override
  {
    gsl_Assert(m_worldGeometry != nullptr);
    return *m_worldGeometry;
  }
  [[nodiscard]] Player& getPlayer() const
  {
    gsl_Expects(m_player != nullptr);
    return *m_player;
  }
  [[nodiscard]] const std::shared_ptr<Player>& getInitialLevelStartPlayer() const noexcept
  {
    return m_initialLevelStartPlayer;
  }
  [[nodiscard]] WorldEngine& getEngine() const noexcept
  {
    return *m_engine;
  }
  [[nodiscard]] AudioEngine& getAudioEngine() const noexcept
  {
    return *m_audioEngine;
  }
  [[nodiscard]] CameraController& getCameraController() const
  {
    gsl_Assert(m_cameraController != nullptr);
    return *m_cameraController;
  }
  [[nodiscard]] const std::string& getTitle() const noexcept
  {
    return m_title;
  }
  [[nodiscard]] std::size_t getTotalSecrets() const noexcept
  {
    return m_totalSecrets;
  }
  [[nodiscard]] bool levelFinished() const noexcept override
  {
    return m_levelFinished;
  }
  [[nodiscard]] float getLowHealthStrength() const noexcept
  {
    return m_lowHealthStrength;
  }
  [[nodiscard]] core::Frame getGhostFrame() const noexcept override
  {
    return m_ghostFrame;
  }
  void nextGhostFrame() noexcept override
  {
    m_ghostFrame += core::Frame{1};
  }
  [[nodiscard]] const std::filesystem::path& getLevelFilename() const noexcept override
  {
    return m_levelFilename;
  }

  // ObjectWorld
  [[nodiscard]] ObjectManager& getObjectManager() override
  {
    return m_objectManager;
  }
  [[nodiscard]] const ObjectManager& getObjectManager() const override
  {
    return m_objectManager;
  }
  [[nodiscard]] gsl_lite::not_null<audio::SoundEngine*> getSoundEngine() const override;
  std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter) override;
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId type) const override;
  // The engine's answer for the type.
  [[nodiscard]] ai::CreatureTraits getCreatureTraits(core::TypeId type) const
  {
    return m_engine->getCreatureTraits(type);
  }
  // Refuses the game flow's traits of a creature type when a creature cannot use them, or when the game flow has no
  // object info of the type: GameflowDataError "The object info of type 7 Wolf in game flow <id> gives the collision
  // radius -1, but a creature needs 0 to 511; a creature of the level file <file> takes that type" (or "The game flow
  // <id> has no object info of type ..."). Building the world checks every creature type a level item makes, so that
  // no creature meets such traits in play.
  void requireCreatureTraits(core::TypeId type) const;
  [[nodiscard]] std::shared_ptr<objects::Object> createObject(const loader::file::Item& item, std::size_t index) override;
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<objects::Object>> createObject(
    const serialization::Deserializer<objects::ObjectWorld>& ser) override;
  [[nodiscard]] const SkeletalModelWorld& getSkeletalModelWorld() const override
  {
    return *this;
  }
  [[nodiscard]] ParticleWorld& getParticleWorld() override
  {
    return *this;
  }
  [[nodiscard]] const DynamicLightsSource& getDynamicLightsSource() const override
  {
    return *this;
  }
  [[nodiscard]] const std::vector<Sprite>& getSprites() const override;
  void saveSkeleton(const std::shared_ptr<SkeletalModelNode>& skeleton,
    const serialization::Serializer<objects::ObjectWorld>& ser) override;
  void loadSkeleton(
    std::shared_ptr<SkeletalModelNode>& skeleton, const serialization::Deserializer<objects::ObjectWorld>& ser) override;

  // FactoryWorld (with findAnimatedModelForType below)
  [[nodiscard]] const SpriteSequence* findSpriteSequenceForType(core::TypeId type) const override;
  void customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object) override;

  // CameraWorld
  [[nodiscard]] core::Length getFloorHeight(
    gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const override;
  [[nodiscard]] core::Length getCeilingHeight(
    gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const override;
  [[nodiscard]] std::pair<bool, Location> traceLineOfSight(
    const Location& start, const core::GenericVec<core::Length>& goal) const override;
  [[nodiscard]] std::shared_ptr<objects::Object> getObject(uint16_t id) const override;
  [[nodiscard]] std::shared_ptr<objects::Object> getPlayerObject() const override;
  [[nodiscard]] CameraSubject getSubject(const objects::Object& object) const override;
  [[nodiscard]] bool isAlreadyLookedAt(const objects::Object& object) const override;
  void setAlreadyLookedAt(objects::Object& object) override;
  [[nodiscard]] core::QXRotation& getPlayerHeadRotation() override;
  [[nodiscard]] core::QXRotation& getPlayerTorsoRotation() override;
  [[nodiscard]] core::QXRotationXY getPlayerWeaponTargetVector() const override;

  // SkeletalModelWorld
  [[nodiscard]] const AnimationTables& getAnimationTables() const override;
  [[nodiscard]] const SkeletalModelType* findAnimatedModelForType(core::TypeId type) const override;
  [[nodiscard]] core::TypeId find(const SkeletalModelType& model) const override;
  [[nodiscard]] std::unique_ptr<SkeletalMeshMerge> startSkeletalMeshMerge() const override;
  [[nodiscard]] bool getAnimSmoothing() const override;
  [[nodiscard]] int getLightingMode() const override;

  // AudioWorld
  [[nodiscard]] std::optional<VeskStateId> getPlayerAnimState() const override;
  void finishLevel() override
  {
    m_levelFinished = true;
  }

  // PickupReplacer
  void replaceItemSprites(QX1ItemId source, QX1ItemId target) override;

  // LevelRecords: the rooms' sectors and the boxes
  [[nodiscard]] Sector& getMutableSector(const Sector& sector) override;
  [[nodiscard]] Box& getMutableBox(const Box& box) override;

  // DynamicLightsSource
  [[nodiscard]] Lights getPlayerDynamicLights() const override;

  // ParticleWorld (the player character's operations need the player object)
  [[nodiscard]] const DynamicLightsSource& getDynamicLights() const override
  {
    return *this;
  }
  void stopSoundEffect(QX1SoundEffect id, const audio::Emitter* emitter) override;
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override;
  [[nodiscard]] ParticleCollection& getParticles() override
  {
    return m_objectManager.getParticles();
  }
  [[nodiscard]] core::Length computeFloorHeight(
    const gsl_lite::not_null<const Sector*>& sector, const core::GenericVec<core::Length>& position) const override;
  [[nodiscard]] core::Length computeCeilingHeight(
    const gsl_lite::not_null<const Sector*>& sector, const core::GenericVec<core::Length>& position) const override;
  [[nodiscard]] core::GenericVec<core::Length> getVeskPosition() const override;
  [[nodiscard]] bool isVeskNear(const core::GenericVec<core::Length>& position, core::Length radius) const override;
  [[nodiscard]] core::Health getVeskHealth() const override;
  [[nodiscard]] core::Length getVeskSpeed() const override;
  [[nodiscard]] core::Angle getVeskHeading() const override;
  [[nodiscard]] core::BoundingBox getVeskBoundingBox() const override;
  [[nodiscard]] std::size_t getVeskMeshPartCount() const override;
  [[nodiscard]] std::span<const glm::mat4> getVeskBoneSphereMatrices() const override;
  void setVeskHit() override;
  void startVeskStumbling(const core::GenericVec<core::Length>& source) override;
  void playVeskSoundEffect(QX1SoundEffect id) override;

  // GhostLevel (getRooms, the ghost frame counter, the level file and finish flag, the animation smoothing, the
  // lighting mode and the material manager above)
  [[nodiscard]] const std::vector<Mesh>& getGhostMeshes() const override
  {
    return getWorldGeometry().getMeshes();
  }
  // The player character's health; the level start's health when the level has no player character.
  [[nodiscard]] core::Health getPlayerHealth() const override;
  [[nodiscard]] const std::string& getGameflowId() const override
  {
    return m_engine->getGameflowId();
  }
  [[nodiscard]] gl::Font& getGhostNameFont() const override
  {
    return m_engine->getGhostNameFont();
  }

private:
  class PlayerCollisionWorld final : public CollisionWorld
  {
  public:
    explicit PlayerCollisionWorld(const World& world) noexcept
        : m_world{world}
    {
    }
    [[nodiscard]] Location getVeskLocation() const override;
    [[nodiscard]] HeightResult getFloorHeight(
      gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const override;
    [[nodiscard]] HeightResult getCeilingHeight(
      gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const override;

  private:
    const World& m_world;
  };

  // The engine's registration for the world's life; also undone when a later construction step throws.
  class Registration final
  {
  public:
    Registration(WorldEngine& engine, World& world);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

  private:
    WorldEngine& m_engine;
    World& m_world;
  };

  void initLevel(loader::file::level::Level& level, bool fromSave);
  void preFlightChecks(const loader::file::level::Level& level) const;
  void initBoxes(const loader::file::level::Level& level);
  void initRooms(const loader::file::level::Level& level);
  void initCameraController();
  void initSoundSources(const loader::file::level::Level& level);
  void countSecrets();
  [[nodiscard]] RoomSceneSetup makeRoomSceneSetup();

  void playGlobalSoundEffect(QX1SoundEffect id);
  void runFlowingWater();
  // Up to 11 bubbles from 50 in front of the head's bone (bone 14) with a gurgle; none from a model without it.
  void blowBubblesFromHead(objects::ModelObject& object);
  // The right hand's part (10) shows the pistol of the pistols' animation model, when both have the bone.
  void putPistolIntoHand(objects::ModelObject& object);
  // Now and then a bubble rises from a sector of the room's bed: for a visible water room, three chances of 1 in
  // 100 per sector over no room below.
  void spawnWaterBedBubbles(std::size_t roomIndex);
  // The floor patches of the blocks standing in the room taken off (sign 1) or put on again (sign -1), each block's
  // smoothed poses dropped.
  void patchBlockFloors(const Room& room, int sign);
  void runStairsToSlope();
  void runFlicker();
  void swapWithAlternate(Room& room, Room& alternate);
  void activateObject(objects::Object& object, const floordata::ActivationState& trigger,
    floordata::TriggerType triggerType);
  // The player standing on its floor; false without a player object.
  [[nodiscard]] bool isPlayerOnFloor() const;
  // The current a trigger names: the player's route flows to the sink's box, as near the sink as the box allows,
  // with the strength of the sink's room word times 6.
  void setUnderwaterCurrent(const CameraSink& sink);
  void awardSecret(std::size_t secret);
  // The savegame's "meta": the level file relative to the asset data folder.
  [[nodiscard]] SavegameMeta makeSavegameMeta() const;
  // Detaches everything from the scene root and hangs the rooms' nodes, holding only their scenery, back on it.
  void resetScene();
  // Exchanges two rooms as whole records, their particles included.
  void exchangeRooms(Room& a, Room& b);
  // Particles whose location names another room move to that room's collection, in room order.
  void moveParticlesBetweenRooms();
  // Brings the rooms into the order of the saved physical ids in one pass of exchanges.
  void reorderRooms(const std::vector<std::size_t>& physicalIds);

  gsl_lite::not_null<WorldEngine*> m_engine;
  // The bitmap font this world gave the engine; it draws this world's sprites.
  const ui::QXFont* m_qxFont = nullptr;
  PlayerCollisionWorld m_collisionWorld{*this};
  std::filesystem::path m_levelFilename;
  std::unique_ptr<AudioEngine> m_audioEngine;
  std::unique_ptr<CameraController> m_cameraController;
  core::Frame m_effectTimer{0};
  std::optional<std::size_t> m_activeEffect;
  std::shared_ptr<audio::Voice> m_globalSoundEffect;
  // set by the end of effect 9's fade on the audio thread, acted on by the next tick
  std::shared_ptr<std::atomic<bool>> m_stopFlowingAir = std::make_shared<std::atomic<bool>>(false);
  bool m_roomsAreSwapped = false;
  ObjectManager m_objectManager;
  bool m_levelFinished = false;
  std::vector<PositionalEmitter> m_positionalEmitters;
  std::bitset<16> m_secretsFound;
  std::array<floordata::ActivationState, 10> m_mapFlipActivationStates{};
  std::string m_title;
  std::size_t m_totalSecrets = 0;
  ItemTitles m_itemTitles;
  int32_t m_textureAnimationTicks = 0;
  std::vector<PickupWidget> m_pickupWidgets;
  std::shared_ptr<Player> m_player;
  std::shared_ptr<Player> m_initialLevelStartPlayer;
  std::vector<floordata::FloorDataValue> m_floorData;
  std::vector<uint8_t> m_samplesData;
  std::shared_ptr<WorldGeometry> m_worldGeometry;
  std::vector<Box> m_boxes;
  std::vector<Room> m_rooms;
  // one per room, at the room's index
  std::vector<InstancedParticleCollection> m_roomParticles;
  // reused by moveParticlesBetweenRooms
  std::vector<std::shared_ptr<Particle>> m_movingParticles;
  std::vector<CinematicFrame> m_cinematicFrames;
  std::vector<CameraSink> m_cameraSinks;
  std::vector<StaticSoundEffect> m_staticSoundEffects;
  std::shared_ptr<objects::Object> m_tolvan;
  core::Frame m_ghostFrame{0};
  float m_lowHealthStrength = 0;
  // an object effect without its object was reported once
  bool m_warnedObjectlessEffect = false;
  std::optional<Registration> m_registration;
};
} // namespace engine::world
