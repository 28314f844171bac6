/*
 * Builds a playable level from a loaded level file, then answers the engine subsystems' queries
 * about it. The constructor caches or builds the world geometry, registers the world with the
 * engine and loads the samples. It then sets up boxes, rooms, sectors, objects, camera, sound
 * sources and the font, and turns load failures into errors that name the level file. The
 * interface methods below mostly forward to the object manager, the world geometry, the audio
 * engine or the engine. Height and line-of-sight queries see the objects through ObjectHeights, so
 * objects can raise or lower floors and ceilings.
 */
#include "world.h"

#include "core/angle.h"
#include "core/quoted.h"
#include "engine/engineconfig.h"
#include "engine/gameflowdataerror.h"
#include "engine/gameplayrules.h"
#include "engine/objects/aiagent.h"
#include "engine/objects/creaturemodels.h"
#include "engine/objects/pickupobject.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/raycast.h"
#include "engine/skeletalmeshmerge.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world/animationchecks.h"
#include "engine/world/heightqueries.h"
#include "loader/file/level/level.h"
#include "render/scene/node.h"
#include "ui/qxfont.h"
#include "ui/text.h"
#include "ui/ui.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/log/trivial.hpp>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace engine::world
{
namespace
{
// The objects as the height queries and the line of sight ask them: by id, each adjusting the height of the query's
// result.
class ObjectHeights
{
public:
  using Objects = std::map<uint16_t, ObjectManager::ObjectPtr>;

  // Stands in for a pointer to the object: operator-> and operator* return the adjuster itself, so
  // an element's second->adjustFloorHeight(...) reaches these methods. Only the height of the
  // HeightResult is handed to the object; its other fields stay as the query set them.
  struct Adjuster
  {
    // Borrowed from the object manager's map, which keeps owning the object; null only in the
    // entry that end() returns.
    objects::Object* object = nullptr;

    const Adjuster* operator->() const noexcept
    {
      return this;
    }
    const Adjuster& operator*() const noexcept
    {
      return *this;
    }
    void adjustFloorHeight(const core::GenericVec<core::Length>& position, HeightResult& result) const
    {
      object->adjustFloorHeight(position, result.height);
    }
    void adjustCeilingHeight(const core::GenericVec<core::Length>& position, HeightResult& result) const
    {
      object->adjustCeilingHeight(position, result.height);
    }
  };

  // Mirrors a map element: first is the object id, second the adjuster.
  struct Entry
  {
    uint16_t first = 0;
    Adjuster second;
  };

  // Equality compares only the map iterator, so a failed find and end() are equal whatever their
  // entries hold.
  struct Iterator
  {
    Objects::const_iterator it;
    Entry entry;

    const Entry* operator->() const noexcept
    {
      return &entry;
    }
    bool operator==(const Iterator& rhs) const noexcept
    {
      return it == rhs.it;
    }
  };

  // Keeps a reference to the object map, so an ObjectHeights must not outlive it; the height
  // queries below build one as a temporary per call.
  explicit ObjectHeights(const Objects& objects) noexcept : m_objects{objects}
  {
  }

  [[nodiscard]] Iterator find(uint16_t id) const
  {
    const auto it = m_objects.find(id);
    if(it == m_objects.end())
      return end();
    // The ObjectPtr is unwrapped twice down to the raw object pointer.
    return Iterator{it, Entry{id, Adjuster{it->second.get().get()}}};
  }
  [[nodiscard]] Iterator end() const
  {
    return Iterator{m_objects.end(), {}};
  }

private:
  const Objects& m_objects;
};

// The item id's enumerator name, or "type " followed by the number when the id has no name.
std::string typeName(core::TypeId type)
{
  if(const auto name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(type.get())); name != nullptr)
    return name;
  return "type " + std::to_string(type.get());
}

// Checks the level pointer before the constructor's initializer list reads the file name through
// it; a null level fails this precondition.
const loader::file::level::Level& requireLevel(const std::unique_ptr<loader::file::level::Level>& level)
{
  gsl_Expects(level != nullptr);
  return *level;
}

// The level's bitmap font: the sprites of its FontGraphics sequence, one per glyph the texts draw.
std::span<const Sprite> requireFont(const WorldGeometry& geometry)
{
  const auto& font = geometry.findSpriteSequenceForType(core::TypeId{static_cast<uint16_t>(QX1ItemId::FontGraphics)});
  if(font == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"the level has no font: it has no sprite sequence of type 190 FontGraphics"});
  // More sprites than glyphs are accepted; fewer throw, with both counts in the message.
  if(font->sprites.size() < ui::GlyphCount)
    BOOST_THROW_EXCEPTION(std::runtime_error{"the font, the sprite sequence of type 190 FontGraphics, has " +
                                             std::to_string(font->sprites.size()) + " sprites for its " +
                                             std::to_string(ui::GlyphCount) + " glyphs"});
  return font->sprites;
}

// radians = units * 2pi / 2^32
float toRadians(const core::Angle& angle)
{
  // Scaled by 2^-16 twice: a quarter turn of 2^30 units becomes 2^14 = 16384, times 2pi about
  // 102944, times 2^-16 about 1.5708.
  return static_cast<float>(angle.get()) * 0x1p-16f * core::Pi * 2.0f * 0x1p-16f;
}

