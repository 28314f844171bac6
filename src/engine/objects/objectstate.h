// The per-object state record every game object holds: where it is, how it
// turns and moves, its animation states, health and trigger state.
#pragma once

#include "audio/emitter.h"
#include "core/angle.h"
#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/floordata/activationstate.h"
#include "engine/world/location.h"
#include "triggerstate.h"

#include <bitset>
#include <gsl/gsl-lite.hpp>

namespace engine::world
{
struct Box;
struct Sector;
} // namespace engine::world

namespace engine::objects
{
class ObjectWorld;

// Also the object's positional sound emitter. The object classes, the
// player's state handlers, the AI and the triggers read and write the fields
// directly. Main thread only.
class ObjectState final : public audio::Emitter
{
public:
  // The health that marks instant death.
  static constexpr core::Health InstantDeath{-16384};

  ObjectState(const gsl_lite::not_null<audio::SoundEngine*>& engine, const Location& location);

  core::TypeId type{uint16_t{0xFFFF}};
  Location location;
  // the pose after one more tick at the present speed; not saved
  core::GenericVec<core::Length> interpolationPosition;
  core::QXRotation rotation{};
  // not saved
  core::QXRotation interpolationRotation{};
  core::Speed speed{0};
  core::Speed fallspeed{0};
  core::AnimStateId currentAnimState{uint16_t{0}};
  core::AnimStateId goalAnimState{uint16_t{0}};
  // 0 when none; cleared once reached at the end of an animation
  core::AnimStateId requiredAnimState{uint16_t{0}};
  core::Health health{0};
  TriggerState triggerState = TriggerState::Inactive;
  core::Frame timer{0};
  floordata::ActivationState activationState{};
  core::Length floor{0};
  // bit i: bone sphere i touches the player
  std::bitset<32> touchBits{};
  bool falling = false;
  bool isHit = false;
  bool collidable = true;
  bool alreadyLookedAt = false;

  // (x, -y, -z) of the location's position.
  [[nodiscard]] glm::vec3 getPosition() const override;

  // Whether a creature may pick the box to creep up on the player. The player object must exist.
  [[nodiscard]] bool isStalkBox(const ObjectWorld& world, const world::Box& box) const;
  // Whether the box is a good place to flee to from the player. The player object must exist.
  [[nodiscard]] bool isFleeBox(const ObjectWorld& world, const world::Box& box) const;

  // health := the object info's hit points for type; std::out_of_range "invalid map<K, T> key" without one.
  // The infos map an integer type to a pointer to the game flow's object info.
  template <typename TObjectInfos> void loadObjectInfo(const TObjectInfos& objectInfos)
  {
    const auto it = objectInfos.find(static_cast<typename TObjectInfos::key_type>(type.get()));
    if(it == objectInfos.end())
      throwNoObjectInfo();
    health = core::Health{it->second->hitPoints};
  }

  // The sector of the location's room under the position; null (with the room's warning) outside its grid.
  [[nodiscard]] const world::Sector* getCurrentSector() const;
  // The path-finding box of the current sector, which must exist and have one.
  [[nodiscard]] gsl_lite::not_null<const world::Box*> getCurrentBox() const;
  void getCurrentBox(const world::Box*& box) const;

  // A positive damage with instantDeath sets the instant-death health; otherwise the damage is subtracted (a
  // negative one heals). Sets isHit either way.
  void applyDamage(core::Health damage, bool instantDeath);

  // The per-tick trigger test: whether the object is switched on. Counts a positive timer down, leaving -1 (never
  // 0) when it runs out.
  [[nodiscard]] bool updateActivationTimer();

  // serialization; the interpolation pose and the activation timeout keep their values
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser);

private:
  [[noreturn]] static void throwNoObjectInfo();
  // The keys of the "state" map in their order, for saving (const self) and loading.
  template <typename TSelf, typename TSerializer> static void serializeMembers(TSelf& self, const TSerializer& ser);
};
} // namespace engine::objects
