/*
 * Implements the behaviour shared by all game objects. The level-item constructor decodes the
 * position, hit points, heading and activation flags word, and fails if no sector holds the item.
 * prepareInterpolation predicts the next tick's pose from the speeds, and
 * applyInterpolatedTransform draws a blend of the current and predicted poses relative to the
 * room's node. Activation, triggers and kill go through the world's object manager. approachPose
 * and its helpers step an object towards a pose using wrapping angle arithmetic. Saving and
 * loading share serializeMembers, and loading defers reparenting the node and snapping the drawn
 * pose.
 */
#include "object.h"

#include "core/logging.h"
#include "engine/items_qx1.h"
#include "engine/objectmanager.h"
#include "engine/particleworld.h"
#include "engine/spriteparticles.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "loader/file/item.h"
#include "render/scene/node.h"
#include "serialization/quantity.h"
#include "serialization/serialization.h"
#include "util/helpers.h"
#include "veskobject.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

namespace engine::objects
{
using namespace core::literals;

namespace
{
// The activation flags word of a level item: bits 0-7 the timeout (1 is one
// tick, n otherwise n seconds), bit 8 one-shot (the item starts invisible),
// bits 9-13 the activation set, bit 14 inverted, bit 15 locked.
constexpr uint16_t TimeoutBits = 0x00FF;
constexpr uint16_t OneshotBit = 0x0100;
// Shift then mask gives bits 9 to 13. For example, flags 0x3E00 give an activation set of 0x1F.
constexpr int ActivationSetShift = 9;
constexpr uint16_t ActivationSetBits = 0x1F;
constexpr uint16_t InvertedBit = 0x4000;
constexpr uint16_t LockedBit = 0x8000;

// Arrival tolerance per axis of approachPose: 1/65536 of a turn.
constexpr uint32_t ArrivalTolerance = 0x10000;
// approachObjectPose moves at most 16 units per call.
constexpr core::Length ApproachStep{16};
// 1.9995 degrees.
constexpr core::Angle ApproachAngleStep{0x016C0000};

// Truncation toward zero; a value outside the 32-bit range (or NaN) gives
// INT32_MIN, which is half a turn as an angle.
int32_t truncToInt32(float value) noexcept
{
  // Written as a negated range test so that NaN fails it too. For example, 3e9f gives INT32_MIN.
  if(!(value >= -2147483648.0f && value < 2147483648.0f))
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

core::Length truncLength(float value) noexcept
{
  return core::Length{truncToInt32(value)};
}

// b - a, wrapping, as a signed angle.
int32_t angleDifference(core::Angle a, core::Angle b) noexcept
{
  // The subtraction wraps as unsigned, giving the short way round. For example, a = 0x7FFFFFF0 and
  // b = 0x80000010 give 0x20, i.e. +32.
  return static_cast<int32_t>(static_cast<uint32_t>(b.get()) - static_cast<uint32_t>(a.get()));
}

core::Angle addWrapping(core::Angle a, int32_t d) noexcept
{
  // Adding as unsigned wraps past the positive limit instead of overflowing a signed value.
  return core::Angle{static_cast<int32_t>(static_cast<uint32_t>(a.get()) + static_cast<uint32_t>(d))};
}

// The point at offset (y downwards) in the frame of a rotated object at origin.
core::GenericVec<core::Length> transformOffset(const core::GenericVec<core::Length>& origin,
  const core::QXRotation& rotation, const core::GenericVec<core::Length>& offset)
{
  const auto v = rotation.toMatrix() * glm::vec4{offset.toRenderSystem(), 1.0f};
  // Render-space y and z are subtracted while x is added, the same conversion approachPose uses.
  return {origin.x + truncLength(v.x), origin.y - truncLength(v.y), origin.z - truncLength(v.z)};
}

std::pair<int32_t, int32_t> sectorCoordinates(const world::Room& room, const core::GenericVec<core::Length>& position)
{
  // Integer division of the room-relative position gives sector indices. A position left of or in
  // front of the room's origin yields zero or a negative index.
  return {(position.x - room.position.x) / core::SectorSize, (position.z - room.position.z) / core::SectorSize};
}
} // namespace

Object::Object(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : m_world{world}, m_state{world->getSoundEngine(), location}
{
}

Object::Object(const gsl_lite::not_null<ObjectWorld*>& world, const gsl_lite::not_null<const world::Room*>& room,
  const loader::file::Item& item, bool hasUpdateFunction)
    : Object{world, Location{room, item.position}}
{
  this->hasUpdateFunction = hasUpdateFunction;
  m_state.type = item.type;

  const auto [sx, sz] = sectorCoordinates(*room, item.position);
  // Index 0, the last index, or anything outside on either axis counts as the outer ring. For
  // example, with sectorCountX 10, sx 9 is patched.
  if(sx <= 0 || sx >= room->sectorCountX - 1 || sz <= 0 || sz >= room->sectorCountZ - 1)
  {
    const auto* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(item.type.get()));
    BOOST_LOG_TRIVIAL(warning) << "patching location for "
                               << (name != nullptr ? name : std::to_string(item.type.get()));
    m_state.location.resolveSector();
  }

  // The starting health comes from the world's hit points for the type, not from the item.
  m_state.health = world->getObjectHitPoints(m_state.type);
  m_state.rotation.y = item.rotation;

  auto& activation = m_state.activationState;
  activation.oneshot = (item.flags & OneshotBit) != 0;
  activation.inverted = (item.flags & InvertedBit) != 0;
  activation.locked = (item.flags & LockedBit) != 0;
  activation.activationSet = floordata::ActivationState::ActivationSet{
    static_cast<unsigned long>((item.flags >> ActivationSetShift) & ActivationSetBits)};
  const auto timeout = item.flags & TimeoutBits;
  // A timeout of 1 means one frame; any other value n becomes n * 30 frames, so 5 gives 150 and 0
  // stays 0.
  m_state.timer = core::Frame{timeout == 1 ? 1 : timeout * 30};

  // an item that no room's sectors hold, even after the patching, has no floor to stand on: the level is damaged
  const auto* sector = m_state.getCurrentSector();
  if(sector == nullptr)
  {
    const auto* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(item.type.get()));
    BOOST_THROW_EXCEPTION(std::runtime_error{"the item of type " + std::to_string(item.type.get()) + " "
                                             + (name != nullptr ? name : "") + " at (" + std::to_string(item.position.x.get()) + ", "
                                             + std::to_string(item.position.y.get()) + ", "
                                             + std::to_string(item.position.z.get()) + ") lies outside the sectors of " + m_state.location.room->getName()});
  }
  m_state.floor = sector->floorHeight;

