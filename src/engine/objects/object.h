// The base of every game object: its world, its state, the fourteen
// operations every object class has, and the behaviour all classes share.
#pragma once

#include "core/angle.h"
#include "core/boundingbox.h"
#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/soundeffects_qx1.h"
#include "objectstate.h"
#include "objectworld.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <string>

namespace audio
{
class Voice;
}

namespace loader::file
{
struct Item;
}

namespace render::scene
{
class Node;
}

namespace engine
{
struct CollisionInfo;
}

namespace engine::objects
{
// Game objects are held by std::shared_ptr (by the object manager, and by
// scripts while they customise a new object) and referred to by their 16-bit
// id elsewhere; an object does not know its id. The dynamic type decides the
// script class an object is handed to scripts as. Main thread only.
class Object
{
public:
  // For an object rebuilt from a savegame; deserialize fills in the rest.
  Object(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  // For a level item in the room the level gives it: moves items on the outer
  // ring of sectors into the room that really holds them, takes the hit
  // points of the type, the heading and the activation flags.
  Object(const gsl_lite::not_null<ObjectWorld*>& world, const gsl_lite::not_null<const world::Room*>& room,
    const loader::file::Item& item, bool hasUpdateFunction);
  Object(const Object&) = delete;
  Object(Object&&) = delete;
  Object& operator=(const Object&) = delete;
  Object& operator=(Object&&) = delete;
  virtual ~Object();

  virtual void update() = 0;
  [[nodiscard]] virtual std::shared_ptr<render::scene::Node> getNode() const = 0;
  // Shows the pose between this tick's (alpha 0) and the next one's (alpha 1).
  virtual void applyInterpolatedTransform(float alpha);
  // The next tick's pose from the present speed; call after every change of the pose.
  virtual void prepareInterpolation();
  // Lets the object change the floor or ceiling height the world computes at a position.
  virtual void adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height);
  virtual void adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height);
  // A switch trigger with its timeout reached the object.
  virtual bool triggerSwitch(core::Frame timeout) = 0;
  // The direction speed moves the object in: its heading.
  [[nodiscard]] virtual core::Angle getMovementAngle() const;
  // Called every tick for every object.
  virtual void updateLighting() = 0;
  // In the object's own frame.
  [[nodiscard]] virtual core::BoundingBox getBoundingBox() const = 0;
  // The player's collision handling reached the object.
  virtual void collide(CollisionInfo& collisionInfo);
  // The common keys "@type", "@location", "state", "hasUpdateFunction", "isActive"; derived classes call this
  // first and add their own keys to the same map.
  virtual void serialize(const serialization::Serializer<ObjectWorld>& ser) const;
  // Reads the common keys and queues putting the node into the room and snapping the drawn pose.
  virtual void deserialize(const serialization::Deserializer<ObjectWorld>& ser);

  // The drawn pose becomes the current pose at once.
  void snapTransform();
  // Moves the node under the room's node and the location into the room.
  void setCurrentRoom(const gsl_lite::not_null<const world::Room*>& room);
  // Objects without an update function only get their trigger state reset to Inactive.
  void activate();
  void deactivate();
  std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id);
  // The check of a key trigger on a key or puzzle hole: once the player's hands are free again, an Active hole (one
  // that took its item) becomes Deactivated (used). The player object must exist.
  [[nodiscard]] bool acceptKeyTrigger();
  // The check of a pickup trigger: an Invisible object becomes Deactivated.
  [[nodiscard]] bool acceptPickupTrigger();
  // A ricochet at the location, in the world particles, with its sound.
  void spawnRicochet(const Location& location);
  // Locks the activation state, leaves the active list and is removed at the end of the tick; the player no longer
  // targets it.
  void kill();
  [[nodiscard]] std::optional<core::Length> findWaterSurfaceHeight() const;
  // Adds the offset turned by the heading (pitch and roll ignored) to the position.
  void translateLocal(const core::GenericVec<core::Length>& offset);
  // One step of at most step units and angleStep per axis towards the pose; true once it is reached.
  bool approachPose(const core::GenericVec<core::Length>& targetPosition, const core::QXRotation& targetRotation,
    core::Length step, core::Angle angleStep);
  // One step towards standing at offset (in the other's frame) from the other object with its rotation.
  bool approachObjectPose(const core::GenericVec<core::Length>& offset, const Object& other);
  // Puts this object at once where approachObjectPose leads.
  void alignTransform(const core::GenericVec<core::Length>& offset, const ObjectState& target);

  [[nodiscard]] ObjectWorld& getWorld() const noexcept
  {
    return *m_world;
  }

  gsl_lite::not_null<ObjectWorld*> m_world;
  ObjectState m_state;
  bool hasUpdateFunction = false;
  bool isActive = false;

private:
  // The common keys in their order, for saving (const self) and loading.
  template <typename TSelf, typename TSerializer> static void serializeMembers(TSelf& self, const TSerializer& ser);
};

// "#" index " " and the type's name.
[[nodiscard]] std::string formatObjectName(core::TypeId type, std::size_t index);
} // namespace engine::objects
