// The world's savegames: the document below "data" and the savegame files with their sidecars.
#include "world.h"

#include "core/i18n.h"
#include "core/logging.h"
#include "engine/gameplayrules.h"
#include "engine/ghosting/ghostrecorder.h"
#include "engine/objects/object.h"
#include "engine/objects/pickupobject.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "render/scene/node.h"
#include "serialization/array.h"
#include "serialization/bitset.h"
#include "serialization/exception.h"
#include "serialization/objectreference.h"
#include "serialization/optional.h"
#include "serialization/quantity.h"
#include "serialization/vector.h"
#include "serialization/yamldocument.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace engine::world
{
namespace
{
// The object manager's savegame form, whose context is the world as objects see it, inside the world's document.
template <typename TManager> struct ObjectManagerNode
{
  TManager& manager;

  void serialize(const serialization::Serializer<World>& ser) const
  {
    manager.serialize(serialization::Serializer<objects::ObjectWorld>{
      ser.node, gsl_lite::not_null<objects::ObjectWorld*>{ser.context.get()}, ser.lazyQueue});
  }
  void deserialize(const serialization::Deserializer<World>& ser) const
  {
    manager.deserialize(serialization::Deserializer<objects::ObjectWorld>{
      ser.node, gsl_lite::not_null<objects::ObjectWorld*>{ser.context.get()}, ser.lazyQueue});
  }
};
template <typename TManager> ObjectManagerNode(TManager&) -> ObjectManagerNode<TManager>;

// A pickup that an enemy dropped and the player has not taken yet. Such pickups have no object id, so the object
// manager leaves them out of its savegame form; the world keeps them, or a game saved after a fight would lose what
// the enemy left behind, keys among them.
struct DroppedPickup
{
  uint16_t type = 0;
  Location location;

  void serialize(const serialization::Serializer<World>& ser) const
  {
    ser("type", type, "location", location);
  }
  [[nodiscard]] static DroppedPickup create(const serialization::Deserializer<World>& ser)
  {
    uint16_t type = 0;
    ser("type", type);
    return DroppedPickup{type, serialization::createMember<Location>("location", ser)};
  }
};

[[nodiscard]] std::vector<DroppedPickup> findDroppedPickups(const ObjectManager& manager)
{
  std::vector<DroppedPickup> pickups;
  for(const auto& object : manager.getDynamicObjects())
  {
    const auto& state = object->m_state;
    if(dynamic_cast<const objects::PickupObject*>(object.get().get()) != nullptr
       && state.triggerState != objects::TriggerState::Invisible)
      pickups.emplace_back(DroppedPickup{state.type.get(), state.location});
  }
  return pickups;
}

// Whether the one pass of exchanges in reorderRooms() turns the order current into wanted: every entry names a
// room, and each exchange finds the wanted record where the pass expects it.
[[nodiscard]] bool canReorder(std::vector<std::size_t> current, const std::vector<std::size_t>& wanted)
{
  if(current.size() != wanted.size())
    return false;
  for(std::size_t j = 0; j < wanted.size(); ++j)
  {
    if(wanted[j] >= current.size())
      return false;
    if(wanted[j] != current[j])
      std::swap(current[j], current[wanted[j]]);
  }
  return current == wanted;
}
} // namespace

SavegameMeta World::makeSavegameMeta() const
{
  const auto level = std::filesystem::weakly_canonical(m_levelFilename);
  const auto assets = std::filesystem::weakly_canonical(m_engine->getAssetDataPath());
  return SavegameMeta{level.lexically_relative(assets).string()};
}

void World::save(const std::filesystem::path& path)
{
  BOOST_LOG_TRIVIAL(info) << "Save " << path;
  const auto meta = makeSavegameMeta();
  const auto& rules = m_engine->getGameplayRules();

  serialization::YAMLDocument<false> doc{path};
  doc.serialize("meta", &meta, meta);
  doc.serialize("data", this, *this);
  doc.serialize("gameplayRules", &rules, rules);
  writeSavegameFiles(path, doc.text(), makeSavegameMetaText(path, meta));
  BOOST_LOG_TRIVIAL(info) << "Saved " << path;

  m_engine->resetSaveReminder();
}

void World::save(const std::optional<std::size_t>& slot)
{
  const auto path = m_engine->getSavegamePath(slot);
  prepareSavegameWrite(path);
  save(path);
  m_engine->clearScreenOverlay();
}

void World::load(const std::optional<std::size_t>& slot)
{
  m_engine->drawLoadingScreen(core::gettext("Loading..."));
  const auto path = m_engine->getSavegamePath(slot);
  BOOST_LOG_TRIVIAL(info) << "Load " << path;

  try
  {
    if(!isRegularSavegameFile(path))
      BOOST_THROW_EXCEPTION(SavegameLoadError(path, "there is no such savegame file"));

    const serialization::YAMLDocument<true> doc{path};
    SavegameMeta meta;
    doc.deserialize("meta", &meta, meta);
    if(const auto current = makeSavegameMeta(); !pathsEqualIgnoringCase(meta.filename, current.filename))
    {
      BOOST_LOG_TRIVIAL(error) << "Savegame mismatch. File is for " << meta.filename << ", but current level is "
                               << m_levelFilename.string();
      BOOST_THROW_EXCEPTION(SavegameLoadError(
        path, "the savegame is for the level " + meta.filename + ", not for " + current.filename));
    }
    // read first, so that broken rules leave the world untouched
    GameplayRules rules;
    doc.deserialize("gameplayRules", &rules, rules);
    doc.deserialize("data", this, *this);
    m_engine->setGameplayRules(rules);
  }
  catch(const SavegameLoadError& ex)
  {
    BOOST_LOG_TRIVIAL(error) << ex.what();
    throw;
  }
  catch(const serialization::Exception& ex)
  {
    // a damaged value: the key that holds it, and what is wrong
    SavegameLoadError error{
      path, ex.keyPath().empty() ? std::string{ex.what()} : "key " + ex.keyPath() + ": " + ex.what()};
    BOOST_LOG_TRIVIAL(error) << error.what();
    BOOST_THROW_EXCEPTION(error);
  }
  catch(const std::exception& ex)
  {
    // contract failures while reading are bad data too: they end the load, never the program
    SavegameLoadError error{path, ex.what()};
    BOOST_LOG_TRIVIAL(error) << error.what();
    BOOST_THROW_EXCEPTION(error);
  }

  // the player object's health is the record's
  if(m_objectManager.hasVesk())
    m_objectManager.getVesk().m_state.health = m_player->veskHealth;
  // the arms start their weapon's animation afresh, without a target
  if(auto* vesk = findVesk(); vesk != nullptr)
    vesk->initWeaponAnimData();
  connectSectors();
  m_engine->clearScreenOverlay();
  m_engine->resetSaveReminder();
}

World::SavedGames World::getSavedGames() const
{
  const auto readListed = [](const std::filesystem::path& path) -> std::optional<SavegameInfo>
  {
    try
    {
      return readSavegameInfo(path);
    }
    catch(const std::exception& ex)
    {
      BOOST_LOG_TRIVIAL(error) << "Savegame " << path << " left out of the list: " << ex.what();
      return std::nullopt;
    }
  };

  SavedGames result;
  for(std::size_t slot = 0; slot < SavegameSlotCount; ++slot)
  {
    if(auto info = readListed(m_engine->getSavegamePath(slot)); info.has_value())
      result.first.emplace(slot, std::move(*info));
  }
  result.second = readListed(m_engine->getSavegamePath(std::nullopt));
  return result;
}

bool World::hasSavedGames() const
{
  // a savegame whose status cannot be asked for cannot be loaded either
  const auto isThere = [](const std::filesystem::path& path)
  {
    try
    {
      return isRegularSavegameFile(path);
    }
    catch(const std::filesystem::filesystem_error& ex)
    {
      BOOST_LOG_TRIVIAL(warning) << "Savegame " << path << " left out: " << ex.what();
      return false;
    }
  };
  if(isThere(m_engine->getSavegamePath(std::nullopt)))
    return true;
  for(std::size_t slot = 0; slot < SavegameSlotCount; ++slot)
  {
    if(isThere(m_engine->getSavegamePath(slot)))
      return true;
  }
  return false;
}

void World::serialize(const serialization::Serializer<World>& ser) const
{
  std::vector<std::size_t> physicalIds;
  physicalIds.reserve(m_rooms.size());
  for(const auto& room : m_rooms)
    physicalIds.emplace_back(room.physicalId);

  gsl_Expects(m_player != nullptr && m_initialLevelStartPlayer != nullptr);
  // clang-format off
  ser("objectManager",           ObjectManagerNode{m_objectManager},
      "player",                  *m_player,
      "initialLevelStartPlayer", *m_initialLevelStartPlayer,
      "mapFlipActivationStates", m_mapFlipActivationStates,
      "cameras",                 serialization::SerializingFrozenVector{m_cameraSinks},
      "activeEffect",            m_activeEffect,
      "effectTimer",             m_effectTimer,
      "cameraController",        *m_cameraController,
      "secretsFound",            m_secretsFound,
      "roomsAreSwapped",         m_roomsAreSwapped,
      "roomPhysicalIds",         physicalIds,
      "rooms",                   serialization::SerializingFrozenVector{m_rooms},
      "boxes",                   serialization::SerializingFrozenVector{m_boxes},
      "audioEngine",             *m_audioEngine,
      "ghostFrame",              m_ghostFrame,
      "tolvan",                  serialization::ObjectReference{m_tolvan},
      "droppedPickups",          findDroppedPickups(m_objectManager));
  // clang-format on
}

void World::deserialize(const serialization::Deserializer<World>& ser)
{
  std::vector<std::size_t> physicalIds;
  physicalIds.reserve(m_rooms.size());
  for(const auto& room : m_rooms)
    physicalIds.emplace_back(room.physicalId);
  const auto current = physicalIds;

  // the room order is checked before anything changes: its entries become positions
  ser("roomPhysicalIds", serialization::DeserializingFrozenVector{physicalIds});
  if(!canReorder(current, physicalIds))
    BOOST_THROW_EXCEPTION(serialization::Exception{"roomPhysicalIds is not an order of the level's rooms"});

  resetScene();
  reorderRooms(physicalIds);

  // objects name their rooms by index: the rooms stand in saved order before they are read
  gsl_Expects(m_player != nullptr && m_initialLevelStartPlayer != nullptr);
  // clang-format off
  ser("objectManager",           ObjectManagerNode{m_objectManager},
      "player",                  *m_player,
      "initialLevelStartPlayer", *m_initialLevelStartPlayer);
  ser("mapFlipActivationStates", m_mapFlipActivationStates,
      "cameras",                 serialization::DeserializingFrozenVector{m_cameraSinks},
      "activeEffect",            m_activeEffect,
      "effectTimer",             m_effectTimer,
      "cameraController",        *m_cameraController,
      "secretsFound",            m_secretsFound,
      "roomsAreSwapped",         m_roomsAreSwapped,
      "rooms",                   serialization::DeserializingFrozenVector{m_rooms},
      "boxes",                   serialization::DeserializingFrozenVector{m_boxes},
      "audioEngine",             *m_audioEngine,
      "ghostFrame",              m_ghostFrame,
      "tolvan",                  serialization::ObjectReference{m_tolvan});
  // clang-format on
  // the camera ids are -1 or one of the level's cameras; a camera mode whose next step steers to a level camera
  // names one (a cinematic, and looking around or aiming, keep -1)
  const auto cameraCount = static_cast<int64_t>(m_cameraSinks.size());
  const auto mode = m_cameraController->getMode();
  const auto steersToCamera = (mode == CameraMode::Fixed || mode == CameraMode::Heavy)
                              && m_cameraController->getModifier() != CameraModifier::ChaseObject;
  for(const auto& [key, id] : {std::pair{"fixedCameraId", m_cameraController->getFixedCameraId()},
        std::pair{"currentFixedCameraId", m_cameraController->getCurrentFixedCameraId()}})
  {
    if(id < -1 || id >= cameraCount || (steersToCamera && id < 0 && std::string_view{key} == "fixedCameraId"))
    {
      serialization::Exception error{"camera " + std::to_string(id) + " is not one of the level's "
                                     + std::to_string(cameraCount) + " cameras"};
      error.addEnclosingKey(key);
      error.addEnclosingKey("cameraController");
      BOOST_THROW_EXCEPTION(error);
    }
  }
  // the object manager's player is the player object, when the level has one (the object references are resolved
  // once the whole document is read)
  ser.lazy(
    [this](const serialization::Deserializer<World>&)
    {
      const auto isPlayer = [](const objects::Object& object)
      { return dynamic_cast<const objects::VeskObject*>(&object) != nullptr; };
      const bool levelHasPlayer = std::any_of(m_objectManager.getObjects().begin(),
        m_objectManager.getObjects().end(), [&isPlayer](const auto& entry) { return isPlayer(*entry.second); });
      if(!levelHasPlayer || (m_objectManager.hasVesk() && isPlayer(m_objectManager.getVesk())))
        return;
      serialization::Exception error{"the object named is not the player object"};
      error.addEnclosingKey("vesk");
      error.addEnclosingKey("objectManager");
      BOOST_THROW_EXCEPTION(error);
    });
  // the ghost recording resumes with this many frames written before play
  if(m_ghostFrame < core::Frame{0} || m_ghostFrame > ghosting::MaxResumedGhostFrames)
  {
    const auto bounded = std::clamp(m_ghostFrame, core::Frame{0}, ghosting::MaxResumedGhostFrames);
    BOOST_LOG_TRIVIAL(warning) << "Savegame ghostFrame " << m_ghostFrame.get() << " is outside 0.."
                               << ghosting::MaxResumedGhostFrames.get() << "; using " << bounded.get();
    m_ghostFrame = bounded;
  }
  // savegames of earlier versions have none
  std::vector<DroppedPickup> droppedPickups;
  ser("droppedPickups", serialization::Optional{droppedPickups});
  for(const auto& pickup : droppedPickups)
  {
    if(const auto* sequence = findSpriteSequenceForType(core::TypeId{pickup.type});
       sequence == nullptr || sequence->sprites.empty())
      BOOST_THROW_EXCEPTION(serialization::Exception{
        "droppedPickups: the level has no sprite for item type " + std::to_string(pickup.type)});
    (void)createPickup(static_cast<QX1ItemId>(pickup.type), pickup.location.room, pickup.location.position);
  }

  updateStaticSoundEffects();
}

void World::resetScene()
{
  const auto root = m_engine->getSceneRoot();
  render::scene::removeAllChildren(root);
  for(auto& room : m_rooms)
  {
    if(room.node == nullptr)
      continue;
    room.resetScenery();
    render::scene::setParent(gsl_lite::make_not_null(room.node), root.get());
  }
}

void World::reorderRooms(const std::vector<std::size_t>& physicalIds)
{
  for(std::size_t j = 0; j < physicalIds.size(); ++j)
  {
    if(physicalIds[j] == m_rooms[j].physicalId)
      continue;
    auto& here = m_rooms[j];
    auto& there = m_rooms[physicalIds[j]];
    exchangeRooms(here, there);
    // what is shown stays with the position, as when the rooms were swapped in play
    if(here.node != nullptr && there.node != nullptr)
    {
      const bool hereVisible = here.node->isVisible();
      here.node->setVisible(there.node->isVisible());
      there.node->setVisible(hereVisible);
    }
  }
  for(std::size_t i = 0; i < physicalIds.size(); ++i)
    gsl_Assert(physicalIds[i] == m_rooms[i].physicalId);
}
} // namespace engine::world

namespace engine::world
{
const std::vector<Sprite>& World::getSprites() const
{
  return getWorldGeometry().getSprites();
}

void World::saveSkeleton(
  const std::shared_ptr<SkeletalModelNode>& skeleton, const serialization::Serializer<objects::ObjectWorld>& ser)
{
  SkeletalModelNode::save(skeleton, serialization::Serializer<World>{ser.node, this, ser.lazyQueue});
}

void World::loadSkeleton(
  std::shared_ptr<SkeletalModelNode>& skeleton, const serialization::Deserializer<objects::ObjectWorld>& ser)
{
  const serialization::Deserializer<World> worldSer{ser.node, this, ser.lazyQueue};
  if(skeleton == nullptr)
    SkeletalModelNode::create(skeleton, worldSer);
  else
    skeleton->deserialize(worldSer);
}
} // namespace engine