// Room in every room's child list for its scenery, each of the level's objectCount objects and the particles and
// objects made in play that a room holds at once: any object may come into any room, so that objects and
// particles moving from room to room never make a child list grow during play.
void reserveRoomChildren(const std::vector<world::Room>& rooms, const std::size_t objectCount)
{
  // For example, a room with 10 scenery children in a level of 200 objects reserves 10 + 200 + 64
  // = 274 children.
  static constexpr std::size_t MadeInPlayPerRoom = 64;
  for(const auto& room : rooms)
    if(room.node != nullptr)
      room.node->reserveChildren(room.node->getChildren().size() + objectCount + MadeInPlayPerRoom);
}
} // namespace

// Stores the position as floats with y and z negated, the frame in which shakeCameraNear reads the
// camera position: (100, 200, 300) becomes (100, -200, -300).
PositionalEmitter::PositionalEmitter(
  const core::GenericVec<core::Length>& position, const gsl_lite::not_null<audio::SoundEngine*>& engine)
    : audio::Emitter{engine}, m_position{static_cast<float>(position.x.get()), -static_cast<float>(position.y.get()),
                                -static_cast<float>(position.z.get())}
{
}

// Registers the world with the engine for as long as the registration lives; the destructor below
// unregisters it.
World::Registration::Registration(WorldEngine& engine, World& world) : m_engine{engine}, m_world{world}
{
  m_engine.registerWorld(m_world);
}

World::Registration::~Registration()
{
  m_engine.unregisterWorld(m_world);
}

// The level is consumed: its sample data is moved into the world here, its floor data in
// initLevel, and the rest is released when the constructor ends.
World::World(WorldEngine& engine, std::unique_ptr<loader::file::level::Level> level, std::string title,
  std::optional<QX1TrackId> ambientTrack, bool useAlternativeVesk, ItemTitles itemTitles,
  std::shared_ptr<Player> player, std::shared_ptr<Player> initialLevelStartPlayer, bool fromSave,
  std::shared_ptr<WorldGeometry> cachedGeometry, const std::filesystem::path& levelPath)
    : m_engine{&engine}, m_levelFilename{requireLevel(level).m_filename},
      m_audioEngine{std::make_unique<AudioEngine>(*this, engine.getAssetDataPath(), engine.getSoundEngine())},
      m_title{std::move(title)}, m_itemTitles{std::move(itemTitles)}, m_player{std::move(player)},
      m_initialLevelStartPlayer{std::move(initialLevelStartPlayer)}, m_samplesData{std::move(level->m_sampleData)}
{
  const auto& config = engine.getEngineConfig();
  // The volumes are taken from the engine configuration once, at load.
  m_audioEngine->setMusicGain(config.audioSettings.musicVolume);
  m_audioEngine->setSfxGain(config.audioSettings.sfxVolume);

  // a level whose font lacks glyphs would fail when the first text is drawn
  std::span<const Sprite> fontSprites;
  try
  {
    // A geometry the engine has cached for this level is reused, else it is built from the level;
    // either way it is stored back under levelPath, so a later load of the same path can reuse it.
    if(cachedGeometry != nullptr)
      m_worldGeometry = std::move(cachedGeometry);
    else
      m_worldGeometry = std::make_shared<WorldGeometry>(*level, engine.getWorldGeometrySetup());
    engine.setCachedWorldGeometry(levelPath, gsl_lite::make_not_null(m_worldGeometry));
    // Registered only once the geometry exists; if a later step throws, this optional member is
    // destroyed with the unfinished world and unregisters it again.
    m_registration.emplace(engine, *this);

    BOOST_LOG_TRIVIAL(info) << "Loading samples...";
    for(const auto offset : level->m_sampleIndices)
    {
      // An offset equal to the data size is refused too, so each sample's span holds at least one
      // byte.
      if(offset >= m_samplesData.size())
        BOOST_THROW_EXCEPTION(std::out_of_range{"sample offset " + std::to_string(offset) + " past the sample data (" +
                                                std::to_string(m_samplesData.size()) + " bytes)"});
      // bounded by the data's end, so that no size field of a sample reaches past it
      m_audioEngine->addWav(std::span<const uint8_t>{m_samplesData}.subspan(offset));
    }
    m_audioEngine->init(level->m_soundEffectProperties, level->m_soundEffects);

    engine.drawLoadingScreen(util::replaceUmlautMarkers(m_title));
    initLevel(*level, fromSave);
    fontSprites = requireFont(*m_worldGeometry);
  }
  catch(const GameflowDataError& e)
  {
    // the script's fault, not the level file's: its text names the game flow
    BOOST_LOG_TRIVIAL(fatal) << "Level " << m_levelFilename << " cannot be played: " << e.what();
    // Passed on unchanged, without the level-file wrapping that the clauses below add.
    throw;
  }
  catch(const objects::MissingModel& e)
  {
    // the player learns of it in the launcher: the text names the file
    BOOST_LOG_TRIVIAL(fatal) << "Level " << m_levelFilename << " cannot be played: " << e.what();
    // Thrown again as MissingModel, its message prefixed with the quoted level file name.
    BOOST_THROW_EXCEPTION(
      objects::MissingModel{"The level file " + core::quoted(m_levelFilename) + " cannot be played: " + e.what()});
  }
  catch(const gsl_lite::fail_fast&)
  {
    // a fault of the program, not of the level
    throw;
  }
  catch(const std::exception& e)
  {
    // Any other std::exception ends here. gsl_lite's fail_fast derives from std::logic_error, and
    // the clauses are tried in order, so only its own clause above keeps a contract failure from
    // being rewrapped as a level error.
    BOOST_LOG_TRIVIAL(fatal) << "Level " << m_levelFilename << " cannot be played: " << e.what();
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"The level file " + core::quoted(m_levelFilename) + " cannot be played: " + e.what()});
  }

  // Without a player object there is nothing to change: a savegame, read next, brings the player with the meshes it
  // had, and a level without the player has none.
  if(useAlternativeVesk && findVesk() != nullptr)
    this->useAlternativeVesk(false);

  // The camera controller is the sound listener; the destructor sets the listener back to null.
  engine.getSoundEngine()->setListener(m_cameraController.get());

  auto qxFont = std::make_unique<ui::QXFont>(fontSprites);
  // The engine owns the font; the world keeps only its address so that the destructor can drop it.
  m_qxFont = qxFont.get();
  engine.setQxFont(std::move(qxFont));

  if(ambientTrack.has_value())
    m_audioEngine->playStopCdTrack(engine.getSoundtracks(), *ambientTrack, false);

  engine.clearScreenOverlay();
  engine.resetSaveReminder();
}

