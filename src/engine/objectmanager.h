// The registry of every game object of one level run: ids, the active list,
// the objects created during play, deferred deletion, the tick and the
// savegame form.
#pragma once

#include "engine/items_qx1.h"
#include "engine/objects/object.h"
#include "engine/objects/objectworld.h"
#include "engine/particle.h"
#include "serialization/serialization.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace loader::file
{
struct Item;
}

namespace engine::objects
{
class FactoryWorld;
}

namespace engine
{
class InstancedParticleCollection;
class ParticleWorld;

// The world owns one by value. An id is never handed out twice in a level
// run; the manager stores no id inside an object. Main thread only.
class ObjectManager
{
public:
  using ObjectPtr = gsl_lite::not_null<std::shared_ptr<objects::Object>>;

  // One object per level item under the item's index (an item without an object leaves its id unused). Objects
  // whose constructor set isActive are activated. Once per level run.
  void createObjects(objects::ObjectWorld& world, const std::vector<loader::file::Item>& items);
  // A companion object created by another object: it gets the next id. std::runtime_error "Artificial object
  // counter exceeded" once the ids up to 0xFFFE are used.
  void registerObject(const ObjectPtr& object);
  // The id the next registerObject hands out.
  [[nodiscard]] uint16_t getObjectCounter() const noexcept
  {
    return m_objectCounter;
  }
  // An object created during play without an id; never saved.
  void registerDynamicObject(const ObjectPtr& object)
  {
    m_dynamicObjects.emplace(object);
  }
  // The object stays registered until the end of the tick.
  void scheduleDeletion(objects::Object* object)
  {
    m_scheduledDeletions.emplace(object);
  }

  // Null when no object has the id.
  [[nodiscard]] std::shared_ptr<objects::Object> getObject(uint16_t id) const
  {
    const auto it = m_objects.find(id);
    return it == m_objects.end() ? nullptr : it->second.get();
  }
  // The shared pointer of a registered object; the objects created during play are searched with
  // searchDynamicObjects only. Null when not found.
  [[nodiscard]] std::shared_ptr<objects::Object> find(
    const objects::Object* object, bool searchDynamicObjects = false) const;
  [[nodiscard]] const std::map<uint16_t, ObjectPtr>& getObjects() const noexcept
  {
    return m_objects;
  }
  // The objects of getObjects() in the same (id) order as plain pointers, valid until the next registration or
  // removal: for the tick's loops over every object, which need no shared pointers and no tree walk.
  [[nodiscard]] std::span<objects::Object* const> getObjectsInIdOrder() const noexcept
  {
    return m_objectsInIdOrder;
  }
  [[nodiscard]] const std::set<ObjectPtr>& getDynamicObjects() const noexcept
  {
    return m_dynamicObjects;
  }
  [[nodiscard]] const std::list<ObjectPtr>& getActiveObjects() const noexcept
  {
    return m_activeObjects;
  }
  // The player object, which must exist.
  [[nodiscard]] objects::Object& getVesk() const
  {
    gsl_Expects(m_vesk != nullptr);
    return *m_vesk;
  }
  [[nodiscard]] bool hasVesk() const noexcept
  {
    return m_vesk != nullptr;
  }

  // The world particles: updated every tick, never saved.
  [[nodiscard]] ParticleCollection& getParticles() noexcept
  {
    return m_particles;
  }
  [[nodiscard]] const ParticleCollection& getParticles() const noexcept
  {
    return m_particles;
  }
  void registerParticle(const ParticlePtr& particle)
  {
    m_particles.emplace_back(particle);
  }

  // Every object of the source type (the objects created during play aside) becomes a pickup of the target type
  // showing the target's first sprite. When the level has no sprite of the target type (a fault of its data), the
  // pickups stay as they are; returns how many stayed. An object of the source type that is not a pickup is a
  // contract failure.
  std::size_t replaceItemSprites(QX1ItemId source, QX1ItemId target, const objects::FactoryWorld& world);

  // Appends a registered object not in the active list yet.
  void addToActive(const objects::Object* object);
  void removeFromActive(const objects::Object* object);

  // One logic tick: visibility and lighting of every object, the update of the active objects, of the world
  // particles and of the rooms' particles (in room order), the player's update, then the removal of the objects
  // killed during the tick. godMode keeps a living player at 1000 health. Without a particle world (objects
  // alone, as in tests) the particles are left alone; then there must be no world particles.
  void update(
    bool godMode, ParticleWorld* particleWorld = nullptr, std::span<InstancedParticleCollection> roomParticles = {});
  // Once per drawn frame: the objects' and then the world particles' drawn poses.
  void applyInterpolatedTransforms(float alpha) const;

  // The manager's node of the savegame: "objectCounter", "objects", "vesk", "activeObjects".
  void serialize(const serialization::Serializer<objects::ObjectWorld>& ser) const;
  void deserialize(const serialization::Deserializer<objects::ObjectWorld>& ser);

private:
  void purgeScheduledDeletions();
  // One smoothing step of a model object's pose, after its update.
  static void blendPose(objects::Object& object);
  // After every change of m_objects.
  void updateIdOrder();
  // The id under which m_objects holds the object.
  [[nodiscard]] std::optional<uint16_t> findId(const objects::Object* object) const;

  // killed during the current tick; not owned
  std::set<objects::Object*> m_scheduledDeletions;
  uint16_t m_objectCounter = 0;
  std::map<uint16_t, ObjectPtr> m_objects;
  std::vector<objects::Object*> m_objectsInIdOrder;
  std::list<ObjectPtr> m_activeObjects;
  std::set<ObjectPtr> m_dynamicObjects;
  // the player object, also held in m_objects
  std::shared_ptr<objects::Object> m_vesk;
  ParticleCollection m_particles;
  // the tick's copy of the active list, kept to reuse its storage
  std::vector<std::shared_ptr<objects::Object>> m_tickSnapshot;
};
} // namespace engine