  // One-shot items start Invisible, and the flag itself is not kept.
  if(activation.oneshot)
  {
    activation.oneshot = false;
    m_state.triggerState = TriggerState::Invisible;
  }

  // An item whose flags already fully activate it starts active, with the set cleared and inverted
  // turned on.
  if(activation.isFullyActivated())
  {
    activation.activationSet.reset();
    activation.inverted = true;
    isActive = true;
    m_state.triggerState = TriggerState::Active;
  }
}

Object::~Object() = default;

void Object::applyInterpolatedTransform(float alpha)
{
  // The difference taken is the wrapped one, so the blend goes the shorter way round.
  const auto drawnAngle = [alpha](core::Angle current, core::Angle target)
  {
    const auto d = static_cast<float>(angleDifference(current, target));
    return core::Angle{truncToInt32(d * alpha + current.get<float>())};
  };
  const auto drawnLength = [alpha](core::Length current, core::Length target)
  {
    // Positions are blended linearly and truncated toward zero.
    return truncLength(current.get<float>() * (1.0f - alpha) + target.get<float>() * alpha);
  };

  const auto& rotation = m_state.rotation;
  const auto& target = m_state.interpolationRotation;
  const core::QXRotation drawnRotation{
    drawnAngle(rotation.x, target.x), drawnAngle(rotation.y, target.y), drawnAngle(rotation.z, target.z)};
  const auto& position = m_state.location.position;
  const auto& next = m_state.interpolationPosition;
  const core::GenericVec<core::Length> drawnPosition{
    drawnLength(position.x, next.x), drawnLength(position.y, next.y), drawnLength(position.z, next.z)};

  const gsl_lite::not_null<std::shared_ptr<render::scene::Node>> node{getNode()};
  // The node hangs under the room's node, so the translation is relative to the room's position.
  const auto translation = (drawnPosition - m_state.location.room->position).toRenderSystem();
  const auto matrix = glm::translate(glm::mat4{1.0f}, translation) * drawnRotation.toMatrix();
  node->setLocalMatrix(matrix);
}

void Object::prepareInterpolation()
{
  m_state.interpolationPosition = m_state.location.position;
  m_state.interpolationRotation = m_state.rotation;
  // The next pose assumes one tick of horizontal speed along getMovementAngle. An override of that
  // angle changes the predicted direction.
  if(m_state.speed.get() != 0)
    m_state.interpolationPosition += util::yawVector(core::Length{m_state.speed.get()}, getMovementAngle(), 0_len);
  // Fall speed is added only while the object is falling.
  if(m_state.falling && m_state.fallspeed.get() != 0)
    m_state.interpolationPosition.y += core::Length{m_state.fallspeed.get()};
}

void Object::adjustFloorHeight(const core::GenericVec<core::Length>& /*position*/, core::Length& /*height*/)
{
}

void Object::adjustCeilingHeight(const core::GenericVec<core::Length>& /*position*/, core::Length& /*height*/)
{
}

core::Angle Object::getMovementAngle() const
{
  return m_state.rotation.y;
}

void Object::collide(CollisionInfo& /*collisionInfo*/)
{
}

void Object::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  // Saving and loading go through one template, so their keys and order always match.
  serializeMembers(*this, ser);
}