// The steps run in a fixed order: the font is dropped, then the world unregisters, then the
// listener is cleared, all before the members themselves are destroyed.
World::~World()
{
  // the font draws this world's sprites
  if(m_qxFont != nullptr)
    m_engine->dropQxFont(*m_qxFont);
  m_registration.reset();
  // the listener dies with the camera controller
  m_engine->getSoundEngine()->setListener(nullptr);
}

void World::initLevel(loader::file::level::Level& level, bool fromSave)
{
  const auto stem = m_levelFilename.stem().string();
  BOOST_LOG_TRIVIAL(info) << "Pre-flight checks for " << stem;
  // Only logs: an item in a bad room or outside its room's bounds is reported, and loading goes
  // on.
  preFlightChecks(level);
  // an animation that cannot be posed is never entered (objects that start in one are refused item by item)
  if(const auto animations = findAnimationsWithoutKeyframes(m_worldGeometry->getAnimationTables());
     !animations.empty())
  {
    std::string list;
    for(const auto animation : animations)
      list += (list.empty() ? "" : ", ") + std::to_string(animation);
    BOOST_LOG_TRIVIAL(warning) << "The keyframes of animation" << (animations.size() > 1 ? "s " : " ") << list
                               << " do not lie whole in the pose data of " << m_levelFilename.string()
                               << ": objects do not enter " << (animations.size() > 1 ? "them" : "it");
  }

  BOOST_LOG_TRIVIAL(info) << "Post-processing data structures for " << stem;
  // Moved in before boxes and rooms are built, since buildRooms reads m_floorData; buildRooms also
  // takes m_boxes, so initBoxes has to run first.
  m_floorData = std::move(level.m_floorData);
  initBoxes(level);
  initRooms(level);

  m_cinematicFrames.reserve(level.m_cinematicFrames.size());
  for(const auto& frame : level.m_cinematicFrames)
    m_cinematicFrames.push_back({frame.lookAt, frame.position, toRadians(frame.fov), toRadians(frame.roll)});

  m_cameraSinks.reserve(level.m_cameras.size());
  for(const auto& camera : level.m_cameras)
    m_cameraSinks.emplace_back(camera);

  // Runs once every room exists, since each sector connects against m_rooms.
  connectSectors();

  if(!fromSave)
  {
    // A fresh level creates its objects from the items. A savegame only checks each item the way
    // createObject does, so a level that cannot be played fails at load either way.
    m_objectManager.createObjects(*this, level.m_items);
  }
  else
  {
    // a savegame brings the objects, which are the level's creatures all the same
    for(std::size_t i = 0; i < level.m_items.size(); ++i)
    {
      objects::requireCreatureModels(*this, level.m_items[i], i);
      objects::requirePosableStart(*this, level.m_items[i], i);
      for(const auto type : objects::findCreatureTypes(*this, level.m_items[i]))
        requireCreatureTraits(core::TypeId{static_cast<uint16_t>(type)});
    }
  }

  // a savegame's objects are made later: the level's items and their companions
  reserveRoomChildren(m_rooms, std::max(level.m_items.size(), m_objectManager.getObjects().size()));

  // Comes after the objects, because the kind of controller depends on whether a player object
  // exists.
  initCameraController();
  initSoundSources(level);
  m_audioEngine->getSoundEngine()->setListenerGain(1.0f);
  // Plays or pauses each sound source for the current room state.
  updateStaticSoundEffects();
  countSecrets();
}

