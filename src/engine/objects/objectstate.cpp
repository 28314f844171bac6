/*
 * Implements the per-object state shared by game objects: location, animation states, health,
 * activation and timer, plus box tests that place a box relative to the player. The box tests read
 * the player's state through the world's object manager and compare quarter-turn directions from
 * axisOf. A single member template serializes and deserializes the same named fields, so both
 * directions use the same names.
 */
#include "objectstate.h"

#include "engine/objectmanager.h"
#include "engine/world/box.h"
#include "engine/world/sector.h"
#include "object.h"
#include "objectworld.h"
#include "serialization/bitset.h"
#include "serialization/quantity.h"
#include "serialization/vec.h"

#include <boost/throw_exception.hpp>
#include <cstdlib>
#include <stdexcept>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// The quarter of the turn an angle points into, numbered as core::Axis: 0 for
// [-45, 45) degrees, 1 for [45, 135), 2 for [135, 180] and [-180, -135), 3
// for [-135, -45).
int axisOf(core::Angle angle) noexcept
{
  // The unsigned addition wraps instead of overflowing a signed value. Shifting by the eighth
  // turn, as the ranges above imply, makes each quarter start at a multiple of 0x40000000, so
  // three comparisons separate them.
  const auto a = static_cast<int32_t>(static_cast<uint32_t>(angle.get()) + 0x20000000u);
  if(a < -0x40000000)
    return 2;
  if(a < 0)
    return 3;
  if(a >= 0x40000000)
    return 1;
  return 0;
}

// The horizontal offset from the player to the box centre.
std::pair<core::Length, core::Length> offsetFromPlayer(const ObjectState& player, const world::Box& box)
{
  return {box.xInterval.mid() - player.location.position.x, box.zInterval.mid() - player.location.position.z};
}
} // namespace

// The interpolation position starts at the object's own position rather than at a default value.
ObjectState::ObjectState(const gsl_lite::not_null<audio::SoundEngine*>& engine, const Location& location)
    : audio::Emitter{engine}, location{location}, interpolationPosition{location.position}
{
}

glm::vec3 ObjectState::getPosition() const
{
  return location.position.toRenderSystem();
}

bool ObjectState::isStalkBox(const ObjectWorld& world, const world::Box& box) const
{
  const auto& player = world.getObjectManager().getVesk().m_state;
  const auto [dx, dz] = offsetFromPlayer(player, box);
  // A box farther than 3072 from the player on either axis is never a stalk box.
  if(abs(dx) > 3072_len || abs(dz) > 3072_len)
    return false;

  const auto p = axisOf(player.rotation.y);
  const auto b = axisOf(core::angleFromAtan(dx, dz));
  // A box in the quarter the player faces is rejected.
  if(p == b)
    return false;
  // o is the quarter of the direction from this object to the player, so p == o means the player
  // faces away from this object.
  const auto o = axisOf(core::angleFromAtan(
    player.location.position.x - location.position.x, player.location.position.z - location.position.z));
  if(p != o)
    return true;
  // the player faces away from this object: only the box straight behind the player will do
  return b == (p + 2) % 4;
}

bool ObjectState::isFleeBox(const ObjectWorld& world, const world::Box& box) const
{
  const auto& player = world.getObjectManager().getVesk().m_state;
  const auto [dx, dz] = offsetFromPlayer(player, box);
  // Only boxes at least 5120 from the player on some axis qualify.
  if(abs(dx) < 5120_len && abs(dz) < 5120_len)
    return false;
  const auto& p = player.location.position;
  const auto& self = location.position;
  // The box qualifies when it lies on the same side of the player as this object along z, or
  // failing that along x. A zero offset counts as the negative side.
  if((self.z - p.z > 0_len) == (dz > 0_len))
    return true;
  return (self.x - p.x > 0_len) == (dx > 0_len);
}

void ObjectState::throwNoObjectInfo()
{
  // Always throws. The text matches the one FactoryWorld::customizeObject is documented to raise.
  BOOST_THROW_EXCEPTION(std::out_of_range{"invalid map<K, T> key"});
}

const world::Sector* ObjectState::getCurrentSector() const
{
  return location.getCurrentSector();
}

gsl_lite::not_null<const world::Box*> ObjectState::getCurrentBox() const
{
  // Both the current sector and that sector's box must be non-null; otherwise the not_null
  // contract fails.
  const gsl_lite::not_null<const world::Sector*> sector{getCurrentSector()};
  return gsl_lite::not_null<const world::Box*>{sector->box};
}

void ObjectState::getCurrentBox(const world::Box*& box) const
{
  // An out-parameter form of the overload above, with the same non-null requirements.
  box = getCurrentBox();
}

void ObjectState::applyDamage(core::Health damage, bool instantDeath)
{
  // Instant death applies only to positive damage. isHit is set even when the damage is zero.
  if(damage > core::Health{0} && instantDeath)
    health = InstantDeath;
  else
    health -= damage;
  isHit = true;
}

bool ObjectState::updateActivationTimer()
{
  // A timer of 0 means no timeout, a positive timer counts down, and a negative timer means it ran
  // out. For example, with a timer of 2 the first call returns active and leaves 1, the second
  // reaches 0, stores -1 and still returns active, and the third returns the inverted result.
  if(!activationState.isFullyActivated())
    return activationState.inverted;
  if(timer == 0_frame)
    return !activationState.inverted;
  if(timer < 0_frame)
    return activationState.inverted;
  timer -= 1_frame;
  if(timer == 0_frame)
    timer = -1_frame;
  return !activationState.inverted;
}

template <typename TSelf, typename TSerializer> void ObjectState::serializeMembers(TSelf& self, const TSerializer& ser)
{
  // The same template serves both directions, so adding a field here keeps the names and order of
  // saving and loading together.
  ser("location", self.location, "type", self.type, "rotation", self.rotation, "speed", self.speed, "fallspeed",
    self.fallspeed, "currentAnimState", self.currentAnimState, "goalAnimState", self.goalAnimState, "requiredAnimState",
    self.requiredAnimState, "health", self.health, "triggerState", self.triggerState, "timer", self.timer,
    "activationState", self.activationState, "floor", self.floor, "touchBits", self.touchBits, "falling", self.falling,
    "isHit", self.isHit, "collidable", self.collidable, "alreadyLookedAt", self.alreadyLookedAt);
}

void ObjectState::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  serializeMembers(*this, ser);
}

void ObjectState::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  serializeMembers(*this, ser);
}

} // namespace engine::objects