void Object::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  serializeMembers(*this, ser);
  // Reparenting and snapping are queued on the deserializer rather than done here.
  ser.lazy(
    [this](const serialization::Deserializer<ObjectWorld>&)
    {
      render::scene::setParent(
        gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{getNode()}, m_state.location.room->node);
      snapTransform();
      prepareInterpolation();
    });
}

template <typename TSelf, typename TSerializer> void Object::serializeMembers(TSelf& self, const TSerializer& ser)
{
  ser("@type", self.m_state.type, "@location", self.m_state.location, "state", self.m_state, "hasUpdateFunction",
    self.hasUpdateFunction, "isActive", self.isActive);
}

void Object::snapTransform()
{
  // Drawing at alpha 0 shows exactly the current pose.
  prepareInterpolation();
  applyInterpolatedTransform(0.0f);
}

void Object::setCurrentRoom(const gsl_lite::not_null<const world::Room*>& room)
{
  // The node moves to the new room's node before the snap, so the translation is taken relative to
  // the new room's position.
  render::scene::setParent(gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{getNode()}, room->node);
  m_state.location.room = room;
  snapTransform();
}

void Object::activate()
{
  // Without an update function the object never joins the active list.
  if(!hasUpdateFunction)
  {
    m_state.triggerState = TriggerState::Inactive;
    return;
  }
  isActive = true;
  m_world->getObjectManager().addToActive(this);
}

void Object::deactivate()
{
  isActive = false;
  m_world->getObjectManager().removeFromActive(this);
}

std::shared_ptr<audio::Voice> Object::playSoundEffect(QX1SoundEffect id)
{
  return m_world->playSoundEffect(id, &m_state);
}

bool Object::acceptKeyTrigger()
{
  // A reference dynamic_cast throws std::bad_cast if the player object is not a VeskObject.
  const auto& vesk = dynamic_cast<const VeskObject&>(m_world->getObjectManager().getVesk());
  if(vesk.handStatus != HandStatus::None || m_state.triggerState != TriggerState::Active)
    return false;
  m_state.triggerState = TriggerState::Deactivated;
  return true;
}

void Object::spawnRicochet(const Location& location)
{
  auto& particles = m_world->getParticleWorld();
  spawnParticle(particles, gsl_lite::make_not_null(makeRicochet(particles, location)), false, QX1SoundEffect::Ricochet);
}

bool Object::acceptPickupTrigger()
{
  if(m_state.triggerState != TriggerState::Invisible)
    return false;
  m_state.triggerState = TriggerState::Deactivated;
  return true;
}