void World::preFlightChecks(const loader::file::level::Level& level) const
{
  for(std::size_t n = 0; n < level.m_items.size(); ++n)
  {
    const auto& item = level.m_items[n];
    const auto prefix = "invalid item #" + std::to_string(n) + "(" + typeName(item.type) + "): ";
    if(item.room >= level.m_rooms.size())
    {
      BOOST_LOG_TRIVIAL(fatal) << prefix << "invalid room " << item.room;
      continue;
    }

    const auto& room = level.m_rooms[item.room];
    const auto dx = (item.position.x - room.position.x).get();
    const auto dz = (item.position.z - room.position.z).get();
    // Sectors are 1024 units wide, and the item must stand in an inner sector, not in the room's
    // outer ring. With 5 sectors along x, dx / 1024 must be 1 to 3, so dx runs from 1024 to 4095.
    if(dx < 1024 || dx / 1024 >= static_cast<int32_t>(room.sectorCountX) - 1 || dz / 1024 < 1
       || dz / 1024 >= static_cast<int32_t>(room.sectorCountZ) - 1)
      BOOST_LOG_TRIVIAL(warning) << prefix << "horizontally out of bounds";

    const core::Length bottom{room.yBottom};
    const core::Length top{room.yTop};
    // A larger y lies lower: an item below the room's bottom or above its top is warned about, not
    // refused.
    if(item.position.y > bottom)
      BOOST_LOG_TRIVIAL(warning) << prefix << "vertically too low - " << item.position.y << " > " << bottom;
    if(item.position.y < top)
      BOOST_LOG_TRIVIAL(warning) << prefix << "vertically too high - " << item.position.y << " < " << top;
  }
}

void World::initBoxes(const loader::file::level::Level& level)
{
  const auto boxCount = level.m_boxes.size();
  // Both zone tables, base and alternate, need one entry per box in each of their three lists; the
  // first mismatch throws, naming the table, the list and both counts.
  const std::pair<const char*, const loader::file::Zones*> zoneTables[]
    = {{"base", &level.m_baseZones}, {"alternate", &level.m_alternateZones}};
  for(const auto& [name, zones] : zoneTables)
  {
    for(const auto& [list, entries] : {std::pair{"flyZone", zones->flyZone.size()},
          std::pair{"groundZone1", zones->groundZone1.size()}, std::pair{"groundZone2", zones->groundZone2.size()}})
    {
      if(entries != boxCount)
        BOOST_THROW_EXCEPTION(std::runtime_error{std::string{"the "} + name + " zone list " + list + " has " +
                                                 std::to_string(entries) + " entries for " +
                                                 std::to_string(boxCount) + " boxes"});
    }
  }
  m_boxes = buildBoxes(level.m_boxes, level.m_overlaps, level.m_baseZones, level.m_alternateZones);
}

RoomSceneSetup World::makeRoomSceneSetup()
{
  const auto& config = m_engine->getEngineConfig();
  auto* engine = m_engine.get();
  // Read per draw. The engine's settings object lives as long as the engine, and settings changes are
  // written into it.
  const auto* renderSettings = &config.renderSettings;
  // The two lighting lambdas read the settings on every call, while moreLights, dustActive and
  // dustDensity are copied now, so changing those later does not reach rooms built with this
  // setup.
  return RoomSceneSetup{
    gsl_lite::make_not_null(&m_engine->getMaterialManager()),
    [renderSettings] { return renderSettings->getLightingMode(); },
    [renderSettings] { return renderSettings->lightingModeActive; },
    config.renderSettings.moreLights,
    config.renderSettings.dustActive,
    config.renderSettings.dustDensity,
    [engine](const std::string& text) { engine->drawLoadingScreen(text); },
    getEmptyLightsBuffer(),
    makeDynamicLightsBinder(*this),
  };
}

void World::initRooms(const loader::file::level::Level& level)
{
  m_rooms = buildRooms(level.m_rooms, m_boxes, m_floorData);
  m_roomParticles.clear();
  // One particle list per room, indexed like m_rooms; cleared first so that no earlier list is
  // kept.
  m_roomParticles.resize(m_rooms.size());
  const auto setup = makeRoomSceneSetup();
  const auto root = m_engine->getSceneRoot();
  for(std::size_t i = 0; i < m_rooms.size(); ++i)
  {
    auto& room = m_rooms[i];
    const auto& record = level.m_rooms[i];
    room.staticMeshes.reserve(record.static_meshes.size());
    for(const auto& placement : record.static_meshes)
    {
      const auto* staticMesh = m_worldGeometry->findStaticMesh(placement.meshId);
      // A placement whose mesh id the geometry lacks is skipped with a warning; the room keeps its
      // other static meshes.
      if(staticMesh == nullptr)
      {
        BOOST_LOG_TRIVIAL(warning) << "No static mesh found for id " << placement.meshId;
        continue;
      }
      room.staticMeshes.push_back(
        {placement.position, placement.rotation, placement.shade1, gsl_lite::make_not_null(staticMesh)});
    }
    // The scene node is built before it is parented under the scene root and before the room's
    // particles take their lighting from the room.
    room.createSceneNode(record, *m_worldGeometry, level.m_animatedTextures, setup);
    render::scene::setParent(gsl_lite::make_not_null(room.node), root.get());
    m_roomParticles[i].initLighting(room);
  }
}

void World::connectSectors()
{
  // With moreLights each room collects shader lights two levels deep, else one; rooms without a
  // lights buffer collect none but still connect their sectors.
  const std::size_t depth = m_engine->getEngineConfig().renderSettings.moreLights ? 2 : 1;
  for(auto& room : m_rooms)
  {
    if(room.lightsBuffer != nullptr)
      room.collectShaderLights(depth);
    for(auto& sector : room.sectors)
      sector.connect(m_rooms);
  }
}

