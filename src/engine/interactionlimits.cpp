/*
 * Decides whether the player is placed to use an object. First, each axis of the player's rotation
 * minus the object's must lie within the angle bounds. Then the player's offset from the object,
 * turned into the object's own axes, must lie within the distance box. The constructor orders each
 * box axis so that containment works whichever way round the bounds were given.
 */
#include "interactionlimits.h"

#include "engine/objects/objectstate.h"

#include <algorithm>
#include <glm/vec4.hpp>

namespace engine
{
namespace
{
core::Interval<core::Length> ordered(const core::Interval<core::Length>& range) noexcept
{
  return {std::min(range.min, range.max), std::max(range.min, range.max)};
}

bool withinAngle(core::Angle object, core::Angle player, core::Angle min, core::Angle max) noexcept
{
  // The subtraction wraps modulo 2^32 and is then read as signed, so an object at -16 and a player
  // at 16 give d = 32 rather than a huge value.
  const auto d = static_cast<int32_t>(static_cast<uint32_t>(player.get()) - static_cast<uint32_t>(object.get()));
  return min.get() <= d && d <= max.get();
}

core::Length truncate(float value) noexcept
{
  // Written as a negated range test so that NaN also fails it; NaN and values outside the int32
  // range become INT32_MIN.
  if(!(value >= -2147483648.0f && value < 2147483648.0f))
    return core::Length{INT32_MIN};
  return core::Length{static_cast<int32_t>(value)};
}
} // namespace

InteractionLimits::InteractionLimits(
  const core::BoundingBox& box, const core::QXRotation& minAngle, const core::QXRotation& maxAngle)
    : distance{ordered(box.x), ordered(box.y), ordered(box.z)}, minAngle{minAngle}, maxAngle{maxAngle}
{
}

bool InteractionLimits::canInteract(
  const objects::ObjectState& objectState, const objects::ObjectState& playerState) const
{
  const auto& objectRotation = objectState.rotation;
  const auto& playerRotation = playerState.rotation;
  if(!withinAngle(objectRotation.x, playerRotation.x, minAngle.x, maxAngle.x) ||
     !withinAngle(objectRotation.y, playerRotation.y, minAngle.y, maxAngle.y) ||
     !withinAngle(objectRotation.z, playerRotation.z, minAngle.z, maxAngle.z))
    return false;

  const auto offset = (playerState.location.position - objectState.location.position).toRenderSystem();
  // as a row vector: the transpose, that is the inverse, of the object's rotation
  const auto local = glm::vec4{offset, 0.0f} * objectRotation.toMatrix();
  // All three components are truncated toward zero, so 99.9 counts as 99; y and z are compared
  // negated.
  return distance.x.contains(truncate(local.x)) && distance.y.contains(-truncate(local.y)) &&
         distance.z.contains(-truncate(local.z));
}
} // namespace engine