void Object::kill()
{
  auto& objectManager = m_world->getObjectManager();
  // the player must exist
  (void)objectManager.getVesk();
  objectManager.scheduleDeletion(this);
  // Locking the activation state keeps the object from being triggered again before it is deleted.
  m_state.activationState.locked = true;
  deactivate();
  // The pointer cast gives null for a player that is not a VeskObject, and then no aim is cleared.
  if(auto* vesk = dynamic_cast<VeskObject*>(&objectManager.getVesk()); vesk != nullptr && vesk->aimAt.get() == this)
    vesk->aimAt = nullptr;
}

std::optional<core::Length> Object::findWaterSurfaceHeight() const
{
  return world::getWaterSurfaceHeight(m_state.location);
}

void Object::translateLocal(const core::GenericVec<core::Length>& offset)
{
  // The offset is turned by the heading only.
  m_state.location.position += util::rotateY(offset, m_state.rotation.y);
}

bool Object::approachPose(const core::GenericVec<core::Length>& targetPosition, const core::QXRotation& targetRotation,
  core::Length step, core::Angle angleStep)
{
  auto& position = m_state.location.position;
  const auto d = targetPosition - position;
  // the squares summed in 64 bits: far targets must not wrap
  if(step < d.length())
  {
    // The unit direction is scaled by step and truncated, so the object moves at most step units.
    // For example, a target 100 units away along x moves it 16 units with ApproachStep.
    const auto v = d.toRenderSystem();
    const auto n = 1.0f / glm::length(v);
    const auto s = step.get<float>();
    position.x += truncLength(v.x * n * s);
    position.y -= truncLength(v.y * n * s);
    position.z -= truncLength(v.z * n * s);
  }
  else
  {
    // Within one step the object lands exactly on the target, which the equality test at the end
    // needs.
    position = targetPosition;
  }

  auto& rotation = m_state.rotation;
  const auto limit = angleStep.get();
  const auto turn = [limit](core::Angle& current, core::Angle target)
  {
    // Each axis turns by the wrapped difference, clamped to plus or minus angleStep.
    current = addWrapping(current, std::clamp(angleDifference(current, target), -limit, limit));
  };
  turn(rotation.x, targetRotation.x);
  turn(rotation.y, targetRotation.y);
  turn(rotation.z, targetRotation.z);

  const auto arrived = [](core::Angle current, core::Angle target)
  {
    const auto r = angleDifference(current, target);
    // A difference of exactly half a turn never counts as arrived; it is excluded first because
    // std::abs cannot represent INT32_MIN.
    return r != INT32_MIN && static_cast<uint32_t>(std::abs(r)) < ArrivalTolerance;
  };
  // Arrival needs all three axes within tolerance and an exactly equal position.
  return arrived(rotation.x, targetRotation.x) && arrived(rotation.y, targetRotation.y) &&
         arrived(rotation.z, targetRotation.z) && position == targetPosition;
}

bool Object::approachObjectPose(const core::GenericVec<core::Length>& offset, const Object& other)
{
  const auto& otherState = other.m_state;
  // the sum is formed in floats before the truncation
  const auto t = otherState.rotation.toMatrix() * glm::vec4{offset.toRenderSystem(), 1.0f};
  const auto p = otherState.location.position.toRenderSystem() + glm::vec3{t};
  // Render-space y and z are negated back into world coordinates.
  return approachPose(
    {truncLength(p.x), -truncLength(p.y), -truncLength(p.z)}, otherState.rotation, ApproachStep, ApproachAngleStep);
}

void Object::alignTransform(const core::GenericVec<core::Length>& offset, const ObjectState& target)
{
  // Truncating the rotated offset before adding it can leave the result a unit away from where
  // approachObjectPose stops.
  m_state.location.position = transformOffset(target.location.position, target.rotation, offset);
  m_state.rotation = target.rotation;
}

std::string formatObjectName(core::TypeId type, std::size_t index)
{
  const auto* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(type.get()));
  // A type without a name falls back to its number. For example, index 3 gives "#3 " followed by
  // the name or number.
  return "#" + std::to_string(index) + " " + (name != nullptr ? name : std::to_string(type.get()));
}
} // namespace engine::objects