gsl_lite::not_null<audio::SoundEngine*> World::getSoundEngine() const
{
  return gsl_lite::make_not_null(m_audioEngine->getSoundEngine().get().get());
}

void World::initCameraController()
{
  const auto world = gsl_lite::make_not_null(static_cast<CameraWorld*>(this));
  if(m_objectManager.hasVesk())
  {
    m_cameraController
      = std::make_unique<CameraController>(getSoundEngine(), world, m_engine->getRenderCamera().get());
    return;
  }

  // Without a player object (cutscene levels and worlds waiting for a savegame) the camera starts in the first
  // room at the origin, or where the last cutscene actor stands.
  m_cameraController = std::make_unique<CameraController>(
    getSoundEngine(), world, m_engine->getRenderCamera().get(), CameraController::WithoutPlayer{});
  // Each CutsceneActor1 moves the eye in turn; the object map iterates by id, so the actor with
  // the highest id decides.
  for(const auto& [id, object] : m_objectManager.getObjects())
  {
    if(object->m_state.type.get() == static_cast<uint16_t>(QX1ItemId::CutsceneActor1))
      m_cameraController->setEyePosition(object->m_state.location.position);
  }
}

void World::initSoundSources(const loader::file::level::Level& level)
{
  const auto soundEngine = getSoundEngine();
  m_positionalEmitters.clear();
  // the sound engine keeps the emitters' addresses
  m_positionalEmitters.reserve(level.m_soundSources.size());
  m_staticSoundEffects.clear();
  for(const auto& source : level.m_soundSources)
  {
    // The reserve above keeps this reference, and the emitter pointer handed to the sound effect,
    // valid while later emitters are added.
    auto& emitter = m_positionalEmitters.emplace_back(source.position, soundEngine);
    const auto voice = m_audioEngine->playSoundEffect(static_cast<QX1SoundEffect>(source.soundEffectId), &emitter);
    if(voice == nullptr)
    {
      // a sound source whose effect the level lacks stays silent
      BOOST_LOG_TRIVIAL(warning) << "Sound source of effect " << source.soundEffectId << " at " << source.position
                                 << " has nothing to play";
      // An empty entry keeps m_staticSoundEffects at one entry per source, in the same order as
      // m_positionalEmitters.
      m_staticSoundEffects.push_back({});
      continue;
    }
    // Starts paused; the two flag bits are stored with the voice as the entry's room-state
    // switches, which updateStaticSoundEffects checks to decide when it plays.
    voice->pause();
    m_staticSoundEffects.push_back({voice, (source.flags & 0x40u) != 0, (source.flags & 0x80u) != 0});
  }
}

void World::countSecrets()
{
  BOOST_LOG_TRIVIAL(info) << "Counting secrets...";
  // Each secret is one bit of a 16-bit mask, and the sectors' masks are ORed together, so a secret
  // marked in several sectors counts once: masks 0101 and 0110 give 0111, which is 3 secrets.
  std::bitset<16> secrets;
  for(const auto& room : m_rooms)
    for(const auto& sector : room.sectors)
      secrets |= floordata::getSecretsMask(sector.floorData);
  m_totalSecrets = secrets.count();
  BOOST_LOG_TRIVIAL(info) << "Found " << m_totalSecrets << " secrets";
}

void World::updateStaticSoundEffects()
{
  for(const auto& effect : m_staticSoundEffects)
  {
    // Voices are held weakly; one the sound engine has already released is skipped.
    const auto voice = effect.voice.lock();
    if(voice == nullptr)
      continue;
    // A voice that belongs to the current room state plays and loops; any other pauses and stops
    // looping, so swapping the rooms turns each source on or off.
    if(m_roomsAreSwapped ? effect.playInSwappedState : effect.playInNormalState)
    {
      voice->play();
      voice->setLooping(true);
    }
    else
    {
      voice->pause();
      voice->setLooping(false);
    }
  }
}

std::optional<std::string> World::getItemTitle(QX1ItemId type) const
{
  const auto locale = m_engine->getLocale();
  // The locale without its encoding comes first, e.g. "de_DE.UTF-8" gives "de_DE" (a locale
  // without '.' is used whole), then British English; the result is nullopt when neither has a
  // title for the type.
  for(const auto& language : {locale.substr(0, locale.find('.')), std::string{"en_GB"}})
  {
    if(const auto titles = m_itemTitles.find(language); titles != m_itemTitles.end())
    {
      if(const auto title = titles->second.find(type); title != titles->second.end())
        return title->second;
    }
  }
  return std::nullopt;
}

void World::addPickupWidget(const Sprite& sprite, uint64_t count)
{
  for(auto& widget : m_pickupWidgets)
  {
    // A widget with the same sprite that has not yet counted down a tick takes the new count,
    // which replaces its old count, instead of a second widget being added.
    if(widget.sprite == &sprite && widget.remainingTicks == PickupWidget::Duration)
    {
      widget.count = count;
      return;
    }
  }
  m_pickupWidgets.push_back({PickupWidget::Duration, gsl_lite::make_not_null(&sprite), count});
}

