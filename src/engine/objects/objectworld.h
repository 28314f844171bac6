// What game objects and the object manager need of the world they live in.
#pragma once

#include "core/id.h"
#include "core/units.h"
#include "engine/soundeffects_qx1.h"
#include "serialization/serialization.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace audio
{
class Emitter;
class SoundEngine;
class Voice;
} // namespace audio

namespace loader::file
{
struct Item;
}

namespace engine::world
{
struct Box;
struct Room;
struct Sprite;
} // namespace engine::world

namespace engine
{
class DynamicLightsSource;
class ObjectManager;
class ParticleWorld;
class SkeletalModelNode;
class SkeletalModelWorld;
} // namespace engine

namespace engine::objects
{
class Object;

// Implemented by the world, which is also the savegame context of every
// object (a saved location names its room by index in getRooms(), a saved
// object reference its object by id in getObjectManager().getObjects()).
// Main thread only.
class ObjectWorld
{
public:
  virtual ~ObjectWorld() = default;

  [[nodiscard]] virtual ObjectManager& getObjectManager() = 0;
  [[nodiscard]] virtual const ObjectManager& getObjectManager() const = 0;
  [[nodiscard]] virtual const std::vector<world::Room>& getRooms() const = 0;
  // The level's path-finding boxes and floor data (its words), which saved sectors index.
  [[nodiscard]] virtual const std::vector<world::Box>& getBoxes() const = 0;
  [[nodiscard]] virtual const std::vector<uint16_t>& getFloorData() const = 0;

  // The presenter's sound engine, with which every object state registers as an emitter.
  [[nodiscard]] virtual gsl_lite::not_null<audio::SoundEngine*> getSoundEngine() const = 0;
  // Plays the effect at the emitter through the world's audio engine; null when nothing plays.
  virtual std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter) = 0;
  // The hit points of the game flow's object info for the type; std::out_of_range "invalid map<K, T> key" when
  // the game flow has none.
  [[nodiscard]] virtual core::Health getObjectHitPoints(core::TypeId type) const = 0;

  // What the skeletons and lightings of model objects read of the world; both live as long as the world.
  [[nodiscard]] virtual const SkeletalModelWorld& getSkeletalModelWorld() const = 0;
  [[nodiscard]] virtual const DynamicLightsSource& getDynamicLightsSource() const = 0;
  // What particles that objects make fly in; lives as long as the world.
  [[nodiscard]] virtual ParticleWorld& getParticleWorld() = 0;
  // The world geometry's sprite list, which saved sprite objects index.
  [[nodiscard]] virtual const std::vector<world::Sprite>& getSprites() const = 0;
  // Runs the global effect for the animating object (an animation command's effect).
  virtual void runEffect(std::size_t id, Object* object) = 0;
  // A model object's skeleton as the node's keys, through the world's own geometry (which saves the part meshes);
  // loading creates the skeleton from its keys when it is null, then reads it.
  virtual void saveSkeleton(
    const std::shared_ptr<SkeletalModelNode>& skeleton, const serialization::Serializer<ObjectWorld>& ser) = 0;
  virtual void loadSkeleton(
    std::shared_ptr<SkeletalModelNode>& skeleton, const serialization::Deserializer<ObjectWorld>& ser) = 0;

  // The object factory: the object for a level item with its index, or null (the factory logs why).
  [[nodiscard]] virtual std::shared_ptr<Object> createObject(const loader::file::Item& item, std::size_t index) = 0;
  // The object for a saved-object node (its "@type" and "@location" pick the class), already deserialized.
  [[nodiscard]] virtual gsl_lite::not_null<std::shared_ptr<Object>> createObject(
    const serialization::Deserializer<ObjectWorld>& ser) = 0;

  // What a rule of an object may find missing in the level. The rule then does nothing, and the world warns once
  // per gap and id (a type), not every tick.
  enum class DataGap
  {
    Model,
    Animation,
    Bone,
  };
  // Logs the message (made only then) at severity warning when the gap with the id is the first of its kind in this
  // world. Allocation-free once the gap has been warned of.
  template <typename Message> void warnOnce(DataGap gap, uint32_t id, Message&& message)
  {
    if(m_warnedGaps.contains(std::pair{gap, id}))
      return;
    m_warnedGaps.emplace(gap, id);
    logDataGap(std::string{message()});
  }

private:
  static void logDataGap(const std::string& message);

  std::set<std::pair<DataGap, uint32_t>> m_warnedGaps;
};
} // namespace engine::objects
