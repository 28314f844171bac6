/*
 * Keeps the game objects of a level run in a map keyed by id, plus a set of id-less objects made
 * during play, an ordered active list and a plain-pointer copy of the map for quick loops.
 * createObjects fills the map from the level items and picks the player; registerObject hands out
 * the ids after the items' ids. Each tick shows and lights every object, updates the active
 * objects, then the particles, then the player, and only then removes the objects scheduled for
 * deletion. Every change to the map is followed by updateIdOrder, so the plain list never keeps a
 * dropped object. Saving writes the map, the player reference and the active ids; loading rebuilds
 * them in that order.
 */
#include "objectmanager.h"

#include "core/logging.h"
#include "engine/instancedparticles.h"
#include "engine/items_qx1.h"
#include "engine/skeletalmodelnode.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/objectfactory.h"
#include "engine/objects/pickupobject.h"
#include "engine/world/worldgeometry.h"
#include "loader/file/item.h"
#include "render/scene/node.h"
#include "serialization/objectreference.h"
#include "serialization/scalars.h"
#include "serialization/sequence.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine
{
namespace
{
constexpr core::Health GodModeHealth{1000};
// registerObject refuses once the counter reaches this value, so 0xFFFF itself is never handed out
// as an id.
constexpr uint16_t NoMoreIds = 0xFFFF;
} // namespace

void ObjectManager::createObjects(objects::ObjectWorld& world, const std::vector<loader::file::Item>& items)
{
  gsl_Expects(m_objectCounter == 0);
  // Item ids are the item indices, so the counter starts right after them: with 120 items the
  // objects take ids 0 to 119 and the first registerObject gets 120.
  m_objectCounter = gsl_lite::narrow<uint16_t>(items.size());
  m_vesk = nullptr;

  for(std::size_t i = 0; i < items.size(); ++i)
  {
    const auto& item = items[i];
    auto object = world.createObject(item, i);
    // With several player items the last one wins; each earlier one is deactivated and hidden so
    // it neither updates nor shows, and the player item must yield an object.
    if(item.type.get() == static_cast<uint16_t>(QX1ItemId::Vesk))
    {
      if(m_vesk != nullptr)
      {
        m_vesk->deactivate();
        m_vesk->getNode()->setVisible(false);
      }
      m_vesk = object;
      gsl_Assert(m_vesk != nullptr);
    }
    if(object == nullptr)
      continue;

    const auto& [it, inserted] = m_objects.try_emplace(gsl_lite::narrow<uint16_t>(i), object);
    // try_emplace leaves an existing entry in place; the entry is activated only when its
    // constructor set isActive.
    if(it->second->isActive)
      it->second->activate();
  }
  updateIdOrder();
}

void ObjectManager::registerObject(const ObjectPtr& object)
{
  if(m_objectCounter == NoMoreIds)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Artificial object counter exceeded"});
  // The post-increment hands out the current value and moves the counter on for the next call.
  const auto id = m_objectCounter++;
  m_objects.try_emplace(id, object);
  updateIdOrder();
}

// The map iterates in ascending id order, so the plain list keeps that order; it holds raw
// pointers that stay valid only while the map owns the objects.
void ObjectManager::updateIdOrder()
{
  m_objectsInIdOrder.clear();
  m_objectsInIdOrder.reserve(m_objects.size());
  for(const auto& [id, object] : m_objects)
    m_objectsInIdOrder.emplace_back(object.get().get());
}

// Both searches are linear: findId walks the map and the dynamic set is compared by raw pointer.
std::shared_ptr<objects::Object> ObjectManager::find(const objects::Object* object, bool searchDynamicObjects) const
{
  if(object == nullptr)
    return nullptr;
  if(const auto id = findId(object); id.has_value())
    return m_objects.at(*id).get();
  if(!searchDynamicObjects)
    return nullptr;
  const auto it = std::find_if(m_dynamicObjects.begin(), m_dynamicObjects.end(),
    [object](const ObjectPtr& candidate) { return candidate.get().get() == object; });
  return it == m_dynamicObjects.end() ? nullptr : it->get();
}

std::optional<uint16_t> ObjectManager::findId(const objects::Object* object) const
{
  for(const auto& [id, candidate] : m_objects)
    if(candidate.get().get() == object)
      return id;
  return std::nullopt;
}

// The target sprite is looked up for each matching object; when it is missing, the count rises by
// one for each source-type pickup left unchanged. Only the map is walked, so objects created
// during play are never changed.
std::size_t ObjectManager::replaceItemSprites(
  QX1ItemId source, QX1ItemId target, const objects::FactoryWorld& world)
{
  const core::TypeId sourceType{static_cast<uint16_t>(source)};
  std::size_t kept = 0;
  for(const auto& [id, object] : m_objects)
  {
    if(object->m_state.type != sourceType)
      continue;
    // The not_null check fails the contract when an object of the source type is not a pickup.
    const gsl_lite::not_null<objects::PickupObject*> pickup{dynamic_cast<objects::PickupObject*>(object.get().get())};
    const auto* sequence = world.findSpriteSequenceForType(core::TypeId{static_cast<uint16_t>(target)});
    if(sequence == nullptr || sequence->sprites.empty())
    {
      // the level lacks the target's sprite: the pickup stays what it is
      ++kept;
      continue;
    }
    pickup->replaceSprite(target, &sequence->sprites[0]);
  }
  return kept;
}

void ObjectManager::addToActive(const objects::Object* object)
{
  // Objects that are neither in the map nor in the dynamic set are ignored; a duplicate is not
  // appended.
  auto shared = find(object, true);
  if(shared == nullptr)
    return;
  const auto present = std::any_of(m_activeObjects.begin(), m_activeObjects.end(),
    [object](const ObjectPtr& active) { return active.get().get() == object; });
  if(!present)
    m_activeObjects.emplace_back(std::move(shared));
}

void ObjectManager::removeFromActive(const objects::Object* object)
{
  const auto it = std::find_if(m_activeObjects.begin(), m_activeObjects.end(),
    [object](const ObjectPtr& active) { return active.get().get() == object; });
  if(it != m_activeObjects.end())
    m_activeObjects.erase(it);
}

void ObjectManager::update(
  bool godMode, ParticleWorld* particleWorld, std::span<InstancedParticleCollection> roomParticles)
{
  // Invisible objects are hidden; every other trigger state shows the node.
  const auto showAndLight = [](objects::Object& object)
  {
    object.getNode()->setVisible(object.m_state.triggerState != objects::TriggerState::Invisible);
    object.updateLighting();
  };
  for(const auto& object : m_dynamicObjects)
    showAndLight(*object);
  for(auto* object : m_objectsInIdOrder)
    showAndLight(*object);

  // objects activated during the tick wait for the next one; killed ones still get this tick's update
  m_tickSnapshot.assign(m_activeObjects.begin(), m_activeObjects.end());
  for(const auto& object : m_tickSnapshot)
  {
    // The player is skipped here and updated last, after the particles.
    if(object == m_vesk)
      continue;
    object->update();
    blendPose(*object);
  }
  m_tickSnapshot.clear();

  gsl_Expects(particleWorld != nullptr || (m_particles.empty() && roomParticles.empty()));
  if(particleWorld != nullptr)
  {
    m_particles.update(*particleWorld);
    for(auto& particles : roomParticles)
      particles.update(*particleWorld);
  }

  if(m_vesk != nullptr)
  {
    auto& health = m_vesk->m_state.health;
    // A dead player (health 0 or below) is not revived; a living one is reset to 1000 before its
    // own update.
    if(godMode && health > core::Health{0})
      health = GodModeHealth;
    m_vesk->update();
    blendPose(*m_vesk);
    m_vesk->updateLighting();
  }

  // Deletion happens after every update, so objects scheduled during this tick still took part in
  // it.
  purgeScheduledDeletions();
}

void ObjectManager::blendPose(objects::Object& object)
{
  if(const auto* model = dynamic_cast<const objects::ModelObject*>(&object); model != nullptr)
    if(const auto& skeleton = model->getSkeleton(); skeleton != nullptr)
      skeleton->blendMeshParts();
}

// Each scheduled object is taken off the active list first, then dropped from the dynamic set if
// it is there, else from the map by its id; an object in neither is only forgotten. The plain list
// is rebuilt afterwards because erased map entries may have released their objects.
void ObjectManager::purgeScheduledDeletions()
{
  if(m_scheduledDeletions.empty())
    return;

  for(auto* object : m_scheduledDeletions)
  {
    removeFromActive(object);
    const auto dynamic = std::find_if(m_dynamicObjects.begin(), m_dynamicObjects.end(),
      [object](const ObjectPtr& candidate) { return candidate.get().get() == object; });
    if(dynamic != m_dynamicObjects.end())
    {
      m_dynamicObjects.erase(dynamic);
      continue;
    }
    if(const auto id = findId(object); id.has_value())
      m_objects.erase(*id);
  }
  m_scheduledDeletions.clear();
  updateIdOrder();
}

// Map objects in id order come first, then the dynamic objects, then the world particles.
void ObjectManager::applyInterpolatedTransforms(float alpha) const
{
  for(auto* object : m_objectsInIdOrder)
    object->applyInterpolatedTransform(alpha);
  for(const auto& object : m_dynamicObjects)
    object->applyInterpolatedTransform(alpha);
  for(const auto& particle : m_particles)
    particle->applyTransform(alpha);
}

void ObjectManager::serialize(const serialization::Serializer<objects::ObjectWorld>& ser) const
{
  ser("objectCounter", m_objectCounter);

  // The map is written as a sequence of key/value children tagged "map"; dynamic objects and
  // particles are not saved.
  const auto objects = ser["objects"];
  objects.node.set_kind(serialization::NodeKind::Seq);
  objects.tag("map");
  for(const auto& [id, object] : m_objects)
  {
    const auto element = objects.newChild();
    serialization::serializeValue(id, element["key"]);
    const auto value = element["value"];
    value.ensureIsMap();
    object->serialize(value);
  }

  ser("vesk", serialization::ObjectReference{std::as_const(m_vesk)});

  // Only active objects with an id are written, so active dynamic objects drop out of the save.
  std::vector<uint16_t> activeIds;
  for(const auto& object : m_activeObjects)
    if(const auto id = findId(object.get().get()); id.has_value())
      activeIds.emplace_back(*id);
  ser("activeObjects", activeIds);
}

void ObjectManager::deserialize(const serialization::Deserializer<objects::ObjectWorld>& ser)
{
  // The counter is read back, so ids handed out after loading continue where the saved run
  // stopped.
  ser("objectCounter", m_objectCounter);

  const auto objects = ser["objects"];
  objects.tag("map");
  m_objects.clear();
  // the plain list must not keep the dropped objects should loading fail before it is made again
  m_objectsInIdOrder.clear();
  // a damaged object's error names its key "objects[<position>].value..."
  serialization::detail::placingFailures(
    [&objects, this]
    {
      serialization::detail::forEachChild(objects,
        [this](const serialization::Deserializer<objects::ObjectWorld>& element)
        {
          uint16_t id = 0;
          serialization::deserializeValue(id, element["key"]);
          // the first element of an id wins; a repeated one is not even created, since deserializing an object
          // queues deferred steps that refer to it, and those must not outlive it
          if(m_objects.contains(id))
          {
            BOOST_LOG_TRIVIAL(warning) << "Savegame lists object " << id << " more than once; the first one is kept";
            return;
          }
          auto object = serialization::detail::placingFailures(
            [&element] { return element.context->createObject(element["value"]); },
            [](serialization::Exception& e) { e.addEnclosingKey("value"); });
          m_objects.emplace(id, std::move(object));
        });
    },
    [](serialization::Exception& e) { e.addEnclosingKey("objects"); });
  // The list is rebuilt before the player reference is resolved, since that reference names an
  // object from the new map.
  updateIdOrder();

  ser("vesk", serialization::ObjectReference{m_vesk});

  std::vector<uint16_t> activeIds;
  ser("activeObjects", activeIds);
  // Each saved active id must name a loaded object; an unknown id throws std::out_of_range and
  // ends loading.
  m_activeObjects.clear();
  for(const auto id : activeIds)
  {
    const auto it = m_objects.find(id);
    if(it == m_objects.end())
      BOOST_THROW_EXCEPTION(std::out_of_range{"invalid map<K, T> key"});
    // an object is updated once per tick however often the list names it
    if(std::find(m_activeObjects.begin(), m_activeObjects.end(), it->second) != m_activeObjects.end())
    {
      BOOST_LOG_TRIVIAL(warning) << "Savegame lists active object " << id << " more than once";
      continue;
    }
    m_activeObjects.emplace_back(it->second);
  }
}
} // namespace engine