std::shared_ptr<objects::PickupObject> World::createPickup(
  QX1ItemId type, const gsl_lite::not_null<const Room*>& room, const core::GenericVec<core::Length>& position)
{
  loader::file::Item item;
  item.type = core::TypeId{static_cast<uint16_t>(type)};
  item.room = 0xFFFF;
  item.position = position;
  const auto* sequence = findSpriteSequenceForType(item.type);
  // Precondition: the type has a sprite sequence with at least one sprite, and the pickup shows
  // the first one.
  gsl_Assert(sequence != nullptr && !sequence->sprites.empty());
  auto pickup = std::make_shared<objects::PickupObject>(
    objects::formatObjectName(item.type, m_objectManager.getObjectCounter()), this, room, item, &sequence->sprites[0]);
  m_objectManager.registerDynamicObject(gsl_lite::not_null<std::shared_ptr<objects::Object>>{pickup});
  return pickup;
}

void World::drawPickupWidgets(ui::Ui& ui) const
{
  const auto& font = m_engine->getQxFont();
  // Widgets are laid out from the right edge at 90% of the height, and each drawn one moves x left
  // by half its sprite's width: with a UI 800 wide and a sprite 40 wide, the first sits at 780.
  int32_t x = ui.getSize().x;
  const int32_t y = ui.getSize().y * 9 / 10;
  for(const auto& widget : m_pickupWidgets)
  {
    // Widgets whose time is up are skipped and leave x unchanged.
    if(widget.remainingTicks <= 0)
      continue;
    const auto width = widget.sprite->render1.x - widget.sprite->render0.x;
    x -= static_cast<int32_t>(std::lround(static_cast<float>(width) / 2.0f));
    ui.draw(*widget.sprite, {x, y}, 0.5f, 1.0f);
    // The count is drawn only for 2 or more, over a translucent black background.
    if(widget.count > 1)
    {
      const ui::Text text{std::to_string(widget.count)};
      text.drawBackground(ui, {x, y}, 4, ui::Color{0, 0, 0, 0xC0});
      text.draw(ui, font, {x, y});
    }
  }
}

void World::shakeCameraNear(const core::GenericVec<core::Length>& position)
{
  const auto camera = m_cameraController->getPosition();
  const auto dx = static_cast<float>(position.x.get()) - camera.x;
  // The camera position is in the frame PositionalEmitter uses, so its y and z are negated before
  // the difference is taken.
  const auto dy = -camera.y - static_cast<float>(position.y.get());
  const auto dz = -camera.z - static_cast<float>(position.z.get());
  constexpr float Range = 16384;
  if(std::abs(dx) > Range || std::abs(dy) > Range || std::abs(dz) > Range)
    return;
  // Falls off with the squared distance over 2^28, which is 16384 squared: 100 at the source, 75
  // at 8192 along one axis and 0 at 16384 along one axis.
  const auto amplitude = (1.0f - (dx * dx + dy * dy + dz * dz) / 0x1p28f) * 100.0f;
  m_cameraController->setShakeAmplitude(core::Length{static_cast<int32_t>(amplitude)});
}

// CameraWorld

core::Length World::getFloorHeight(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const
{
  // Only the height of the result is returned; PlayerCollisionWorld below returns the whole
  // HeightResult.
  return engine::world::computeFloorHeight(sector, position, ObjectHeights{m_objectManager.getObjects()}).height;
}

core::Length World::getCeilingHeight(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const
{
  return engine::world::computeCeilingHeight(sector, position, ObjectHeights{m_objectManager.getObjects()}).height;
}

std::pair<bool, Location> World::traceLineOfSight(const Location& start, const core::GenericVec<core::Length>& goal) const
{
  return engine::traceLineOfSight(start, goal, ObjectHeights{m_objectManager.getObjects()});
}

std::shared_ptr<objects::Object> World::getObject(uint16_t id) const
{
  return m_objectManager.getObject(id);
}

void World::setTolvan(const objects::Object* object)
{
  m_tolvan = m_objectManager.find(object, false);
}

objects::VeskObject* World::findVesk() const noexcept
{
  if(!m_objectManager.hasVesk())
    return nullptr;
  // Null without a player, and also when the player object is not a VeskObject.
  return dynamic_cast<objects::VeskObject*>(&m_objectManager.getVesk());
}

void World::useAlternativeVesk(bool withHead)
{
  auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  const auto* alternative = findAnimatedModelForType(core::TypeId{static_cast<uint16_t>(QX1ItemId::AlternativeVesk)});
  if(alternative == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << "Level " << m_levelFilename
                               << " has no alternative player model; the player keeps its meshes";
    return;
  }

  const auto& skeleton = vesk->getSkeleton();
  // a model of fewer bones leaves the parts beyond them as they are
  const auto parts = std::min(skeleton->getBoneCount(), alternative->bones.size());
  for(std::size_t i = 0; i < parts; ++i)
    skeleton->getMeshPart(i).mesh = alternative->bones[i].mesh;
  // Unless withHead, the head part goes back to the normal model's mesh when both models have that
  // many bones; the constructor calls this with false.
  if(constexpr std::size_t HeadPart = 14; !withHead && HeadPart < skeleton->getBoneCount())
  {
    const auto* normal = findAnimatedModelForType(core::TypeId{static_cast<uint16_t>(QX1ItemId::Vesk)});
    if(normal != nullptr && HeadPart < normal->bones.size())
      skeleton->getMeshPart(HeadPart).mesh = normal->bones[HeadPart].mesh;
  }
  // Rebuilt once, after every part has been swapped.
  skeleton->rebuildMesh();
}

std::shared_ptr<objects::Object> World::getPlayerObject() const
{
  if(!m_objectManager.hasVesk())
    return nullptr;
  return m_objectManager.find(&m_objectManager.getVesk());
}

CameraSubject World::getSubject(const objects::Object& object) const
{
  return {object.m_state.location, object.m_state.rotation, object.getBoundingBox()};
}

bool World::isAlreadyLookedAt(const objects::Object& object) const
{
  return object.m_state.alreadyLookedAt;
}

void World::setAlreadyLookedAt(objects::Object& object)
{
  object.m_state.alreadyLookedAt = true;
}

core::QXRotation& World::getPlayerHeadRotation()
{
  auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  return vesk->headRotation;
}

core::QXRotation& World::getPlayerTorsoRotation()
{
  auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  return vesk->torsoRotation;
}

core::QXRotationXY World::getPlayerWeaponTargetVector() const
{
  const auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  return vesk->weaponTargetVector;
}

// ObjectWorld

std::shared_ptr<audio::Voice> World::playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter)
{
  return m_audioEngine->playSoundEffect(id, emitter);
}

core::Health World::getObjectHitPoints(core::TypeId type) const
{
  return m_engine->getObjectHitPoints(type);
}

std::shared_ptr<objects::Object> World::createObject(const loader::file::Item& item, std::size_t index)
{
  // item by item, so that the first item the level cannot play is the one named
  objects::requireCreatureModels(*this, item, index);
  objects::requirePosableStart(*this, item, index);
  // the creatures read the traits of their other forms only in play
  for(const auto type : objects::findCreatureTypes(*this, item))
    requireCreatureTraits(core::TypeId{static_cast<uint16_t>(type)});
  return m_engine->getObjectFactory().createObject(*this, item, index);
}

void World::requireCreatureTraits(core::TypeId type) const
{
  // The error texts name the type, the game flow and the level file, both for a missing entry and
  // for unusable traits.
  const auto info = "object info of type " + std::to_string(type.get()) + " " +
                    EnumUtil<QX1ItemId>::nameOf(static_cast<QX1ItemId>(type.get()));
  const auto gameflow = "game flow " + m_engine->getGameflowId();
  const auto taken = "; a creature of the level file " + core::quoted(m_levelFilename) + " takes that type";
  std::optional<ai::CreatureTraits> traits;
  try
  {
    // A type the game flow lacks shows up as std::out_of_range and becomes a GameflowDataError,
    // which the constructor passes on without rewrapping.
    traits = getCreatureTraits(type);
  }
  catch(const std::out_of_range&)
  {
    BOOST_THROW_EXCEPTION(GameflowDataError{"The " + gameflow + " has no " + info + taken});
  }
  if(const auto unusable = objects::AIAgent::describeUnusableTraits(*traits); unusable.has_value())
    BOOST_THROW_EXCEPTION(GameflowDataError{"The " + info + " in " + gameflow + " " + *unusable + taken});
}

gsl_lite::not_null<std::shared_ptr<objects::Object>> World::createObject(
  const serialization::Deserializer<objects::ObjectWorld>& ser)
{
  return m_engine->getObjectFactory().createObject(*this, ser);
}

const SpriteSequence* World::findSpriteSequenceForType(core::TypeId type) const
{
  return getWorldGeometry().findSpriteSequenceForType(type).get();
}

void World::customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object)
{
  m_engine->customizeObject(type, object);
}

std::shared_ptr<objects::Object> LevelObjectFactory::createObject(
  World& world, const loader::file::Item& item, std::size_t index) const
{
  return objects::createObject(world, item, index);
}

gsl_lite::not_null<std::shared_ptr<objects::Object>> LevelObjectFactory::createObject(
  World& /*world*/, const serialization::Deserializer<objects::ObjectWorld>& ser) const
{
  return objects::create(ser);
}

core::Health World::hitVesk(core::Health damage)
{
  // Damage goes through with the gameplay rules' noHits setting.
  m_objectManager.getVesk().m_state.applyDamage(damage, m_engine->getGameplayRules().noHits);
  return damage;
}

// SkeletalModelWorld

const AnimationTables& World::getAnimationTables() const
{
  return getWorldGeometry().getAnimationTables();
}

const SkeletalModelType* World::findAnimatedModelForType(core::TypeId type) const
{
  return getWorldGeometry().findAnimatedModelForType(type).get();
}

core::TypeId World::find(const SkeletalModelType& model) const
{
  return getWorldGeometry().find(&model);
}

std::unique_ptr<SkeletalMeshMerge> World::startSkeletalMeshMerge() const
{
  return std::make_unique<RenderMeshDataMerge>(gsl_lite::make_not_null(&m_engine->getMaterialManager()));
}

Sector& World::getMutableSector(const Sector& sector)
{
  // Finds the world's own copy of the given sector, so a sector reached through a const query can
  // be changed.
  return findOwnSector(m_rooms, sector);
}

Box& World::getMutableBox(const Box& box)
{
  return findOwnBox(m_boxes, box);
}

bool World::getAnimSmoothing() const
{
  return m_engine->getEngineConfig().animSmoothing;
}

int World::getLightingMode() const
{
  return m_engine->getEngineConfig().renderSettings.getLightingMode();
}

// AudioWorld

std::optional<VeskStateId> World::getPlayerAnimState() const
{
  if(!m_objectManager.hasVesk())
    return std::nullopt;
  // The raw state number is cast as it is, so a state without an enumerator still comes through.
  return static_cast<VeskStateId>(m_objectManager.getVesk().m_state.currentAnimState.get());
}

// PickupReplacer

void World::replaceItemSprites(QX1ItemId source, QX1ItemId target)
{
  const auto kept = m_objectManager.replaceItemSprites(source, target, *this);
  // Nothing is logged when no pickup keeps its old sprite.
  if(kept == 0)
    return;
  const auto name = [](QX1ItemId type)
  {
    const char* text = EnumUtil<QX1ItemId>::toString(type);
    // Falls back to the number when the id has no name.
    return text != nullptr ? std::string{text}
                           : std::to_string(static_cast<std::underlying_type_t<QX1ItemId>>(type));
  };
  BOOST_LOG_TRIVIAL(warning) << "The level file " << m_levelFilename << " has no sprite of " << name(target)
                             << ": " << kept << " pickup(s) of " << name(source) << " stay as they are";
}

// DynamicLightsSource

// GhostLevel

core::Health World::getPlayerHealth() const
{
  // With a player object its live health; without one, the health kept in the player record.
  if(m_objectManager.hasVesk())
    return m_objectManager.getVesk().m_state.health;
  return getPlayer().veskHealth;
}

DynamicLightsSource::Lights World::getPlayerDynamicLights() const
{
  const auto* vesk = findVesk();
  // No lights without a player; otherwise the player's lights buffer and the number of lights in
  // it.
  if(vesk == nullptr)
    return {};
  return {&vesk->getDynamicLightsBuffer(), vesk->getDynamicLights().size()};
}

// ParticleWorld

void World::stopSoundEffect(QX1SoundEffect id, const audio::Emitter* emitter)
{
  m_audioEngine->stopSoundEffect(id, emitter);
}

render::material::MaterialManager& World::getMaterialManager() const
{
  return m_engine->getMaterialManager();
}

core::Length World::computeFloorHeight(
  const gsl_lite::not_null<const Sector*>& sector, const core::GenericVec<core::Length>& position) const
{
  return getFloorHeight(sector, position);
}

core::Length World::computeCeilingHeight(
  const gsl_lite::not_null<const Sector*>& sector, const core::GenericVec<core::Length>& position) const
{
  return getCeilingHeight(sector, position);
}

Location World::PlayerCollisionWorld::getVeskLocation() const
{
  return m_world.m_objectManager.getVesk().m_state.location;
}

HeightResult World::PlayerCollisionWorld::getFloorHeight(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const
{
  // Unlike World::getFloorHeight, keeps the whole HeightResult for the player's collision.
  return engine::world::computeFloorHeight(sector, position, ObjectHeights{m_world.m_objectManager.getObjects()});
}

HeightResult World::PlayerCollisionWorld::getCeilingHeight(
  gsl_lite::not_null<const Sector*> sector, const core::GenericVec<core::Length>& position) const
{
  return engine::world::computeCeilingHeight(sector, position, ObjectHeights{m_world.m_objectManager.getObjects()});
}

core::GenericVec<core::Length> World::getVeskPosition() const
{
  return m_objectManager.getVesk().m_state.location.position;
}

bool World::isVeskNear(const core::GenericVec<core::Length>& position, core::Length radius) const
{
  const auto* vesk = findVesk();
  // These checked queries fail a precondition without a player, while getVeskPosition,
  // getVeskHealth and the other direct ones reach the player through the object manager without a
  // check.
  gsl_Expects(vesk != nullptr);
  return vesk->isNear(position, radius);
}

core::Health World::getVeskHealth() const
{
  return m_objectManager.getVesk().m_state.health;
}

core::Length World::getVeskSpeed() const
{
  return core::Length{m_objectManager.getVesk().m_state.speed.get()};
}

core::Angle World::getVeskHeading() const
{
  return m_objectManager.getVesk().m_state.rotation.y;
}

core::BoundingBox World::getVeskBoundingBox() const
{
  return m_objectManager.getVesk().getBoundingBox();
}

std::size_t World::getVeskMeshPartCount() const
{
  const auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  return vesk->getSkeleton()->getBoneCount();
}

std::span<const glm::mat4> World::getVeskBoneSphereMatrices() const
{
  const auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  return vesk->getBoneSphereMatrices();
}

void World::setVeskHit()
{
  m_objectManager.getVesk().m_state.isHit = true;
}

void World::startVeskStumbling(const core::GenericVec<core::Length>& source)
{
  auto* vesk = findVesk();
  gsl_Expects(vesk != nullptr);
  // Five frames of stumbling away from the source; updateExplosionStumbling counts them down and
  // takes the side the blow comes from out of this position.
  vesk->explosionStumblingDuration = core::Frame{5};
  vesk->explosionPosition = source;
}

void World::playVeskSoundEffect(QX1SoundEffect id)
{
  m_objectManager.getVesk().playSoundEffect(id);
}
} // namespace engine::world
